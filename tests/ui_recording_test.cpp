// Live recording on the real main window: the pop-up menu's item, the REC
// mark on the display only, the frames in the file, stopping without waiting
// for the encoder, closing and failing while recording.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <thread>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/drawer.h"
#include "core/population.h"
#include "core/random.h"
#include "form_fixture.h"
#include "persist/setup.h"
#include "persist/world_file.h"
#include "record/live_recorder.h"
#include "video_decoder.h"

using namespace swarm;
using swarm::testing::DecodedVideo;
using swarm::testing::DecodeVideo;
using swarm::testing::FormControlsTest;
using swarm::testing::Psnr;
using swarm::testing::ThroughYuv420;

namespace {

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

/// The REC mark's red: strong red, little green or blue.
int RedPixels(const QImage& image, const QRect& area) {
    int n = 0;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 180 && qGreen(p) < 60 && qBlue(p) < 60) ++n;
        }
    }
    return n;
}

struct RecordingTest : FormControlsTest {
    QTemporaryDir dir;

    void After(int ms, std::function<void()> action) { QTimer::singleShot(ms, form.get(), std::move(action)); }

    /// The top right corner where the mark is painted.
    QRect MarkArea() const { return {form->PaintBox1->width() - 200, 0, 200, 40}; }

    void StartRecording(const QString& path) {
        dialogs.saveAnswer = path;
        form->RecordVideo1->trigger();
        ASSERT_TRUE(form->IsRecording());
    }

    /// The file is finished on the recorder's thread after "Stop Recording".
    void WaitUntilFinished() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->IsFinishingRecording(); }, 60000)) << "still finishing";
    }
};

/// Holds the recorder's thread before it finishes the file until released
/// (or ten seconds have passed, so that a stop that waits for it fails rather than hangs).
struct FinishHold {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> reached{false};
    std::function<void()> Hook() {
        return [this] {
            reached = true;
            released.wait_for(std::chrono::seconds(10));
        };
    }
};

TEST_F(RecordingTest, MenuItemAsksWhereWithADatedNameInTheVideosFolder) {
    EXPECT_EQ(form->RecordVideo1->text(), QStringLiteral("Record Video…"));
    EXPECT_TRUE(form->PopupMenu1->actions().contains(form->RecordVideo1));
    form->RecordVideo1->trigger();  // the dialog is cancelled
    EXPECT_FALSE(form->IsRecording());
    ASSERT_EQ(dialogs.saveAsked.size(), 1u);
    const FileDialogOptions& asked = dialogs.saveAsked[0];
    EXPECT_EQ(asked.DefaultExt, QStringLiteral(".mp4"));
    EXPECT_TRUE(asked.OverwritePrompt);
    const QFileInfo name(asked.InitialName);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^swarmlab-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.mp4$"))
                    .match(name.fileName())
                    .hasMatch())
        << name.fileName().toStdString();
    QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!QDir(videos).exists()) videos = QDir::homePath();
    EXPECT_EQ(name.absolutePath(), QDir(videos).absolutePath());
    EXPECT_EQ(form->RecordVideo1->text(), QStringLiteral("Record Video…"));
}

// About two and a half seconds, the world running for the first one and a half: about 75 frames, moving, and no REC
// mark in any of them though the display shows it.
TEST_F(RecordingTest, RecordsWhatTheDisplayShowsWithoutTheMark) {
    const QString path = dir.filePath("live.mp4");
    StartRecording(path);
    EXPECT_EQ(form->RecordVideo1->text(), QStringLiteral("Stop Recording"));
    QImage shownWhileRecording;
    After(600, [&] { shownWhileRecording = form->PaintBox1->grab().toImage(); });
    After(1500, [&] { form->TimeSpace.ButtonStopClick(); });
    Click(form->TimeSpace.ButtonRun);  // runs until stopped
    // The world stands still for the last second of the recording: on a busy
    // machine the encoder may have fallen behind and needs a moment to catch up.
    QTest::qWait(1000);
    const QImage still = form->drawer().Picture();
    form->RecordVideo1->trigger();
    EXPECT_FALSE(form->IsRecording());
    WaitUntilFinished();
    EXPECT_EQ(form->RecordVideo1->text(), QStringLiteral("Record Video…"));
    EXPECT_TRUE(form->LastRecordingReport().startsWith(QStringLiteral("Recorded 0:0")))
        << form->LastRecordingReport().toStdString();

    ASSERT_FALSE(shownWhileRecording.isNull());
    EXPECT_TRUE(form->PaintBox1->CornerMark().isEmpty() ||
                !form->PaintBox1->CornerMark().contains(QStringLiteral("REC")));
    EXPECT_GT(RedPixels(shownWhileRecording, MarkArea()), 10) << "the display shows the mark";

    const DecodedVideo v = DecodeVideo(path);
    ASSERT_TRUE(v.Ok) << v.Error;
    EXPECT_EQ(v.Width, (still.width() + 1) & ~1);
    EXPECT_NEAR(static_cast<double>(v.Frames.size()), 75, 12);
    // The last frames are the still picture, mark area included.
    const QImage expected = ThroughYuv420(still);
    for (std::size_t k = v.Frames.size() - 3; k < v.Frames.size(); ++k) {
        EXPECT_GE(Psnr(expected, v.Frames[k], MarkArea()), 40)
            << "frame " << k << "; " << form->LastRecordingReport().toStdString();
        EXPECT_GE(Psnr(expected, v.Frames[k]), 40) << "frame " << k;
    }
    // The picture changed while the world ran.
    EXPECT_LT(Psnr(v.Frames[5], v.Frames[30]), 30);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("live.mp4")});
}

// "Stop Recording" returns at once: the file is finished on the recorder's
// thread while the world goes on, and a new recording waits until it is done.
TEST_F(RecordingTest, StopReturnsAtOnceAndTheFileIsFinishedBehind) {
    const QString path = dir.filePath("behind.mp4");
    FinishHold hold;
    form->SetRecordingBeforeFinish(hold.Hook());
    StartRecording(path);
    After(500, [&] { form->TimeSpace.ButtonStopClick(); });
    Click(form->TimeSpace.ButtonRun);
    form->RecordVideo1->trigger();
    EXPECT_FALSE(form->IsRecording());
    EXPECT_TRUE(form->IsFinishingRecording());
    EXPECT_EQ(form->RecordVideo1->text(), QStringLiteral("Finishing…"));
    EXPECT_FALSE(form->RecordVideo1->isEnabled());
    EXPECT_FALSE(QFile::exists(path));

    // The world runs meanwhile.
    const int before = form->world().IterationCount;
    After(300, [&] { form->TimeSpace.ButtonStopClick(); });
    Click(form->TimeSpace.ButtonRun);
    EXPECT_GT(form->world().IterationCount, before);
    // No second recording while the first is finishing, not even by a direct call.
    form->RecordVideo1->trigger();
    form->RecordVideo1Click();
    EXPECT_EQ(dialogs.saveAsked.size(), 1u) << "asked where to record while finishing";
    EXPECT_TRUE(QTest::qWaitFor([&] { return hold.reached.load(); }, 30000));
    EXPECT_TRUE(form->IsFinishingRecording());

    hold.release.set_value();
    WaitUntilFinished();
    EXPECT_EQ(form->RecordVideo1->text(), QStringLiteral("Record Video…"));
    EXPECT_TRUE(form->RecordVideo1->isEnabled());
    EXPECT_TRUE(form->LastRecordingReport().startsWith(QStringLiteral("Recorded 0:0")))
        << form->LastRecordingReport().toStdString();
    EXPECT_EQ(form->PaintBox1->CornerMark(), form->LastRecordingReport());
    // The summary says where the file is, and stays until the next click in the window.
    EXPECT_TRUE(form->LastRecordingReport().endsWith(QStringLiteral("\nSaved as ") + QDir::toNativeSeparators(path)))
        << form->LastRecordingReport().toStdString();
    QTest::qWait(50);
    EXPECT_EQ(form->PaintBox1->CornerMark(), form->LastRecordingReport());
    QTest::mouseClick(form->GroupBoxControls, Qt::LeftButton, {}, {5, 200});
    EXPECT_TRUE(form->PaintBox1->CornerMark().isEmpty()) << form->PaintBox1->CornerMark().toStdString();
    const DecodedVideo v = DecodeVideo(path, false);
    ASSERT_TRUE(v.Ok) << v.Error;
    EXPECT_GE(v.Frames.size(), 10u);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("behind.mp4")});
    EXPECT_TRUE(dialogs.errors.empty());
}

int ChangedPixels(const QImage& a, const QImage& b, const QRect& area) {
    int n = 0;
    const QRect r = area & a.rect() & b.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    }
    return n;
}

// Share of pixels brighter than near-black in the rows [top, bottom).
double LitShare(const QImage& image, int top, int bottom) {
    long long lit = 0, all = 0;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x, ++all) {
            if (qGray(image.pixel(x, y)) > 40) ++lit;
        }
    }
    return all > 0 ? static_cast<double>(lit) / static_cast<double>(all) : 0;
}

// Opening a set-up of another size while recording: the rest of the video
// shows the new world scaled into the frame, its shape kept, and the REC mark
// stays where the window shows it though the world runs past the window's edge.
TEST_F(RecordingTest, AWorldOfAnotherSizeIsScaledIntoTheVideoAndTheMarkStaysInView) {
    const QSize frame(form->drawer().Buffer().Width(), form->drawer().Buffer().Height());
    const QString path = dir.filePath("resized.mp4");
    StartRecording(path);
    After(400, [&] { form->TimeSpace.ButtonStopClick(); });
    Click(form->TimeSpace.ButtonRun);

    // Twice as wide as the window: a busy world of many agents.
    auto setup = NewSetup();
    World& wide = setup->world;
    Randomize(wide, 20240611);
    PlaceWorldGeometry(wide, frame.width() * 2, frame.height());
    wide.PopulationSize = 700;
    wide.Rule = 2;
    NullDrawer none;
    ResetPopulation(wide, none);
    setup->Name = "Wide";
    const QString setupPath = dir.filePath("wide.swarm");
    ASSERT_TRUE(SaveSetupFile(*setup, setupPath));
    dialogs.openAnswer = setupPath;
    form->OpenSetup1->trigger();
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    ASSERT_EQ(form->PaintBox1->width(), frame.width() * 2);
    ASSERT_TRUE(form->IsRecording());

    After(1200, [&] { form->TimeSpace.ButtonStopClick(); });
    Click(form->TimeSpace.ButtonRun);
    QTest::qWait(300);
    // The mark is told from the agents (red ones among them) by the display without it.
    const QImage shown = form->PaintBox1->grab().toImage();
    const QString mark = form->PaintBox1->CornerMark();
    form->PaintBox1->SetCornerMark(QString(), Qt::white);
    const QImage bare = form->PaintBox1->grab().toImage();
    form->PaintBox1->SetCornerMark(mark, QColor(230, 0, 0));
    const QImage still = form->drawer().Picture();
    form->RecordVideo1->trigger();
    WaitUntilFinished();
    EXPECT_TRUE(dialogs.errors.empty());

    // The mark in the part of the display the window shows.
    EXPECT_TRUE(mark.contains(QStringLiteral("REC"))) << mark.toStdString();
    EXPECT_GT(ChangedPixels(shown, bare, QRect(form->width() - 250, 0, 250, 48)), 10) << "the REC mark is out of view";

    const DecodedVideo v = DecodeVideo(path);
    ASSERT_TRUE(v.Ok) << v.Error;
    EXPECT_EQ(v.Width, (frame.width() + 1) & ~1);
    ASSERT_GE(v.Frames.size(), 30u);
    // The last frames: the still world, half as high between black bands.
    const QImage expected = ThroughYuv420(FitPicture(still, v.Width, v.Height));
    const int band = (v.Height - v.Height / 2) / 2;
    for (std::size_t k = v.Frames.size() - 3; k < v.Frames.size(); ++k) {
        const QImage& f = v.Frames[k];
        EXPECT_GE(Psnr(expected, f), 30) << "frame " << k << " is not the world";
        EXPECT_GT(LitShare(f, band + 4, v.Height - band - 4), 0.01) << "frame " << k << " is black";
        EXPECT_LT(LitShare(f, 0, band - 4), 0.001) << "frame " << k;
    }
    EXPECT_TRUE(form->LastRecordingReport().startsWith(QStringLiteral("Recorded 0:0")))
        << form->LastRecordingReport().toStdString();
}

// With the encoder held up, the world waits for it rather than the video
// repeating frames: the world stands still, the window still answers (its
// timers and buttons), the REC mark says why; then it goes on, and the
// summary says how long the world waited.
TEST_F(RecordingTest, TheWorldWaitsForTheEncoderAndTheWindowStillAnswers) {
    const QString path = dir.filePath("waiting.mp4");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    form->SetRecordingBeforeFrame([released] { released.wait_for(std::chrono::seconds(10)); });
    StartRecording(path);
    int held = -1, stillHeld = -1, afterwards = -1, ticks = 0;
    bool holding = false;
    QString mark;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    After(900, [&] {
        holding = form->RecordingHoldsWorld();
        held = form->world().IterationCount;
        ticks = 0;
    });
    After(1500, [&] {
        stillHeld = form->world().IterationCount;
        mark = form->PaintBox1->CornerMark();
        release.set_value();
    });
    After(2300, [&] {
        afterwards = form->world().IterationCount;
        form->TimeSpace.ButtonStopClick();
    });
    Click(form->TimeSpace.ButtonRun);
    EXPECT_TRUE(holding);
    EXPECT_GT(held, 0);
    EXPECT_EQ(stillHeld, held) << "the world stepped while the encoder was held";
    EXPECT_GE(ticks, 5) << "the window did not answer while the world waited";
    EXPECT_TRUE(mark.contains(QStringLiteral("waiting for the encoder"))) << mark.toStdString();
    EXPECT_GT(afterwards, stillHeld) << "the world did not go on";
    form->RecordVideo1->trigger();
    WaitUntilFinished();
    const QString report = form->LastRecordingReport();
    EXPECT_TRUE(report.contains(QStringLiteral("the world waited for the encoder"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("repeated"))) << report.toStdString();
    EXPECT_TRUE(DecodeVideo(path, false).Ok);
}

// Closing the window while the file is still being finished waits for it.
TEST_F(RecordingTest, ClosingWhileFinishingWaitsForTheFile) {
    const QString path = dir.filePath("finishing.mp4");
    FinishHold hold;
    form->SetRecordingBeforeFinish(hold.Hook());
    StartRecording(path);
    QTest::qWait(400);
    form->RecordVideo1->trigger();
    ASSERT_TRUE(form->IsFinishingRecording());
    std::thread releaser([&] {
        while (!hold.reached) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        hold.release.set_value();
    });
    form->close();
    releaser.join();
    EXPECT_TRUE(form->Closing());
    EXPECT_FALSE(form->IsFinishingRecording());
    const DecodedVideo v = DecodeVideo(path, false);
    ASSERT_TRUE(v.Ok) << v.Error;
    EXPECT_GE(v.Frames.size(), 5u);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("finishing.mp4")});
}

// Closing the window while recording leaves a whole, playable file (here with
// the MPEG-4 Part 2 encoder that stands in where there is no H.264).
TEST_F(RecordingTest, ClosingWhileRecordingFinishesTheFile) {
    const QString path = dir.filePath("closed.mp4");
    form->SetRecordingFallback(true);
    StartRecording(path);
    After(400, [&] { form->close(); });
    Click(form->TimeSpace.ButtonRun);
    EXPECT_TRUE(form->Closing());
    EXPECT_FALSE(form->IsRecording());
    EXPECT_FALSE(form->IsFinishingRecording());
    const DecodedVideo v = DecodeVideo(path, false);
    ASSERT_TRUE(v.Ok) << v.Error;
    EXPECT_EQ(v.VideoCodec, "mpeg4");
    EXPECT_GE(v.Frames.size(), 5u);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("closed.mp4")});
}

// A write that fails mid-recording: the reason in the error box, the world
// still running, no temporary file, and the old file of that name unchanged.
TEST_F(RecordingTest, FailedWriteStopsWithAReasonAndKeepsTheOldFile) {
    const QString path = dir.filePath("old.mp4");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the old video");
    }
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    tight.rlim_cur = 48 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    StartRecording(path);
    const int before = form->world().IterationCount;
    bool stoppedRecording = false;
    std::function<void()> watch = [&] {
        if (!form->IsRecording() || stoppedRecording) {
            stoppedRecording = true;
            form->TimeSpace.ButtonStopClick();
            return;
        }
        After(20, watch);
    };
    After(20, watch);
    After(8000, [&] { form->TimeSpace.ButtonStopClick(); });
    Click(form->TimeSpace.ButtonRun);
    WaitUntilFinished();
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_TRUE(stoppedRecording);
    EXPECT_FALSE(form->IsRecording());
    EXPECT_GT(form->world().IterationCount, before);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0], QStringLiteral("The recording stopped: Cannot write %1: File too large").arg(path));
    EXPECT_EQ(form->RecordVideo1->text(), QStringLiteral("Record Video…"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the old video"));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("old.mp4")});
}

}  // namespace
