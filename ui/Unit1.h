#pragma once

// The main window: a borderless black window covering its monitor, the display
// PaintBox1 filling it, and the floating control panel GroupBoxControls.

#include <functional>
#include <memory>

#include <QTimer>
#include <QWidget>

#include "core/world.h"
#include "persist/population_text.h"
#include "persist/setup.h"
#include "record/live_recorder.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/form_drawer.h"
#include "ui/handler.h"
#include "ui/paintbox.h"
#include "ui/panel_agent_settings.h"
#include "ui/panel_files.h"
#include "ui/panel_host.h"
#include "ui/panel_music.h"
#include "ui/panel_seek_color.h"
#include "ui/panel_track.h"
#include "ui/panel_visualization.h"
#include "ui/panel_world.h"

class QAction;
class QMenu;
class QTimer;

namespace swarm {

class LiveRecorder;
class MeasuresWindow;
class PanelScroll;

/// The file name "Save Set-up…" offers for a set-up of this name: the name
/// as a plain file name in the folder the dialog opens (no separators, no
/// control characters, no leading dot) with ".swarm"; empty for no name.
QString SetupFileName(const std::string& name);

class TForm1 : public QWidget, public PanelHost, public RunControl {
    Q_OBJECT
public:
    /// `dialogs` answers the file and colour dialogs and the error box; null
    /// means the toolkit's own. It must outlive the window.
    explicit TForm1(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    swarm::World& world() override { return *world_; }
    FormDrawer& drawer() override { return drawer_; }
    Dialogs& dialogs() override { return *dialogs_; }
    QWidget* Window() override { return this; }
    /// True once the window has closed and released the back buffer.
    bool Closing() const override { return closing_; }
    /// How many run loops are on the stack: a Run pressed while running nests
    /// another one, up to kMaxRunNesting.
    int RunDepth() const { return runDepth_; }
    static constexpr int kMaxRunNesting = 64;
    /// The control panel is being dragged by its frame.
    bool PanelDragging = false;

    // The panel's groups, each with its controls and their handlers.
    TimeSpaceGroup TimeSpace{*this, *this};
    VisualizationGroup Visualization{*this};
    TrackProbeGroup TrackProbe{*this};
    SeekColorGroup SeekColor{*this, Visualization};
    AgentSettingsGroup AgentSettings{*this, Visualization, TimeSpace};
    MusicGroup Musicians{*this};
    FilesGroup Files{*this, TimeSpace};

    // The display and the panel.
    TPaintBox* PaintBox1 = nullptr;
    TGroupBox* GroupBoxControls = nullptr;

    // The obstacles over the display, below the panel.
    TShape* Shape1 = nullptr;
    TShape* Shape2 = nullptr;
    TShape* Shape3 = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* Exit1 = nullptr;  // "Run"
    QAction* Run1 = nullptr;   // "Step"
    QAction* Step1 = nullptr;  // "Stop"
    QAction* Reset1 = nullptr;
    QAction* ClearScreen1 = nullptr;
    QAction* Exit2 = nullptr;  // "Exit"
    QMenu* Controls1 = nullptr;
    QAction* Hidden1 = nullptr;
    QAction* Visible1 = nullptr;

    // The window's own items at the menu's end (ui/window_menu.cpp).
    QAction* FullScreen1 = nullptr;  // "Full Screen", F11
    QAction* About1 = nullptr;       // "About Swarmlab"
    void FullScreen1Click();
    void About1Click();
    /// The text "About Swarmlab" shows: the version and the licence.
    static QString AboutText();

    /// The panel's scrolling on a screen smaller than the panel.
    PanelScroll& PanelScroller() { return *panelScroll_; }
    /// Cuts the panel's frame to `area` (the window's coordinates) where the
    /// panel is larger, else gives it its designed size.
    void FitPanel(const QRect& area);

    // Set-ups in the pop-up menu, dropped files and the window title (ui/setup_menu.cpp).
    QAction* OpenSetup1 = nullptr;   // "Open Set-up…"
    QAction* SaveSetup1 = nullptr;   // "Save Set-up…"
    QMenu* Examples1 = nullptr;      // "Examples", filled as it first opens
    QAction* CopySetup1 = nullptr;   // "Copy Set-up"
    QAction* PasteSetup1 = nullptr;  // "Paste Set-up"
    void OpenSetup1Click();
    void SaveSetup1Click();
    void CopySetup1Click();
    void PasteSetup1Click();
    /// Lists the shipped examples in "Examples", once.
    void FillExamplesMenu();
    /// Opens a set-up, an example's recipe or a population file, told apart
    /// by content; a refusal throws with the file's name and the fault, and
    /// nothing changes. A recipe's world is made at the display's size.
    void OpenWorldFile(const QString& path);
    /// Opens the example at the resource path, made at the display's size,
    /// hides the panel, and runs it once the menu that picked it has closed.
    void OpenExample(const QString& resource);
    /// The size of the screen the window shows the world on.
    QSize DisplaySize() const;
    /// The set-up of the world and the panel as they stand now.
    std::unique_ptr<Setup> CurrentSetup() const;
    /// Puts a checked set-up in place: the panel's controls through the table
    /// of settings, then the whole world exactly, then the picture.
    void ApplySetup(const Setup& s);
    /// The open set-up's name; empty before one is opened or saved.
    const std::string& SetupName() const { return setupName_; }

    // Handlers.
    void FormShow();
    void FormActivate();
    void FormClose();
    void Exit1Click();
    void Run1Click();
    void Step1Click();
    void Reset1Click();
    void ClearScreen1Click();
    void Exit2Click();
    void Hidden1Click();
    void Visible1Click();

    // Auto run (ui/auto_run.cpp).
    QTimer* TimerColor = nullptr;
    QTimer* TimerRules = nullptr;
    QTimer* TimerRadius = nullptr;
    QTimer* TimerIndependence = nullptr;
    QTimer* TimerVariance = nullptr;
    QTimer* TimerReset = nullptr;
    QTimer* TimerTrails = nullptr;
    QTimer* TimerCursor = nullptr;
    QTimer* TimerPopulation = nullptr;
    QTimer* TimerOneSecond = nullptr;
    QTimer* TimerRefresh = nullptr;
    QTimer* TimerSize = nullptr;
    QTimer* TimerBeatsPerSecond = nullptr;
    QTimer* TimerOrbits = nullptr;  // the orbital auto run under the orbit rules
    /// The " Auto Run " switch: the auto-run timers (or the orbital one under
    /// the orbit rules) on, or all of them off; either way the world runs.
    void SwitchAutoRun(bool on) override;
    void TimerColorTimer();
    void TimerRulesTimer();
    void TimerRadiusTimer();
    void TimerIndependenceTimer();
    void TimerVarianceTimer();
    void TimerResetTimer();
    void TimerTrailsTimer();
    void TimerCursorTimer();
    void TimerPopulationTimer();
    void TimerRefreshTimer();
    void TimerSizeTimer();
    void TimerBeatsPerSecondTimer();
    void TimerOrbitsTimer();
    /// Divides every auto-run interval, the orbital one included, by `factor`:
    /// the soak's way of making every timer fire many times in minutes.
    void SpeedUpAutoRun(int factor);

    void GroupBoxControlsMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void GroupBoxControlsMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void GroupBoxControlsMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    // Recording what the display shows (ui/recording_ui.cpp).
    QAction* RecordVideo1 = nullptr;  // "Record Video…"; "Stop Recording" while recording, "Finishing…" after
    QTimer* TimerRecord = nullptr;    // samples the display for the recording
    void RecordVideo1Click();
    bool IsRecording() const;
    /// Stopped, and the file still being finished in the background.
    bool IsFinishingRecording() const;
    /// How the last recording ended: its summary, or why it stopped.
    const QString& LastRecordingReport() const { return recordingReport_; }
    /// The last recording's figures.
    const RecordingSummary& LastRecordingSummary() const { return recordingSummary_; }
    /// Records with MPEG-4 Part 2 even where H.264 is present.
    void SetRecordingFallback(bool on) { recordingFallback_ = on; }
    /// False: the world runs first and the recording repeats frames when the encoder falls behind (to compare).
    void SetRecordingVideoFirst(bool on) { recordingVideoFirst_ = on; }
    /// Runs on the recorder's thread before it finishes each file (tests hold it there).
    void SetRecordingBeforeFinish(std::function<void()> hook) { recordingBeforeFinish_ = std::move(hook); }
    /// Runs on the recorder's thread before it encodes each picture (tests hold it there).
    void SetRecordingBeforeFrame(std::function<void()> hook) { recordingBeforeFrame_ = std::move(hook); }
    /// The recording holds the world back until the encoder has room.
    bool RecordingHoldsWorld() const;

    // The Measures window (ui/measures_ui.cpp).
    QAction* Measures1 = nullptr;  // "Measures…", checked while the window is open
    void Measures1Click();
    /// The window, once it has been opened; null before.
    MeasuresWindow* Measures() const { return measures_; }

    // Pointer and keys on the display (ui/pointer.cpp).
    virtual void PaintBox1MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y);
    virtual void PaintBox1MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    /// Seen before the focused control, which gets the key afterwards as well.
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);

    // The display's obstacles (ui/pointer.cpp).
    /// Makes the obstacle shapes show the world's obstacle rectangles.
    void ShowObstacles() override;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    /// A control's handler slot that calls the given member handler.
    std::function<void()> Handler(void (TForm1::*handler)()) {
        return [this, handler] { (this->*handler)(); };
    }

    void BuildPanel();
    void BuildPopupMenu();
    void BuildRecordingMenu();
    void ConnectRecording();
    void StartRecording(const QString& path);
    /// Stops taking frames; the file is finished in the background.
    void StopRecording();
    /// Shows how the stopped recording went, waiting for its file if need be.
    void FinishRecording();
    void TimerRecordTimer();
    /// While recording, the run loop waits here for the encoder before each step; false once closing.
    bool WaitForRecorder();
    void ConnectHandlers();
    void BuildAutoRunTimers();
    void ConnectAutoRun();
    /// Starts the thirteen auto-run timers in their order, or stops them and the orbital one.
    void EnableAutoRunTimers(bool on);
    void BuildMeasuresMenu();
    void ConnectMeasures();
    void ShowMeasures(bool open);
    void BuildSetupMenu();
    void ConnectSetupMenu();
    void BuildWindowMenu();
    void ConnectWindowMenu();
    /// The menu's keys, shown beside its items and working wherever the focus is in the window.
    void BindShortcuts();
    /// Space runs the world while it stands and stops it while it runs.
    void ShowRunShortcut();
    void ShowSetupName();
    void ConnectPointer();
    /// The obstacle shapes and the window's key preview.
    void BuildDisplayInput();
    /// The ctrl-left-click's step of the obstacle cycle.
    void NextObstacle(int x, int y);

    /// The run loop's event dispatch: false once the window is closing.
    bool DispatchEvents() override;
    void RunWorld() override;
    void StepOnce() override;
    void Redraw() override;

    std::unique_ptr<swarm::World> world_ = std::make_unique<swarm::World>();
    FormDrawer drawer_{*this};
    std::unique_ptr<Dialogs> ownDialogs_;
    Dialogs* dialogs_;
    ErrorSink previousSink_;
    bool closing_ = false;
    int runDepth_ = 0;
    int panelGrabX_ = 0;
    int panelGrabY_ = 0;
    std::string setupName_, setupDescription_;
    /// The set-up's name is its file's: a save under another name renames it.
    bool setupNameFollowsFile_ = true;
    PanelScroll* panelScroll_ = nullptr;
    std::unique_ptr<LiveRecorder> recorder_;
    QString recordingReport_;
    RecordingSummary recordingSummary_;
    bool recordingFallback_ = false;
    bool recordingVideoFirst_ = true;
    std::function<void()> recordingBeforeFinish_;
    MeasuresWindow* measures_ = nullptr;
    std::function<void()> recordingBeforeFrame_;
};

}  // namespace swarm
