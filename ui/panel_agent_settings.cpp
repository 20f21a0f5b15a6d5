// The agent settings group: the rule selector with its presets, sight
// radius, independence, variation and obstacles.

#include "ui/panel_agent_settings.h"

#include "core/rules.h"
#include "core/texts.h"
#include "ui/panel_build.h"
#include "ui/panel_visualization.h"

namespace swarm {

using namespace panel;

// Makes each control at its designed value before any handler is attached, so positions set here
// change no world field; Connect attaches the handlers afterwards. The rule group lays its items
// out in five columns.
void AgentSettingsGroup::Build(QWidget* panel) {
    GroupBox8 = Named(new TGroupBox(QStringLiteral(" Agent Settings "), kGroupColor, panel), "GroupBox8");
    GroupBox8->setGeometry(14, 370, 930, 420);
    QWidget* g = GroupBox8;
    RadioGroupRules = SettingRadioGroup(Setting("rule"), ItemsOf(RuleTexts), 5, kRadioColor, g);
    RadioGroupRules->setGeometry(8, 16, 914, 100);

    // Lays out one setting row at height y: the track bar, a read-only edit that mirrors it, then
    // the bold label, with the edit and label nudged down 2 and 4 pixels. The pointers are taken
    // by reference, so each call fills the group's own fields.
    const auto row = [g](const char* setting, int frequency, int y, TTrackBar*& track, TEdit*& edit, TLabel*& label) {
        const SetupSetting& s = Setting(setting);
        track = SettingTrackBar(s, g, frequency);
        track->setGeometry(4, y, 150, 26);
        edit = SettingMirror(s, g, true);
        edit->setGeometry(156, y + 2, 44, 20);
        label = SettingBoldLabel(s, g);
        label->setGeometry(204, y + 4, 100, 16);
    };
    // Each name picks the setting's row in SetupSettings(), which supplies range, first position
    // and caption; the number is the bar's tick frequency.
    row("sightRadius", 50, 124, TrackBarRadius, EditRadius, Label4);
    row("independence", 200, 154, TrackBarIndependence, EditStubbornness, Label5);
    row("variance", 10, 184, TrackBarVariance, EditVariance, Label6);

    // Item 0 is "N" and item 1 is "Y", which the index tests in RadioGroupObstaclesClick rely on.
    RadioGroupObstacles = SettingRadioGroup(Setting("obstacles"), Items({"N", "Y"}), 2, kRadioColor, g);
    RadioGroupObstacles->setGeometry(8, 214, 90, 38);
    Label12 = Named(new TLabel(QStringLiteral("Ctrl-left-click to add 3 obstacles."), g), "Label12");
    Label12->setGeometry(104, 230, 200, 16);
}

// Both boxes are made as children of GroupBox8, so Build must have run before this.
void AgentSettingsGroup::BuildCommands() {
    QWidget* g = GroupBox8;
    GroupBox9 = Named(new TGroupBox(QStringLiteral(" Agent Resets "), kGroupColor, g), "GroupBox9");
    GroupBox9->setGeometry(314, 118, 300, 158);
    BuildResetsGroup();

    GroupBox13 = Named(new TGroupBox(QStringLiteral(" Launch Agents or Asteroids from: "), kLaunchColor, g),
                       "GroupBox13");
    GroupBox13->setGeometry(620, 118, 302, 158);
    BuildLaunchGroup();
}

// ConnectCommands attaches the resets and launches handlers, whose controls BuildCommands must
// already have made.
void AgentSettingsGroup::Connect() {
    RadioGroupRules->OnClick = GroupHandler(this, &AgentSettingsGroup::RadioGroupRulesClick);
    TrackBarRadius->OnChange = GroupHandler(this, &AgentSettingsGroup::TrackBarRadiusChange);
    TrackBarIndependence->OnChange = GroupHandler(this, &AgentSettingsGroup::TrackBarIndependenceChange);
    TrackBarVariance->OnChange = GroupHandler(this, &AgentSettingsGroup::TrackBarVarianceChange);
    RadioGroupObstacles->OnClick = GroupHandler(this, &AgentSettingsGroup::RadioGroupObstaclesClick);
    ConnectCommands();
}

// Each control moved here runs its own handler when its value changes, in this order.
void AgentSettingsGroup::RadioGroupRulesClick() {
    // The index is stored as the rule before RuleOf reads the world, so the presets below follow
    // the newly chosen rule.
    World& w = host_.world();
    w.Rule = RadioGroupRules->ItemIndex();
    const RuleKind rule = RuleOf(w);
    if (rule == RuleKind::FallToEarth) {
        TrackBarLaunchVelocity->SetPosition(100);
        space_.SelectSpace(SpaceKind::Bounded);
        visualization_.SetColorRange(3000);
        // With the bar moved to 1000, its handler sets both Independence and Gravitation to 1000.
        TrackBarIndependence->SetPosition(1000);
    }
    // Orbit rules read the independence bar as gravitation, so its label is renamed; planets are
    // placed only for rules that have them.
    if (IsOrbitRule(rule)) {
        Label5->setText(QStringLiteral("Gravitation"));
        visualization_.SelectShape(ToInt(ShapeKind::ThinLine));
        visualization_.SetAgentSize(1);
        visualization_.SelectTrail(1);
        TrackBarIndependence->SetPosition(1000);
        visualization_.SelectPen(1);
        visualization_.SetColorRange(3000);
        space_.SelectSpace(SpaceKind::EvolveRandom);
        if (HasPlanets(rule)) PlacePlanets(w);
    } else if (rule == RuleKind::TrafficWaves) {
        visualization_.SetAgentSize(20);
    } else {
        Label5->setText(QStringLiteral("Independence"));
        visualization_.SelectPenWidthItem(0);
    }
}

void AgentSettingsGroup::TrackBarRadiusChange() {
    host_.world().SightRadius = TrackBarRadius->Position();
    EditRadius->SetText(QString::number(host_.world().SightRadius));
}

void AgentSettingsGroup::TrackBarIndependenceChange() {
    World& w = host_.world();
    w.Independence = TrackBarIndependence->Position();
    // The same position, converted to Real, also becomes Gravitation, so the one bar drives both
    // fields.
    w.Gravitation = static_cast<Real>(TrackBarIndependence->Position());
    EditStubbornness->SetText(QString::number(w.Independence));
}

void AgentSettingsGroup::TrackBarVarianceChange() {
    host_.world().Variance = TrackBarVariance->Position();
    EditVariance->SetText(QString::number(host_.world().Variance));
}

void AgentSettingsGroup::RadioGroupObstaclesClick() {
    World& w = host_.world();
    // Any item but the first turns obstacles on.
    w.ObstaclesOn = RadioGroupObstacles->ItemIndex() != 0;
    // "Y" shows nothing by itself: obstacles appear with the next ctrl-left-clicks.
    if (RadioGroupObstacles->ItemIndex() == 0) {
        // Turning them off hides every existing obstacle, then the host is asked to show the
        // obstacles as they now are.
        for (ObstacleRect& o : w.Obstacles) o.Visible = false;
        host_.ShowObstacles();
    }
}

}  // namespace swarm
