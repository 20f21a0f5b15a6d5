#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QImage>
#include <QRegion>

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
        {0, {}}, {100, {140, 340}}, {239, {1, 479}}, {300, {}},  // both lines fall outside the picture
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
        {1, 0, false, false},  {1, 100, false, false}, {1, 60, true, true},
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

    World w;
    BackBuffer canvas;
};

TEST_F(PictureExport, EncodedBitmapReadsBackWithTheWorldsSizeAndPixels) {
    QByteArray bytes;
    const PictureSaveResult result = EncodePicture(canvas, bytes);
    ASSERT_TRUE(result) << result.Error.toStdString();
    EXPECT_TRUE(result.Error.isEmpty());
    EXPECT_TRUE(bytes.startsWith("BM"));
    // The header's file size is the whole encoding: nothing cut off.
    ASSERT_GE(bytes.size(), 6);
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.constData());
    EXPECT_EQ(header[2] | header[3] << 8 | header[4] << 16 | header[5] << 24, bytes.size());

    QImage back = QImage::fromData(bytes, "BMP");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(333, 211));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), canvas.Image());
}

TEST_F(PictureExport, NothingToEncodeIsAFailureAndLeavesTheBytesAlone) {
    canvas.Release();
    QByteArray bytes("kept");
    const PictureSaveResult result = EncodePicture(canvas, bytes);
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_EQ(bytes, QByteArray("kept"));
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

namespace {

// A display that repaints only the parts the drawer hands over (all of it for
// an empty region), as the window's display does at its paced repaints.
struct DamageDisplay : BufferedDrawer {
    QImage shown;
    long long partial = 0, whole = 0;

    void Repaint() {
        const QImage now = Picture();
        const QRegion area = TakeDisplayDamage();
        if (area.isEmpty() || shown.size() != now.size()) {
            shown = now;
            ++whole;
            return;
        }
        ++partial;
        for (const QRect& r : area) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                std::copy_n(reinterpret_cast<const QRgb*>(now.constScanLine(y)) + r.left(), r.width(),
                            reinterpret_cast<QRgb*>(shown.scanLine(y)) + r.left());
            }
        }
    }
};

}  // namespace

// After every repaint the display repainted by parts equals a full repaint of
// what is presented: rules 0, 2 and 18, trails on and off, the anaglyph, the
// measure lines, obstacles, render intervals above 1 (repaints between
// presentations), a clearing, a resize and a full redraw along the way.
TEST(DisplayDamage, RepaintingTheChangedPartsShowsThePresentedPicture) {
    struct Case {
        int rule, shape;
        bool trails, stereo, obstacles;
        int measure, interval, pen;
        int agents = 16;
    };
    const Case cases[] = {
        {0, 0, false, false, false, 0, 1, 1},
        {2, 0, false, false, false, 120, 1, 1},
        {18, 3, true, false, false, 0, 1, 1},
        {2, 2, true, false, true, 80, 3, 1},
        {0, 0, false, true, false, 0, 1, 1},
        {2, 1, false, false, true, 0, 7, 1},
        {18, 0, false, false, false, 40, 2, 1},
        {2, 0, false, false, false, 0, 1, 4},
        {18, 3, true, false, false, 60, 1, 3},
        // So many that marking stops and, half a second later, starts again.
        {2, 0, false, false, false, 90, 1, 1, 400},
        {2, 0, true, false, false, 0, 2, 1, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "rule " << c.rule << " shape " << c.shape << " trails " << c.trails << " anaglyph " << c.stereo
                     << " interval " << c.interval << " pen " << c.pen << " agents " << c.agents);
        DamageDisplay d;
        d.Resize(800, 600);
        auto w = std::make_unique<World>();
        PlaceWorldGeometry(*w, 800, 600);
        Randomize(*w, 31);
        // Mostly few enough to leave most of the picture unchanged between presentations.
        w->PopulationSize = c.agents;
        w->AgentSize = 5;
        w->Rule = c.rule;
        w->ShapeMode = c.shape;
        w->TrailsOn = c.trails;
        w->Stereo3D = c.stereo;
        w->ColorMode = c.stereo ? 11 : 1;
        w->ObstaclesOn = c.obstacles;
        w->MeasureRadius = c.measure;
        w->RenderInterval = c.interval;
        w->PenWidth = c.pen;
        d.SetPenWidth(c.pen);
        ResetPopulation(*w, d);
        d.Repaint();
        std::mt19937 rng(3);
        bool stopped = false, restarted = false;
        for (int step = 0; step < (c.agents > 16 ? 150 : 90); ++step) {
            if (step == 30) d.ClearBackBuffer(*w);
            if (step == 40) w->MeasureRadius = c.measure / 2;
            if (step == 50) {
                d.Resize(760, 560);
                PlaceWorldGeometry(*w, 760, 560);
            }
            if (step == 60) RenderAll(*w, d);
            StepWorld(*w, d);
            // Now and then the display has no time to repaint between presentations.
            if (std::uniform_int_distribution<int>(0, 2)(rng) != 0) {
                d.Repaint();
                ASSERT_EQ(d.shown, d.Picture()) << "step " << step;
                stopped = stopped || !d.Buffer().DamageTracking();
                restarted = restarted || (stopped && d.Buffer().DamageTracking());
            }
        }
        if (c.agents > 16) {
            EXPECT_TRUE(stopped);
            EXPECT_TRUE(restarted);
        }
        d.Repaint();
        ASSERT_EQ(d.shown, d.Picture());
        if (c.agents <= 16) {
            EXPECT_GT(d.partial, 5);
        }
    }
}

// A step of a small flock hands the display a few rectangles around its
// figures; a large one, whose boxes would need thousands of them, the whole
// picture (an empty region).
TEST(DisplayDamage, ASmallFlockGivesFewRectanglesALargeOneTheWholePicture) {
    for (const int agents : {30, 700}) {
        SCOPED_TRACE(agents);
        DamageDisplay d;
        d.Resize(1920, 1080);
        auto w = std::make_unique<World>();
        PlaceWorldGeometry(*w, 1920, 1080);
        Randomize(*w, 5);
        w->PopulationSize = agents;
        w->Rule = 2;
        ResetPopulation(*w, d);
        // The first presentation replaces the blank display whole; marking
        // starts once a display takes the damage, and pays from the next one.
        for (int i = 0; i < 2; ++i) {
            StepWorld(*w, d);
            d.Repaint();
        }
        StepWorld(*w, d);
        const QRegion area = d.TakeDisplayDamage();
        if (agents == 700) {
            EXPECT_TRUE(area.isEmpty());
            continue;
        }
        ASSERT_FALSE(area.isEmpty());
        EXPECT_LE(area.rectCount(), 64);
        long long pixels = 0;
        for (const QRect& r : area) pixels += static_cast<long long>(r.width()) * r.height();
        EXPECT_LT(pixels, 1920LL * 1080 / 10);
    }
}
