// Recording what the display shows: the pop-up menu's "Record Video…" and
// "Stop Recording", the display's REC mark, and the timer that hands the
// presented picture to the recorder. The recorder finishes the file on its own
// thread; the window hears of it through its event queue.

#include <QAction>
#include <QCoreApplication>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMetaObject>
#include <QStandardPaths>
#include <QTimer>

#include "record/live_recorder.h"
#include "ui/Unit1.h"
#include "ui/handler.h"
#include "ui/panel_build.h"
#include "ui/preferences.h"

namespace swarm {

using namespace panel;

namespace {

const QString kRecordCaption = QStringLiteral("Record Video…");
const QString kStopCaption = QStringLiteral("Stop Recording");
const QString kFinishingCaption = QStringLiteral("Finishing…");
const QString kFinishingMark = QStringLiteral("Finishing the video…");
constexpr int kFps = 30;
// Twice a frame: a frame is never more than half a frame late.
constexpr int kCaptureMs = 1000 / kFps / 2;
constexpr double kHeldMarkSeconds = 0.5;

const QString kVideoFolderKey = QStringLiteral("video");

// The folder a video was last saved in, else the user's Videos folder, else home.
QString DefaultVideoPath() {
    QString folder = preferences::Folder(kVideoFolderKey);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    const QString name = QStringLiteral("swarmlab-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
                         QStringLiteral(".mp4");
    return QDir(folder).filePath(name);
}

// Takes the recording's summary off the display at the next press of a
// mouse button anywhere in the window, then goes.
class SummaryUntilClick final : public QObject {
public:
    SummaryUntilClick(TForm1& form, const QString& shown) : QObject(&form), form_(form), shown_(shown) {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonPress) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != &form_) return false;
        if (form_.PaintBox1->CornerMark() == shown_) form_.PaintBox1->SetCornerMark(QString(), Qt::white);
        qApp->removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    TForm1& form_;
    QString shown_;
};

}  // namespace

void TForm1::BuildRecordingMenu() {
    PopupMenu1->addSeparator();
    RecordVideo1 = PopupMenu1->addAction(kRecordCaption);
    RecordVideo1->setObjectName(QStringLiteral("RecordVideo1"));
    TimerRecord = Named(new QTimer(this), "TimerRecord");
    TimerRecord->setTimerType(Qt::PreciseTimer);
    TimerRecord->setInterval(kCaptureMs);
}

void TForm1::ConnectRecording() {
    connect(RecordVideo1, &QAction::triggered, this, [this] { RunHandler([this] { RecordVideo1Click(); }); });
    connect(TimerRecord, &QTimer::timeout, this, [this] { RunHandler([this] { TimerRecordTimer(); }); });
}

bool TForm1::IsRecording() const {
    return recorder_ != nullptr && recorder_->Recording();
}

bool TForm1::IsFinishingRecording() const {
    return recorder_ != nullptr && !recorder_->Recording();
}

bool TForm1::RecordingHoldsWorld() const {
    return recorder_ != nullptr && recorder_->Holding();
}

void TForm1::RecordVideo1Click() {
    if (IsRecording()) {
        StopRecording();
        return;
    }
    // The last recording is still being finished: the item is disabled meanwhile.
    if (closing_ || IsFinishingRecording()) return;
    const FileDialogOptions options{QStringLiteral("Record Video"),
                                    QStringLiteral(".mp4"),
                                    QStringLiteral("MP4 Video|*.mp4"),
                                    true,
                                    DefaultVideoPath(),
                                    false,
                                    kVideoFolderKey};
    const std::optional<QString> path = dialogs_->SaveFileName(this, options);
    if (!path || closing_ || recorder_ != nullptr) return;
    StartRecording(*path);
    // The file is made in that folder (it is finished, or its failure shown, later).
    RememberFolder(options, *path);
}

void TForm1::StartRecording(const QString& path) {
    LiveRecordingOptions options;
    options.Path = path;
    options.Width = drawer_.Buffer().Width();
    options.Height = drawer_.Buffer().Height();
    options.Fps = kFps;
    options.ForceFallback = recordingFallback_;
    options.VideoFirst = recordingVideoFirst_;
    options.BeforeFinish = recordingBeforeFinish_;
    options.BeforeFrame = recordingBeforeFrame_;
    // The encoder took a frame while the world waited: capture at once, so the world goes on.
    options.Room = [this] {
        QMetaObject::invokeMethod(
            this, [this] { RunHandler([this] { TimerRecordTimer(); }); }, Qt::QueuedConnection);
    };
    auto recorder = std::make_unique<LiveRecorder>();
    QString error;
    if (!recorder->Start(options, error)) throw std::runtime_error(error.toStdString());
    recorder_ = std::move(recorder);
    Musicians.music().Tap = [this](std::uint32_t word) { recorder_->Tap(word); };
    RecordVideo1->setText(kStopCaption);
    TimerRecordTimer();
    TimerRecord->start();
}

void TForm1::StopRecording() {
    if (!IsRecording()) return;
    TimerRecord->stop();
    Musicians.music().Tap = nullptr;
    RecordVideo1->setText(kFinishingCaption);
    RecordVideo1->setEnabled(false);
    PaintBox1->SetCornerMark(kFinishingMark, Qt::white);
    // Called on the recorder's thread; the form outlives it (its destructor waits).
    recorder_->RequestStop([this] {
        QMetaObject::invokeMethod(
            this, [this] { RunHandler([this] { FinishRecording(); }); }, Qt::QueuedConnection);
    });
}

void TForm1::FinishRecording() {
    if (!IsFinishingRecording()) return;
    // At once when the recorder has said it is done; closing waits here.
    const RecordingSummary summary = recorder_->Stop();
    recordingSummary_ = summary;
    recorder_.reset();
    RecordVideo1->setText(kRecordCaption);
    RecordVideo1->setEnabled(true);
    if (!summary.Ok) {
        recordingReport_ = QStringLiteral("The recording stopped: %1").arg(summary.Error);
        PaintBox1->SetCornerMark(QString(), Qt::red);
        dialogs_->ShowError(this, recordingReport_);
        return;
    }
    recordingReport_ = summary.Text() + QStringLiteral("\nSaved as ") +
                       QDir::toNativeSeparators(QFileInfo(summary.Path).absoluteFilePath());
    // The summary stays in the corner until the next click; it is painted on the screen only.
    PaintBox1->SetCornerMark(recordingReport_, Qt::white);
    new SummaryUntilClick(*this, recordingReport_);
}

void TForm1::TimerRecordTimer() {
    if (!IsRecording()) return;
    if (recorder_->Failed()) {
        StopRecording();
        return;
    }
    // The picture as the display shows it: shared, not copied, unless lines lie over it.
    // Refused while the encoder is behind: the run loop holds the world until it has room.
    const DisplayFrame f = drawer_.Frame();
    if (f.picture == nullptr) {
        recorder_->Capture(QImage());
    } else if (f.lineCount > 0) {
        recorder_->Capture(drawer_.Picture());
    } else {
        recorder_->Capture(*f.picture);
    }
    QString mark = QStringLiteral("\u25CF REC ") + FormatRecordingTime(recorder_->Elapsed());
    if (recorder_->UsesFallback()) mark += QStringLiteral(" (MPEG-4)");
    // Held within the last half second: a mark that flickered with every frame could not be read.
    if (recorder_->HeldWithin(kHeldMarkSeconds)) mark += QStringLiteral(" \u00B7 waiting for the encoder");
    PaintBox1->SetCornerMark(mark, QColor(230, 0, 0));
}

bool TForm1::WaitForRecorder() {
    // The window goes on handling events meanwhile; the recorder wakes it when the encoder has room.
    while (!closing_ && !world_->Stopped && IsRecording() && recorder_->HoldsWorld()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return !closing_;
}

}  // namespace swarm
