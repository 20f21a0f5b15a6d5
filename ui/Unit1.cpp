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
#include "ui/panel_build.h"
#include "ui/preferences.h"

namespace swarm {

namespace {

using namespace panel;

const QString kTitle = QStringLiteral("Swarmlab");
const QString kHint = QStringLiteral(
    "On this control: MouseDown to drag.  On display: RightClick for PopUp, WheelClick to hide or "
    "show this control.");

constexpr int kRenderIntervals[] = {1, 10, 100, 1000};
constexpr int kClearIntervalsMs[] = {0, 3000, 10000, 60000};

}  // namespace

TForm1::TForm1(Dialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), dialogs_(dialogs) {
    if (dialogs_ == nullptr) {
        ownDialogs_ = std::make_unique<QtDialogs>();
        dialogs_ = ownDialogs_.get();
    }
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
    resize(900, 900);

    PaintBox1 = Named(new TPaintBox(this), "PaintBox1");
    PaintBox1->setGeometry(0, 0, 900, 900);
    BuildPanel();
    BuildDisplayInput();
    BuildPopupMenu();
    TimerClearScreen = Named(new QTimer(this), "TimerClearScreen");
    TimerOrbits = Named(new QTimer(this), "TimerOrbits");
    TimerOrbits->setInterval(45000);
    BuildAutoRunTimers();
    ConnectHandlers();
    PaintBox1->SetSource(&drawer_);
    PaintBox1->RepaintArea = [this] { return drawer_.TakeDisplayDamage(); };
    PaintBox1->OnPacedRepaint = [this] { drawer_.ShowCounters(); };

    // Construction proper.
    Randomize(*world_, static_cast<std::uint64_t>(std::time(nullptr)));
    const QScreen* monitor = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const QRect area = monitor != nullptr ? monitor->geometry() : QRect(0, 0, 900, 900);
    PlaceWorldGeometry(*world_, area.width(), area.height());
    setGeometry(area);
    PaintBox1->setGeometry(0, 0, world_->WorldWidth, world_->WorldHeight);
    drawer_.Resize(world_->WorldWidth, world_->WorldHeight);
    Visualization.SetMeasureRadiusLimit(world_->WorldHeight);
    // The panel where it was left, if its title bar is still on this screen.
    if (const std::optional<QPoint> at = preferences::PanelPosition()) {
        const QRect title(*at, QSize(GroupBoxControls->width(), 24));
        if (QRect(QPoint(0, 0), area.size()).intersects(title)) GroupBoxControls->move(*at);
    }
    // The MIDI output opens here, before the population is seeded.
    ChooseRememberedMidiOutput();
    OpenMusic();
    SendProgramChange(music_, world_->Instrument1);
    ResetPopulation(*world_, drawer_);
}

TForm1::~TForm1() {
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
    GroupBoxControls->setGeometry(24, 32, 960, 910);
    GroupBoxControls->setFont(PanelFont(11));

    GroupBox11 = Named(new TGroupBox(QStringLiteral(" World  Time && Space "), kGroupColor, GroupBoxControls),
                       "GroupBox11");
    GroupBox11->setGeometry(13, 25, 295, 330);

    BuildWorldGroup();
    Visualization.Build(GroupBoxControls);
    // The seek and colour, and the music group boxes sit inside the agent settings' box.
    AgentSettings.Build(GroupBoxControls);
    SeekColor.Build(AgentSettings.GroupBox8);
    AgentSettings.BuildCommands();
    BuildMusicGroup();
    TrackProbe.Build(GroupBoxControls);
    Files.Build(GroupBoxControls);
}

void TForm1::BuildWorldGroup() {
    QWidget* g = GroupBox11;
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
    Panel1 = Named(new TPanel(QStringLiteral("Close"), kCloseColor, g), "Panel1");
    Panel1->setFont(command);
    Panel1->setGeometry(232, 18, 55, 28);

    Label9 = Named(new TLabel(QStringLiteral("Iterations"), g), "Label9");
    Label9->setGeometry(8, 54, 60, 20);
    EditIterations = Named(new TEdit(QStringLiteral("0"), g), "EditIterations");
    EditIterations->SetColors(clWhite, clBlack);
    EditIterations->setReadOnly(true);
    EditIterations->setGeometry(70, 54, 110, 20);
    EditFocus = Named(new TEdit(QStringLiteral("Focus"), g), "EditFocus");
    EditFocus->SetColors(kGroupColor, 0x808080);
    EditFocus->setFrame(false);
    EditFocus->setGeometry(272, 54, 15, 20);

    BuildWorldSettings();

    GroupBox6 = Named(new TGroupBox(QStringLiteral(" Display "), kGroupColor, g), "GroupBox6");
    GroupBox6->setGeometry(6, 134, 283, 104);
    BuildDisplayGroup();

    BuildSpaceGroup();

    Label1 = Named(new TLabel(QStringLiteral("Evolved Agents"), g), "Label1");
    Label1->setGeometry(192, 244, 95, 16);
    EditEvolvedNewAgents = Named(new TEdit(QStringLiteral("0"), g), "EditEvolvedNewAgents");
    EditEvolvedNewAgents->SetColors(clWhite, clBlack);
    EditEvolvedNewAgents->setReadOnly(true);
    EditEvolvedNewAgents->setGeometry(192, 262, 95, 20);
}

void TForm1::BuildDisplayGroup() {
    QWidget* g = GroupBox6;
    ButtonClear = Button("ButtonClear", QStringLiteral("Clear Now"), g, {6, 24, 72, 26});
    RadioGroupClearScreenTimer =
        SettingRadioGroup(Setting("clearInterval"), Items({"Off", "3", "10", "60"}), 4, kSmallRadioColor, g);
    RadioGroupClearScreenTimer->setGeometry(84, 14, 192, 42);
    ButtonRenderNow = Button("ButtonRenderNow", QStringLiteral("Render Now"), g, {6, 68, 72, 26});
    RadioGroupRenderInterval =
        SettingRadioGroup(Setting("renderInterval"), Items({"1", "10", "100", "1k"}), 4, kSmallRadioColor, g);
    RadioGroupRenderInterval->setGeometry(84, 58, 192, 42);
}

void TForm1::BuildPopupMenu() {
    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    PopupMenu1->addAction(QString());
    const auto item = [](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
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
    BuildMidiOutputMenu();
    BuildSetupMenu();
    BuildRecordingMenu();
}

void TForm1::ConnectHandlers() {
    const auto onAction = [this](QAction* action, void (TForm1::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };

    ButtonRun->OnClick = Handler(&TForm1::ButtonRunClick);
    ButtonStep->OnClick = Handler(&TForm1::ButtonStepClick);
    ButtonStop->OnClick = Handler(&TForm1::ButtonStopClick);
    ButtonReset->OnClick = Handler(&TForm1::ButtonResetClick);
    Panel1->OnClick = Handler(&TForm1::Panel1Click);
    ButtonClear->OnClick = Handler(&TForm1::ButtonClearClick);
    ButtonRenderNow->OnClick = Handler(&TForm1::ButtonRenderNowClick);
    RadioGroupClearScreenTimer->OnClick = Handler(&TForm1::RadioGroupClearScreenTimerClick);
    RadioGroupRenderInterval->OnClick = Handler(&TForm1::RadioGroupRenderIntervalClick);
    connect(TimerClearScreen, &QTimer::timeout, this, [this] { RunHandler([this] { TimerClearScreenTimer(); }); });
    ConnectWorldSettings();
    Visualization.Connect();
    AgentSettings.Connect();
    SeekColor.Connect();
    ConnectMusic();
    ConnectAutoRun();
    Files.Connect();
    ConnectSetupMenu();
    TrackProbe.Connect();
    ConnectRecording();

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
    GroupBoxControls->OnMouseMove = [this](Qt::KeyboardModifiers s, int x, int y) { GroupBoxControlsMouseMove(s, x, y); };
    GroupBoxControls->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        GroupBoxControlsMouseUp(b, s, x, y);
    };
    ConnectPointer();
    const auto popup = [this](QPoint at) { PopupMenu1->popup(at); };
    GroupBoxControls->OnPopup = popup;
    PaintBox1->OnPopup = popup;
}

// --- Window events

void TForm1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!e->spontaneous()) RunHandler([this] { FormShow(); });
}

void TForm1::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) RunHandler([this] { FormActivate(); });
}

void TForm1::closeEvent(QCloseEvent* e) {
    RunHandler([this] { FormClose(); });
    e->accept();
}

void TForm1::FormShow() {
    Redraw();
}

void TForm1::FormActivate() {
    Redraw();
}

void TForm1::FormClose() {
    if (closing_) return;
    // From here on every run loop ends at its next dispatch, before stepping.
    closing_ = true;
    world_->Stopped = true;
    preferences::SetPanelPosition(GroupBoxControls->pos());
    TimerClearScreen->stop();
    TimerOrbits->stop();
    EnableAutoRunTimers(false);
    // A recording under way, or still finishing, is finished into a whole file.
    StopRecording();
    FinishRecording();
    // The MIDI output closes here, before the back buffer goes.
    CloseMusic();
    drawer_.Release();
    PaintBox1->update();
}

// --- The run loop and the commands

bool TForm1::DispatchEvents() {
    if (closing_) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !closing_;
}

void TForm1::RunWorld() {
    if (closing_) return;
    if (runDepth_ >= kMaxRunNesting) {
        // Deep enough: the press keeps the world running without another loop on the stack.
        world_->Stopped = false;
        return;
    }
    ++runDepth_;
    RunLoop(*world_, drawer_, [this] { return DispatchEvents(); });
    --runDepth_;
}

void TForm1::StepOnce() {
    world_->Stopped = true;
    if (closing_) return;
    StepWorld(*world_, drawer_);
}

void TForm1::Redraw() {
    if (closing_) return;
    RenderAll(*world_, drawer_);
}

void TForm1::ButtonRunClick() {
    drawer_.RefreshForm();
    RunWorld();
}

void TForm1::ButtonStepClick() {
    StepOnce();
}

void TForm1::ButtonStopClick() {
    world_->Stopped = true;
}

void TForm1::ButtonResetClick() {
    if (!closing_) ResetPopulation(*world_, drawer_);
    EditFocus->setFocus();
}

void TForm1::Panel1Click() {
    close();
}

void TForm1::Exit1Click() {
    RunWorld();
}

void TForm1::Run1Click() {
    StepOnce();
}

void TForm1::Step1Click() {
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
    close();
}

void TForm1::Hidden1Click() {
    GroupBoxControls->hide();
}

void TForm1::Visible1Click() {
    GroupBoxControls->show();
}

// --- Display group

void TForm1::ButtonClearClick() {
    Redraw();
}

void TForm1::ButtonRenderNowClick() {
    Redraw();
}

void TForm1::RadioGroupClearScreenTimerClick() {
    const int i = RadioGroupClearScreenTimer->ItemIndex();
    if (i <= 0) {
        TimerClearScreen->stop();
        return;
    }
    TimerClearScreen->setInterval(kClearIntervalsMs[i]);
    TimerClearScreen->start();
}

void TForm1::TimerClearScreenTimer() {
    Redraw();
}

void TForm1::RadioGroupRenderIntervalClick() {
    const int i = RadioGroupRenderInterval->ItemIndex();
    if (i >= 0) world_->RenderInterval = kRenderIntervals[i];
}

// --- Panel drag

void TForm1::GroupBoxControlsMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    PanelDragging = true;
    panelGrabX_ = x;
    panelGrabY_ = y;
}

void TForm1::GroupBoxControlsMouseMove(Qt::KeyboardModifiers, int x, int y) {
    if (!PanelDragging) return;
    GroupBoxControls->move(GroupBoxControls->x() + x - panelGrabX_, GroupBoxControls->y() + y - panelGrabY_);
}

void TForm1::GroupBoxControlsMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    PanelDragging = false;
}

}  // namespace swarm
