// The fast rasteriser against the reference one: the same figures drawn on two
// back buffers, one of them held to the reference, must leave the same pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/colors.h"
#include "core/population.h"
#include "core/random.h"
#include "core/step.h"
#include "render/agent_drawing.h"
#include "render/back_buffer.h"
#include "render/screen_drawer.h"
#include "render_test_support.h"

using namespace swarm;

namespace {

// The first pixel where two images differ, for the failure message.
std::string FirstDifference(const QImage& fast, const QImage& reference) {
    for (int y = 0; y < fast.height(); ++y) {
        for (int x = 0; x < fast.width(); ++x) {
            if (fast.pixel(x, y) != reference.pixel(x, y)) {
                std::ostringstream s;
                s << "first difference at (" << x << ", " << y << "): fast " << std::hex << FromRgb32(fast.pixel(x, y))
                  << ", reference " << FromRgb32(reference.pixel(x, y));
                return s.str();
            }
        }
    }
    return "images equal";
}

std::string Describe(const std::vector<Point>& points) {
    std::ostringstream s;
    for (const Point& p : points) s << "(" << p.x << ", " << p.y << ") ";
    return s.str();
}

struct TwoCanvasesSize {
    static constexpr int kWidth = 48, kHeight = 40;
};

// The same canvas calls on a fast and a reference back buffer.
class TwoCanvases : public ::testing::Test, protected TwoCanvasesSize {
protected:
    void SetUp() override {
        fast.Resize(kWidth, kHeight);
        reference.Resize(kWidth, kHeight);
        reference.SetReferenceRaster(true);
    }
    template <typename Draw>
    void Both(Draw draw) {
        draw(fast);
        draw(reference);
    }

    BackBuffer fast, reference;
};

// The same, once at each level of the fast rasteriser.
class TwoCanvasesAtLevel : public TwoCanvases, public swarm::testing::AtLevel {
protected:
    void SetUp() override {
        if (const auto use = UseTheLevel(); !use) GTEST_SKIP() << use.message();
        TwoCanvases::SetUp();
    }
};

// The ways DrawAgent, EraseAgent, the clearing and the discs set up the canvas:
// a fill with a different outline (pen modes 0 to 2, musicians), pen and brush
// alike (every erase, the clearing, suns), and the anaglyph's clear brush.
struct Paint {
    TColor pen, brush;
    bool clear;
};
constexpr Paint kPaints[] = {
    {clBlack, 0x00204080, false},     // pen mode 0 on a coloured fill
    {0x00204080, 0x00204080, false},  // pen mode 1
    {0x0000A0F0, 0x00204080, false},  // pen mode 2: the agent before's colour
    {clBlack, clWhite, false},        // a musician
    {clBlack, clBlack, false},        // the erase
    {clRed, clBlack, true},           // the anaglyph's red eye
    {0x00D3D300, clBlack, true},      // and its cyan eye
};

// Many random small figures, a good share of them cut by the picture's edges,
// with every paint case above; the pen width from `penWidthOf`.
template <typename PenWidth>
void DrawRandomFigures(BackBuffer& fast, BackBuffer& reference, unsigned seed, PenWidth penWidthOf) {
    constexpr int kWidth = TwoCanvasesSize::kWidth, kHeight = TwoCanvasesSize::kHeight;
    const auto Both = [&](auto draw) {
        draw(fast);
        draw(reference);
    };
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int figures = 0;
    for (int i = 0; i < 40000; ++i) {
        const Paint& paint = kPaints[uniform(0, std::size(kPaints) - 1)];
        const int penWidth = penWidthOf(uniform);
        // Mostly agent-sized figures; now and then a larger one.
        const int size = uniform(0, 19) < 18 ? uniform(0, 20) : uniform(21, 300);
        const Point centre{uniform(-size - 2, kWidth + size + 2), uniform(-size - 2, kHeight + size + 2)};
        auto near = [&] { return Point{centre.x + uniform(-size, size), centre.y + uniform(-size, size)}; };

        std::vector<Point> points;
        const int kind = uniform(0, 7);
        bool line = false;
        switch (kind) {
            case 0:
            case 1:
            case 2:  // a triangle
                points = {near(), near(), near()};
                break;
            case 3: {  // a flat or pointed triangle: repeated or lined-up corners
                const Point a = near(), b = near();
                const int k = uniform(-2, 2);
                points = {a, b, Point{a.x + k * (b.x - a.x), a.y + k * (b.y - a.y)}};
                std::shuffle(points.begin(), points.end(), rng);
                break;
            }
            case 4: {  // the agent's square, either way round
                const int s = uniform(0, std::max(size, 1));
                points = {{centre.x + s, centre.y + s},
                          {centre.x - s, centre.y + s},
                          {centre.x - s, centre.y - s},
                          {centre.x + s, centre.y - s}};
                if (uniform(0, 1)) std::reverse(points.begin(), points.end());
                std::rotate(points.begin(), points.begin() + uniform(0, 3), points.end());
                break;
            }
            case 5:  // any other polygon of one to five corners
                points.resize(static_cast<std::size_t>(uniform(1, 5)));
                for (Point& p : points) p = near();
                break;
            default:  // a line
                points = {near(), near()};
                line = true;
                break;
        }
        const bool asRectangle = kind == 4 && uniform(0, 1) == 0;
        Both([&](BackBuffer& c) {
            c.SetPenWidth(penWidth);
            c.SetPenColor(paint.pen);
            c.SetBrushColor(paint.brush);
            if (paint.clear) c.SetBrushClear();
            if (line) {
                c.MoveTo(points[0].x, points[0].y);
                c.LineTo(points[1].x, points[1].y);
            } else if (asRectangle) {
                // Rectangle, as the clearing draws it.
                c.Rectangle(points[0].x, points[0].y, points[2].x, points[2].y);
            } else {
                c.Polygon(points.data(), static_cast<int>(points.size()));
            }
        });
        ++figures;
        ASSERT_EQ(fast.Image(), reference.Image())
            << "figure " << figures << " kind " << kind << " pen width " << penWidth << ": " << Describe(points) << "\n"
            << FirstDifference(fast.Image(), reference.Image());
        // Start afresh now and then, so small differences are not painted over.
        if (uniform(0, 199) == 0) Both([](BackBuffer& c) { c.Resize(kWidth, kHeight); });
    }
}

}  // namespace

// The tests below that draw small triangles run at every level the processor has.
class SmallTriangles : public swarm::testing::EveryLevel {};
class KeptFootprints : public swarm::testing::EveryLevel {};
class RasterStepsAtLevel : public swarm::testing::EveryLevel {};
INSTANTIATE_TEST_SUITE_P(EveryLevel, TwoCanvasesAtLevel, ::testing::ValuesIn(swarm::testing::kLevels),
                         swarm::testing::LevelTestName);
INSTANTIATE_TEST_SUITE_P(EveryLevel, SmallTriangles, ::testing::ValuesIn(swarm::testing::kLevels),
                         swarm::testing::LevelTestName);
INSTANTIATE_TEST_SUITE_P(EveryLevel, KeptFootprints, ::testing::ValuesIn(swarm::testing::kLevels),
                         swarm::testing::LevelTestName);
INSTANTIATE_TEST_SUITE_P(EveryLevel, RasterStepsAtLevel, ::testing::ValuesIn(swarm::testing::kLevels),
                         swarm::testing::LevelTestName);

// The pen widths the panel offers, mostly one pixel.
TEST_P(TwoCanvasesAtLevel, RandomFiguresLightTheSamePixels) {
    DrawRandomFigures(fast, reference, 20240611, [](auto& uniform) { return uniform(0, 9) < 8 ? 1 : uniform(2, 4); });
}

// Wide pens only, each of 2, 3 and 4 alike, and now and then wider ones.
TEST_P(TwoCanvasesAtLevel, RandomWidePenFiguresLightTheSamePixels) {
    DrawRandomFigures(fast, reference, 777,
                      [](auto& uniform) { return uniform(0, 19) == 0 ? uniform(5, 9) : uniform(2, 4); });
}

// Slopes whose exact edge crosses a pixel centre or a half-pixel, where the
// doubles of the reference may land a hair either side: corners on a coarse
// grid make them common. Every pen width of the fast path: a wide pen's sides
// pass through centres on such a grid too.
TEST_P(TwoCanvasesAtLevel, EdgesThroughPixelCentresMatch) {
    for (const int penWidth : {1, 2, 3, 4}) {
        SCOPED_TRACE(::testing::Message() << "pen width " << penWidth);
        std::mt19937 rng(7);
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        for (int i = 0; i < 20000; ++i) {
            auto grid = [&] { return Point{uniform(-3, 15) * 4, uniform(-3, 13) * 3}; };
            const Point tri[3] = {grid(), grid(), grid()};
            const bool erase = uniform(0, 1) == 0;
            Both([&](BackBuffer& c) {
                c.SetPenWidth(penWidth);
                c.SetPenColor(erase ? clBlack : clRed);
                c.SetBrushColor(erase ? clBlack : 0x00FF8000u);
                c.Polygon(tri, 3);
                c.MoveTo(tri[0].x, tri[0].y);
                c.LineTo(tri[1].x + 1, tri[1].y);
            });
            ASSERT_EQ(fast.Image(), reference.Image()) << Describe({tri[0], tri[1], tri[2]}) << "\n"
                                                       << FirstDifference(fast.Image(), reference.Image());
        }
    }
}

// Every stroke of up to 12 pixels either way with pens 2 to 4 wide, from
// starts inside, on the edges and corners and off the picture, as a line and
// as a flat polygon, against the reference on a fresh picture each time (the
// 3-4-5 directions and their like among them).
TEST_F(TwoCanvases, EveryShortWideStrokeMatches) {
    const Point starts[] = {{20, 17},        {0, 0},  {kWidth - 1, kHeight - 1}, {0, 22}, {30, 0}, {-3, 10},
                            {kWidth + 2, 5}, {9, -4}, {25, kHeight + 1},         {1, 38}};
    int strokes = 0;
    for (const int penWidth : {2, 3, 4}) {
        for (const Point from : starts) {
            for (int dy = -12; dy <= 12; ++dy) {
                for (int dx = -12; dx <= 12; ++dx) {
                    const Point ends[2] = {from, {from.x + dx, from.y + dy}};
                    const bool asLine = (dx + dy) % 2 == 0;
                    Both([&](BackBuffer& c) {
                        c.Resize(kWidth, kHeight);
                        c.SetPenWidth(penWidth);
                        c.SetPenColor(clRed);
                        if (asLine) {
                            c.MoveTo(ends[0].x, ends[0].y);
                            c.LineTo(ends[1].x, ends[1].y);
                        } else {
                            c.Polygon(ends, 2);
                        }
                    });
                    ASSERT_EQ(fast.Image(), reference.Image())
                        << "pen width " << penWidth << ": " << Describe({ends[0], ends[1]}) << "\n"
                        << FirstDifference(fast.Image(), reference.Image());
                    ++strokes;
                }
            }
        }
    }
    EXPECT_EQ(strokes, 3 * 10 * 25 * 25);
}

// Every line of up to 16 pixels either way with both ends on a screen-sized
// picture, each way round, from starts at its corners and edges, in the middle
// and far from the origin (a tie's pixel comes from the reference's doubles,
// which depend on where the line lies), against the reference pixel for pixel.
TEST(ThinLines, ShortLinesOnThePictureMatchTheReference) {
    constexpr int kWidth = 1920, kHeight = 1080, kReach = 16;
    BackBuffer fast, reference;
    fast.Resize(kWidth, kHeight);
    reference.Resize(kWidth, kHeight);
    reference.SetReferenceRaster(true);
    std::mt19937 rng(20261216);
    std::vector<Point> starts = {
        {0, 0},       {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}, {960, 540},  {1, 1},
        {1917, 1077}, {7, 1000},       {1500, 3},        {kWidth - 17, 900},        {1023, 511}, {1024, 512}};
    for (int i = 0; i < 20; ++i) {
        starts.push_back({std::uniform_int_distribution<int>(0, kWidth - 1)(rng),
                          std::uniform_int_distribution<int>(0, kHeight - 1)(rng)});
    }
    const auto region = [](const QImage& image, int left, int top, int right, int bottom) {
        std::vector<QRgb> pixels;
        for (int y = top; y <= bottom; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            pixels.insert(pixels.end(), row + left, row + right + 1);
        }
        return pixels;
    };
    int lines = 0;
    for (const Point from : starts) {
        for (int dy = -kReach; dy <= kReach; ++dy) {
            for (int dx = -kReach; dx <= kReach; ++dx) {
                const Point to{from.x + dx, from.y + dy};
                if (to.x < 0 || to.x >= kWidth || to.y < 0 || to.y >= kHeight) continue;
                for (BackBuffer* c : {&fast, &reference}) {
                    c->SetPenColor(clRed);
                    c->MoveTo(from.x, from.y);
                    c->LineTo(to.x, to.y);
                }
                const int left = std::min(from.x, to.x), right = std::max(from.x, to.x);
                const int top = std::min(from.y, to.y), bottom = std::max(from.y, to.y);
                ASSERT_EQ(region(fast.Image(), left, top, right, bottom),
                          region(reference.Image(), left, top, right, bottom))
                    << Describe({from, to});
                for (BackBuffer* c : {&fast, &reference}) {  // the same pixels, so the same erase
                    c->SetPenColor(clBlack);
                    c->MoveTo(from.x, from.y);
                    c->LineTo(to.x, to.y);
                }
                ++lines;
            }
        }
    }
    EXPECT_EQ(fast.Image(), reference.Image());
    EXPECT_EQ(swarm::testing::CountLit(fast.Image()), 0);
    EXPECT_GT(lines, 20000);
}

// Far or huge figures are left to the reference and still come out the same.
TEST_F(TwoCanvases, FarAndHugeFiguresMatch) {
    const std::vector<std::vector<Point>> figures = {
        {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}},
        {{-5000, 20}, {5000, 21}, {30, 5000}},
        {{INT_MIN, 10}, {INT_MAX, 10}, {INT_MAX, 30}, {INT_MIN, 30}},
        {{-3000000, 5}, {3000000, 35}},
        {{10, -9000}, {11, 9000}},
        {{-1500000, 3}, {1500000, 3}, {1500000, 36}, {-1500000, 36}},  // a long rectangle across the picture
        {{2, -3000}, {45, -3000}, {45, 3000}, {2, 3000}},
        {{-600, -500}, {600, 520}, {40, 10}},  // spans beyond the wide pen's walks
    };
    for (const int penWidth : {1, 2, 3, 4}) {
        for (const auto& f : figures) {
            Both([&](BackBuffer& c) {
                c.SetPenWidth(penWidth);
                c.SetPenColor(clRed);
                c.SetBrushColor(clWhite);
                c.Polygon(f.data(), static_cast<int>(f.size()));
            });
            ASSERT_EQ(fast.Image(), reference.Image()) << "pen width " << penWidth << ": " << Describe(f);
        }
    }
}

// Small triangles of every pen width the fast path takes, placed anywhere on
// pictures from too narrow for its 32-pixel windows to a little wider, so that
// the windows meet the right edge (moved back inside the rows) and the outlines
// the edges and corners.
TEST_P(SmallTriangles, OnPicturesAroundTheWindowWidthsMatchTheReference) {
    constexpr int kHeight = 24;
    for (const int width : {15, 16, 17, 31, 32, 33, 34, 40, 47}) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        BackBuffer fast, reference;
        fast.Resize(width, kHeight);
        reference.Resize(width, kHeight);
        reference.SetReferenceRaster(true);
        std::mt19937 rng(static_cast<unsigned>(width));
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        for (int i = 0; i < 2500; ++i) {
            const int span = uniform(0, 34);
            const Point centre{uniform(-2, width + 1), uniform(-2, kHeight + 1)};
            auto near = [&] { return Point{centre.x + uniform(-span, span) / 2, centre.y + uniform(-span, span) / 2}; };
            const Point tri[3] = {near(), near(), near()};
            const Paint& paint = kPaints[static_cast<std::size_t>(uniform(0, std::size(kPaints) - 1))];
            const int penWidth = uniform(1, 4);
            for (BackBuffer* c : {&fast, &reference}) {
                c->SetPenWidth(penWidth);
                c->SetPenColor(paint.pen);
                c->SetBrushColor(paint.brush);
                if (paint.clear) c->SetBrushClear();
                c->Polygon(tri, 3);
            }
            ASSERT_EQ(fast.Image(), reference.Image())
                << "pen width " << penWidth << ": " << Describe({tri[0], tri[1], tri[2]}) << "\n"
                << FirstDifference(fast.Image(), reference.Image());
        }
    }
}

// A named figure's kept footprint serves only the triangle, pen width and
// picture size it was made for. One canvas names its triangles (three names,
// each reused), the other, held to the reference, does not; the triangles come
// again as they were, moved by a pixel or two, under another name, with
// another pen and after the picture is made again at the same or another size,
// drawn in every paint and erased in one colour, mostly as an agent is
// (erased, moved, drawn), between them lines, discs and unnamed figures.
TEST_P(KeptFootprints, ServeOnlyTheirOwnFigure) {
    int width = 40, height = 36;
    BackBuffer fast, reference;
    fast.Resize(width, height);
    reference.Resize(width, height);
    reference.SetReferenceRaster(true);
    std::mt19937 rng(17);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    struct Named {
        Point tri[3];
        int penWidth;
    };
    Named named[3] = {
        {{{5, 5}, {14, 9}, {8, 15}}, 1}, {{{20, 4}, {30, 10}, {22, 18}}, 2}, {{{9, 22}, {3, 30}, {17, 33}}, 1}};
    std::string calls;  // since the pictures were last compared, for the failure message
    const auto paintBoth = [&](int name, TColor pen, TColor brush, bool clear) {
        const Named& figure = named[name];
        for (BackBuffer* c : {&fast, &reference}) {
            c->SetPenWidth(figure.penWidth);
            c->SetPenColor(pen);
            c->SetBrushColor(brush);
            if (clear) c->SetBrushClear();
        }
        fast.Polygon(figure.tri, 3, name);
        reference.Polygon(figure.tri, 3);
        calls += (pen == brush && !clear ? "erased " : "drawn ") + std::to_string(name) + " pen " +
                 std::to_string(figure.penWidth) + ": " + Describe({figure.tri[0], figure.tri[1], figure.tri[2]}) +
                 "\n";
    };
    const auto draw = [&](int name) {
        const Paint& paint = kPaints[static_cast<std::size_t>(uniform(0, std::size(kPaints) - 1))];
        paintBoth(name, paint.pen, paint.brush, paint.clear);
    };
    const auto erase = [&](int name) {
        const TColor color = uniform(0, 3) == 0 ? 0x00406080u : clBlack;
        paintBoth(name, color, color, false);
    };
    const auto move = [&](Named& figure) {
        switch (uniform(0, 7)) {
            case 0: {  // a new triangle, up to 34 pixels across, now and then over an edge
                const int span = uniform(0, 34);
                const Point centre{uniform(-2, width + 1), uniform(-2, height + 1)};
                for (Point& p : figure.tri)
                    p = {centre.x + uniform(-span, span) / 2, centre.y + uniform(-span, span) / 2};
                break;
            }
            case 1:
            case 2:
            case 3: {  // moved by a pixel or two, a corner or all of them
                const int dx = uniform(-2, 2), dy = uniform(-2, 2);
                const auto shift = [&](Point& p) { p = {p.x + dx, p.y + dy}; };
                if (uniform(0, 3) == 0) {
                    shift(figure.tri[uniform(0, 2)]);
                } else {
                    std::for_each(std::begin(figure.tri), std::end(figure.tri), shift);
                }
                break;
            }
            case 4:  // another name's triangle
                std::copy_n(named[uniform(0, 2)].tri, 3, figure.tri);
                break;
            case 5: figure.penWidth = uniform(1, 4); break;
            default:  // as it was
                break;
        }
    };
    for (int i = 0; i < 30000; ++i) {
        const int name = uniform(0, 2);
        switch (uniform(0, 5)) {
            case 0:
            case 1:
            case 2:  // an agent's step
                erase(name);
                move(named[name]);
                draw(name);
                break;
            case 3:
                move(named[name]);
                draw(name);
                break;
            case 4: erase(name); break;
            default: {  // something else in between
                const Point a{uniform(-3, width + 2), uniform(-3, height + 2)};
                const Point b{a.x + uniform(-6, 6), a.y + uniform(-6, 6)};
                const int kind = uniform(0, 2), penWidth = uniform(1, 2);
                for (BackBuffer* c : {&fast, &reference}) {
                    c->SetPenWidth(penWidth);
                    c->SetPenColor(clRed);
                    c->SetBrushColor(0x0000C000u);
                    if (kind == 0) {
                        c->MoveTo(a.x, a.y);
                        c->LineTo(b.x, b.y);
                    } else if (kind == 1) {
                        c->Ellipse(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
                    } else {
                        const Point tri[3] = {a, b, {a.x, b.y}};
                        c->Polygon(tri, 3);
                    }
                }
                calls += "something else\n";
                break;
            }
        }
        if (uniform(0, 29) == 0) {
            if (uniform(0, 1) == 0) width = 40 + uniform(0, 1), height = 36 + uniform(0, 1);
            fast.Resize(width, height);
            reference.Resize(width, height);
            calls += "picture made again\n";
        }
        if (uniform(0, 3) != 0) continue;
        ASSERT_EQ(fast.Image(), reference.Image()) << "after " << i << ":\n"
                                                   << calls << FirstDifference(fast.Image(), reference.Image());
        calls.clear();
    }
}

// Nor is it painted on a smaller picture, which its rows would overrun: a
// triangle kept on a picture 41 x 28, then erased on one eight rows shorter
// and on one a column narrower (the rows as long as before), must leave the
// pixels outside the smaller picture as they were.
TEST_P(KeptFootprints, StayOnTheirOwnPicture) {
    constexpr int kStride = 41, kRows = 28;
    std::vector<std::uint32_t> bits(kStride * kRows, 0);
    const RasterTarget large{bits.data(), kStride, kStride, kRows};
    struct Case {
        const char* smaller;
        RasterTarget target;
        Point tri[3];
        Point erased;  // a pixel of the triangle on the smaller picture
    };
    const Case cases[] = {
        {"shorter", {bits.data(), kStride, kStride, 20}, {{5, 10}, {20, 14}, {9, 23}}, {12, 14}},
        {"narrower", {bits.data(), kStride, 40, kRows}, {{25, 5}, {39, 9}, {30, 15}}, {30, 9}},
    };
    std::vector<double> crossings;
    for (const Case& c : cases) {
        for (int penWidth = 1; penWidth <= 4; ++penWidth) {
            SCOPED_TRACE(::testing::Message() << c.smaller << ", pen width " << penWidth);
            fast_raster::Footprint kept;
            std::fill(bits.begin(), bits.end(), 0u);
            ASSERT_TRUE(fast_raster::Polygon(large, c.tri, 3, {0xFF000000u, penWidth, true, 0xFF204080u}, &kept));
            std::fill(bits.begin(), bits.end(), 0u);
            const RasterPaint erase{0xFF000000u, penWidth, true, 0xFF000000u};
            if (!fast_raster::Polygon(c.target, c.tri, 3, erase, &kept)) {
                reference_raster::Polygon(c.target, c.tri, 3, erase, crossings);
            }
            for (int y = 0; y < kRows; ++y) {
                for (int x = 0; x < kStride; ++x) {
                    if (y < c.target.height && x < c.target.width) continue;
                    ASSERT_EQ(bits[static_cast<std::size_t>(y * kStride + x)], 0u) << "at " << x << ", " << y;
                }
            }
            EXPECT_EQ(c.target.Row(c.erased.y)[c.erased.x], 0xFF000000u) << "the erase on the smaller picture";
        }
    }
}

// One-pixel triangles with corners on the picture's first and last rows and
// columns, one pixel in from them and one pixel out: those wholly on the
// picture take the unchecked strokes, the others the clipped ones. Every such
// triangle, filled in another colour and as an erase, on a fresh picture.
TEST_P(TwoCanvasesAtLevel, TrianglesAtThePicturesEdgesMatch) {
    const int xs[] = {-1, 0, 1, kWidth / 2, kWidth - 2, kWidth - 1, kWidth};
    const int ys[] = {-1, 0, 1, kHeight / 3, kHeight - 2, kHeight - 1, kHeight};
    std::vector<Point> corners;
    for (const int x : xs) {
        for (const int y : ys) corners.push_back({x, y});
    }
    std::mt19937 rng(5);
    const auto pick = [&] { return corners[std::uniform_int_distribution<std::size_t>(0, corners.size() - 1)(rng)]; };
    for (int i = 0; i < 6000; ++i) {
        const Point tri[3] = {pick(), pick(), pick()};
        const bool erase = i % 2 == 0;
        Both([&](BackBuffer& c) {
            c.Resize(kWidth, kHeight);
            c.SetPenColor(erase ? clWhite : clRed);
            c.SetBrushColor(erase ? clWhite : 0x00FF8000u);
            c.Polygon(tri, 3);
        });
        ASSERT_EQ(fast.Image(), reference.Image()) << Describe({tri[0], tri[1], tri[2]}) << "\n"
                                                   << FirstDifference(fast.Image(), reference.Image());
    }
}

// Whole steps of a flock on a small world, agents crossing every edge: each
// shape, pen mode, pen width and the anaglyph, with trails and musicians.
TEST_P(RasterStepsAtLevel, FlockStepsPaintTheSamePictureWithEitherRasteriser) {
    struct Case {
        int shape, penMode, penWidth, size;
        bool stereo, trails, music;
        int colorMode;
    };
    const Case cases[] = {
        {0, 0, 1, 10, false, false, false, 1}, {0, 1, 1, 20, false, false, false, 3},
        {0, 2, 1, 5, false, false, true, 5},   {1, 0, 1, 3, false, false, false, 9},
        {1, 2, 1, 10, false, true, false, 2},  {2, 0, 1, 10, false, false, false, 1},
        {2, 1, 1, 20, false, false, true, 7},  {2, 2, 1, 1, false, true, false, 0},
        {3, 1, 1, 10, false, false, false, 1}, {3, 2, 1, 10, false, true, false, 4},
        {0, 0, 1, 10, true, false, false, 11}, {2, 0, 1, 10, true, false, false, 11},
        {0, 1, 3, 10, false, false, false, 1}, {2, 0, 2, 10, false, false, false, 1},
        {3, 1, 4, 10, false, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << " pen mode " << c.penMode << " pen width "
                                          << c.penWidth << " stereo " << c.stereo);
        BufferedDrawer drawers[2];
        std::unique_ptr<World> worlds[2];
        for (int k = 0; k < 2; ++k) {
            drawers[k].Resize(240, 180);
            drawers[k].Buffer().SetReferenceRaster(k == 1);
            worlds[k] = std::make_unique<World>();
            World& w = *worlds[k];
            PlaceWorldGeometry(w, 240, 180);
            Randomize(w, 99);
            w.PopulationSize = 150;
            w.Rule = 2;
            w.ShapeMode = c.shape;
            w.PenMode = static_cast<std::uint8_t>(c.penMode);
            w.PenWidth = c.penWidth;
            w.AgentSize = c.size;
            w.Stereo3D = c.stereo;
            w.TrailsOn = c.trails;
            w.MusicOn = c.music;
            w.ColorMode = c.colorMode;
            ResetPopulation(w, drawers[k]);
        }
        for (int step = 0; step < 40; ++step) {
            for (int k = 0; k < 2; ++k) StepWorld(*worlds[k], drawers[k]);
            ASSERT_EQ(drawers[0].Buffer().Image(), drawers[1].Buffer().Image())
                << "step " << step << "\n"
                << FirstDifference(drawers[0].Buffer().Image(), drawers[1].Buffer().Image());
        }
    }
}

// Erasing the last agents of the table and one of a test's own, outside it.
TEST(RasterErase, AtTheTableEndsAndOutsideItMatchesTheReference) {
    BufferedDrawer drawers[2];
    std::unique_ptr<World> worlds[2];
    for (int k = 0; k < 2; ++k) {
        drawers[k].Resize(120, 90);
        drawers[k].Buffer().SetReferenceRaster(k == 1);
        worlds[k] = std::make_unique<World>();
        World& w = *worlds[k];
        PlaceWorldGeometry(w, 120, 90);
        Randomize(w, 5);
        w.PopulationSize = 10;
        ResetPopulation(w, drawers[k]);
    }
    for (const int shape : {0, 2}) {
        for (int k = 0; k < 2; ++k) {
            World& w = *worlds[k];
            w.ShapeMode = shape;
            Agent outside = w.Agents[3];
            outside.X += 7;
            for (int i = 0; i < w.PopulationSize; ++i) drawers[k].DrawAgent(w, w.Agents[i]);
            drawers[k].DrawAgent(w, outside);
            drawers[k].EraseAgent(w, w.Agents[w.PopulationSize - 1]);
            drawers[k].EraseAgent(w, w.Agents[w.PopulationSize]);
            drawers[k].EraseAgent(w, outside);
        }
        ASSERT_EQ(drawers[0].Buffer().Image(), drawers[1].Buffer().Image())
            << "shape " << shape << "\n"
            << FirstDifference(drawers[0].Buffer().Image(), drawers[1].Buffer().Image());
    }
}

// A triangle with a one-pixel pen the colour of its brush covers one unbroken
// run of pixels on every row: the outline closes the fill's run at both ends,
// small, large, flat and clipped alike. An erase (pen and brush both black)
// could then be one run per row; this holds the reference to that.
TEST(RasterRuns, PenOneTriangleCoversOneRunPerRow) {
    constexpr int kW = 64, kH = 56;
    std::mt19937 rng(99);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    BackBuffer canvas;
    int broken = 0;
    std::string first;
    for (int i = 0; i < 100000; ++i) {
        canvas.Resize(kW, kH);
        canvas.SetReferenceRaster(true);
        canvas.SetPenColor(clWhite);
        canvas.SetBrushColor(clWhite);
        const int size = uniform(0, 25);
        const Point c{uniform(-size - 2, kW + size + 2), uniform(-size - 2, kH + size + 2)};
        auto near = [&] { return Point{c.x + uniform(-size, size), c.y + uniform(-size, size)}; };
        const Point tri[3] = {near(), near(), near()};
        canvas.Polygon(tri, 3);
        const QImage& img = canvas.Image();
        for (int y = 0; y < kH; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            int runs = 0;
            for (int x = 0; x < kW; ++x)
                runs += row[x] != ToRgb32(clBlack) && (x == 0 || row[x - 1] == ToRgb32(clBlack));
            if (runs > 1) {
                if (broken++ == 0) first = Describe({tri[0], tri[1], tri[2]}) + " row " + std::to_string(y);
            }
        }
    }
    EXPECT_EQ(broken, 0) << first;
}

namespace {

// Steps a flock through the real drawer while drawing every thin line a
// second time by hand on a reference canvas: the colour from the plain chain
// of spectrum tests or the grey ramp, the pen by pen mode, the points
// truncated one by one. Everything else reaches both canvases unchanged.
class HandDrawnLines : public NullDrawer {
public:
    HandDrawnLines(int width, int height) {
        real.Resize(width, height);
        hand.Resize(width, height);
        hand.SetReferenceRaster(true);
    }
    void EraseAgent(World& w, Agent& a) override {
        real.EraseAgent(w, a);
        swarm::EraseAgent(w, a, hand);
    }
    void DrawAgent(World& w, Agent& a) override {
        if (!a.NotDrawn && !w.Stereo3D && w.ShapeMode == 3) {
            const auto value = static_cast<float>(AgentSpeed(a) * 300 + 50);
            const auto range = static_cast<float>(w.ColorRange);
            TColor fill = w.CurrentColor;
            if (w.ColorMode == 1) fill = SpectrumColorReference(value, range, w.SpectrumBand);
            if (w.ColorMode == 2) fill = GrayColor(value, range);
            if (w.ColorMode == 0) fill = a.Color;
            hand.SetPenColor(w.PenMode == 1 ? fill : w.PenMode == 2 ? previous : clBlack);
            previous = fill;
            hand.MoveTo(ToCoord(a.PrevX), ToCoord(a.PrevY));
            hand.LineTo(ToCoord(a.X), ToCoord(a.Y));
            expectedColor = fill;
            ++lines;
        }
        real.DrawAgent(w, a);
        if (!w.Stereo3D && w.ShapeMode == 3 && w.CurrentColor != expectedColor) ++colourMismatches;
    }
    void PaintDisc(TColor color, int x1, int y1, int x2, int y2) override {
        real.PaintDisc(color, x1, y1, x2, y2);
        swarm::PaintDisc(hand, color, x1, y1, x2, y2);
    }
    void SetPenWidth(int width) override {
        real.SetPenWidth(width);
        hand.SetPenWidth(width);
    }
    void ClearBackBuffer(const World& w) override {
        real.ClearBackBuffer(w);
        swarm::ClearBackBuffer(hand, w);
    }
    void Sleep(int) override {}

    BufferedDrawer real;
    BackBuffer hand;
    TColor previous = clWhite, expectedColor = 0;
    long long lines = 0, colourMismatches = 0;
};

}  // namespace

// Whole steps of the thin-line rules and of ordinary rules drawn in thin
// lines, speed colours in every band and ranges that make the values wrap.
TEST(RasterSteps, ThinLineStepsMatchLinesDrawnByHand) {
    struct Case {
        int rule, colorMode, band, range, penMode;
    };
    const Case cases[] = {
        {18, 1, 0, 3000, 1}, {16, 1, 0, 3000, 1}, {19, 1, 3, 3000, 1}, {2, 1, 0, 500, 1},   {0, 1, 7, 100, 2},
        {2, 2, 0, 500, 1},   {17, 1, 5, 60, 1},   {2, 1, 1, 500, 0},   {21, 1, 0, 3000, 1}, {0, 0, 0, 500, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rule " << c.rule << " colour mode " << c.colorMode << " band " << c.band
                                          << " range " << c.range << " pen mode " << c.penMode);
        HandDrawnLines d(320, 240);
        auto w = std::make_unique<World>();
        PlaceWorldGeometry(*w, 320, 240);
        Randomize(*w, 4242);
        w->PopulationSize = 200;
        w->Rule = c.rule;
        w->ShapeMode = 3;
        w->AgentSize = 1;
        w->TrailsOn = true;
        w->ColorMode = c.colorMode;
        w->SpectrumBand = c.band;
        w->ColorRange = c.range;
        w->PenMode = static_cast<std::uint8_t>(c.penMode);
        ResetPopulation(*w, d);
        d.previous = w->PreviousColor;
        for (int step = 0; step < 60; ++step) {
            StepWorld(*w, d);
            ASSERT_EQ(d.real.Buffer().Image(), d.hand.Image())
                << "step " << step << "\n"
                << FirstDifference(d.real.Buffer().Image(), d.hand.Image());
        }
        EXPECT_GT(d.lines, 200 * 50);
        EXPECT_EQ(d.colourMismatches, 0);
        if (c.penMode != 0) {  // pen mode 0 draws black lines on black
            QImage black(320, 240, QImage::Format_RGB32);
            black.fill(ToRgb32(clBlack));
            EXPECT_NE(d.real.Buffer().Image(), black) << "nothing drawn";
        }
    }
}
