// The world group: the commands, the counters, step delay and population
// size, the display's clearing and rendering, the space mode and the auto
// run's switch.

#include "ui/panel_world.h"

#include <algorithm>

#include <QTimer>

#include "core/drawer.h"
#include "core/population.h"
#include "core/texts.h"
#include "persist/population_file.h"
#include "persist/population_text.h"
#include "ui/conversions.h"
#include "ui/form_drawer.h"
#include "ui/handler.h"
#include "ui/panel_build.h"

namespace swarm {

using namespace panel;

namespace {

// Indexed by RadioGroupRenderInterval's item: "1", "10", "100" and "1k" give 1, 10, 100 and 1000.
constexpr int kRenderIntervals[] = {1, 10, 100, 1000};
// Clear intervals in milliseconds by item of "Off", "3", "10", "60". Entry 0 is never used as an
// interval, because item 0 stops the timer instead.
constexpr int kClearIntervalsMs[] = {0, 3000, 10000, 60000};

}  // namespace

void TimeSpaceGroup::Build(QWidget* panel) {
    GroupBox11 = Named(new TGroupBox(QStringLiteral(" World  Time && Space "), kGroupColor, panel), "GroupBox11");
    GroupBox11->setGeometry(13, 25, 295, 330);
    QWidget* g = GroupBox11;
    // One font, bold at size 13, is shared by the four command buttons and the Close panel.
    const QFont command = PanelFont(13, true);
    const auto commandButton = [&](const char* name, const char* caption, int x, int w) {
        auto* b = Button(name, QString::fromLatin1(caption), g, {x, 18, w, 28});
        b->setFont(command);
        return b;
    };
    ButtonRun = commandButton("ButtonRun", "Run", 8, 52);
    ButtonStep = commandButton("ButtonStep", "Step", 62, 52);
    ButtonStop = commandButton("ButtonStop", "Stop", 116, 52);
    ButtonReset = commandButton("ButtonReset", "Reset", 170, 58);
    // Close is a panel rather than a button; its OnClick runs Panel1Click, which closes the
    // window.
    Panel1 = Named(new TPanel(QStringLiteral("Close"), kCloseColor, g), "Panel1");
    Panel1->setFont(command);
    Panel1->setGeometry(232, 18, 55, 28);

    Label9 = Named(new TLabel(QStringLiteral("Iterations"), g), "Label9");
    Label9->setGeometry(8, 54, 60, 20);
    EditIterations = Named(new TEdit(QStringLiteral("0"), g), "EditIterations");
    EditIterations->SetColors(clWhite, clBlack);
    EditIterations->setReadOnly(true);
    EditIterations->setGeometry(70, 54, 110, 20);
    // A small frameless edit in the group's own colour; ButtonResetClick moves the keyboard focus
    // here after a reset.
    EditFocus = Named(new TEdit(QStringLiteral("Focus"), g), "EditFocus");
    EditFocus->SetColors(kGroupColor, 0x808080);
    EditFocus->setFrame(false);
    EditFocus->setGeometry(272, 54, 15, 20);

    // BuildSettings reads GroupBox11, so it has to come after the box is created. In the same way,
    // GroupBox6 must exist before BuildDisplayGroup.
    BuildSettings();

    GroupBox6 = Named(new TGroupBox(QStringLiteral(" Display "), kGroupColor, g), "GroupBox6");
    GroupBox6->setGeometry(6, 134, 283, 104);
    BuildDisplayGroup();

    RadioGroupSpace = SettingRadioGroup(Setting("space"), ItemsOf(SpaceModeTexts), 2, kRadioColor, g);
    RadioGroupSpace->setGeometry(6, 242, 180, 80);
    // " Auto Run " sits below the evolved count.
    RadioGroupAuto = SettingRadioGroup(Setting("autoRun"), Items({"Off", "On"}), 2, kRadioColor, g);
    RadioGroupAuto->setGeometry(192, 286, 95, 38);

    Label1 = Named(new TLabel(QStringLiteral("Evolved Agents"), g), "Label1");
    Label1->setGeometry(192, 244, 95, 16);
    EditEvolvedNewAgents = Named(new TEdit(QStringLiteral("0"), g), "EditEvolvedNewAgents");
    EditEvolvedNewAgents->SetColors(clWhite, clBlack);
    EditEvolvedNewAgents->setReadOnly(true);
    EditEvolvedNewAgents->setGeometry(192, 262, 95, 20);

    // The timer belongs to the window and is not started here; it runs only after
    // RadioGroupClearScreenTimerClick picks a non-zero interval.
    TimerClearScreen = Named(new QTimer(host_.Window()), "TimerClearScreen");
}

void TimeSpaceGroup::BuildSettings() {
    QWidget* g = GroupBox11;
    const SetupSetting& delay = Setting("stepDelay");
    // The bar's position is not the delay itself: TrackBarSimSpeedChange stores Max - Position, so
    // moving the bar right shortens the delay.
    TrackBarSimSpeed = SettingTrackBar(delay, g, 2);
    TrackBarSimSpeed->setGeometry(4, 80, 150, 26);
    EditDelay = SettingMirror(delay, g, true);
    EditDelay->SetNumbersOnly(true);
    EditDelay->setGeometry(156, 82, 36, 20);
    Label2 = SettingBoldLabel(delay, g);
    Label2->setGeometry(196, 84, 94, 16);

    const SetupSetting& population = Setting("population");
    // Every position change of this bar re-seeds the population, through TrackBarPopulationChange.
    TrackBarPopulation = SettingTrackBar(population, g, 50);
    TrackBarPopulation->setGeometry(4, 106, 150, 26);
    EditPop = SettingMirror(population, g, false);
    EditPop->SetNumbersOnly(true);
    EditPop->setGeometry(156, 108, 36, 20);
    Label3 = SettingBoldLabel(population, g);
    Label3->setGeometry(196, 110, 94, 16);
}

void TimeSpaceGroup::BuildDisplayGroup() {
    QWidget* g = GroupBox6;
    ButtonClear = Button("ButtonClear", QStringLiteral("Clear Now"), g, {6, 24, 72, 26});
    RadioGroupClearScreenTimer = SettingRadioGroup(Setting("clearInterval"), Items({"Off", "3", "10", "60"}), 4,
                                                   kSmallRadioColor, g);
    RadioGroupClearScreenTimer->setGeometry(84, 14, 192, 42);
    ButtonRenderNow = Button("ButtonRenderNow", QStringLiteral("Render Now"), g, {6, 68, 72, 26});
    RadioGroupRenderInterval = SettingRadioGroup(Setting("renderInterval"), Items({"1", "10", "100", "1k"}), 4,
                                                 kSmallRadioColor, g);
    RadioGroupRenderInterval->setGeometry(84, 58, 192, 42);
}

void TimeSpaceGroup::Connect() {
    ButtonRun->OnClick = GroupHandler(this, &TimeSpaceGroup::ButtonRunClick);
    ButtonStep->OnClick = GroupHandler(this, &TimeSpaceGroup::ButtonStepClick);
    ButtonStop->OnClick = GroupHandler(this, &TimeSpaceGroup::ButtonStopClick);
    ButtonReset->OnClick = GroupHandler(this, &TimeSpaceGroup::ButtonResetClick);
    Panel1->OnClick = GroupHandler(this, &TimeSpaceGroup::Panel1Click);
    ButtonClear->OnClick = GroupHandler(this, &TimeSpaceGroup::ButtonClearClick);
    ButtonRenderNow->OnClick = GroupHandler(this, &TimeSpaceGroup::ButtonRenderNowClick);
    RadioGroupClearScreenTimer->OnClick = GroupHandler(this, &TimeSpaceGroup::RadioGroupClearScreenTimerClick);
    RadioGroupRenderInterval->OnClick = GroupHandler(this, &TimeSpaceGroup::RadioGroupRenderIntervalClick);
    // The timeout goes through RunHandler, with the window as its context, and then clears by
    // redrawing.
    QObject::connect(TimerClearScreen, &QTimer::timeout, host_.Window(),
                     [this] { RunHandler([this] { TimerClearScreenTimer(); }); });
    TrackBarSimSpeed->OnChange = GroupHandler(this, &TimeSpaceGroup::TrackBarSimSpeedChange);
    TrackBarPopulation->OnChange = GroupHandler(this, &TimeSpaceGroup::TrackBarPopulationChange);
    EditPop->OnChange = GroupHandler(this, &TimeSpaceGroup::EditPopChange);
    RadioGroupSpace->OnClick = GroupHandler(this, &TimeSpaceGroup::RadioGroupSpaceClick);
    RadioGroupAuto->OnClick = GroupHandler(this, &TimeSpaceGroup::RadioGroupAutoClick);
}

// Both texts are shown exactly as given; formatting them is up to the caller.
void TimeSpaceGroup::ShowCounts(const QString& iterations, const QString& evolved) {
    EditIterations->SetText(iterations);
    EditEvolvedNewAgents->SetText(evolved);
}

// Only the timer is stopped; the radio group keeps whatever interval item is selected.
void TimeSpaceGroup::StopClearing() {
    TimerClearScreen->stop();
}

// --- Commands

void TimeSpaceGroup::ButtonRunClick() {
    host_.drawer().RefreshForm();
    run_.RunWorld();
}

void TimeSpaceGroup::ButtonStepClick() {
    run_.StepOnce();
}

void TimeSpaceGroup::ButtonStopClick() {
    // This only raises the world's Stopped flag; the handler calls nothing else.
    host_.world().Stopped = true;
}

void TimeSpaceGroup::ButtonResetClick() {
    // The reset is skipped while the host is closing, but the focus still moves to EditFocus.
    if (!host_.Closing()) ResetPopulation(host_.world(), host_.drawer());
    EditFocus->setFocus();
}

void TimeSpaceGroup::Panel1Click() {
    host_.Window()->close();
}

// --- Display

void TimeSpaceGroup::ButtonClearClick() {
    host_.Redraw();
}

void TimeSpaceGroup::ButtonRenderNowClick() {
    host_.Redraw();
}

void TimeSpaceGroup::RadioGroupClearScreenTimerClick() {
    const int i = RadioGroupClearScreenTimer->ItemIndex();
    // Covers both "Off" (item 0) and no selection (-1). Otherwise, for example, item 2 sets 10000
    // ms and restarts the timer with the new interval.
    if (i <= 0) {
        TimerClearScreen->stop();
        return;
    }
    TimerClearScreen->setInterval(kClearIntervalsMs[i]);
    TimerClearScreen->start();
}

void TimeSpaceGroup::TimerClearScreenTimer() {
    host_.Redraw();
}

void TimeSpaceGroup::RadioGroupRenderIntervalClick() {
    const int i = RadioGroupRenderInterval->ItemIndex();
    // With no item selected (-1), the current RenderInterval stays as it is.
    if (i >= 0) host_.world().RenderInterval = kRenderIntervals[i];
}

// --- Time and space

void TimeSpaceGroup::TrackBarSimSpeedChange() {
    World& w = host_.world();
    // For example, with a Max of 100 and a position of 30, the delay is 70 ms.
    w.StepDelayMs = TrackBarSimSpeed->Max() - TrackBarSimSpeed->Position();
    EditDelay->SetText(QString::number(w.StepDelayMs));
}

void TimeSpaceGroup::TrackBarPopulationChange() {
    World& w = host_.world();
    // The old size is kept before it is overwritten, so a shrink can be detected, e.g. from 500 to
    // 200. A shrink refreshes the display before re-seeding; every change re-seeds.
    w.PreviousPopulation = w.PopulationSize;
    w.PopulationSize = TrackBarPopulation->Position();
    EditPop->SetText(QString::number(w.PopulationSize));
    if (w.PopulationSize < w.PreviousPopulation) host_.drawer().RefreshDisplay();
    ResetPopulation(w, host_.drawer());
}

void TimeSpaceGroup::EditPopChange() {
    // A typed value inside the bar's range moves the bar, whose handler then re-seeds. A value
    // outside it puts the current PopulationSize back into the edit, with no re-seed.
    const int value = StrToInt(EditPop->Text());
    if (value >= TrackBarPopulation->Min() && value <= TrackBarPopulation->Max()) {
        TrackBarPopulation->SetPosition(value);
    } else {
        EditPop->SetText(QString::number(host_.world().PopulationSize));
    }
}

void TimeSpaceGroup::RadioGroupSpaceClick() {
    World& w = host_.world();
    // Every mode but "Evolve Ran" resets the evolved count to 0 and shows it.
    w.SpaceMode = RadioGroupSpace->ItemIndex();
    // "Evolve Ran" goes on counting from where it was.
    if (SpaceOf(w) != SpaceKind::EvolveRandom) {
        w.EvolvedCount = 0;
        EditEvolvedNewAgents->SetText(CountToStr(w.EvolvedCount));
    }
}

void TimeSpaceGroup::RadioGroupAutoClick() {
    // Item 0 is "Off"; any other item switches the auto run on.
    run_.SwitchAutoRun(RadioGroupAuto->ItemIndex() != 0);
}

// --- Opening a population

PopulationBar TimeSpaceGroup::PopulationBarControl() {
    // Min and Max are copied when this is called, while the two lambdas read and move the live
    // bar, so moving it runs TrackBarPopulationChange.
    return {TrackBarPopulation->Min(), TrackBarPopulation->Max(), [this] { return TrackBarPopulation->Position(); },
            [this](int size) { TrackBarPopulation->SetPosition(size); }};
}

AgentsHeldBy TimeSpaceGroup::PopulationAgentsHeld() {
    return AgentsHeldByBar(PopulationBarControl());
}

void TimeSpaceGroup::ApplyPopulation(const PopulationText& file) {
    // The display is redrawn before the file is applied, and the drawer is told about the replaced
    // world only afterwards.
    host_.Redraw();
    // A size the bar changes runs its handler: the population is re-seeded
    // at the bar's size and the file's counters are lost.
    swarm::ApplyPopulation(host_.world(), file, PopulationBarControl());
    host_.drawer().WorldReplaced(host_.world());
}

}  // namespace swarm
