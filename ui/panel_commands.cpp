// The agent resets, the launches with their speed, and the orbital auto
// run's timer.

#include <QTimer>

#include "core/commands.h"
#include "ui/Unit1.h"
#include "ui/conversions.h"
#include "ui/panel_build.h"

namespace swarm {

using namespace panel;

void TForm1::BuildResetsGroup() {
    QWidget* g = GroupBox9;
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

    const auto button = [g](const char* name, const char* caption, int x) {
        auto* b = Button(name, QString::fromUtf8(caption), g, {x, 112, 92, 38});
        b->SetWordWrap(true);
        return b;
    };
    ButtonEqualizeVelocity = button("ButtonEqualizeVelocity", "Equalize Velocity", 6);
    ButtonFormRightLane = button("ButtonFormRightLane", "Form Right Lane", 104);
    Button1 = button("Button1", "Equalize 3D Depth", 202);
}

void TForm1::BuildLaunchGroup() {
    QWidget* g = GroupBox13;
    Label32 = Named(new TLabel(QStringLiteral("Cursor: ctrl-wheel-click"), g), "Label32");
    Label32->setGeometry(8, 20, 200, 16);

    GroupBox12 = Named(new TGroupBox(QString(), kLaunchInnerColor, g), "GroupBox12");
    GroupBox12->setGeometry(6, 40, 290, 54);
    const QFont symbols = PanelFont(19);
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

void TForm1::ConnectCommands() {
    TrackBarSetDirection->OnChange = Handler(&TForm1::TrackBarSetDirectionChange);
    EditSetDirection->OnClick = Handler(&TForm1::EditSetDirectionClick);
    TrackBarSetVelocity->OnChange = Handler(&TForm1::TrackBarSetVelocityChange);
    EditSetVelocity->OnClick = Handler(&TForm1::EditSetVelocityClick);
    ButtonEqualizeVelocity->OnClick = Handler(&TForm1::ButtonEqualizeVelocityClick);
    ButtonFormRightLane->OnClick = Handler(&TForm1::ButtonFormRightLaneClick);
    Button1->OnClick = Handler(&TForm1::Button1Click);
    ButtonLaunchAsteroidsFromMars->OnClick = Handler(&TForm1::ButtonLaunchAsteroidsFromMarsClick);
    ButtonLaunchAsteroidsFromJupiter->OnClick = Handler(&TForm1::ButtonLaunchAsteroidsFromJupiterClick);
    ButtonLaunchAsteroidsFromRadius->OnClick = Handler(&TForm1::ButtonLaunchAsteroidsFromRadiusClick);
    ButtonLaunchAsteroidsFromTop->OnClick = Handler(&TForm1::ButtonLaunchAsteroidsFromTopClick);
    TrackBarLaunchVelocity->OnChange = Handler(&TForm1::TrackBarLaunchVelocityChange);
    EditLaunchVelocity->OnChange = Handler(&TForm1::EditLaunchVelocityChange);
    connect(TimerOrbits, &QTimer::timeout, this, [this] { RunHandler([this] { TimerOrbitsTimer(); }); });
}

// --- Resets

void TForm1::TrackBarSetDirectionChange() {
    const ResetReport report = SetDirection(*world_, TrackBarSetDirection->Position());
    EditDirX->SetText(QString::number(report.count));
    EditSetDirection->SetText(QString::fromStdString(report.value));
}

void TForm1::TrackBarSetVelocityChange() {
    const ResetReport report = SetVelocity(*world_, TrackBarSetVelocity->Position());
    EditVelX->SetText(QString::number(report.count));
    EditSetVelocity->SetText(QString::fromStdString(report.value));
}

void TForm1::Demonstrate(void (*demonstration)(World&, Drawer&)) {
    if (closing_) return;
    drawer_.SetShowBeforePause(true);
    try {
        demonstration(*world_, drawer_);
    } catch (...) {
        drawer_.SetShowBeforePause(false);
        throw;
    }
    drawer_.SetShowBeforePause(false);
}

void TForm1::EditSetDirectionClick() {
    Demonstrate(DemonstrateDirections);
}

void TForm1::EditSetVelocityClick() {
    Demonstrate(DemonstrateVelocities);
}

void TForm1::ButtonEqualizeVelocityClick() {
    // This rule keeps its agents' speeds.
    if (RuleOf(*world_) == RuleKind::SeekAssignedBySpacing) return;
    EqualizeVelocity(*world_, drawer_);
}

void TForm1::ButtonFormRightLaneClick() {
    FormRightLane(*world_, drawer_);
}

void TForm1::Button1Click() {
    Visualization.SetDepthBar(95);
    EqualizeDepth(*world_);
}

// --- Launches

void TForm1::ButtonLaunchAsteroidsFromMarsClick() {
    LaunchFromMars(*world_, drawer_);
}

void TForm1::ButtonLaunchAsteroidsFromJupiterClick() {
    LaunchFromJupiter(*world_, drawer_);
}

void TForm1::ButtonLaunchAsteroidsFromRadiusClick() {
    LaunchFromRadius(*world_, drawer_);
}

void TForm1::ButtonLaunchAsteroidsFromTopClick() {
    LaunchFromTop(*world_, drawer_);
}

void TForm1::TrackBarLaunchVelocityChange() {
    const int milli = TrackBarLaunchVelocity->Position();
    world_->LaunchVelocityMilli = milli;
    EditLaunchVelocity->SetText(QString::number(milli));
    SetLaunchVelocityMilli(*world_, milli);
}

// The track bar clamps the typed value; when it moves, its handler writes the
// clamped value back here.
void TForm1::EditLaunchVelocityChange() {
    const int typed = StrToInt(EditLaunchVelocity->Text());
    world_->LaunchVelocityMilli = typed;
    TrackBarLaunchVelocity->SetPosition(typed);
    // Clamped onto the position it already had, the bar stays silent: keep the
    // setting and the text on what the launches will use.
    if (TrackBarLaunchVelocity->Position() != typed) {
        world_->LaunchVelocityMilli = TrackBarLaunchVelocity->Position();
        EditLaunchVelocity->SetText(QString::number(world_->LaunchVelocityMilli));
    }
}

// --- Orbital auto run

void TForm1::TimerOrbitsTimer() {
    World& w = *world_;
    RadioGroupSpace->SetItemIndex(ToInt(SpaceKind::Infinite));
    TrackBarPopulation->SetPosition(700);
    FollowNext(w);
    const OrbitPlan plan = PlanOrbitsTimer(w);
    Visualization.SelectColorMode(plan.colorItem);
    for (const OrbitAction& action : plan.actions) {
        switch (action.kind) {
            case OrbitAction::Kind::Launch:
                TrackBarLaunchVelocity->SetPosition(action.value);
                LaunchAgents(w, drawer_, action.launch);
                break;
            case OrbitAction::Kind::Independence:
                TrackBarIndependence->SetPosition(action.value);
                break;
            case OrbitAction::Kind::Rule:
                RadioGroupRules->SetItemIndex(action.value);
                break;
        }
    }
}

}  // namespace swarm
