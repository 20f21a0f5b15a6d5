/*
 * Checks how agents are turned into pixels. ToCoord turns extended-precision positions into
 * clamped integer coordinates, and FixedTriangleScale is checked against a reference quotient.
 * DrawAgent stores each figure's corners in the agent, in Triangle, Square or CyanTriangle, and
 * paints them onto a BackBuffer; EraseAgent later covers those stored corners. The AgentDrawing
 * fixture keeps a World and a canvas of the same size. Results are read back as pixels with
 * PixelAt, CountPixels and CountLit. DrawingSteps repeats the check through BufferedDrawer,
 * StepWorld and RenderAll.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/drawer.h"
#include "core/step.h"
#include "render/agent_drawing.h"
#include "render/screen_drawer.h"
#include "render_test_support.h"

using namespace swarm;
using namespace swarm::testing;

namespace {

// Pixels are compared against this value, so it has to differ from clBlack, clWhite and the other
// colours the tests look for.
constexpr TColor kOwn = 0x00204080;  // an agent's own colour (colour mode 0)

class AgentDrawing : public ::testing::Test {
protected:
    // Several tests call canvas.Resize(400, 300) between cases, which relies on this world size.
    void SetUp() override { SizeWorld(400, 300); }

    // World dimensions and canvas size must change together, because drawn corners are read back
    // as canvas pixels.
    void SizeWorld(int width, int height) {
        w.WorldWidth = width;
        w.WorldHeight = height;
        canvas.Resize(width, height);
        w.ColorMode = 0;
    }
    // Previous and current positions start equal, so the agent has not moved. Tests that need a
    // line or a move change X, Y or PrevX and PrevY afterwards through the returned reference into
    // w.Agents.
    Agent& Place(int i, Real x, Real y, Real dx, Real dy, TColor color = kOwn) {
        Agent& a = w.Agents[i];
        a.Tag = i;
        a.X = a.PrevX = x;
        a.Y = a.PrevY = y;
        a.DX = dx;
        a.DY = dy;
        a.Color = color;
        return a;
    }
    TColor At(int x, int y) const { return PixelAt(canvas.Image(), x, y); }
    TColor At(Point p) const { return At(p.x, p.y); }

    World w;
    BackBuffer canvas;
};

// Integer mean of n points, truncated by the division; n must be positive. For the fixed triangle
// (106,108), (98,89), (90,95) the sums are (294,292), which gives (98,97), the fill pixel listed
// in the shape table.
Point Centroid(const Point* p, int n) {
    long long x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
        x += p[i].x;
        y += p[i].y;
    }
    return {static_cast<int>(x / n), static_cast<int>(y / n)};
}

}  // namespace

// Truncation goes toward zero, so -1.7 gives -1. Magnitudes past the limit, including infinities,
// clamp to plus or minus CoordLimit, and NaN gives 0.
TEST(ToCoord, TruncatesTowardZeroAndStaysInRange) {
    const Real inf = std::numeric_limits<Real>::infinity();
    const struct {
        Real v;
        std::int32_t want;
    } cases[] = {
        {0.5L, 0},         {-0.5L, 0},          {-1.7L, -1},
        {106.999L, 106},   {1e30L, CoordLimit}, {-1e30L, -CoordLimit},
        {inf, CoordLimit}, {-inf, -CoordLimit}, {std::numeric_limits<Real>::quiet_NaN(), 0},
    };
    // The value is printed as a double, because the stream output of long double is not needed to
    // see which case failed.
    for (const auto& c : cases) EXPECT_EQ(ToCoord(c.v), c.want) << static_cast<double>(c.v);
}

// Within the range, the same whole number as the language's conversion, for
// values a hair either side of whole numbers, tiny ones and every magnitude.
TEST(ToCoord, AgreesWithTheCastInsideTheRange) {
    // Covers signed zeros, the smallest denormal and normal values, and numbers just under 1 and
    // just under CoordLimit.
    std::vector<Real> values = {0.0L,
                                -0.0L,
                                std::numeric_limits<Real>::denorm_min(),
                                -1e-4000L,
                                std::numeric_limits<Real>::min(),
                                0.999999999999999999L,
                                -0.999999999999999999L,
                                1.0L,
                                -1.0L,
                                CoordLimit - 1.0L,
                                -(CoordLimit - 1.0L),
                                CoordLimit - 1e-12L,
                                -(CoordLimit - 1e-12L)};
    // k runs 1, 4, 13, 40, 121 and so on, about one value per power of three below CoordLimit.
    // Each value is tried exact, one step toward zero, one step up and plus a half, with both
    // signs.
    for (int k = 1; k < CoordLimit; k = k * 3 + 1) {
        const Real w = k;
        for (const Real v : {w, std::nextafter(w, Real{0}), std::nextafter(w, w + 1), w + 0.5L}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    // A linear congruential generator with a fixed seed, so the same 20000 values are drawn on
    // every run.
    unsigned long long seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits of the state divided by 2^53 give a fraction in [0, 1).
        const Real unit = static_cast<Real>(seed >> 11) / static_cast<Real>(1ULL << 53);  // 0..1
        // Maps the fraction to [-1, 1) and scales it by 2^(seed % 23 - 2), so magnitudes run from
        // 2^-2 up to 2^20.
        values.push_back((unit * 2 - 1) * std::pow(2.0L, static_cast<int>(seed % 23) - 2));
    }
    for (const Real v : values) {
        // The plain cast is the reference here. It is only defined for values that fit in int32,
        // which is why every value stays inside the range.
        ASSERT_EQ(ToCoord(v), static_cast<std::int32_t>(v)) << static_cast<double>(v);
    }
}

// The drawing tables: the stored points and the pixels they light.
// The fixed triangle's scale, worked out in double precision where that rounds
// to the same float, must equal AgentSize / AgentSpeed(a) rounded once from
// extended precision: random velocities over a wide span of magnitudes with
// low bits a double cannot hold, quotients on and beside the points halfway
// between two floats, and the speeds the extended chain alone can take.
TEST(FixedTriangleScale, AgreesWithTheExtendedQuotientEverywhere) {
    // One world is shared by all checks, and only AgentSize changes between them.
    World w;
    // The two results are compared byte for byte. A NaN result then matches a NaN reference, and a
    // +0 against -0 mismatch is caught, neither of which EXPECT_EQ on floats would do.
    const auto check = [&](Real dx, Real dy, int size) {
        Agent a;
        a.DX = dx;
        a.DY = dy;
        w.AgentSize = size;
        // The overload given the speed from AgentSpeed is the reference; the overload given the
        // agent is the one checked.
        const float expected = FixedTriangleScale(w, AgentSpeed(a));
        const float got = FixedTriangleScale(w, a);
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
            << static_cast<double>(dx) << ", " << static_cast<double>(dy) << " size " << size << ": " << got
            << " instead of " << expected;
    };
    // A fixed seed keeps the four million cases the same on every run.
    std::mt19937_64 gen(161226);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> exponents(-40, 20), sizes(-3, 40);
    for (int i = 0; i < 4000000; ++i) {
        // Even iterations scale by 2^e with e from -40 to 20; odd iterations scale by 2.
        const Real scale = std::ldexp(1.0L, i % 2 == 0 ? exponents(gen) : 1);
        // The second term lies about 2^-40 below the first, so dx carries bits a double's 53-bit
        // mantissa cannot hold.
        const Real dx = scale * (static_cast<Real>(unit(gen)) + static_cast<Real>(unit(gen)) * 0x1p-40L);
        // Every 16th case has dy equal to 0, so the speed is exactly the magnitude of dx.
        const Real dy = i % 16 == 0 ? 0 : scale * (static_cast<Real>(unit(gen)) + unit(gen) * 0x1p-45L);
        // Every fourth case draws a size from -3 to 40, which includes zero and negative sizes;
        // the other cases use 10.
        check(dx, dy, i % 4 == 0 ? sizes(gen) : 10);
    }
    // Quotients next to the point halfway between two floats: the speed that
    // puts size / speed there, nudged by a few units of the extended format.
    for (int size : {1, 3, 10, 20}) {
        for (int k = 0; k < 20000; ++k) {
            // f is 1 + k·2^-15 times 2^(k % 9 - 4), which steps through float mantissas over
            // exponents -4 to 4.
            const float f = std::ldexp(1.0f + static_cast<float>(k) * 0x1p-15f, k % 9 - 4);
            // The midpoint between f and the next float up is exact in long double, which has more
            // mantissa bits than float.
            const long double half = (static_cast<long double>(f) + std::nextafter(f, INFINITY)) / 2;
            for (int nudge = -3; nudge <= 3; ++nudge) {
                // This speed makes size / speed fall on the midpoint, then moves it by nudge units
                // of 2^-62, a few steps of the 64-bit extended mantissa on either side.
                const Real speed = size / half * (1 + nudge * 0x1p-62L);
                check(speed, 0, size);
                // The (0.6, -0.8) split keeps the same ideal speed, but now it goes through
                // squares and a root, so the quotient can land just off the midpoint.
                check(speed * 0.6L, speed * -0.8L, size);
            }
        }
    }
    // At rest, beyond double's range, too slow or too fast for its squares,
    // not a number.
    const Real inf = std::numeric_limits<Real>::infinity(), nan = std::numeric_limits<Real>::quiet_NaN();
    // 1e±160 and 1e±200 have squares past double's range, and 1e±4000 are themselves past it.
    // Infinities, NaN, zero, the smallest denormal and the largest value cover the rest.
    for (const Real v : {Real{0}, -Real{0}, 1e-200L, 1e-160L, 1e-4000L, 1e160L, 1e200L, 1e4000L, inf, -inf, nan,
                         std::numeric_limits<Real>::denorm_min(), std::numeric_limits<Real>::max()}) {
        check(v, 0, 10);
        check(v, v, 10);
        check(1, v, 10);
        // Size 0 with each speed.
        check(v, 0, 0);
    }
}

TEST_F(AgentDrawing, ShapesStoreTheirPointsAndPaintThem) {
    struct Case {
        const char* name;
        int shape;
        Real x, y, dx, dy;
        std::vector<Point> want;
        Point inside;  // a pixel of the fill; x < 0 when none is on the image
    };
    // The fixed triangle has the same corners at speeds 5 and 0.625, so only its heading counts.
    // The variable triangle's tip is position plus ten times velocity: 100 + 10·3 = 130 and 100 +
    // 10·4 = 140. Square corners are position ±10, truncated afterwards: 5.5 - 10 = -4.5 gives -4,
    // and -10.5 + 10 = -0.5 gives 0.
    const Case cases[] = {
        {"fixed triangle", 0, 100, 100, 3, 4, {{106, 108}, {98, 89}, {90, 95}}, {98, 97}},
        {"variable triangle", 1, 100, 100, 3, 4, {{130, 140}, {90, 45}, {50, 75}}, {90, 86}},
        {"square", 2, 100.7L, 50.2L, 3, 4, {{110, 60}, {90, 60}, {90, 40}, {110, 40}}, {93, 48}},
        {"square truncated toward zero", 2, -10.5L, 5.5L, 1, 0, {{0, 15}, {-20, 15}, {-20, -4}, {0, -4}}, {-1, 0}},
        {"fixed triangle at any speed", 0, 200, 150, 0.375L, 0.5L, {{206, 158}, {198, 139}, {190, 145}}, {198, 147}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case relies on Resize giving it a blank canvas.
        canvas.Resize(400, 300);
        w.ShapeMode = c.shape;
        w.PenMode = 0;
        Agent& a = Place(0, c.x, c.y, c.dx, c.dy);
        // A non-default scale shows whether the shape rewrites DrawScale. Only the fixed triangle
        // does, to 10 / speed, for example 2 at velocity (3, 4).
        a.DrawScale = 7.5f;
        DrawAgent(w, a, canvas);

        // The square is stored in Square; every triangle is stored in Triangle.
        const Point* stored = c.shape == 2 ? a.Square : a.Triangle;
        const int n = static_cast<int>(c.want.size());
        for (int i = 0; i < n; ++i) EXPECT_EQ(stored[i], c.want[i]) << "point " << i;
        EXPECT_EQ(a.DrawScale, c.shape == 0 ? static_cast<float>(10 / std::sqrt(c.dx * c.dx + c.dy * c.dy)) : 7.5f);

        // Pen mode 0: black outline at the corners, the agent's colour inside.
        for (int i = 0; i < n; ++i) {
            // Corners with negative coordinates lie off the image and cannot be read back.
            if (c.want[i].x >= 0 && c.want[i].y >= 0) {
                EXPECT_EQ(At(c.want[i]), clBlack) << "corner " << i;
            }
        }
        if (c.inside.x >= 0) {
            EXPECT_EQ(At(c.inside), kOwn);
        }
        // The outline and the background are both black here, so any pixel that is neither black
        // nor the fill is a stray one.
        EXPECT_EQ(CountPixels(canvas.Image(), kOwn) + CountPixels(canvas.Image(), clBlack), 400 * 300);
    }
}

TEST_F(AgentDrawing, ThinLineJoinsThePreviousAndPresentPositions) {
    w.ShapeMode = 3;
    w.PenMode = 1;
    Agent& a = Place(0, 50, 60, 0, 0);
    a.X = 80;
    a.Y = 70;
    // Snapshot of the triangle corners, to show that drawing a line leaves them as they were.
    const Point before[3] = {a.Triangle[0], a.Triangle[1], a.Triangle[2]};
    DrawAgent(w, a, canvas);
    EXPECT_EQ(At(50, 60), kOwn);
    EXPECT_EQ(At(80, 70), kOwn);
    EXPECT_EQ(At(65, 65), kOwn);
    // From (50,60) to (80,70) x changes most, so the line lights one pixel per column: 31 pixels
    // including both ends.
    EXPECT_EQ(CountPixels(canvas.Image(), kOwn), 31);
    EXPECT_EQ(a.Triangle[0], before[0]);  // lines store no points

    // In pen mode 0 the line is black on black.
    canvas.Resize(400, 300);
    w.PenMode = 0;
    DrawAgent(w, a, canvas);
    // The pen draws black on the black background, so nothing is lit.
    EXPECT_EQ(CountLit(canvas.Image()), 0);
}

// The thin line's ends come from the positions' bits where they can: every
// kind of value, each end on its own, must give the pixels of a line drawn by
// hand with ToCoord. Values near whole numbers, below 1, negative, at and past
// the coordinate limit, not finite, and encodings the FPU does not take.
TEST_F(AgentDrawing, ThinLineEndsAreTheTruncatedPositions) {
    // Builds an x87 80-bit value directly: 8 bytes of mantissa, then 2 bytes of sign and exponent,
    // with any padding left zero. This can produce encodings that arithmetic would never create.
    const auto make = [](std::uint64_t mantissa, int signExponent) {
        Real v = 0;
        unsigned char bytes[sizeof(Real)] = {};
        const auto se = static_cast<std::uint16_t>(signExponent);
        std::memcpy(bytes, &mantissa, 8);
        std::memcpy(bytes + 8, &se, 2);
        std::memcpy(&v, bytes, sizeof(Real));
        return v;
    };
    const Real one = 1;
    std::vector<Real> values = {0,
                                -0.0L,
                                0.25L,
                                0.999999L,
                                1,
                                1.5L,
                                2,
                                57.9999999999L,
                                58,
                                199.5L,
                                299.99L,
                                300,
                                399.999L,
                                400,
                                -0.5L,
                                -1,
                                -3.75L,
                                1048575.9L,
                                1048576,
                                1048577,
                                -1048577,
                                1e30L,
                                -1e30L,
                                1e4000L,
                                std::nextafter(one, Real{0}),
                                std::nextafter(Real{200}, Real{0}),
                                std::numeric_limits<Real>::infinity(),
                                -std::numeric_limits<Real>::infinity(),
                                std::numeric_limits<Real>::quiet_NaN(),
                                std::numeric_limits<Real>::denorm_min(),
                                make(0x4000000000000000ull, 16383 + 5),  // an unnormal: no explicit leading one
                                make(0x8000000000000000ull, 0)};         // a pseudo-denormal
    w.ShapeMode = 3;
    w.PenMode = 1;
    BackBuffer hand;
    for (const Real v : values) {
        // end selects which of PrevX, PrevY, X or Y takes the value; the other three stay at 147,
        // 123, 150 and 120.
        for (int end = 0; end < 4; ++end) {
            Agent& a = Place(0, 150, 120, 0, 0);
            a.PrevX = 147;
            a.PrevY = 123;
            (end == 0 ? a.PrevX : end == 1 ? a.PrevY : end == 2 ? a.X : a.Y) = v;
            canvas.Resize(400, 300);
            DrawAgent(w, a, canvas);
            // The reference image is drawn by hand with the same pen colour, from ToCoord of the
            // previous position to ToCoord of the present one.
            hand.Resize(400, 300);
            hand.SetPenColor(kOwn);
            hand.MoveTo(ToCoord(a.PrevX), ToCoord(a.PrevY));
            hand.LineTo(ToCoord(a.X), ToCoord(a.Y));
            // The whole images must match, not just the end pixels.
            ASSERT_EQ(canvas.Image(), hand.Image()) << static_cast<double>(v) << " at end " << end;
        }
    }
}

TEST_F(AgentDrawing, AnaglyphShiftsTheCyanTriangleByDepth) {
    SizeWorld(900, 900);
    w.Stereo3D = true;
    w.StereoDepth = 40;
    // These are the fixed-triangle corners at (300,300) with velocity (3, 4), the same shape as at
    // (100,100) moved by 200.
    const Point red[3] = {{306, 308}, {298, 289}, {290, 295}};
    const struct {
        Real z;
        int shift;
    } cases[] = {{50, 10}, {450, 0}, {850, -10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.z));
        canvas.Resize(900, 900);
        Agent& a = Place(0, 300, 300, 3, 4);
        a.Z = c.z;
        DrawAgent(w, a, canvas);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(a.Triangle[i], red[i]);
            EXPECT_EQ(a.CyanTriangle[i], (Point{red[i].x + c.shift, red[i].y}));
            // Cyan is painted after red, so it wins wherever the two outlines share a pixel.
            EXPECT_EQ(At(a.CyanTriangle[i]), w.CyanEyeColor);  // cyan is drawn over red
        }
        EXPECT_EQ(a.DrawScale, 2.0f);
        EXPECT_EQ(At(Centroid(red, 3)), clBlack);  // outlines only
        // With no shift the cyan outline covers the red one completely.
        EXPECT_EQ(CountPixels(canvas.Image(), clRed) > 0, c.shift != 0);
        // The anaglyph path leaves the brush in a non-solid state.
        EXPECT_FALSE(canvas.BrushSolid());
    }
}

TEST_F(AgentDrawing, AnaglyphLeavesColoursPenModeAndTrackingAlone) {
    w.Stereo3D = true;
    w.PenMode = 2;
    w.CurrentColor = 0x00111111;
    w.PreviousColor = 0x00222222;
    w.TrackOn = true;
    w.TrackedAgent = 5;
    w.MusicOn = true;
    w.Musician1 = 0;
    Agent& a = Place(0, 100, 100, 3, 4);
    // At mid depth there is no shift. Agent 0 is neither the tracked agent nor left filled white
    // as a musician, yet it stays drawn, so the anaglyph path skips tracking, pen mode and colour
    // bookkeeping.
    a.Z = w.WorldHeight / 2;
    DrawAgent(w, a, canvas);
    EXPECT_EQ(w.CurrentColor, 0x00111111u);
    EXPECT_EQ(w.PreviousColor, 0x00222222u);
    EXPECT_FALSE(a.NotDrawn);
    EXPECT_EQ(CountPixels(canvas.Image(), 0x00FFFFFF), 0);  // no musician fill
}

// Draw, move, erase: nothing may be left, whatever the figure and pen width.
TEST_F(AgentDrawing, EraseCoversTheStoredFigureAfterTheAgentMoved) {
    struct Figure {
        const char* name;
        int shape;
        bool stereo;
    };
    const Figure figures[] = {
        {"fixed triangle", 0, false}, {"variable triangle", 1, false},     {"square", 2, false},
        {"anaglyph", 0, true},        {"anaglyph over a square", 2, true},
    };
    for (const Figure& f : figures) {
        for (int width = 1; width <= 4; ++width) {
            SCOPED_TRACE(std::string(f.name) + " width " + std::to_string(width));
            canvas.Resize(400, 300);
            canvas.SetPenWidth(width);
            w.ShapeMode = f.shape;
            w.PenMode = 1;
            w.Stereo3D = false;
            // Each agent is drawn in plain mode first, then in anaglyph mode for the stereo
            // figures. Triangle or Square and CyanTriangle then all hold outlines that the erase
            // must cover.
            Agent& a = Place(0, 150.6L, 120.3L, 2.2L, -1.7L);
            a.Z = 20;
            DrawAgent(w, a, canvas);
            w.Stereo3D = f.stereo;
            DrawAgent(w, a, canvas);
            ASSERT_GT(CountLit(canvas.Image()), 0);
            // The agent moves before the erase, so the erase has to use the stored corners, not
            // the current position.
            a.X += 40;
            a.Y -= 30;
            EraseAgent(w, a, canvas);
            EXPECT_EQ(CountLit(canvas.Image()), 0);
        }
    }
}

TEST_F(AgentDrawing, ThinLinesAreNeverErased) {
    w.ShapeMode = 3;
    w.PenMode = 1;
    Agent& a = Place(0, 50, 60, 0, 0);
    a.X = 80;
    DrawAgent(w, a, canvas);
    const int lit = CountLit(canvas.Image());
    // A thin line keeps no stored points, and the erase leaves it in place.
    EraseAgent(w, a, canvas);
    EXPECT_EQ(CountLit(canvas.Image()), lit);
}

TEST_F(AgentDrawing, NotDrawnSkipsTheDrawingButNotTheErase) {
    w.PenMode = 1;
    Agent& a = Place(0, 100, 100, 3, 4);
    DrawAgent(w, a, canvas);
    const int lit = CountLit(canvas.Image());
    a.NotDrawn = true;
    a.X = 200;
    w.CurrentColor = 0x00ABCDEF;
    // With NotDrawn set, the draw changes neither the stored corners, nor the pixels, nor
    // CurrentColor.
    DrawAgent(w, a, canvas);
    EXPECT_EQ(a.Triangle[0], (Point{106, 108}));  // not redrawn at 200
    EXPECT_EQ(CountLit(canvas.Image()), lit);
    EXPECT_EQ(w.CurrentColor, 0x00ABCDEF);  // no colour step either
    // The erase still covers the picture drawn before NotDrawn was set.
    EraseAgent(w, a, canvas);
    EXPECT_EQ(CountLit(canvas.Image()), 0);
}

TEST_F(AgentDrawing, TrackingDrawsEveryAgentOnceThenOnlyTheTrackedOne) {
    w.TrackOn = true;
    w.TrackedAgent = 1;
    Agent& a0 = Place(0, 50, 50, 3, 4);
    Agent& a1 = Place(1, 200, 150, 3, 4);
    DrawAgent(w, a0, canvas);
    DrawAgent(w, a1, canvas);
    EXPECT_EQ(At(Centroid(a0.Triangle, 3)), kOwn);
    EXPECT_EQ(At(Centroid(a1.Triangle, 3)), kOwn);
    // After its first drawing the untracked agent is marked NotDrawn, so later draws skip it.
    EXPECT_TRUE(a0.NotDrawn);
    EXPECT_FALSE(a1.NotDrawn);

    canvas.Resize(400, 300);
    DrawAgent(w, a0, canvas);
    DrawAgent(w, a1, canvas);
    EXPECT_EQ(At(Centroid(a0.Triangle, 3)), clBlack);
    EXPECT_EQ(At(Centroid(a1.Triangle, 3)), kOwn);
}

// Two agents drawn in turn: the outline of the second by pen mode.
TEST_F(AgentDrawing, PenModeChoosesTheOutlineAndPreviousColorFollowsTheFill) {
    constexpr TColor first = 0x000000AA, second = 0x0000BB00;
    const struct {
        std::uint8_t mode;
        TColor firstOutline, secondOutline;
    } cases[] = {
        {0, clBlack, clBlack}, {1, first, second}, {2, clWhite, first},  // PreviousColor starts white
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        canvas.Resize(400, 300);
        w.PenMode = c.mode;
        w.PreviousColor = clWhite;
        Agent& a0 = Place(0, 50, 50, 3, 4, first);
        Agent& a1 = Place(1, 200, 150, 3, 4, second);
        DrawAgent(w, a0, canvas);
        DrawAgent(w, a1, canvas);
        EXPECT_EQ(At(a0.Triangle[0]), c.firstOutline);
        EXPECT_EQ(At(a1.Triangle[0]), c.secondOutline);
        EXPECT_EQ(At(Centroid(a1.Triangle, 3)), second);
        EXPECT_EQ(w.CurrentColor, second);
        // Both colours end at the last fill drawn.
        EXPECT_EQ(w.PreviousColor, second);
    }
}

TEST_F(AgentDrawing, MusiciansAreFilledWhiteOnlyWhileMusicPlays) {
    const struct {
        bool music;
        int tag;
        bool white;
    } cases[] = {
        {true, 0, true}, {true, 15, true}, {true, 7, false}, {false, 0, false}, {false, 15, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + (c.music ? " music on" : " music off"));
        canvas.Resize(400, 300);
        w.MusicOn = c.music;
        w.Musician1 = 0;
        w.Musician2 = 15;
        w.PenMode = 1;
        Agent& a = Place(c.tag, 100, 100, 3, 4);
        DrawAgent(w, a, canvas);
        EXPECT_EQ(At(Centroid(a.Triangle, 3)), c.white ? clWhite : kOwn);
        EXPECT_EQ(At(a.Triangle[0]), kOwn);  // the outline follows the pen mode
        EXPECT_EQ(w.PreviousColor, kOwn);    // the white fill does not count
    }
}

// An agent at rest has no heading: its fixed triangle collapses onto its
// position, and no NaN or infinity reaches the stored points.
TEST_F(AgentDrawing, AgentAtRestDrawsADotAndStoresItsPosition) {
    for (bool stereo : {false, true}) {
        SCOPED_TRACE(stereo ? "anaglyph" : "fixed triangle");
        canvas.Resize(400, 300);
        w.Stereo3D = stereo;
        w.ShapeMode = 0;
        w.PenMode = 1;
        Agent& a = Place(0, 120.9L, 80.2L, 0, 0);
        a.Z = w.WorldHeight / 2;
        DrawAgent(w, a, canvas);
        // Zero speed gives a scale of 0, so every corner collapses onto the truncated position
        // (120.9, 80.2), which is (120, 80).
        EXPECT_EQ(a.DrawScale, 0.0f);
        for (const Point& p : a.Triangle) EXPECT_EQ(p, (Point{120, 80}));
        if (stereo) {
            for (const Point& p : a.CyanTriangle) EXPECT_EQ(p, (Point{120, 80}));
        }
        // At most the single dot at the position is lit.
        EXPECT_LE(CountLit(canvas.Image()), 1);
        EraseAgent(w, a, canvas);
        EXPECT_EQ(CountLit(canvas.Image()), 0);
    }
}

TEST_F(AgentDrawing, WildStateStaysWithinTheCoordinateRange) {
    const Real inf = std::numeric_limits<Real>::infinity();
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const struct {
        const char* name;
        Real x, y, dx, dy;
    } cases[] = {
        {"far outside", 1e30L, -1e30L, 3, 4},     {"beyond double", 1e4000L, 5, 1, 0},
        {"huge speed", 100, 100, 1e300L, 1e300L}, {"tiny speed", 100, 100, 1e-4000L, 0},
        {"infinite", inf, 100, -inf, 1},          {"not a number", nan, 100, 3, nan},
    };
    for (const auto& c : cases) {
        for (int shape = 0; shape <= 3; ++shape) {
            for (bool stereo : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " shape " + std::to_string(shape) + (stereo ? " stereo" : ""));
                w.ShapeMode = shape;
                w.Stereo3D = stereo;
                w.PenMode = 1;
                Agent& a = Place(0, c.x, c.y, c.dx, c.dy);
                // Z takes the wild y value as well, so the anaglyph shift is fed the same extreme
                // numbers.
                a.Z = c.y;
                DrawAgent(w, a, canvas);
                // The erase runs on the same wild state, so both paths must cope with it.
                EraseAgent(w, a, canvas);
                EXPECT_TRUE(std::isfinite(a.DrawScale));
                for (const auto* points : {a.Triangle, a.CyanTriangle}) {
                    for (int i = 0; i < 3; ++i) {
                        EXPECT_LE(std::abs(points[i].x), CoordLimit);
                        EXPECT_LE(std::abs(points[i].y), CoordLimit);
                    }
                }
                for (const Point& p : a.Square) EXPECT_LE(std::abs(p.x), CoordLimit);
            }
        }
    }
}

TEST_F(AgentDrawing, DiscsAndTheClearUseAndKeepTheCanvasColours) {
    canvas.SetPenWidth(1);
    // The disc's bounding box includes its left edge, so (90,100) is painted. Pen and brush are
    // left in the disc colour with a solid brush.
    PaintDisc(canvas, clYellow, 90, 90, 110, 110);
    EXPECT_EQ(At(100, 100), clYellow);
    EXPECT_EQ(At(90, 100), clYellow);
    EXPECT_EQ(canvas.PenColor(), clYellow);
    EXPECT_EQ(canvas.BrushColor(), clYellow);
    EXPECT_TRUE(canvas.BrushSolid());

    // The clear resets pen and brush to black as well as blanking the image.
    ClearBackBuffer(canvas, w);
    EXPECT_EQ(CountLit(canvas.Image()), 0);
    EXPECT_EQ(canvas.PenColor(), clBlack);
    EXPECT_EQ(canvas.BrushColor(), clBlack);
}

// With the screen drawer: a step with an agent at rest among moving ones, and
// the full redraw wiping trails.
class DrawingSteps : public ::testing::Test {
protected:
    void SetUp() override {
        w = std::make_unique<World>();
        w->WorldWidth = 320;
        w->WorldHeight = 240;
        w->PopulationSize = 3;
        w->Rule = 0;
        w->SpaceMode = 2;
        w->ColorMode = 0;
        w->PenMode = 1;
        drawer.Resize(320, 240);
        // Agents start at x = 60, 160 and 260 with y = 50. Agent 1 is at rest; the others move
        // along x and along y.
        const Real v[3][2] = {{5, 0}, {0, 0}, {0, 6}};
        for (int i = 0; i < 3; ++i) {
            Agent& a = w->Agents[i];
            a.Tag = i;
            a.X = a.PrevX = 60 + 100 * i;
            a.Y = a.PrevY = 50;
            a.DX = v[i][0];
            a.DY = v[i][1];
            a.Color = kOwn;
        }
    }
    // The drawer's back buffer, the picture that the steps paint into.
    const QImage& Image() const { return drawer.Buffer().Image(); }

    std::unique_ptr<World> w;
    BufferedDrawer drawer;
};

TEST_F(DrawingSteps, AnAgentAtRestNeitherStopsTheStepNorTheOthers) {
    // Two steps move agent 0 by 2·5 and agent 2 by 2·6 from their starts.
    StepWorld(*w, drawer);
    StepWorld(*w, drawer);
    EXPECT_EQ(PixelAt(Image(), 70, 50), kOwn);   // agent 0 moved to x = 70
    EXPECT_EQ(PixelAt(Image(), 160, 50), kOwn);  // agent 1, a dot at rest
    EXPECT_EQ(PixelAt(Image(), 260, 62), kOwn);  // agent 2 moved to y = 62
    // The resting agent's corners collapse onto its position, as in the DrawAgent test.
    for (const Point& p : w->Agents[1].Triangle) EXPECT_EQ(p, (Point{160, 50}));
}

TEST_F(DrawingSteps, RenderAllWipesTrails) {
    w->TrailsOn = true;
    // After eight steps agent 0 is at 60 + 8·5 = 100, and with trails on every earlier picture
    // stays.
    for (int i = 0; i < 8; ++i) StepWorld(*w, drawer);
    EXPECT_EQ(PixelAt(Image(), 62, 50), kOwn);  // agent 0's first picture is still there
    const int withTrails = CountLit(Image());

    RenderAll(*w, drawer);
    EXPECT_EQ(PixelAt(Image(), 62, 50), clBlack);
    EXPECT_EQ(PixelAt(Image(), 100, 50), kOwn);  // agent 0 now at x = 100
    EXPECT_LT(CountLit(Image()), withTrails);
    // After the full redraw the drawer's shown picture matches its back buffer.
    EXPECT_EQ(drawer.Picture(), Image());

    // Without trails a step leaves the same picture as a full redraw.
    w->TrailsOn = false;
    StepWorld(*w, drawer);
    // A copy is needed because RenderAll paints over the buffer that Image() refers to.
    const QImage stepped = Image().copy();
    RenderAll(*w, drawer);
    EXPECT_EQ(Image(), stepped);
}
