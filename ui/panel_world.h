#pragma once

// The " World  Time & Space " group: Run, Step, Stop, Reset and Close, the
// counters, the step delay and the population size, the " Display " group's
// clearing and rendering, the space mode and the auto run's switch.

#include "persist/population_file.h"
#include "ui/controls.h"
#include "ui/panel_agent_settings.h"
#include "ui/panel_files.h"
#include "ui/panel_host.h"

class QTimer;

namespace swarm {

/// The window's run loop and auto run, which the group's buttons start.
class RunControl {
public:
    /// Runs the world until it is stopped (nesting a run loop when one is running).
    virtual void RunWorld() = 0;
    /// Stops the world and takes one step.
    virtual void StepOnce() = 0;
    /// Starts the auto run (or the orbital one under the orbit rules), or stops it; then runs the world.
    virtual void SwitchAutoRun(bool on) = 0;

protected:
    ~RunControl() = default;
};

class TimeSpaceGroup : public SpaceControl, public PopulationControl {
public:
    TimeSpaceGroup(PanelHost& host, RunControl& run) : host_(host), run_(run) {}

    /// The group box and its controls at their designed values, inside `panel`.
    void Build(QWidget* panel);
    void Connect();

    // What the other groups, the auto run and the set-ups may ask: each moves
    // its control as a user would, so the control's own handler runs.
    void SelectSpace(SpaceKind space) override { RadioGroupSpace->SetItemIndex(ToInt(space)); }
    void SetPopulation(int size) { TrackBarPopulation->SetPosition(size); }
    void SelectAutoRun(int item) { RadioGroupAuto->SetItemIndex(item); }
    int AutoRunItem() const { return RadioGroupAuto->ItemIndex(); }
    int ClearIntervalItem() const { return RadioGroupClearScreenTimer->ItemIndex(); }
    /// Writes both counter boxes at once.
    void ShowCounts(const QString& iterations, const QString& evolved);
    /// Stops the display's clearing timer while the window closes.
    void StopClearing();

    // The population bar's part in opening a population.
    AgentsHeldBy PopulationAgentsHeld() override;
    void ApplyPopulation(const PopulationText& file) override;

    TGroupBox* GroupBox11 = nullptr;
    TGroupBox* GroupBox6 = nullptr;  // display
    TButton* ButtonRun = nullptr;
    TButton* ButtonStep = nullptr;
    TButton* ButtonStop = nullptr;
    TButton* ButtonReset = nullptr;
    TPanel* Panel1 = nullptr;
    TLabel* Label9 = nullptr;
    TEdit* EditIterations = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* EditEvolvedNewAgents = nullptr;
    TEdit* EditFocus = nullptr;
    TButton* ButtonClear = nullptr;
    TRadioGroup* RadioGroupClearScreenTimer = nullptr;
    TButton* ButtonRenderNow = nullptr;
    TRadioGroup* RadioGroupRenderInterval = nullptr;
    TTrackBar* TrackBarSimSpeed = nullptr;
    TEdit* EditDelay = nullptr;
    TLabel* Label2 = nullptr;
    TTrackBar* TrackBarPopulation = nullptr;
    TEdit* EditPop = nullptr;
    TLabel* Label3 = nullptr;
    TRadioGroup* RadioGroupSpace = nullptr;
    TRadioGroup* RadioGroupAuto = nullptr;
    QTimer* TimerClearScreen = nullptr;

    void ButtonRunClick();
    void ButtonStepClick();
    void ButtonStopClick();
    void ButtonResetClick();
    void Panel1Click();
    void ButtonClearClick();
    void ButtonRenderNowClick();
    void RadioGroupClearScreenTimerClick();
    void TimerClearScreenTimer();
    void RadioGroupRenderIntervalClick();
    void TrackBarSimSpeedChange();
    void TrackBarPopulationChange();
    void EditPopChange();
    void RadioGroupSpaceClick();
    void RadioGroupAutoClick();

private:
    void BuildSettings();
    void BuildDisplayGroup();
    // The population bar as a population file's size goes through it.
    PopulationBar PopulationBarControl();

    PanelHost& host_;
    RunControl& run_;
};

}  // namespace swarm
