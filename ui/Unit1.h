#pragma once

// The main window: a borderless black window covering its monitor, the display
// PaintBox1 filling it, and the floating control panel GroupBoxControls.

#include <memory>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "core/world.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/form_drawer.h"
#include "ui/handler.h"
#include "ui/paintbox.h"

class QAction;
class QMenu;
class QTimer;

namespace swarm {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    /// `dialogs` answers the file and colour dialogs and the error box; null
    /// means the toolkit's own. It must outlive the window.
    explicit TForm1(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    swarm::World& world() { return *world_; }
    FormDrawer& drawer() { return drawer_; }
    /// True once the window has closed and released the back buffer.
    bool Closing() const { return closing_; }

    // The display and the panel.
    TPaintBox* PaintBox1 = nullptr;
    TGroupBox* GroupBoxControls = nullptr;
    TGroupBox* GroupBox11 = nullptr;  // world
    TGroupBox* GroupBox1 = nullptr;   // visualization
    TGroupBox* GroupBox8 = nullptr;   // agent settings
    TGroupBox* GroupBox7 = nullptr;   // track and probe
    TGroupBox* GroupBox5 = nullptr;   // agents file
    TGroupBox* GroupBox4 = nullptr;   // image
    TGroupBox* GroupBox6 = nullptr;   // display, inside the world group

    // World group.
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

    // Visualization group.
    TTrackBar* TrackBarMeasureRadius = nullptr;
    TEdit* EditMeasureRadius = nullptr;
    TLabel* Label7 = nullptr;

    // Image group.
    TButton* ButtonSaveImage = nullptr;

    QTimer* TimerClearScreen = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* Exit1 = nullptr;   // "Run"
    QAction* Run1 = nullptr;    // "Step"
    QAction* Step1 = nullptr;   // "Stop"
    QAction* Reset1 = nullptr;
    QAction* ClearScreen1 = nullptr;
    QAction* Exit2 = nullptr;   // "Exit"
    QMenu* Controls1 = nullptr;
    QAction* Hidden1 = nullptr;
    QAction* Visible1 = nullptr;

    // Handlers.
    void FormShow();
    void FormActivate();
    void FormClose();
    void ButtonRunClick();
    void ButtonStepClick();
    void ButtonStopClick();
    void ButtonResetClick();
    void Panel1Click();
    void Exit1Click();
    void Run1Click();
    void Step1Click();
    void Reset1Click();
    void ClearScreen1Click();
    void Exit2Click();
    void Hidden1Click();
    void Visible1Click();
    void ButtonClearClick();
    void ButtonRenderNowClick();
    void RadioGroupClearScreenTimerClick();
    void TimerClearScreenTimer();
    void RadioGroupRenderIntervalClick();
    void TrackBarMeasureRadiusChange();
    void ButtonSaveImageClick();
    void GroupBoxControlsMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void GroupBoxControlsMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void GroupBoxControlsMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void PaintBox1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void PaintBox1MouseMove(Qt::KeyboardModifiers shift, int x, int y);

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildPanel();
    void BuildWorldGroup();
    void BuildDisplayGroup();
    void BuildVisualizationGroup();
    void BuildAgentSettingsGroup();
    void BuildTrackProbeGroup();
    void BuildAgentsGroup();
    void BuildImageGroup();
    void BuildPopupMenu();
    void ConnectHandlers();

    /// The run loop's event dispatch: false once the window is closing.
    bool DispatchEvents();
    void RunWorld();
    void StepOnce();
    void Redraw();

    std::unique_ptr<swarm::World> world_ = std::make_unique<swarm::World>();
    FormDrawer drawer_{*this};
    std::unique_ptr<Dialogs> ownDialogs_;
    Dialogs* dialogs_;
    ErrorSink previousSink_;
    QElapsedTimer sinceRepaint_;
    QTimer repaintLater_;
    bool closing_ = false;
    int panelGrabX_ = 0;
    int panelGrabY_ = 0;
};

}  // namespace swarm
