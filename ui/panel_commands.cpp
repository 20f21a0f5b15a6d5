// The agent resets and the launches with their speed.

#include "core/commands.h"
#include "ui/conversions.h"
#include "ui/form_drawer.h"
#include "ui/panel_agent_settings.h"
#include "ui/panel_build.h"
#include "ui/panel_visualization.h"

namespace swarm {

using namespace panel;

// Lays out GroupBox9 in three bands: the direction row at y 16, the velocity row at y 62, each
// with its label under it, and the three buttons at y 112.
void AgentSettingsGroup::BuildResetsGroup() {
    QWidget* g = GroupBox9;
    // Each count edit starts with its own name as its text, the same text ShowResetCounts puts
    // back when a count is zero or less; every one is 20 pixels high.
    const auto mirror = [g](const char* name, const char* text, int x, int y, int width) {
        auto* e = Named(SettingEdit(QString::fromUtf8(text), g, true), name);
        e->setGeometry(x, y, width, 20);
        return e;
    };
    const SetupSetting& direction = Setting("directionReset");
    TrackBarSetDirection = SettingTrackBar(direction, g, 10000);
    TrackBarSetDirection->setGeometry(4, 16, 170, 26);
    EditSetDirection = SettingMirror(direction, g, true);
    EditSetDirection->setGeometry(176, 18, 54, 20);
    EditDirX = mirror("EditDirX", "EditDirX", 234, 18, 60);
    Label14 = SettingLabel(direction, g);
    Label14->setGeometry(8, 44, 200, 16);

    const SetupSetting& velocity = Setting("velocityReset");
    TrackBarSetVelocity = SettingTrackBar(velocity, g, 1000);
    TrackBarSetVelocity->setGeometry(4, 62, 170, 26);
    EditSetVelocity = SettingMirror(velocity, g, true);
    EditSetVelocity->setGeometry(176, 64, 54, 20);
    EditVelX = mirror("EditVelX", "EditVelX", 234, 64, 60);
    Label15 = SettingLabel(velocity, g);
    Label15->setGeometry(8, 90, 200, 16);

    // The three buttons share one row, 92 wide at x 6, 104 and 202, so each starts 98 after the
    // one before and leaves a 6-pixel gap; word wrap lets a two-word caption break inside the
    // 38-pixel height.
    const auto button = [g](const char* name, const char* caption, int x) {
        auto* b = Button(name, QString::fromUtf8(caption), g, {x, 112, 92, 38});
        b->SetWordWrap(true);
        return b;
    };
    ButtonEqualizeVelocity = button("ButtonEqualizeVelocity", "Equalize Velocity", 6);
    ButtonFormRightLane = button("ButtonFormRightLane", "Form Right Lane", 104);
    Button1 = button("Button1", "Equalize 3D Depth", 202);
}

void AgentSettingsGroup::BuildLaunchGroup() {
    QWidget* g = GroupBox13;
    Label32 = Named(new TLabel(QStringLiteral("Cursor: ctrl-wheel-click"), g), "Label32");
    Label32->setGeometry(8, 20, 200, 16);

    GroupBox12 = Named(new TGroupBox(QString(), kLaunchInnerColor, g), "GroupBox12");
    GroupBox12->setGeometry(6, 40, 290, 54);
    const QFont symbols = PanelFont(19);
    // Button i sits at x = 8 + 70i, so 8, 78, 148 and 218; at 64 wide the last ends at 282, inside
    // the 290-wide box, and the larger font is for the one-symbol captions.
    const auto launch = [&](const char* name, const char* caption, int i) {
        auto* b = Button(name, QString::fromUtf8(caption), GroupBox12, {8 + i * 70, 12, 64, 34});
        b->setFont(symbols);
        return b;
    };
    ButtonLaunchAsteroidsFromMars = launch("ButtonLaunchAsteroidsFromMars", "♂", 0);
    ButtonLaunchAsteroidsFromJupiter = launch("ButtonLaunchAsteroidsFromJupiter", "♃", 1);
    ButtonLaunchAsteroidsFromRadius = launch("ButtonLaunchAsteroidsFromRadius", "⭅", 2);
    ButtonLaunchAsteroidsFromTop = launch("ButtonLaunchAsteroidsFromTop", "⟱", 3);

    GroupBox14 = Named(new TGroupBox(QStringLiteral(" Velocity "), kLaunchInnerColor, g), "GroupBox14");
    GroupBox14->setGeometry(6, 98, 290, 54);
    const SetupSetting& speed = Setting("launchVelocity");
    TrackBarLaunchVelocity = SettingTrackBar(speed, GroupBox14, 1000);
    TrackBarLaunchVelocity->setGeometry(4, 20, 140, 26);
    EditLaunchVelocity = SettingMirror(speed, GroupBox14, false);
    EditLaunchVelocity->SetNumbersOnly(true);
    EditLaunchVelocity->setGeometry(146, 22, 48, 20);
    Label22 = SettingLabel(speed, GroupBox14);
    Label22->setGeometry(198, 24, 88, 16);
}

// Dereferences every control the two Build functions set, so it runs after both. The direction and
// velocity edits answer a click, which plays a demonstration, while the launch velocity edit
// answers a change of its text.
void AgentSettingsGroup::ConnectCommands() {
    using G = AgentSettingsGroup;
    TrackBarSetDirection->OnChange = GroupHandler(this, &G::TrackBarSetDirectionChange);
    EditSetDirection->OnClick = GroupHandler(this, &G::EditSetDirectionClick);
    TrackBarSetVelocity->OnChange = GroupHandler(this, &G::TrackBarSetVelocityChange);
    EditSetVelocity->OnClick = GroupHandler(this, &G::EditSetVelocityClick);
    ButtonEqualizeVelocity->OnClick = GroupHandler(this, &G::ButtonEqualizeVelocityClick);
    ButtonFormRightLane->OnClick = GroupHandler(this, &G::ButtonFormRightLaneClick);
    Button1->OnClick = GroupHandler(this, &G::Button1Click);
    ButtonLaunchAsteroidsFromMars->OnClick = GroupHandler(this, &G::ButtonLaunchAsteroidsFromMarsClick);
    ButtonLaunchAsteroidsFromJupiter->OnClick = GroupHandler(this, &G::ButtonLaunchAsteroidsFromJupiterClick);
    ButtonLaunchAsteroidsFromRadius->OnClick = GroupHandler(this, &G::ButtonLaunchAsteroidsFromRadiusClick);
    ButtonLaunchAsteroidsFromTop->OnClick = GroupHandler(this, &G::ButtonLaunchAsteroidsFromTopClick);
    TrackBarLaunchVelocity->OnChange = GroupHandler(this, &G::TrackBarLaunchVelocityChange);
    EditLaunchVelocity->OnChange = GroupHandler(this, &G::EditLaunchVelocityChange);
}

// --- Resets

void AgentSettingsGroup::TrackBarSetDirectionChange() {
    // SetDirection applies the bar's position to the world; the report's count goes to EditDirX
    // and its value text to the mirror edit. Unlike ShowResetCounts, a count of 0 is shown here as
    // 0.
    const ResetReport report = SetDirection(host_.world(), TrackBarSetDirection->Position());
    EditDirX->SetText(QString::number(report.count));
    EditSetDirection->SetText(QString::fromStdString(report.value));
}

void AgentSettingsGroup::TrackBarSetVelocityChange() {
    const ResetReport report = SetVelocity(host_.world(), TrackBarSetVelocity->Position());
    EditVelX->SetText(QString::number(report.count));
    EditSetVelocity->SetText(QString::fromStdString(report.value));
}

// For example, (3, 0) shows 3 in EditDirX and puts the placeholder text EditVelX back in the other
// edit.
void AgentSettingsGroup::ShowResetCounts(int directions, int velocities) {
    EditDirX->SetText(directions > 0 ? QString::number(directions) : QStringLiteral("EditDirX"));
    EditVelX->SetText(velocities > 0 ? QString::number(velocities) : QStringLiteral("EditVelX"));
}

// Skipped while the window is closing. The drawer's show-before-pause flag is on only while the
// demonstration runs: the catch turns it off before rethrowing, so an exception leaves the drawer
// as it was and still reaches the caller.
void AgentSettingsGroup::Demonstrate(void (*demonstration)(World&, Drawer&)) {
    if (host_.Closing()) return;
    host_.drawer().SetShowBeforePause(true);
    try {
        demonstration(host_.world(), host_.drawer());
    } catch (...) {
        host_.drawer().SetShowBeforePause(false);
        throw;
    }
    host_.drawer().SetShowBeforePause(false);
}

void AgentSettingsGroup::EditSetDirectionClick() {
    Demonstrate(DemonstrateDirections);
}

void AgentSettingsGroup::EditSetVelocityClick() {
    Demonstrate(DemonstrateVelocities);
}

void AgentSettingsGroup::ButtonEqualizeVelocityClick() {
    // This rule keeps its agents' speeds.
    if (RuleOf(host_.world()) == RuleKind::SeekAssignedBySpacing) return;
    EqualizeVelocity(host_.world(), host_.drawer());
}

void AgentSettingsGroup::ButtonFormRightLaneClick() {
    FormRightLane(host_.world(), host_.drawer());
}

void AgentSettingsGroup::Button1Click() {
    // The visualization group is reached only through its own SetDepthBar; its bar moves to 95
    // before the depth is equalized.
    visualization_.SetDepthBar(95);
    EqualizeDepth(host_.world());
}

// --- Launches

void AgentSettingsGroup::ButtonLaunchAsteroidsFromMarsClick() {
    LaunchFromMars(host_.world(), host_.drawer());
}

void AgentSettingsGroup::ButtonLaunchAsteroidsFromJupiterClick() {
    LaunchFromJupiter(host_.world(), host_.drawer());
}

void AgentSettingsGroup::ButtonLaunchAsteroidsFromRadiusClick() {
    LaunchFromRadius(host_.world(), host_.drawer());
}

void AgentSettingsGroup::ButtonLaunchAsteroidsFromTopClick() {
    LaunchFromTop(host_.world(), host_.drawer());
}

void AgentSettingsGroup::TrackBarLaunchVelocityChange() {
    // The position goes both into the world's LaunchVelocityMilli and through
    // SetLaunchVelocityMilli, and is mirrored as text into the edit.
    const int milli = TrackBarLaunchVelocity->Position();
    host_.world().LaunchVelocityMilli = milli;
    EditLaunchVelocity->SetText(QString::number(milli));
    SetLaunchVelocityMilli(host_.world(), milli);
}

// The track bar clamps the typed value; when it moves, its handler writes the
// clamped value back here.
void AgentSettingsGroup::EditLaunchVelocityChange() {
    const int typed = StrToInt(EditLaunchVelocity->Text());
    // The typed value is stored first; it stays only when the track bar accepts it unchanged as
    // its position.
    host_.world().LaunchVelocityMilli = typed;
    TrackBarLaunchVelocity->SetPosition(typed);
    // Clamped onto the position it already had, the bar stays silent: keep the
    // setting and the text on what the launches will use.
    if (TrackBarLaunchVelocity->Position() != typed) {
        // For a typed value past the bar's end, the bar holds its end, and that end replaces both
        // the stored value and the typed text.
        host_.world().LaunchVelocityMilli = TrackBarLaunchVelocity->Position();
        EditLaunchVelocity->SetText(QString::number(host_.world().LaunchVelocityMilli));
    }
}

}  // namespace swarm
