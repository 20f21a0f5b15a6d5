/*
 * Checks the World's built-in defaults and the exact menu texts. It also checks the helpers:
 * successor indexing, heading and speed of an agent's velocity, placement of suns, cursor and
 * repulsors for a display size, and population clamping. Placement is run at extreme int sizes to
 * show the derived points stay in range. StoredToDouble is compared against the native cast over
 * millions of extended reals built bit by bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <random>

#include "core/texts.h"
#include "core/world.h"

using namespace swarm;

TEST(World, StartsAtBuiltInDefaults) {
    auto w = std::make_unique<World>();
    EXPECT_EQ(w->WorldWidth, 900);
    EXPECT_EQ(w->WorldHeight, 900);
    EXPECT_EQ(w->PopulationSize, 300);
    EXPECT_EQ(w->Rule, 2);
    EXPECT_EQ(w->SpaceMode, 1);
    EXPECT_EQ(w->ColorMode, 1);
    EXPECT_EQ(w->Gravitation, 0);
    EXPECT_EQ(w->LaunchVelocity, 1.5L);
    EXPECT_EQ(w->CyanEyeColor, 0xD3D300u);
    EXPECT_EQ(w->PreviousColor, clWhite);
    EXPECT_TRUE(w->Stopped);
    EXPECT_EQ(w->Agents[999].X, 0);
    EXPECT_FALSE(w->Obstacles[0].Visible);
    EXPECT_EQ(w->Obstacles[1].Width, 60);
    EXPECT_EQ(w->Obstacles[2].Height, 73);
}

TEST(World, ItemTextsKeepTheirExactSpelling) {
    EXPECT_EQ(RuleTexts[5], "5 Copy nearest neighbor's color");
    EXPECT_EQ(RuleTexts[22], "22 Fall to Earth");
    EXPECT_EQ(SpaceModeTexts[3], "Evolve Ran");
    EXPECT_EQ(ColorModeTexts[1], "1 Speed:Colors");
    EXPECT_EQ(ColorModeTexts[2], "2 Speed: Grays");
    EXPECT_EQ(ShapeTexts[2], "Fxd  Square");
}

TEST(WrapIndex, LastAgentsSuccessorIsAgentZero) {
    auto w = std::make_unique<World>();
    // With 300 agents, index 300 wraps to 0 and -1 wraps to 299. The last agent's successor and
    // the first agent's predecessor both stay inside the population.
    EXPECT_EQ(WrapIndex(*w, w->PopulationSize), 0);
    EXPECT_EQ(WrapIndex(*w, 0), 0);
    EXPECT_EQ(WrapIndex(*w, 299), 299);
    EXPECT_EQ(WrapIndex(*w, -1), 299);
}

TEST(AgentMotion, StillAgentHasHeadingZeroAndTakesSpeedAlongX) {
    Agent a;
    a.DX = -0.0L;  // a negative zero must not turn into heading pi
    a.DY = 0;
    // A still agent has heading 0, so a speed set afterwards lies wholly along +x.
    EXPECT_EQ(AgentHeading(a), 0);
    SetAgentSpeed(a, 2);
    EXPECT_EQ(a.DX, 2);
    EXPECT_EQ(a.DY, 0);
}

TEST(AgentMotion, SetSpeedKeepsHeadingAndNegativeSpeedReverses) {
    struct Case {
        Real dx, dy, s;
    };
    for (const Case c : {Case{3, 4, 10}, Case{-1, 0.5, 0.25}, Case{0.3, -2, 7}}) {
        Agent a;
        a.DX = c.dx;
        a.DY = c.dy;
        const Real h = AgentHeading(a);
        SetAgentSpeed(a, c.s);
        EXPECT_NEAR(static_cast<double>(AgentHeading(a)), static_cast<double>(h), 1e-12);
        EXPECT_NEAR(static_cast<double>(AgentSpeed(a)), static_cast<double>(c.s), 1e-12);

        // A negative speed keeps the magnitude and turns the heading by pi. remainder folds the
        // difference into -pi..pi, so either sign of pi passes.
        SetAgentSpeed(a, -c.s);
        EXPECT_NEAR(static_cast<double>(AgentSpeed(a)), static_cast<double>(c.s), 1e-12);
        const double turned = std::remainder(static_cast<double>(AgentHeading(a) - h), 2 * std::numbers::pi);
        EXPECT_NEAR(std::fabs(turned), std::numbers::pi, 1e-12);
    }
}

TEST(AgentMotion, SetHeadingKeepsSpeedAndLeavesDepthAlone) {
    Agent a;
    a.DX = 3;
    a.DY = 4;
    a.DZ = 0.7L;
    SetAgentHeading(a, 1.0L);
    EXPECT_NEAR(static_cast<double>(AgentSpeed(a)), 5.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(AgentHeading(a)), 1.0, 1e-12);
    EXPECT_EQ(a.DZ, 0.7L);
}

TEST(WorldGeometry, PlacesCentreCursorRepulsorsAndBodiesForTheMonitor) {
    auto w = std::make_unique<World>();
    // The twin suns sit at 0.4 and 0.6 of the width (768 and 1152), and the repulsors sit 20
    // pixels in from each corner. The Mars and Jupiter offsets from the centre scale with the
    // height.
    PlaceWorldGeometry(*w, 1920, 1080);
    EXPECT_EQ(w->WorldWidth, 1920);
    EXPECT_EQ(w->WorldHeight, 1080);
    EXPECT_EQ(w->CursorX, 960);
    EXPECT_EQ(w->CursorY, 540);
    EXPECT_EQ(w->SunX, 960);
    EXPECT_EQ(w->SunY, 540);
    const std::array<Point, 4> repulsors{{{20, 20}, {1900, 20}, {20, 1060}, {1900, 1060}}};
    EXPECT_EQ(w->Repulsors, repulsors);
    EXPECT_EQ(w->TwinSunA.X, 768);
    EXPECT_EQ(w->TwinSunB.X, 1152);
    EXPECT_EQ(w->OneSun.Y, 540);
    EXPECT_NEAR(static_cast<double>(w->MarsBody.X), 960 + 0.11395 * 1080, 1e-9);
    EXPECT_NEAR(static_cast<double>(w->JupiterBody.X), 960 + 0.3893 * 1080, 1e-9);
    EXPECT_EQ(w->MarsBody.Y, 540);
}

// Twice and three times the largest int, and the smallest int less 20, do not
// fit an int: the placement must not overflow (the sanitizer build traps it).
TEST(WorldGeometry, ExtremeSizesPlaceWithoutOverflow) {
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    const struct {
        int width, height;
        Real twinA, twinB;
        std::int32_t right, bottom;
    } cases[] = {
        {most, most, 858993458, 1288490188, most - 20, most - 20},
        {least, least, -858993459, -1288490188, least, least},
        {least, most, -858993459, -1288490188, least, most - 20},
        {0, 0, 0, 0, -20, -20},
    };
    for (const auto& c : cases) {
        auto w = std::make_unique<World>();
        PlaceWorldGeometry(*w, c.width, c.height);
        EXPECT_EQ(w->TwinSunA.X, c.twinA) << c.width;
        EXPECT_EQ(w->TwinSunB.X, c.twinB) << c.width;
        const std::array<Point, 4> repulsors{{{20, 20}, {c.right, 20}, {20, c.bottom}, {c.right, c.bottom}}};
        EXPECT_EQ(w->Repulsors, repulsors) << c.width;
        EXPECT_EQ(w->SunX, c.width / 2);
        EXPECT_EQ(w->SunY, c.height / 2);
        EXPECT_TRUE(std::isfinite(w->MarsBody.X) && std::isfinite(w->JupiterBody.X));
    }
}

TEST(WorldGeometry, PopulationFromOutsideStaysInsideTheTable) {
    // Anything below 1 becomes 1, and anything above MaxAgents becomes MaxAgents.
    EXPECT_EQ(ClampPopulation(0), 1);
    EXPECT_EQ(ClampPopulation(-5), 1);
    EXPECT_EQ(ClampPopulation(800), 800);
    EXPECT_EQ(ClampPopulation(5000), MaxAgents);
}

// The conversion from the bits against the FPU's own, bit for bit: random
// mantissas over every exponent a double holds and just beyond, halfway and
// next-to-halfway low bits, carries into the exponent and up to infinity,
// zeros, subnormal results and encodings the FPU does not take.
TEST(StoredToDouble, RoundsAsTheCastDoes) {
    // Lays out the 80-bit extended format: the significand goes in the low eight bytes, and the
    // sign and biased exponent go in the next two.
    const auto make = [](std::uint64_t mantissa, int biased, bool negative) {
        Real v = 0;
        unsigned char bytes[sizeof(Real)] = {};
        const auto signExponent = static_cast<std::uint16_t>(biased | (negative ? 0x8000 : 0));
        std::memcpy(bytes, &mantissa, 8);
        std::memcpy(bytes + 8, &signExponent, 2);
        std::memcpy(&v, bytes, sizeof(Real));
        return v;
    };
    // Returns false without checking when StoredToDouble declines the value. Otherwise its result
    // must match static_cast<double> bit for bit, so rounding and signed zeros are compared
    // exactly.
    const auto check = [](Real v) {
        double got = 0;
        if (!StoredToDouble(v, got)) return false;
        const double want = static_cast<double>(v);
        std::uint64_t gotBits, wantBits;
        std::memcpy(&gotBits, &got, 8);
        std::memcpy(&wantBits, &want, 8);
        EXPECT_EQ(gotBits, wantBits) << std::hexfloat << static_cast<double>(v);
        return gotBits == wantBits;
    };
    constexpr int kBias = 16383;
    std::mt19937_64 gen(20261216);
    const std::uint64_t lows[] = {0, 1, 0x3FF, 0x400, 0x401, 0x7FF, 0xC00, 0x800};
    for (int i = 0; i < 3000000; ++i) {
        // Unbiased exponents from -1030 to 1039 straddle a double's normal range of -1022..1023 on
        // both sides.
        const int biased = kBias - 1030 + static_cast<int>(gen() % 2070);  // double's exponents and beyond
        // Bit 63 is the explicit integer bit of a normal extended value.
        std::uint64_t mantissa = gen() | (std::uint64_t{1} << 63);
        // The low 11 bits are the ones a double cannot keep (64 − 53), so replacing them picks the
        // rounding case.
        if (i % 4 == 1) mantissa = (mantissa & ~std::uint64_t{0x7FF}) | lows[gen() % std::size(lows)];
        if (i % 16 == 2) mantissa |= ~std::uint64_t{0x7FF};  // the fraction all ones: a carry
        // Inside the normal double range the conversion must be accepted. Outside it
        // StoredToDouble may decline, but any result it does give is still checked.
        const bool inside = biased - kBias + 1023 >= 1 && biased - kBias + 1023 <= 2046;
        const bool converted = check(make(mantissa, biased, (i & 8) != 0));
        if (inside) {
            ASSERT_TRUE(converted) << biased;
        }
        // Stops at the first mismatch rather than reporting up to three million of them.
        if (::testing::Test::HasFailure()) return;
    }
    const Real plain[] = {0,
                          -0.0L,
                          1,
                          -1,
                          0.1L,
                          1e300L,
                          1e-300L,
                          1e308L,
                          1.7976931348623158e308L,
                          1.7976931348623159e308L,
                          2e308L,
                          1e-4000L,
                          1e4000L,
                          3.0L / 7,
                          -5.5L};
    for (const Real v : plain) check(v);
    // Infinities, NaN, a pseudo-denormal and an unnormal: handed back or converted alike.
    for (const Real v : {make(std::uint64_t{1} << 63, 0x7FFF, false), make(3ull << 62, 0x7FFF, true),
                         make(std::uint64_t{1} << 63, 0, false), make(12345, kBias, false)}) {
        double got = 0;
        // Only values StoredToDouble accepts and that are not NaN are compared, since a NaN's bits
        // need not match the cast's.
        if (StoredToDouble(v, got) && !std::isnan(static_cast<double>(v))) check(v);
    }
}
