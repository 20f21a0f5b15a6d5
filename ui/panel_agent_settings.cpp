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
    RadioGroupRules = SettingRadioGroup(Setting("rule"), ItemsOf(RuleTexts), 5, kRadioColor, g);
    RadioGroupRules->setGeometry(8, 16, 914, 100);

    const auto row = [g](const char* setting, int frequency, int y, TTrackBar*& track, TEdit*& edit, TLabel*& label) {
        const SetupSetting& s = Setting(setting);
        track = SettingTrackBar(s, g, frequency);
        track->setGeometry(4, y, 150, 26);
        edit = SettingMirror(s, g, true);
        edit->setGeometry(156, y + 2, 44, 20);
        label = SettingBoldLabel(s, g);
        label->setGeometry(204, y + 4, 100, 16);
    };
    row("sightRadius", 50, 124, TrackBarRadius, EditRadius, Label4);
    row("independence", 200, 154, TrackBarIndependence, EditStubbornness, Label5);
    row("variance", 10, 184, TrackBarVariance, EditVariance, Label6);

    RadioGroupObstacles = SettingRadioGroup(Setting("obstacles"), Items({"N", "Y"}), 2, kRadioColor, g);
    RadioGroupObstacles->setGeometry(8, 214, 90, 38);
    Label12 = Named(new TLabel(QStringLiteral("Ctrl-left-click to add 3 obstacles."), g), "Label12");
    Label12->setGeometry(104, 230, 200, 16);

    SeekColor.Build(g);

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
    SeekColor.Connect();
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
        Visualization.SetColorRange(3000);
        TrackBarIndependence->SetPosition(1000);
    }
    if (IsOrbitRule(rule)) {
        Label5->setText(QStringLiteral("Gravitation"));
        Visualization.SelectShape(ToInt(ShapeKind::ThinLine));
        Visualization.SetAgentSize(1);
        Visualization.SelectTrail(1);
        TrackBarIndependence->SetPosition(1000);
        Visualization.SelectPen(1);
        Visualization.SetColorRange(3000);
        RadioGroupSpace->SetItemIndex(ToInt(SpaceKind::EvolveRandom));
        if (HasPlanets(rule)) PlacePlanets(w);
    } else if (rule == RuleKind::TrafficWaves) {
        Visualization.SetAgentSize(20);
    } else {
        Label5->setText(QStringLiteral("Independence"));
        Visualization.SelectPenWidthItem(0);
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
