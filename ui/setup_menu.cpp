// Set-ups from the pop-up menu: open, save, the shipped examples, copy and
// paste through the clipboard; files dropped on the display; the window title
// naming the open set-up. The panel is set through the table of settings.

#include <stdexcept>

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "core/drawer.h"
#include "core/step.h"
#include "persist/examples.h"
#include "persist/world_file.h"
#include "ui/Unit1.h"
#include "ui/handler.h"
#include "ui/panel_build.h"

namespace swarm {

using namespace panel;

namespace {

const QString kTitle = QStringLiteral("Swarmlab");
const FileDialogOptions kOpenSetupDialog{QStringLiteral("Open Set-up"),
                                         QStringLiteral(".swarm"),
                                         QStringLiteral("Set-ups|*.swarm|All files|*"),
                                         false,
                                         QString(),
                                         true,
                                         QStringLiteral("setup")};
const FileDialogOptions kSaveSetupDialog{
    QStringLiteral("Save Set-up"), QStringLiteral(".swarm"), QStringLiteral("Set-ups|*.swarm"), true, QString(), true,
    QStringLiteral("setup")};
constexpr int kClearIntervals[] = {0, 3, 10, 60};

[[noreturn]] void Refuse(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// A file dropped on the display opens as if chosen in "Open Set-up…".
class DropOpener final : public QObject {
public:
    explicit DropOpener(TForm1& form) : QObject(&form), form_(form) {}

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(e);
            if (!LocalFile(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(e);
            const QString path = LocalFile(drop->mimeData());
            if (path.isEmpty()) return false;
            drop->acceptProposedAction();
            // After the drag has finished: the error box must not run inside it.
            QTimer::singleShot(0, &form_, [this, path] { RunHandler([&] { form_.OpenWorldFile(path); }); });
            return true;
        }
        return false;
    }

private:
    static QString LocalFile(const QMimeData* data) {
        if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
        const QUrl url = data->urls().constFirst();
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }

    TForm1& form_;
};

}  // namespace

void TForm1::BuildSetupMenu() {
    PopupMenu1->addSeparator();
    const auto item = [this](const char* name, const QString& caption) {
        QAction* a = PopupMenu1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    OpenSetup1 = item("OpenSetup1", QStringLiteral("Open Set-up…"));
    SaveSetup1 = item("SaveSetup1", QStringLiteral("Save Set-up…"));
    Examples1 = Named(PopupMenu1->addMenu(QStringLiteral("Examples")), "Examples1");
    Examples1->menuAction()->setObjectName(QStringLiteral("Examples1"));
    Examples1->setToolTipsVisible(true);
    CopySetup1 = item("CopySetup1", QStringLiteral("Copy Set-up"));
    PasteSetup1 = item("PasteSetup1", QStringLiteral("Paste Set-up"));

    PaintBox1->setAcceptDrops(true);
    PaintBox1->installEventFilter(new DropOpener(*this));
}

void TForm1::ConnectSetupMenu() {
    const auto onAction = [this](QAction* action, void (TForm1::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { RunHandler(Handler(handler)); });
    };
    onAction(OpenSetup1, &TForm1::OpenSetup1Click);
    onAction(SaveSetup1, &TForm1::SaveSetup1Click);
    onAction(CopySetup1, &TForm1::CopySetup1Click);
    onAction(PasteSetup1, &TForm1::PasteSetup1Click);
    connect(Examples1, &QMenu::aboutToShow, this, [this] { RunHandler([this] { FillExamplesMenu(); }); });
}

void TForm1::FillExamplesMenu() {
    if (!Examples1->isEmpty()) return;
    for (const ExampleInfo& e : ShippedExamples()) {
        QAction* a = Examples1->addAction(e.Name);
        a->setObjectName(QStringLiteral("Example_") + e.Stem);
        a->setStatusTip(e.Description);
        a->setToolTip(e.Description);
        const QString resource = e.Resource;
        connect(a, &QAction::triggered, this, [this, resource] { RunHandler([&] { OpenExample(resource); }); });
    }
}

void TForm1::OpenSetup1Click() {
    if (const std::optional<QString> path = dialogs_->OpenFileName(this, kOpenSetupDialog)) {
        OpenWorldFile(*path);
        RememberFolder(kOpenSetupDialog, *path);
    }
}

QString SetupFileName(const std::string& name) {
    QString out;
    for (const QChar c : QString::fromStdString(name).trimmed()) {
        // A name from a file or the clipboard never picks the folder: no separators, no control characters.
        const bool plain = c.isPrint() && c != u'/' && c != u'\\';
        out += plain ? c : QChar(u'-');
    }
    while (out.startsWith(u'.')) out.remove(0, 1);
    return out.isEmpty() ? QString() : out + QStringLiteral(".swarm");
}

void TForm1::SaveSetup1Click() {
    FileDialogOptions options = kSaveSetupDialog;
    options.InitialName = SetupFileName(setupName_);
    const std::optional<QString> path = dialogs_->SaveFileName(this, options);
    if (!path) return;
    std::unique_ptr<Setup> setup = CurrentSetup();
    const std::string fileName = FitSetupName(QFileInfo(*path).completeBaseName().toStdString());
    if (setup->Name.empty() || setupNameFollowsFile_) setup->Name = fileName;
    const FileResult saved = SaveSetupFile(*setup, *path);
    if (!saved) Refuse(saved.Error);
    RememberFolder(kSaveSetupDialog, *path);
    setupName_ = setup->Name;
    setupDescription_ = setup->Description;
    setupNameFollowsFile_ = setupName_ == fileName;
    ShowSetupName();
}

void TForm1::CopySetup1Click() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(FormatSetup(*CurrentSetup())));
}

void TForm1::PasteSetup1Click() {
    const QString clipboard = QGuiApplication::clipboard()->text();
    // Each UTF-16 unit is at least one byte of UTF-8: a longer text is no set-up, whatever it holds.
    if (clipboard.size() > LargestWorldFile) {
        Refuse(QStringLiteral("Cannot paste the set-up: the clipboard holds %1 characters, more than any set-up "
                              "(%2 bytes at most)")
                   .arg(clipboard.size())
                   .arg(LargestWorldFile));
    }
    const std::string text = clipboard.toStdString();
    if (!LooksLikeSetup(text)) {
        Refuse(
            QStringLiteral("The clipboard holds no set-up. \"Copy Set-up\" puts one there, as does copying "
                           "the whole text of a .swarm file."));
    }
    auto setup = NewSetup();
    SetupError error;
    if (!ReadSetup(text, *setup, error)) {
        Refuse(QStringLiteral("Cannot paste the set-up: %1").arg(QString::fromStdString(error.Message)));
    }
    const bool named = !setup->Name.empty();
    ApplySetup(*setup);
    setupNameFollowsFile_ = !named;
}

void TForm1::OpenWorldFile(const QString& path) {
    WorldFile file;
    const FileResult read = ReadWorldFile(path, TimeSpace.PopulationAgentsHeld(), file);
    if (!read) Refuse(read.Error);
    if (file.recipe) {
        const QSize size = DisplaySize();
        file.setup = MakeExampleSetup(*file.recipe, size.width(), size.height());
    }
    if (file.setup) {
        const std::string fileName = FitSetupName(QFileInfo(path).completeBaseName().toStdString());
        if (file.setup->Name.empty()) file.setup->Name = fileName;
        ApplySetup(*file.setup);
        // A name other than its file's was given on purpose, and stays.
        setupNameFollowsFile_ = setupName_ == fileName;
        return;
    }
    // A population file opens as the " Agents " group's Open does.
    TimeSpace.ApplyPopulation(*file.population);
    if (closing_) return;
    StepWorld(*world_, drawer_);
    Redraw();
}

void TForm1::OpenExample(const QString& resource) {
    for (const ExampleInfo& e : ShippedExamples()) {
        if (e.Resource != resource) continue;
        std::unique_ptr<Setup> setup;
        const QSize size = DisplaySize();
        const FileResult read = ReadExample(e, setup, size.width(), size.height());
        if (!read) Refuse(read.Error);
        ApplySetup(*setup);
        // A user's set-up begins from the example: saved, it takes its file's name.
        setupNameFollowsFile_ = true;
        // The example is to be watched: on a laptop's screen the panel would cover
        // most of it. A wheel-click brings the panel back, as its caption says.
        GroupBoxControls->hide();
        // The run is a loop of its own: it starts after the menu's event has returned.
        QTimer::singleShot(0, this, [this] {
            RunHandler([this] {
                if (!closing_ && world_->Stopped) TimeSpace.ButtonRunClick();
            });
        });
        return;
    }
    Refuse(QStringLiteral("Cannot open the example %1").arg(resource));
}

QSize TForm1::DisplaySize() const {
    const QScreen* monitor = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    return monitor != nullptr ? monitor->geometry().size() : QSize(900, 900);
}

std::unique_ptr<Setup> TForm1::CurrentSetup() const {
    SetupPanel panel;
    const int clear = TimeSpace.ClearIntervalItem();
    panel.ClearIntervalSeconds = clear >= 0 && clear < 4 ? kClearIntervals[clear] : 0;
    panel.AutoRun = TimeSpace.AutoRunItem() <= 0 ? 0 : (TimerOrbits->isActive() ? 2 : 1);
    panel.NotesPerSecond = std::max(0, Musicians.NotesPerSecondItem()) + 1;
    panel.DirectionBar = AgentSettings.DirectionBar();
    panel.VelocityBar = AgentSettings.VelocityBar();
    return SetupOf(*world_, panel, setupName_, setupDescription_);
}

void TForm1::ApplySetup(const Setup& s) {
    if (closing_) return;
    const World& from = s.world;
    // The display takes the set-up world's size, and the measure radius its limit.
    if (from.WorldWidth != world_->WorldWidth || from.WorldHeight != world_->WorldHeight) {
        PaintBox1->setGeometry(0, 0, from.WorldWidth, from.WorldHeight);
        drawer_.Resize(from.WorldWidth, from.WorldHeight);
    }
    Visualization.SetMeasureRadiusLimit(from.WorldHeight);

    // Each control moves as a user would move it, so its mirror and its side
    // effects follow; what the handlers do to the world is replaced below.
    for (const SetupSetting& setting : SetupSettings()) {
        if (setting.Control == nullptr) continue;
        QWidget* control = findChild<QWidget*>(QLatin1String(setting.Control));
        const int value = ControlValueOf(setting, setting.Get(s));
        if (auto* bar = qobject_cast<TTrackBar*>(control)) {
            auto handler = setting.Quiet ? std::exchange(bar->OnChange, nullptr) : nullptr;
            bar->SetPosition(value);
            if (setting.Quiet) bar->OnChange = std::move(handler);
        } else if (auto* radio = qobject_cast<TRadioGroup*>(control)) {
            auto handler = setting.Quiet ? std::exchange(radio->OnClick, nullptr) : nullptr;
            radio->SetItemIndex(value);
            if (setting.Quiet) radio->OnClick = std::move(handler);
        } else if (auto* shape = qobject_cast<TShape*>(control)) {
            shape->SetBrushColor(static_cast<TColor>(value));
        }
        if (closing_) return;
    }

    StoreSetupWorld(*world_, s);
    World& w = *world_;
    drawer_.SetPenWidth(w.PenWidth);
    ShowObstacles();
    TimeSpace.ShowCounts(QString::fromStdString(FormatCount(w.IterationCount)),
                         QString::fromStdString(FormatCount(w.EvolvedCount)));
    AgentSettings.ShowResetCounts(w.DirectionResetCount, w.VelocityResetCount);

    // Auto run's switch moved quietly above: its click would run the world and hide the panel.
    EnableAutoRunTimers(false);
    if (s.Panel.AutoRun == 1) EnableAutoRunTimers(true);
    if (s.Panel.AutoRun == 2) TimerOrbits->start();

    setupName_ = s.Name;
    setupDescription_ = s.Description;
    setupNameFollowsFile_ = s.Name.empty();
    ShowSetupName();
    drawer_.WorldReplaced(*world_);
    Redraw();
}

void TForm1::ShowSetupName() {
    setWindowTitle(setupName_.empty() ? kTitle : QString::fromStdString(setupName_) + QStringLiteral(" — ") + kTitle);
}

}  // namespace swarm
