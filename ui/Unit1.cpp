/*
 * Builds the main window and runs its commands. The constructor creates the display, the panel
 * groups, the pop-up menu and the timers, and wires every action through RunHandler. It then sizes
 * the world to its monitor, restores the panel's position, opens the MIDI output and seeds the
 * population. RunWorld nests run loops up to kMaxRunNesting and pumps events between steps through
 * DispatchEvents. The closing_ flag is set once, by FormClose; after that, run loops end at their
 * next dispatch, and steps, redraws and resets do nothing. A panel drag keeps its grab point from
 * mouse down through mouse up.
 */
#include "ui/Unit1.h"

#include <ctime>
#include <stdexcept>
#include <string_view>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "core/drawer.h"
#include "core/population.h"
#include "core/random.h"
#include "core/step.h"
#include "persist/safe_file.h"
#include "record/live_recorder.h"
#include "render/picture_export.h"
#include "ui/handler.h"
#include "ui/measures_window.h"
#include "ui/panel_build.h"
#include "ui/panel_scroll.h"
#include "ui/preferences.h"

namespace swarm {

namespace {

using namespace panel;

const QString kTitle = QStringLiteral("Swarmlab");
const QString kHint = QStringLiteral(
    "On this control: MouseDown to drag.  On display: RightClick for PopUp, WheelClick to hide or "
    "show this control.");

}  // namespace

TForm1::TForm1(Dialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), dialogs_(dialogs) {
    // A null argument gets a QtDialogs owned by the form through ownDialogs_, so dialogs_ stays
    // valid for the form's whole life.
    if (dialogs_ == nullptr) {
        ownDialogs_ = std::make_unique<QtDialogs>();
        dialogs_ = ownDialogs_.get();
    }
    // Errors reported through the sink now show in this window's error box. The sink it replaces
    // is kept so the destructor can put it back.
    previousSink_ = SetErrorSink([this](const QString& message) { dialogs_->ShowError(this, message); });

    // The form description: every control at its designed value, no handler yet.
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kTitle);
    QIcon icon;
    for (const char* size : {"48", "128", "256"}) {
        icon.addFile(QStringLiteral(":/icons/%1/org.swarmlab.Swarmlab.png").arg(QLatin1String(size)));
    }
    setWindowIcon(icon);
    setFont(PanelFont(11));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    setContextMenuPolicy(Qt::PreventContextMenu);
    move(0, 0);
    // These are only the designed values: construction proper below replaces them with the
    // monitor's geometry.
    resize(900, 900);

    PaintBox1 = Named(new TPaintBox(this), "PaintBox1");
    PaintBox1->setGeometry(0, 0, 900, 900);
    // The panel, display input and menu must exist before ConnectHandlers, which connects the
    // actions and controls they create.
    BuildPanel();
    BuildDisplayInput();
    BuildPopupMenu();
    TimerOrbits = Named(new QTimer(this), "TimerOrbits");
    TimerOrbits->setInterval(45000);
    BuildAutoRunTimers();
    ConnectHandlers();
    PaintBox1->SetSource(&drawer_);
    // Each repaint asks the drawer for its damaged area, and each paced repaint asks it to draw
    // the counters. Both lambdas capture this.
    PaintBox1->RepaintArea = [this] { return drawer_.TakeDisplayDamage(); };
    PaintBox1->OnPacedRepaint = [this] { drawer_.ShowCounters(); };

    // Construction proper.
    Randomize(*world_, static_cast<std::uint64_t>(std::time(nullptr)));
    // With no screen of its own yet, the window uses the primary screen. With neither, the world
    // is placed in a DisplaySize rectangle at the origin.
    const QScreen* monitor = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const QRect area = monitor != nullptr ? monitor->geometry() : QRect(QPoint(0, 0), DisplaySize());
    PlaceWorldGeometry(*world_, area.width(), area.height());
    setGeometry(area);
    // The display, the back buffer and the measure-radius limit take the world's width and height
    // as PlaceWorldGeometry set them, not the screen's.
    PaintBox1->setGeometry(0, 0, world_->WorldWidth, world_->WorldHeight);
    drawer_.Resize(world_->WorldWidth, world_->WorldHeight);
    Visualization.SetMeasureRadiusLimit(world_->WorldHeight);
    // The panel where it was left, if its title bar is still on this screen.
    if (const std::optional<QPoint> at = preferences::PanelPosition()) {
        // Only a strip as wide as the panel and 24 pixels high is tested. For example, a saved
        // (1900, 10) on a 1920-wide screen still intersects, so the panel returns there even
        // though most of it lies off screen.
        const QRect title(*at, QSize(GroupBoxControls->width(), 24));
        if (QRect(QPoint(0, 0), area.size()).intersects(title)) GroupBoxControls->move(*at);
    }
    // A panel larger than the screen (less its task bars) scrolls inside its frame.
    if (monitor != nullptr) {
        const auto fit = [this, monitor] {
            // The available geometry is clipped to the window, then shifted into the window's
            // coordinates. FitPanel reruns each time the monitor's available geometry changes.
            FitPanel(monitor->availableGeometry().intersected(geometry()).translated(-geometry().topLeft()));
        };
        fit();
        connect(monitor, &QScreen::availableGeometryChanged, this, fit);
    }
    // The MIDI output opens here, before the population is seeded.
    Musicians.ChooseRememberedMidiOutput();
    Musicians.OpenMusic();
    SendProgramChange(Musicians.music(), world_->Instrument1);
    ResetPopulation(*world_, drawer_);
}

TForm1::~TForm1() {
    // Stopping and finishing here covers a form destroyed without its close event having gone
    // through FormClose.
    StopRecording();
    FinishRecording();
    // The display outlives the drawer by a moment (it goes with the widget tree).
    PaintBox1->SetSource(nullptr);
    PaintBox1->RepaintArea = nullptr;
    PaintBox1->OnPacedRepaint = nullptr;
    SetErrorSink(std::move(previousSink_));
}

void TForm1::BuildPanel() {
    GroupBoxControls = Named(new TGroupBox(kTitle + QStringLiteral("    ") + kHint, kPanelColor, this),
                             "GroupBoxControls");
    // This is the panel's designed frame; FitPanel cuts it to the screen where it does not fit.
    GroupBoxControls->setGeometry(24, 32, 960, 910);
    GroupBoxControls->setFont(PanelFont(11));

    TimeSpace.Build(GroupBoxControls);
    Visualization.Build(GroupBoxControls);
    // The seek and colour, and the music group boxes sit inside the agent settings' box.
    AgentSettings.Build(GroupBoxControls);
    // SeekColor and Musicians are built into AgentSettings.GroupBox8, so AgentSettings.Build must
    // run first.
    SeekColor.Build(AgentSettings.GroupBox8);
    AgentSettings.BuildCommands();
    Musicians.Build(AgentSettings.GroupBox8);
    TrackProbe.Build(GroupBoxControls);
    Files.Build(GroupBoxControls);
    // Created last, after every group has placed its controls in the panel. FitPanel dereferences
    // panelScroll_, so BuildPanel must precede any fit.
    panelScroll_ = new PanelScroll(GroupBoxControls);
}

void TForm1::FitPanel(const QRect& area) {
    panelScroll_->Fit(area);
}

void TForm1::BuildPopupMenu() {
    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    PopupMenu1->addAction(QString());
    const auto item = [](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // Each handler is chosen by object name, not by caption, so "Run" triggers Exit1Click, "Step"
    // triggers Run1Click and "Stop" triggers Step1Click.
    Exit1 = item(PopupMenu1, "Exit1", "Run");
    Run1 = item(PopupMenu1, "Run1", "Step");
    Step1 = item(PopupMenu1, "Step1", "Stop");
    Reset1 = item(PopupMenu1, "Reset1", "Reset");
    ClearScreen1 = item(PopupMenu1, "ClearScreen1", "Clear Screen");
    Exit2 = item(PopupMenu1, "Exit2", "Exit");
    Controls1 = Named(PopupMenu1->addMenu(QStringLiteral("Controls")), "Controls1");
    Controls1->menuAction()->setObjectName(QStringLiteral("Controls1"));
    // Radio items that never carry a check mark: plain actions show none.
    Hidden1 = item(Controls1, "Hidden1", "Hidden");
    Visible1 = item(Controls1, "Visible1", "Visible");
    Controls1->setDefaultAction(Visible1);
    Musicians.BuildMidiOutputMenu(PopupMenu1);
    BuildSetupMenu();
    BuildRecordingMenu();
    BuildMeasuresMenu();
    BuildWindowMenu();
    BindShortcuts();
}

void TForm1::ConnectHandlers() {
    // Menu actions run through RunHandler, the same path the groups' handlers take.
    const auto onAction = [this](QAction* action, void (TForm1::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };

    TimeSpace.Connect();
    Visualization.Connect();
    AgentSettings.Connect();
    SeekColor.Connect();
    Musicians.Connect();
    ConnectAutoRun();
    Files.Connect();
    ConnectSetupMenu();
    TrackProbe.Connect();
    ConnectRecording();
    ConnectMeasures();
    ConnectWindowMenu();

    onAction(Exit1, &TForm1::Exit1Click);
    onAction(Run1, &TForm1::Run1Click);
    onAction(Step1, &TForm1::Step1Click);
    onAction(Reset1, &TForm1::Reset1Click);
    onAction(ClearScreen1, &TForm1::ClearScreen1Click);
    onAction(Exit2, &TForm1::Exit2Click);
    onAction(Hidden1, &TForm1::Hidden1Click);
    onAction(Visible1, &TForm1::Visible1Click);

    GroupBoxControls->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        GroupBoxControlsMouseDown(b, s, x, y);
    };
    GroupBoxControls->OnMouseMove = [this](Qt::KeyboardModifiers s, int x, int y) {
        GroupBoxControlsMouseMove(s, x, y);
    };
    GroupBoxControls->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        GroupBoxControlsMouseUp(b, s, x, y);
    };
    ConnectPointer();
    // The panel and the display open the same menu at the point they report.
    const auto popup = [this](QPoint at) { PopupMenu1->popup(at); };
    GroupBoxControls->OnPopup = popup;
    PaintBox1->OnPopup = popup;
}

// --- Window events

void TForm1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only show events raised by the application run FormShow; those the window system raises do
    // not.
    if (!e->spontaneous()) RunHandler([this] { FormShow(); });
}

void TForm1::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) RunHandler([this] { FormActivate(); });
    // The item's mark follows the window, however it entered or left full screen.
    if (e->type() == QEvent::WindowStateChange && FullScreen1 != nullptr) FullScreen1->setChecked(isFullScreen());
}

void TForm1::closeEvent(QCloseEvent* e) {
    RunHandler([this] { FormClose(); });
    // The close is accepted whatever FormClose did.
    e->accept();
}

void TForm1::FormShow() {
    Redraw();
    // Triggering the action runs its connected handler, as a click would. The check test keeps an
    // already open window from being toggled shut.
    if (preferences::MeasuresOpen() && !Measures1->isChecked()) Measures1->trigger();
}

void TForm1::FormActivate() {
    Redraw();
}

void TForm1::FormClose() {
    // A second close event returns here, so the shutdown runs only once.
    if (closing_) return;
    // From here on every run loop ends at its next dispatch, before stepping.
    closing_ = true;
    world_->Stopped = true;
    preferences::SetPanelPosition(GroupBoxControls->pos());
    // The window goes with the form; the preference keeps it open for the next run.
    if (measures_ != nullptr) measures_->hide();
    TimeSpace.StopClearing();
    TimerOrbits->stop();
    EnableAutoRunTimers(false);
    // A recording under way, or still finishing, is finished into a whole file.
    StopRecording();
    FinishRecording();
    // The MIDI output closes here, before the back buffer goes.
    Musicians.CloseMusic();
    // The back buffer is released after the MIDI output closes. The update makes the display
    // repaint without it.
    drawer_.Release();
    PaintBox1->update();
}

// --- The run loop and the commands

bool TForm1::DispatchEvents() {
    if (closing_) return false;
    // Handlers run by processEvents may close the window, so closing_ is read again afterwards.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !closing_;
}

void TForm1::RunWorld() {
    if (closing_) return;
    // For example, with 64 loops on the stack, Run only clears Stopped and the innermost loop
    // keeps stepping.
    if (runDepth_ >= kMaxRunNesting) {
        // Deep enough: the press keeps the world running without another loop on the stack.
        world_->Stopped = false;
        return;
    }
    ++runDepth_;
    // Called both before and after, so the Space shortcut follows whether a loop is on the stack.
    ShowRunShortcut();
    // The loop keeps stepping while events dispatch and the recorder has room; it stops once the
    // window closes.
    RunLoop(*world_, drawer_, [this] { return DispatchEvents() && WaitForRecorder(); });
    --runDepth_;
    ShowRunShortcut();
}

void TForm1::StepOnce() {
    // Stopped is set before the closing test, so a step ends any running loop even while closing.
    world_->Stopped = true;
    if (closing_) return;
    StepWorld(*world_, drawer_);
}

void TForm1::Redraw() {
    if (closing_) return;
    RenderAll(*world_, drawer_);
}

void TForm1::Exit1Click() {
    RunWorld();
}

void TForm1::Run1Click() {
    StepOnce();
}

void TForm1::Step1Click() {
    // Only the flag is set; the running loop sees it at its next step and returns.
    world_->Stopped = true;
}

void TForm1::Reset1Click() {
    if (closing_) return;
    ResetPopulation(*world_, drawer_);
    drawer_.RefreshForm();
}

void TForm1::ClearScreen1Click() {
    Redraw();
}

void TForm1::Exit2Click() {
    // close() sends the close event, so FormClose does the shutdown.
    close();
}

void TForm1::Hidden1Click() {
    GroupBoxControls->hide();
}

void TForm1::Visible1Click() {
    GroupBoxControls->show();
}

// --- Panel drag

void TForm1::GroupBoxControlsMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    // The grab point is stored so that each move keeps it under the pointer.
    PanelDragging = true;
    panelGrabX_ = x;
    panelGrabY_ = y;
}

void TForm1::GroupBoxControlsMouseMove(Qt::KeyboardModifiers, int x, int y) {
    if (!PanelDragging) return;
    // For example, grabbed at (10, 5) with the pointer now at (15, 5), the panel moves 5 pixels
    // right.
    GroupBoxControls->move(GroupBoxControls->x() + x - panelGrabX_, GroupBoxControls->y() + y - panelGrabY_);
}

void TForm1::GroupBoxControlsMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    // Clearing the flag makes later moves ignored until the next mouse down.
    PanelDragging = false;
}

}  // namespace swarm
