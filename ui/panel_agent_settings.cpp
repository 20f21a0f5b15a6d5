// The agent settings group: the rule selector with its presets, sight
// radius, independence, variation and obstacles.

#include "core/rules.h"
#include "core/texts.h"
#include "ui/Unit1.h"
#include "ui/panel_build.h"

namespace swarm {

using namespace panel;

void TForm1::BuildAgentSettingsGroup() {
    QWidget* g = GroupBox8;
    RadioGroupRules = RadioGroup("RadioGroupRules", QStringLiteral(" Agent Behavioral Rules "), ItemsOf(RuleTexts), 5,
                                 2, kRadioColor, g);
    RadioGroupRules->setGeometry(8, 16, 914, 100);

    const auto row = [g](const char* trackName, int min, int max, int position, int frequency, const char* editName,
                         const char* text, const char* labelName, const char* caption, int y, TTrackBar*& track,
                         TEdit*& edit, TLabel*& label) {
        track = TrackBar(trackName, g, min, max, position, frequency);
        track->setGeometry(4, y, 150, 26);
        edit = Named(SettingEdit(QString::fromUtf8(text), g, true), editName);
        edit->setGeometry(156, y + 2, 44, 20);
        label = BoldLabel(labelName, QString::fromUtf8(caption), g);
        label->setGeometry(204, y + 4, 100, 16);
    };
    row("TrackBarRadius", 1, 800, 200, 50, "EditRadius", "200", "Label4", "Sight Radius", 124, TrackBarRadius,
        EditRadius, Label4);
    row("TrackBarIndependence", 1, 2000, 300, 200, "EditStubbornness", "300", "Label5", "Independence", 154,
        TrackBarIndependence, EditStubbornness, Label5);
    row("TrackBarVariance", 0, 200, 0, 10, "EditVariance", " 0", "Label6", "Variation", 184, TrackBarVariance,
        EditVariance, Label6);

    RadioGroupObstacles = RadioGroup("RadioGroupObstacles", QStringLiteral(" Obstacles "), Items({"N", "Y"}), 2, 0,
                                     kRadioColor, g);
    RadioGroupObstacles->setGeometry(8, 214, 90, 38);
    Label12 = Named(new TLabel(QStringLiteral("Ctrl-left-click to add 3 obstacles."), g), "Label12");
    Label12->setGeometry(104, 230, 200, 16);

    GroupBox3 = Named(new TGroupBox(QStringLiteral(" Assign an Agent an Agent to Seek "), kGroupColor, g),
                      "GroupBox3");
    GroupBox3->setGeometry(8, 258, 300, 72);
    BuildSeekGroup();

    GroupBox10 = Named(new TGroupBox(QStringLiteral(" Assign a Color to alt-left-clicked  "), kGroupColor, g),
                       "GroupBox10");
    GroupBox10->setGeometry(8, 338, 300, 45);
    BuildColorGroup();

    GroupBox9 = Named(new TGroupBox(QStringLiteral(" Agent Resets "), kGroupColor, g), "GroupBox9");
    GroupBox9->setGeometry(314, 118, 300, 158);
    BuildResetsGroup();

    GroupBox13 = Named(new TGroupBox(QStringLiteral(" Launch Agents or Asteroids from: "), kLaunchColor, g),
                       "GroupBox13");
    GroupBox13->setGeometry(620, 118, 302, 158);
    BuildLaunchGroup();

    BuildMusicGroup();
}

void TForm1::ConnectAgentSettings() {
    RadioGroupRules->OnClick = Handler(&TForm1::RadioGroupRulesClick);
    TrackBarRadius->OnChange = Handler(&TForm1::TrackBarRadiusChange);
    TrackBarIndependence->OnChange = Handler(&TForm1::TrackBarIndependenceChange);
    TrackBarVariance->OnChange = Handler(&TForm1::TrackBarVarianceChange);
    RadioGroupObstacles->OnClick = Handler(&TForm1::RadioGroupObstaclesClick);
    ConnectMusic();
}

// Each control moved here runs its own handler when its value changes, in this order.
void TForm1::RadioGroupRulesClick() {
    World& w = *world_;
    w.Rule = RadioGroupRules->ItemIndex();
    const RuleKind rule = RuleOf(w);
    if (rule == RuleKind::FallToEarth) {
        TrackBarLaunchVelocity->SetPosition(100);
        RadioGroupSpace->SetItemIndex(ToInt(SpaceKind::Bounded));
        TrackBarColorRange->SetPosition(3000);
        TrackBarIndependence->SetPosition(1000);
    }
    if (IsOrbitRule(rule)) {
        Label5->setText(QStringLiteral("Gravitation"));
        RadioGroupAgentViz->SetItemIndex(ToInt(ShapeKind::ThinLine));
        TrackBarSize->SetPosition(1);
        RadioGroupTrail->SetItemIndex(1);
        TrackBarIndependence->SetPosition(1000);
        RadioGroupOutline->SetItemIndex(1);
        TrackBarColorRange->SetPosition(3000);
        RadioGroupSpace->SetItemIndex(ToInt(SpaceKind::EvolveRandom));
        if (HasPlanets(rule)) PlacePlanets(w);
    } else if (rule == RuleKind::TrafficWaves) {
        TrackBarSize->SetPosition(20);
    } else {
        Label5->setText(QStringLiteral("Independence"));
        RadioGroupPenWidth->SetItemIndex(0);
    }
}

void TForm1::TrackBarRadiusChange() {
    world_->SightRadius = TrackBarRadius->Position();
    EditRadius->SetText(QString::number(world_->SightRadius));
}

void TForm1::TrackBarIndependenceChange() {
    World& w = *world_;
    w.Independence = TrackBarIndependence->Position();
    w.Gravitation = static_cast<Real>(TrackBarIndependence->Position());
    EditStubbornness->SetText(QString::number(w.Independence));
}

void TForm1::TrackBarVarianceChange() {
    world_->Variance = TrackBarVariance->Position();
    EditVariance->SetText(QString::number(world_->Variance));
}

void TForm1::RadioGroupObstaclesClick() {
    World& w = *world_;
    w.ObstaclesOn = RadioGroupObstacles->ItemIndex() != 0;
    // "Y" shows nothing by itself: obstacles appear with the next ctrl-left-clicks.
    if (RadioGroupObstacles->ItemIndex() == 0) {
        for (ObstacleRect& o : w.Obstacles) o.Visible = false;
        ShowObstacles();
    }
}

}  // namespace swarm
