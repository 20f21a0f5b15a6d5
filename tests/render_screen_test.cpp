#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "core/drawer.h"
#include "core/population.h"
#include "core/random.h"
#include "core/step.h"
#include "render/agent_drawing.h"
#include "render/picture_export.h"
#include "render/screen_drawer.h"
#include "render_test_support.h"

using namespace swarm;
using namespace swarm::testing;

namespace {

// The window's side of the drawer, recorded.
struct WindowHooks : BufferedDrawer {
    int displayRepaints = 0, formRepaints = 0, raises = 0;
    std::vector<std::string> iterations, evolved;

    void ScheduleDisplayRepaint() override { ++displayRepaints; }
    void ScheduleFormRepaint() override { ++formRepaints; }
    void SetIterationsText(const std::string& t) override { iterations.push_back(t); }
    void SetEvolvedText(const std::string& t) override { evolved.push_back(t); }
    void BringObstaclesToFront() override { ++raises; }
};

class ScreenDrawer : public ::testing::Test {
protected:
    void SetUp() override {
        w = std::make_unique<World>();
        w->WorldWidth = 640;
        w->WorldHeight = 480;
        w->PopulationSize = 3;
        w->Rule = 0;
        w->ColorMode = 0;
        w->PenMode = 1;
        for (int i = 0; i < 3; ++i) {
            Agent& a = w->Agents[i];
            a.Tag = i;
            a.X = a.PrevX = 100 + 200 * i;
            a.Y = a.PrevY = 240;
            a.DX = 2;
            a.DY = 1;
            a.Color = 0x00FF8000;
        }
        drawer.Resize(640, 480);
    }

    std::unique_ptr<World> w;
    WindowHooks drawer;
};

}  // namespace

TEST_F(ScreenDrawer, PresentingCopiesTheBackBufferAndSchedulesARepaint) {
    EXPECT_TRUE(drawer.IsBlank());
    EXPECT_EQ(drawer.Picture().size(), QSize(640, 480));
    drawer.DrawAgent(*w, w->Agents[0]);
    drawer.PresentPicture(*w);
    EXPECT_FALSE(drawer.IsBlank());
    EXPECT_EQ(drawer.Picture(), drawer.Buffer().Image());
    EXPECT_GT(CountLit(drawer.Picture()), 0);
    EXPECT_EQ(drawer.displayRepaints, 1);

    // Drawing after a presentation does not reach the display until the next one.
    drawer.DrawAgent(*w, w->Agents[1]);
    EXPECT_NE(drawer.Picture(), drawer.Buffer().Image());
    drawer.PresentPicture(*w);
    EXPECT_EQ(drawer.Picture(), drawer.Buffer().Image());
}

TEST_F(ScreenDrawer, RefreshesBlankTheDisplayUntilTheNextPresentation) {
    drawer.PresentPicture(*w);
    drawer.RefreshDisplay();
    EXPECT_TRUE(drawer.IsBlank());
    EXPECT_EQ(drawer.displayRepaints, 2);
    drawer.PresentPicture(*w);
    EXPECT_FALSE(drawer.IsBlank());
    drawer.RefreshForm();
    EXPECT_TRUE(drawer.IsBlank());
    EXPECT_EQ(drawer.formRepaints, 1);
}

TEST_F(ScreenDrawer, StepPresentationDrawsMeasureLinesOnTheDisplayOnly) {
    const struct {
        int radius;
        std::vector<int> rows;
    } cases[] = {
        {0, {}},
        {100, {140, 340}},
        {239, {1, 479}},
        {300, {}},  // both lines fall outside the picture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        w->MeasureRadius = c.radius;
        drawer.PresentStep(*w);
        EXPECT_EQ(CountPixels(drawer.Picture(), clWhite), 640 * static_cast<int>(c.rows.size()));
        for (int y : c.rows) {
            EXPECT_EQ(PixelAt(drawer.Picture(), 0, y), clWhite);
            EXPECT_EQ(PixelAt(drawer.Picture(), 639, y), clWhite);
        }
        EXPECT_EQ(CountPixels(drawer.Buffer().Image(), clWhite), 0);
    }
}

TEST_F(ScreenDrawer, StepPresentationReportsTheCountersWithSeparators) {
    w->IterationCount = 12344;
    w->EvolvedCount = 1234567;
    StepWorld(*w, drawer);
    ASSERT_EQ(drawer.iterations.size(), 1u);
    EXPECT_EQ(drawer.iterations[0], "12,345");
    EXPECT_EQ(drawer.evolved.back(), "1,234,567");
    EXPECT_EQ(drawer.raises, 1);
    EXPECT_FALSE(drawer.IsBlank());
    EXPECT_EQ(drawer.Picture(), drawer.Buffer().Image());
}

TEST_F(ScreenDrawer, TheStepsPenWidthReachesTheCanvas) {
    w->PenWidth = 3;
    StepWorld(*w, drawer);
    EXPECT_EQ(drawer.Buffer().PenWidth(), 3);
}

TEST_F(ScreenDrawer, AfterReleaseNothingIsDrawnAndNoHookRuns) {
    drawer.Release();
    EXPECT_TRUE(drawer.IsReleased());
    EXPECT_TRUE(drawer.Picture().isNull());
    drawer.Resize(640, 480);
    StepWorld(*w, drawer);
    RenderAll(*w, drawer);
    drawer.PaintDisc(clYellow, 0, 0, 20, 20);
    drawer.RefreshForm();
    drawer.ShowEvolvedText("0");
    EXPECT_TRUE(drawer.Buffer().Image().isNull());
    EXPECT_TRUE(drawer.Picture().isNull());
    EXPECT_EQ(drawer.displayRepaints + drawer.formRepaints + drawer.raises, 0);
    EXPECT_TRUE(drawer.iterations.empty());
    EXPECT_TRUE(drawer.evolved.empty());
}

// Keeps, at every presentation, the back buffer as it is then: what the display
// must show until the next presentation.
struct PresentationRecorder : BufferedDrawer {
    QImage presented;  // null while blank
    bool byStep = false;
    int presentations = 0;

    void ScheduleDisplayRepaint() override {
        presented = IsBlank() ? QImage() : Buffer().Image().copy();
        byStep = false;
        presentations += IsBlank() ? 0 : 1;
    }
    void SetIterationsText(const std::string&) override { byStep = true; }
};

// The presented picture with the step's measure-radius lines across it.
QImage Expected(const PresentationRecorder& d, const World& w) {
    if (d.presented.isNull()) {
        QImage black(d.Buffer().Image().size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        return black;
    }
    QImage shown = d.presented.copy();
    if (d.byStep && w.MeasureRadius != 0) {
        for (const int y : {w.WorldHeight / 2 + w.MeasureRadius, w.WorldHeight / 2 - w.MeasureRadius}) {
            if (y < 0 || y >= shown.height()) continue;
            for (int x = 0; x < std::min(w.WorldWidth, shown.width()); ++x) shown.setPixel(x, y, qRgb(255, 255, 255));
        }
    }
    return shown;
}

// Steps at render intervals 1 and 10, with handlers drawing between steps:
// after every step and every such drawing the display shows the back buffer as
// it was at the last presentation, the same picture as the reference way that
// copies at every presentation, and copies are made only where they are needed.
TEST(Presentation, TheDisplayShowsTheBackBufferAsAtTheLastPresentation) {
    const struct Case {
        int interval;
        int radius;
        bool trails;
        bool drawBetweenSteps;
    } cases[] = {
        {1, 0, false, false}, {1, 100, false, false}, {1, 60, true, true},
        {10, 0, false, false}, {10, 100, true, false}, {10, 60, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "interval " << c.interval << " radius " << c.radius << " trails "
                                          << c.trails << " draws " << c.drawBetweenSteps);
        const auto seeded = [&c](BufferedDrawer& d) {
            auto w = std::make_unique<World>();
            PlaceWorldGeometry(*w, 320, 240);
            Randomize(*w, 77);
            w->PopulationSize = 60;
            w->Rule = 2;
            w->SightRadius = 60;
            w->RenderInterval = c.interval;
            w->MeasureRadius = c.radius;
            w->TrailsOn = c.trails;
            d.Resize(w->WorldWidth, w->WorldHeight);
            ResetPopulation(*w, d);
            RenderAll(*w, d);
            return w;
        };
        PresentationRecorder d;
        PresentationRecorder reference;
        reference.SetCopyEachPresentation(true);
        auto w = seeded(d);
        auto wr = seeded(reference);
        const long long copiesBefore = d.PictureCopies();
        int drawsBetween = 0;
        for (int step = 1; step <= 35; ++step) {
            StepWorld(*w, d);
            StepWorld(*wr, reference);
            ASSERT_EQ(d.Picture(), Expected(d, *w)) << "step " << step;
            ASSERT_EQ(d.Picture(), reference.Picture()) << "step " << step;
            if (c.drawBetweenSteps && step % 4 == 0) {
                // A handler moving agent 0 by hand, as the pointer actions do.
                for (auto* world : {w.get(), wr.get()}) world->Agents[0].X += 5;
                d.DrawAgent(*w, w->Agents[0]);
                reference.DrawAgent(*wr, wr->Agents[0]);
                ++drawsBetween;
                ASSERT_EQ(d.Picture(), Expected(d, *w)) << "drawn after step " << step;
                ASSERT_EQ(d.Picture(), reference.Picture()) << "drawn after step " << step;
            }
        }
        EXPECT_EQ(d.Buffer().Image(), reference.Buffer().Image());
        const long long copies = d.PictureCopies() - copiesBefore;
        if (c.interval == 1) {
            // Every step presents: only the handlers' drawing needs a copy.
            EXPECT_EQ(copies, drawsBetween);
        } else {
            EXPECT_LE(copies, d.presentations + drawsBetween);
            EXPECT_LT(copies, 35 / 2);
        }
    }
}

// Something presented, then blanked: drawing needs no copy, and the display
// stays black until the next presentation.
TEST_F(ScreenDrawer, DrawingWhileBlankCopiesNothing) {
    drawer.PresentPicture(*w);
    drawer.RefreshDisplay();
    const long long copies = drawer.PictureCopies();
    drawer.DrawAgent(*w, w->Agents[0]);
    drawer.ClearBackBuffer(*w);
    EXPECT_EQ(drawer.PictureCopies(), copies);
    EXPECT_EQ(CountLit(drawer.Picture()), 0);
}

class PictureExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        w.WorldWidth = 333;  // an odd width: BMP rows are padded
        w.WorldHeight = 211;
        canvas.Resize(w.WorldWidth, w.WorldHeight);
        w.ColorMode = 0;
        w.PenMode = 1;
        for (int i = 0; i < 5; ++i) {
            Agent& a = w.Agents[i];
            a.Tag = i;
            a.X = 30 + 60 * i;
            a.Y = 20 + 40 * i;
            a.DX = 1 + i;
            a.DY = 2 - i;
            a.Color = 0x00102030u * static_cast<TColor>(i + 1);
            DrawAgent(w, a, canvas);
        }
        PaintDisc(canvas, clYellow, 150, 90, 170, 110);
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    static QByteArray Contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    World w;
    BackBuffer canvas;
};

TEST_F(PictureExport, SavedBitmapReadsBackWithTheWorldsSizeAndPixels) {
    const QString path = Path("picture.bmp");
    const PictureSaveResult result = SavePicture(canvas, path);
    ASSERT_TRUE(result) << result.Error.toStdString();
    EXPECT_TRUE(result.Error.isEmpty());
    EXPECT_TRUE(Contents(path).startsWith("BM"));

    QImage back(path, "BMP");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(333, 211));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), canvas.Image());
}

TEST_F(PictureExport, SavingOverAnExistingFileReplacesIt) {
    const QString path = Path("picture.bmp");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    ASSERT_TRUE(SavePicture(canvas, path));
    EXPECT_EQ(QImage(path, "BMP").convertToFormat(QImage::Format_RGB32), canvas.Image());
}

TEST_F(PictureExport, UnwritablePlaceFailsWithAReason) {
    const QString path = Path("no such folder/picture.bmp");
    const PictureSaveResult result = SavePicture(canvas, path);
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// The disk fills up half way through the file: the old picture must survive
// and the failure must be reported, not taken for success.
TEST_F(PictureExport, FailedWriteLeavesTheExistingFileIntact) {
    const QString path = Path("picture.bmp");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the picture saved before");
    }
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const PictureSaveResult result = SavePicture(canvas, path);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(result);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_EQ(Contents(path), QByteArray("the picture saved before"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"picture.bmp"});
}

// Makes a folder refuse new entries while its files stay writable: by its
// permissions for an ordinary user, by the immutable flag for root (whom
// permissions do not stop). Undone on destruction.
class LockedFolder {
public:
    explicit LockedFolder(const QString& path) : path_(path.toStdString()) {
        if (geteuid() != 0) {
            locked_ = chmod(path_.c_str(), 0555) == 0;
            return;
        }
        const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            locked_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
    }
    ~LockedFolder() {
        if (!locked_) return;
        if (geteuid() != 0) {
            chmod(path_.c_str(), 0755);
            return;
        }
        const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        close(fd);
    }
    bool Locked() const { return locked_; }

private:
    std::string path_;
    bool locked_ = false;
};

TEST_F(PictureExport, WritableFileInAFolderThatTakesNoNewFilesIsOverwritten) {
    const QString path = Path("picture.bmp");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    LockedFolder lock(dir.path());
    if (!lock.Locked()) GTEST_SKIP() << "this file system cannot lock a folder";
    ASSERT_FALSE(QFile(Path("probe")).open(QIODevice::WriteOnly)) << "the folder still takes new files";

    const PictureSaveResult result = SavePicture(canvas, path);
    ASSERT_TRUE(result) << result.Error.toStdString();
    EXPECT_EQ(QImage(path, "BMP").convertToFormat(QImage::Format_RGB32), canvas.Image());

    // A new name in the same folder still cannot be created, and says so.
    const PictureSaveResult refused = SavePicture(canvas, Path("new.bmp"));
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.Error.isEmpty());
    EXPECT_FALSE(QFile::exists(Path("new.bmp")));
}

TEST_F(PictureExport, NothingToSaveIsAFailure) {
    canvas.Release();
    const PictureSaveResult result = SavePicture(canvas, Path("picture.bmp"));
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_FALSE(QFile::exists(Path("picture.bmp")));
}

// The display's paint may hold on to the presented picture as a QImage of its
// own (sharing the back buffer's pixels). Thin lines drawn afterwards, the
// canvas having kept its pixels' address since before, go to the back buffer
// only.
TEST_F(ScreenDrawer, ThinLinesAfterTheDisplayTookACopyLeaveTheCopyAlone) {
    w->ShapeMode = 3;
    for (int i = 0; i < 3; ++i) drawer.DrawAgent(*w, w->Agents[i]);
    drawer.PresentStep(*w);
    ASSERT_NE(drawer.Frame().picture, nullptr);
    const QImage shown = *drawer.Frame().picture;  // shares the pixels
    const QImage before = shown.copy();
    for (int i = 0; i < 3; ++i) {
        Agent& a = w->Agents[i];
        a.PrevX = a.X;
        a.PrevY = a.Y;
        a.X += 3;
        a.Y -= 2;
        drawer.DrawAgent(*w, a);
    }
    EXPECT_EQ(shown, before);
    EXPECT_NE(drawer.Buffer().Image(), before);
    EXPECT_EQ(PixelAt(drawer.Buffer().Image(), 103, 238), PixelAt(before, 100, 240));
    EXPECT_EQ(PixelAt(shown, 103, 238), clBlack);
}
