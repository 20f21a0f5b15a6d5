#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <vector>

#include "render/colors.h"

using namespace swarm;

namespace {

// The reduction as written: subtract in single precision while value > range.
float NaiveReduce(float value, float range) {
    while (value > range) value = value - range;
    return value;
}

}  // namespace

TEST(SpectrumColor, MapsTheTableOfValues) {
    struct Case {
        float value, range;
        int band;
        TColor want;
    };
    const Case cases[] = {
        {0, 500, 0, 0x00E60000},   {500, 500, 0, 0x00FFFFFF}, {1000, 500, 0, 0x00FFFFFF}, {1250, 500, 0, 0x0000FF80},
        {100, 500, 0, 0x00FF6600}, {350, 500, 0, 0x000018FF}, {-10, 500, 0, 0x00E60000},  {7, 0, 0, 0x00FFFFFF},
        {0, 500, 1, 0x00E60000},   {500, 500, 1, 0x00FF0000}, {250, 500, 2, 0x00FF7F00},  {250, 500, 5, 0x00007FFF},
        {500, 500, 7, 0x00FFFEFF}, {0, 300, 0, 0x00E60000},   {150, 300, 0, 0x0000FF80},  {299, 300, 0, 0x00FFF9FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpectrumColor(c.value, c.range, c.band), c.want) << c.value << " / " << c.range << " band " << c.band;
    }
}

// The branch-free segment pick and the double quotient against the chain of
// tests in long double: random values over the ranges the colour modes use,
// every segment border and its neighbouring floats, reductions that loop, and
// values the fast path hands back (negative, non-finite, huge).
TEST(SpectrumColor, AgreesWithTheChainOfTestsEverywhere) {
    std::mt19937 gen(20261216);
    const float ranges[] = {1, 3, 300, 500, 628, 700, 1000, 3000, 8100, 10000, 0.37f, 1350.5f};
    std::vector<float> values = {0, -0.0f, -10, NAN, INFINITY, -INFINITY, 1e30f, 3e9f, 1.5e-40f, 1e-30f};
    for (float r : ranges) {
        for (int band = 0; band <= 7; ++band) {
            // The values whose index lands on each border, and the floats either side.
            for (int border = 0; border <= 1792; border += 1) {
                const float exact = band == 0 ? border * r / 1792 : (border - 256.0f * (band - 1)) * r / 255;
                if (!(exact >= 0 && exact <= r)) continue;
                float v = exact;
                for (int k = 0; k < 3; ++k) v = std::nextafter(v, -INFINITY);
                for (int k = 0; k < 7; ++k, v = std::nextafter(v, INFINITY)) {
                    ASSERT_EQ(SpectrumColor(v, r, band), SpectrumColorReference(v, r, band))
                        << v << " / " << r << " band " << band;
                }
            }
        }
    }
    std::uniform_real_distribution<float> unit(0, 1);
    std::uniform_int_distribution<int> bands(0, 7);
    for (int i = 0; i < 2000000; ++i) {
        const float r = ranges[i % std::size(ranges)];
        const float scale = i % 3 == 0 ? 1.0f : i % 3 == 1 ? 3.5f : 40.0f;  // beyond the range: reduced
        const float v = unit(gen) * r * scale;
        const int band = bands(gen);
        ASSERT_EQ(SpectrumColor(v, r, band), SpectrumColorReference(v, r, band)) << v << " / " << r << " band " << band;
    }
    for (float r : ranges) {
        for (float v : values) {
            for (int band = 0; band <= 7; ++band) {
                EXPECT_EQ(SpectrumColor(v, r, band), SpectrumColorReference(v, r, band))
                    << v << " / " << r << " band " << band;
            }
        }
    }
    for (float v : values) EXPECT_EQ(SpectrumColor(v, 0, 0), SpectrumColorReference(v, 0, 0)) << v;
}

// Where the level steps: every whole index, the floats just either side of it
// and midway, zero of both signs, and the values whose index lands there
// through each band, against the chain of tests.
TEST(SpectrumColor, IndicesOnAndBesideEveryWholeNumberMatchTheChainOfTests) {
    for (int whole = 0; whole <= 1792; ++whole) {
        std::vector<float> indices = {static_cast<float>(whole) + 0.5f, static_cast<float>(whole) - 0.5f};
        float e = static_cast<float>(whole);
        for (int k = 0; k < 4; ++k) e = std::nextafter(e, -INFINITY);
        for (int k = 0; k < 9; ++k, e = std::nextafter(e, INFINITY)) indices.push_back(e);
        for (const float i : indices) {
            if (!(i >= 0 && i <= 1792)) continue;
            ASSERT_EQ(SpectrumColor(i, 1792, 0), SpectrumColorReference(i, 1792, 0)) << i;
        }
    }
    EXPECT_EQ(SpectrumColor(-0.0f, 1792, 0), SpectrumColorReference(-0.0f, 1792, 0));
    EXPECT_EQ(SpectrumColor(0.0f, 1792, 0), SpectrumColorReference(0.0f, 1792, 0));
    for (int band = 1; band <= 7; ++band) {
        for (int level = 0; level <= 255; ++level) {
            float v = static_cast<float>(level);
            for (int k = 0; k < 2; ++k) v = std::nextafter(v, -INFINITY);
            for (int k = 0; k < 5; ++k, v = std::nextafter(v, INFINITY)) {
                if (!(v >= 0)) continue;
                ASSERT_EQ(SpectrumColor(v, 255, band), SpectrumColorReference(v, 255, band)) << v << " band " << band;
            }
        }
    }
}

// With range 1792 the full spectrum's index is the value itself: every float
// from 229 to the top of the spectrum, where the level depends on the index's
// every bit, and a sample of those below (all 230), through the segment pick
// against the chain of tests.
TEST(SpectrumColor, EveryIndexFromTheFirstLevelUpMatchesTheChainOfTests) {
    for (float e = 229; e <= 1792; e = std::nextafter(e, INFINITY)) {
        ASSERT_EQ(SpectrumColor(e, 1792, 0), SpectrumColorReference(e, 1792, 0)) << e;
    }
    std::mt19937 gen(1792);
    std::uniform_real_distribution<float> below(0, 229);
    for (int i = 0; i < 1000000; ++i) {
        const float e = below(gen);
        ASSERT_EQ(SpectrumColor(e, 1792, 0), SpectrumColorReference(e, 1792, 0)) << e;
    }
}

// The speed colour in double precision against the extended chain and the
// chain of tests: random velocities of every size, values landing on or beside
// the points halfway between two floats, on the segment borders, past the range
// (reduced once or more), and velocities that are not finite.
TEST(SpeedSpectrumColor, AgreesWithTheExtendedChainEverywhere) {
    const auto expected = [](const Agent& a, float range, int band) {
        return SpectrumColorReference(static_cast<float>(AgentSpeed(a) * 300 + 50), range, band);
    };
    const auto check = [&](Real dx, Real dy, float range, int band) {
        Agent a;
        a.DX = dx;
        a.DY = dy;
        ASSERT_EQ(SpeedSpectrumColor(a, range, band), expected(a, range, band))
            << static_cast<double>(dx) << ", " << static_cast<double>(dy) << " / " << range << " band " << band;
    };
    const float ranges[] = {500, 1, 3, 300, 512, 628, 700, 1000, 1024, 3000, 10000, 0.37f, 1350.5f, 0, -500};
    std::mt19937_64 gen(20261216);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> exponents(-30, 12);
    std::uniform_int_distribution<int> bands(0, 7);
    for (int i = 0; i < 6000000; ++i) {
        // Mostly the default range and the full spectrum, as drawn.
        const float range = i % 4 == 0 ? ranges[(i / 4) % std::size(ranges)] : 500;
        const int band = i % 8 == 1 ? bands(gen) : 0;
        const Real scale = std::ldexp(1.0L, i % 2 == 0 ? exponents(gen) : 2);
        // Extended components with low bits a double cannot hold.
        const Real dx = scale * (static_cast<Real>(unit(gen)) + static_cast<Real>(unit(gen)) * 0x1p-40L);
        const Real dy = i % 16 == 0 ? 0 : scale * (static_cast<Real>(unit(gen)) + unit(gen) * 0x1p-45L);
        check(dx, dy, range, band);
    }
    // Values on and beside the points halfway between two floats next below a
    // whole number: with range 1792 the index is the value, so the float the
    // value rounds to decides the level there.
    for (int n = 51; n <= 1792; ++n) {
        const float below = std::nextafter(static_cast<float>(n), 0.0f);
        const long double half = (static_cast<long double>(below) + n) / 2;
        for (int nudge = -4; nudge <= 4; ++nudge) {
            const Real speed = (half - 50) / 300 * (1 + nudge * 0x1p-62L);
            check(speed, 0, 1792, 0);
            check(speed * 0.6L, -speed * 0.8L, 1792, 0);
        }
    }
    // Values whose index is exactly, or next to, a point halfway between two
    // floats below a whole number, with ranges whose reciprocal a double does
    // not hold: index = value * 1792 / range.
    for (const float range : {384.0f, 640.0f, 768.0f, 1536.0f, 320.0f, 448.0f}) {
        for (int n = 1; n <= 1792; ++n) {
            const float below = std::nextafter(static_cast<float>(n), 0.0f);
            const long double half = (static_cast<long double>(below) + n) / 2;
            float value = static_cast<float>(half * range / 1792);
            for (int k = 0; k < 3; ++k) value = std::nextafter(value, 0.0f);
            for (int k = 0; k < 7; ++k, value = std::nextafter(value, INFINITY)) {
                if (value <= 50 || value > range) continue;
                // A speed whose extended value rounds to this float.
                check((static_cast<Real>(value) - 50) / 300, 0, range, 0);
            }
        }
    }
    // Values on and beside the points halfway between two floats, and on the
    // segment borders, reached along one axis and along a diagonal.
    std::vector<long double> targets;
    for (float f = 50; f < 5000; f = std::nextafter(f * 1.0137f, INFINITY)) {
        const float up = std::nextafter(f, INFINITY);
        targets.push_back((static_cast<long double>(f) + up) / 2);
    }
    for (float range : {500.0f, 512.0f, 1000.0f}) {
        for (int border = 0; border <= 1792; ++border) {
            for (int k = 1; k <= 3; ++k) targets.push_back(k * range + border * static_cast<long double>(range) / 1792);
        }
    }
    for (const long double v : targets) {
        const long double speed = (v - 50) / 300;
        for (int nudge = -3; nudge <= 3; ++nudge) {
            const Real along = speed + nudge * speed * 0x1p-60L;
            for (float range : {500.0f, 512.0f, 1000.0f}) {
                check(along, 0, range, 0);
                check(0, -along, range, 0);
                check(along * 0.6L, along * 0.8L, range, 0);
            }
        }
    }
    const Real odd[] = {0, -0.0L, 1e-300L, 1e-4000L, 1e200L, 1e4000L, INFINITY, -INFINITY, NAN, 3, -4};
    for (const Real dx : odd) {
        for (const Real dy : odd) {
            for (float range : ranges) check(dx, dy, range, 0);
        }
    }
}

TEST(GrayColor, MapsTheTableOfValues) {
    struct Case {
        float value, range;
        TColor want;
    };
    const Case cases[] = {
        {250, 500, 0x007F7F7F},
        {750, 500, 0x007F7F7F},
        {1500, 500, 0x00FEFEFE},
        {0, 500, 0},
        {500, 500, 0x00FFFFFF},
        {-10, 628, 0x00FCFCFC},
        {0, 300, 0},
        {299, 300, 0x00FEFEFE},
        {3, 0, 0x00FEFEFE},  // range 0 acts as 1: 3 - 1 = 2, level 510 wraps to 254
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GrayColor(c.value, c.range), c.want) << c.value << " / " << c.range;
    }
}

TEST(ReduceByRange, AgreesWithTheSinglePrecisionLoopWhereverItEnds) {
    const float ranges[] = {1, 3, 7, 500, 628, 1350, 2.7f * 500, 8100, 10000, 0.37f, 1.5f, 0.5f};
    const float values[] = {0,      -10,      1,      499.5f,  500,    501,      1e4f,    123456, 1234567,     7654321,
                            1.6e7f, 16777218, 3.3e7f, 9.87e6f, 2.5e5f, 65536.5f, 8388609, 4.2e6f, 1e5f + 0.25f};
    for (float r : ranges) {
        for (float v : values) {
            // Skip pairs where the loop itself would spin for ever.
            float probe = v;
            bool ends = true;
            while (probe > r) {
                const float next = probe - r;
                if (next == probe) {
                    ends = false;
                    break;
                }
                probe = next;
            }
            if (!ends) continue;
            const float slow = NaiveReduce(v, r);
            EXPECT_EQ(ReduceByRange(v, r), slow) << v << " by " << r;
        }
    }
}

TEST(ReduceByRange, EndsForInputsTheLoopNeverLeaves) {
    EXPECT_LE(ReduceByRange(1e30f, 1), 1);
    EXPECT_LE(ReduceByRange(std::ldexp(1.0f, 26), 1), 1);
    EXPECT_LE(ReduceByRange(INFINITY, 500), 500);
    const TColor c = SpectrumColor(static_cast<float>(1 << 30), 1, 0);
    EXPECT_EQ(c, 0x00FFFFFFu);
}

TEST(SpectrumColor, NonFiniteInputsGiveAColourWithoutFault) {
    (void)SpectrumColor(NAN, 500, 0);
    (void)SpectrumColor(INFINITY, 500, 3);
    (void)SpectrumColor(-INFINITY, 500, 0);
    (void)GrayColor(NAN, 500);
    (void)GrayColor(INFINITY, 0);
    SUCCEED();
}

TEST(AgentFillColor, ModesTakeTheirValuesFromTheAgentAndTheWorld) {
    auto w = std::make_unique<World>();
    Agent a;
    a.DX = 3;
    a.DY = 4;  // speed 5 -> value 1550
    a.Tag = 150;
    a.Color = 0x123456;
    w->ColorClock = 250;

    w->ColorMode = 0;
    EXPECT_EQ(AgentFillColor(*w, a, 0), 0x123456u);
    w->ColorMode = 1;
    EXPECT_EQ(AgentFillColor(*w, a, 0), SpectrumColor(1550, 500, 0));
    w->ColorMode = 2;
    EXPECT_EQ(AgentFillColor(*w, a, 0), GrayColor(1550, 500));
    w->ColorMode = 3;
    EXPECT_EQ(AgentFillColor(*w, a, 0), SpectrumColor(250, 500, 0));
    w->ColorMode = 6;
    EXPECT_EQ(AgentFillColor(*w, a, 0), GrayColor(150 * 5 + 250, 500));
    w->ColorMode = 7;
    const float dir = static_cast<float>((std::atan2(4.0, 3.0) + 3) * 100);
    EXPECT_EQ(AgentFillColor(*w, a, 0), SpectrumColor(dir, 628, 0));
    w->ColorMode = 9;  // a running maximum of 0 acts as a range of 1
    w->NeighbourCount = 0;
    EXPECT_EQ(AgentFillColor(*w, a, 0), SpectrumColor(0, 1, 0));
    w->ColorMode = 11;
    EXPECT_EQ(AgentFillColor(*w, a, 0xABCDEF), 0xABCDEFu);
    w->ColorMode = 12;
    EXPECT_EQ(AgentFillColor(*w, a, 0), 0x0000FF80u);
    w->ColorMode = 13;
    a.Tag = 299;
    EXPECT_EQ(AgentFillColor(*w, a, 0), 0x00FEFEFEu);
}
