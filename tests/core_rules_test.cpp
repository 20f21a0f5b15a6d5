/*
 * Checks ApplyRule one rule number at a time, from copying a neighbour's velocity or colour
 * through seeking, fleeing, spacing and headway to the gravity rules around the cursor, suns,
 * planets and ground. It also checks StepWorld's neighbour-count bookkeeping and the discs it
 * paints. The Rules fixture builds a jitter-free 1000 by 800 world of two agents; each test places
 * agents with Put, runs a rule with Apply, then reads velocities, SteerSumX/Y, NeighbourCount or
 * the drawer's recorded calls. Discs filters the painted discs from those calls, and Disc builds
 * the text one disc call should leave.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "agent_table.h"
#include "core/colors.h"
#include "core/perception.h"
#include "core/random.h"
#include "core/rules.h"
#include "core/step.h"
#include "recording_drawer.h"

using namespace swarm;
using swarm::testing::RecordingDrawer;

namespace {

// A 1000 by 800 world: the sun and the cursor at (500, 400), the twin suns at
// (400, 400) and (600, 400), no jitter.
struct Rules : ::testing::Test {
    std::unique_ptr<World> w = std::make_unique<World>();
    RecordingDrawer d;
    void SetUp() override {
        PlaceWorldGeometry(*w, 1000, 800);
        Randomize(*w, 5);
        w->Variance = 0;
        w->PopulationSize = 2;
    }
    // Sets position, a Z of 0 and the planar velocity, keeping every other field.
    Agent& Put(int i, Real x, Real y, Real dx = 0, Real dy = 0) {
        Agent& a = w->Agents[i];
        a.X = x;
        a.Y = y;
        a.Z = 0;
        a.DX = dx;
        a.DY = dy;
        return a;
    }
    void Apply(int rule, int i) {
        w->Rule = rule;
        ApplyRule(*w, d, i);
    }
    // Keeps, in order, only the calls whose text starts with "disc".
    std::vector<std::string> Discs() const {
        std::vector<std::string> out;
        for (const std::string& c : d.calls)
            if (c.rfind("disc", 0) == 0) out.push_back(c);
        return out;
    }
};

double Speed(const Agent& a) {
    return static_cast<double>(AgentSpeed(a));
}

// The text the drawer records for a disc: colour, then the two corners.
std::string Disc(TColor c, int x1, int y1, int x2, int y2) {
    return "disc " + std::to_string(c) + " " + std::to_string(x1) + " " + std::to_string(y1) + " " +
           std::to_string(x2) + " " + std::to_string(y2);
}

}  // namespace

TEST_F(Rules, CopyNearestTakesItsPlanarVelocityOnly) {
    w->PopulationSize = 3;
    Agent& a = Put(0, 100, 100, 1, 0);
    a.DZ = 0.3L;
    Put(1, 103, 100, 0.2L, -0.5L);
    Put(2, 400, 400, 9, 9);
    w->NeighbourCount = 7;
    // Agent 1, 3 away, is nearer than agent 2. Its planar velocity is copied, DZ stays 0.3, and
    // the count keeps its preset 7.
    Apply(1, 0);
    EXPECT_EQ(a.DX, 0.2L);
    EXPECT_EQ(a.DY, -0.5L);
    EXPECT_EQ(a.DZ, 0.3L);
    EXPECT_EQ(w->NeighbourCount, 7);
}

TEST_F(Rules, CopyNearestColourLeavesTheMotion) {
    Agent& a = Put(0, 100, 100, 1, 2);
    a.Color = clWhite;
    Put(1, 110, 100).Color = 0x123456;
    Apply(5, 0);
    EXPECT_EQ(a.Color, 0x123456u);
    EXPECT_EQ(a.DX, 1);
    EXPECT_EQ(a.DY, 2);
}

TEST_F(Rules, AssignedTargetOrTheCursorForAgentZero) {
    w->PopulationSize = 3;
    Put(0, 100, 100, 1, 0).SeekTarget = 2;
    Put(1, 200, 100, 1, 0).SeekTarget = 2;
    Put(2, 150, 300);
    // From agent 0 at (100, 100) to agent 2 at (150, 300) is (50, 200); with the cursor it becomes
    // (500 − 100, 400 − 100).
    Apply(6, 0);
    EXPECT_EQ(w->SteerSumX, 50);
    EXPECT_EQ(w->SteerSumY, 200);
    w->Agent0FollowsCursor = true;
    Apply(6, 0);
    EXPECT_EQ(w->SteerSumX, 400);
    EXPECT_EQ(w->SteerSumY, 300);
    Apply(6, 1);  // only agent 0 follows the cursor
    EXPECT_EQ(w->SteerSumX, -50);
    EXPECT_EQ(w->SteerSumY, 200);
}

TEST_F(Rules, SpacingScalesTheVelocityByTheGrowthOfTheGap) {
    const struct {
        Real prevSpacing, gap;
        double wantSpeed;
    } cases[] = {
        {5, 10, 2},     // the gap doubled
        {20, 10, 0.5},  // halved
        {0, 10, 1},     // no gap last time: no scaling, and nothing infinite
        {10, 0, 0},     // no gap now: the agent stops
    };
    // The new speed is the old 1 times gap / PrevSpacing: 10 / 5 = 2 and 10 / 20 = 0.5. A
    // PrevSpacing of 0 skips the scaling, and a gap of 0 stops the agent. Spacing and PrevSpacing
    // both end up holding the new gap.
    for (const auto& c : cases) {
        Agent& a = Put(0, 0, 0, 1, 0);
        a.SeekTarget = 1;
        a.PrevSpacing = c.prevSpacing;
        Put(1, c.gap, 0);
        Apply(7, 0);
        EXPECT_NEAR(Speed(a), c.wantSpeed, 1e-12) << static_cast<double>(c.prevSpacing);
        EXPECT_TRUE(std::isfinite(a.DX) && std::isfinite(a.DY));
        EXPECT_EQ(a.Spacing, c.gap);
        EXPECT_EQ(a.PrevSpacing, c.gap);
    }
}

TEST_F(Rules, HeadwayCapsOnWideningAndFloorsOnNarrowing) {
    const struct {
        const char* what;
        Real speed;
        double prevHeadway, gap;
        double wantSpeed;
        bool reversed;
    } cases[] = {
        {"widening slows", 0.3L, 100, 150, 0.25, false},
        {"equal gap, capped", 0.8L, 100, 100, 0.5, false},
        {"narrowing speeds up, no cap", 0.6L, 200, 100, 0.7, false},
        {"narrowing, floored", 0.005L, 100, 99.999, 0.01, false},
        {"jump reverses, then capped", 0.3L, 100, 1000, 0.5, true},
    };
    // The cases fit a speed that changes by a thousandth of the gap's change. A gap that did not
    // narrow caps its size at 0.5, and a narrowing one floors it at 0.01. So 0.3 − 50 / 1000 =
    // 0.25, 0.6 + 100 / 1000 = 0.7, 0.8 caps to 0.5, 0.005001 floors to 0.01, and 0.3 − 0.9 = −0.6
    // turns the agent round and caps to 0.5.
    for (const auto& c : cases) {
        Agent& a = Put(0, 0, 0, c.speed, 0);
        a.SeekTarget = 1;
        a.PrevHeadway = c.prevHeadway;
        Put(1, c.gap, 0);
        Apply(10, 0);
        EXPECT_NEAR(Speed(a), c.wantSpeed, 1e-9) << c.what;
        EXPECT_EQ(a.DX < 0, c.reversed) << c.what;
        EXPECT_EQ(a.NNR, 1);
        EXPECT_EQ(a.Headway, c.gap) << c.what;
        EXPECT_EQ(a.PrevHeadway, c.gap) << c.what;
    }
}

TEST_F(Rules, QuadrantPointsAndTheSplitLinesThatKeepTheSums) {
    const struct {
        Real x, y;
        double sumX, sumY;
    } cases[] = {
        {100, 100, 320, 162.5}, {100, 600, 320, 187.5}, {900, 100, 360, 162.5}, {900, 600, 360, 187.5},
        {840, 100, 123, -45},   {100, 525, 123, -45},   {840, 525, 123, -45},
    };
    // Points on x = 840 or y = 525 keep the preset sums (123, −45), while every other point gets
    // its quadrant's sums. The count becomes 1 either way.
    for (const auto& c : cases) {
        Put(0, c.x, c.y, 1, 0);
        w->SteerSumX = 123;
        w->SteerSumY = -45;
        w->NeighbourCount = 9;
        Apply(11, 0);
        EXPECT_EQ(w->SteerSumX, c.sumX) << static_cast<double>(c.x) << ", " << static_cast<double>(c.y);
        EXPECT_EQ(w->SteerSumY, c.sumY) << static_cast<double>(c.x) << ", " << static_cast<double>(c.y);
        EXPECT_EQ(w->NeighbourCount, 1);
    }
}

TEST_F(Rules, SeekBeyondTheRadiusFleeWithinKeepAtIt) {
    w->SightRadius = 50;
    const struct {
        Real dx, dy;
        double sumX, sumY;
    } cases[] = {
        {36, 48, 36, 48},    // 60 away: seek
        {24, 32, -24, -32},  // 40 away: flee
        {30, 40, 7, 8},      // exactly 50: the sums stay
    };
    // Agent 1's distance is compared with SightRadius 50: 60 away seeks (sum = offset), 40 away
    // flees (sum = −offset), and exactly 50 keeps the preset (7, 8).
    for (const auto& c : cases) {
        Put(0, 100, 100, 1, 0);
        Put(1, 100 + c.dx, 100 + c.dy);
        w->SteerSumX = 7;
        w->SteerSumY = 8;
        Apply(12, 0);
        EXPECT_EQ(w->SteerSumX, c.sumX);
        EXPECT_EQ(w->SteerSumY, c.sumY);
        EXPECT_EQ(w->NeighbourCount, 1);
    }
}

TEST_F(Rules, EachAgentPlacesTheNextOnTheCurveAndHeadsForIt) {
    w->PopulationSize = 3;
    Put(0, 100, 100, 1, 0);
    Agent& next = Put(1, 0, 0, 0.5L, 0.5L);
    next.Z = 77;
    // Agent 0 places agent 1 at (840, 525), keeping its Z and velocity, then steers toward it:
    // (840 − 100, 525 − 100) = (740, 425).
    Apply(13, 0);
    EXPECT_EQ(next.X, 840);
    EXPECT_EQ(next.Y, 525);
    EXPECT_EQ(next.Z, 77);
    EXPECT_EQ(next.DX, 0.5L);
    EXPECT_EQ(w->SteerSumX, 740);
    EXPECT_EQ(w->SteerSumY, 425);

    Apply(13, 2);  // the last agent places agent 0
    EXPECT_EQ(w->Agents[0].X, static_cast<Real>(std::tan(40.0)) * 0.45L * 512 + 840);
    EXPECT_EQ(w->Agents[0].Y, static_cast<Real>(std::sin(40.0)) * 0.3L * 512 + 525);
}

TEST_F(Rules, SeekSlowerOrEqualFleeFaster) {
    const struct {
        Real otherSpeed;
        double sumX;
    } cases[] = {{0.5L, 10}, {1, 10}, {2, -10}};
    // Agent 1 is 10 to the right. A speed up to agent 0's own 1 gives +10, and a faster one gives
    // −10.
    for (const auto& c : cases) {
        Put(0, 100, 100, 1, 0);
        Put(1, 110, 100, 0, c.otherSpeed);
        Apply(14, 0);
        EXPECT_EQ(w->SteerSumX, c.sumX) << static_cast<double>(c.otherSpeed);
    }
}

TEST_F(Rules, WhichRulesSetTheNeighbourCount) {
    w->PopulationSize = 3;
    // Agents 1 and 2 are both in sight of agent 0, so rule 2 counts 2. Rules 3 to 15, all but 5,
    // set 1, and the rest keep the preset 9.
    for (int rule = 0; rule <= 22; ++rule) {
        Put(0, 100, 100, 1, 0);
        Put(1, 150, 120, 0, 1);
        Put(2, 80, 60, -1, 0);
        w->NeighbourCount = 9;
        Apply(rule, 0);
        const bool setsOne = (rule >= 3 && rule <= 15 && rule != 5);
        const int want = rule == 2 ? 2 : (setsOne ? 1 : 9);
        EXPECT_EQ(w->NeighbourCount, want) << "rule " << rule;
    }
}

namespace {

// Records NeighbourCount and MaxNeighbourCount as each agent is drawn.
struct CountRecorder : NullDrawer {
    std::vector<std::pair<int, int>> seen;  // NeighbourCount, MaxNeighbourCount at each draw
    void DrawAgent(World& w, Agent&) override { seen.emplace_back(w.NeighbourCount, w.MaxNeighbourCount); }
};

}  // namespace

TEST_F(Rules, MaxNeighbourCountTakesInTheAgentsBeforeAndTheCountLeftFromBefore) {
    w->PopulationSize = 4;
    w->Rule = 2;
    Put(0, 100, 100);
    Put(1, 120, 100);
    Put(2, 100, 130);
    Put(3, 700, 700);
    w->NeighbourCount = 5;
    w->MaxNeighbourCount = 77;
    CountRecorder r;
    StepWorld(*w, r);
    StepWorld(*w, r);
    // At each draw the maximum is the larger of the count left from before the step and the counts
    // of the agents before. Step one starts from the preset 5, not the 77, so agent 1 sees max(5,
    // 2) = 5. Step two starts from agent 3's 0, so agent 0 sees 0 and the rest see 2.
    const std::vector<std::pair<int, int>> want = {{2, 5}, {2, 5}, {2, 5}, {0, 5}, {2, 0}, {2, 2}, {2, 2}, {0, 2}};
    EXPECT_EQ(r.seen, want);
}

TEST_F(Rules, RadiusFromCursorTruncatesTheDistance) {
    w->SightRadius = 100;
    const struct {
        Real x, y;
        double sumX, sumY;
    } cases[] = {
        {560, 480, -60, -80},          // exactly 100: towards the cursor
        {559.7L, 479.6L, 59.7, 79.6},  // 99.5 truncates to 99: away
        {440, 320, 60, 80},            // 100 on the other side: towards
    };
    for (const auto& c : cases) {
        Put(0, c.x, c.y, 1, 0);
        // Cursor at (500, 400). A truncated distance of 100 or more steers toward it (cursor −
        // agent), and under 100 steers away (agent − cursor); 99.5 truncates to 99.
        Apply(15, 0);
        EXPECT_NEAR(w->SteerSumX, c.sumX, 1e-12);
        EXPECT_NEAR(w->SteerSumY, c.sumY, 1e-12);
        EXPECT_EQ(w->NeighbourCount, 1);
    }
}

TEST_F(Rules, InverseSquarePulls) {
    w->Gravitation = 1000;
    w->PopulationSize = 3;
    const struct {
        const char* what;
        int rule;
        Real x, y;
        double wantDX, wantDY, tolerance;
    } cases[] = {
        {"cursor, 100 to the right", 16, 600, 400, -0.1, 0, 1e-15},
        {"cursor, 100 above", 16, 500, 300, 0, 0.1, 1e-15},
        {"one sun", 18, 600, 400, -0.1, 0, 1e-15},
        {"midway between twin suns", 19, 500, 400, 0, 0, 0},
        {"right of twin sun B", 19, 700, 400, -(0.1 + 1000.0 / 90000), 0, 1e-15},
        {"10 below a repulsor", 17, 20, 30, 0, 1, 2e-3},
    };
    // Each pull is Gravitation / distance² toward the body: 1000 / 100² = 0.1. Right of twin sun
    // B, B at 100 adds 0.1 and A at 300 adds 1000 / 90000.
    for (const auto& c : cases) {
        Put(2, c.x, c.y);
        Apply(c.rule, 2);
        EXPECT_NEAR(static_cast<double>(w->Agents[2].DX), c.wantDX, c.tolerance) << c.what;
        EXPECT_NEAR(static_cast<double>(w->Agents[2].DY), c.wantDY, c.tolerance) << c.what;
    }
}

// r = 398.79106130177667 = 0x1.8eca82fe54431p+8: its exact cube lies just past
// the midpoint between two doubles (0.5013 of a unit above the lower one);
// pow gives the lower one, 0x1.e3de0abfa6e38p+25, an extended product the
// upper one. A pull of 1000 / r^3 * r with the power function's cube is
// 0xCE0B2898E5BEA015p-71 (the extended product gives ...E5BE9944p-71).
TEST_F(Rules, CubesComeFromThePowerFunction) {
    w->Gravitation = 1000;
    w->PopulationSize = 3;
    const Real r = 0x1.8eca82fe54431p+8L;
    const Real pull = 0xCE0B2898E5BEA015p-71L;
    // At run time, as the rules call it: the compiler's own folding of pow is
    // correctly rounded and would give the upper cube.
    volatile double distance = static_cast<double>(r);
    // Pins the run-time cube these expectations rest on; SameBits then compares the extended
    // velocities bit for bit.
    ASSERT_EQ(std::pow(distance, 3.0), 0x1.e3de0abfa6e38p+25);
    const struct {
        const char* what;
        int rule;
        Real x, y;
        Real wantDX, wantDY;
    } cases[] = {
        {"right of the one sun", 18, 500 + r, 400, -pull, 0},
        {"right of the cursor", 16, 500 + r, 400, -pull, 0},
        {"above the ground", 22, 300, 800 - r, 0, pull},
    };
    // Rule 22 pulls toward the ground at y = 800, so an agent r above it gets +pull in DY.
    for (const auto& c : cases) {
        Agent& a = Put(2, c.x, c.y);
        Apply(c.rule, 2);
        EXPECT_TRUE(swarm::testing::SameBits(a.DX, c.wantDX)) << c.what << ": " << static_cast<double>(a.DX);
        EXPECT_TRUE(swarm::testing::SameBits(a.DY, c.wantDY)) << c.what << ": " << static_cast<double>(a.DY);
    }
}

TEST_F(Rules, PlanetsFeelOnlyTheSunOthersFeelAllThree) {
    w->Gravitation = 1000;
    w->PopulationSize = 3;
    for (const int rule : {20, 21}) {
        // Agent 0 at (600, 400) feels only the sun, 100 away: −0.1 in X and nothing in Y, though
        // agent 2 is a pixel off.
        Put(0, 600, 400);
        Put(1, 0, 400);
        Put(2, 600, 401);  // a pixel from Mars
        Apply(rule, 0);
        EXPECT_NEAR(static_cast<double>(w->Agents[0].DX), -0.1, 1e-15) << rule;
        EXPECT_EQ(w->Agents[0].DY, 0) << rule;

        Apply(rule, 2);
        // Agent 2 is pulled up by the sun, by agent 0 a pixel above and by agent 1 at (0, 400).
        // Each Y pull is mass × 1000 / r³ times the Y offset of 1, with the masses the two rules
        // use.
        const double r = std::hypot(100.0, 1.0);
        const double sunY = 1000 / (r * r * r);
        const double marsY = (rule == 20 ? 0.1 : 3.226836276e-7) * 1000;
        const double rj = std::hypot(600.0, 1.0);
        const double jupiterY = (rule == 20 ? 0.3 : 0.0007195616107787) * 1000 / (rj * rj * rj);
        EXPECT_NEAR(static_cast<double>(w->Agents[2].DY), -(sunY + marsY + jupiterY), 1e-12) << rule;
    }
}

TEST_F(Rules, FallPullsOnlyAboveTheTenPixelBand) {
    w->Gravitation = 1000;
    const struct {
        Real y;
        double wantDY;
    } cases[] = {{780, 2.5}, {789.5L, 1000 / (10.5 * 10.5)}, {790, 0}, {795, 0}, {900, 0}};
    // With the ground at 800, the pull is 1000 / (800 − y)², so 1000 / 20² = 2.5 at 780. From 790
    // on, in the band or past the ground, nothing pulls, and DX stays 1.
    for (const auto& c : cases) {
        Agent& a = Put(0, 300, c.y, 1, 0);
        Apply(22, 0);
        EXPECT_NEAR(static_cast<double>(a.DY), c.wantDY, 1e-13) << static_cast<double>(c.y);
        EXPECT_EQ(a.DX, 1);
    }
}

TEST_F(Rules, ABodyAtDistanceZeroDoesNotPull) {
    w->Gravitation = 1000;
    w->PopulationSize = 3;
    const struct {
        const char* what;
        int rule;
        int agent;
        Real x, y;
        double wantDX;
    } cases[] = {
        {"on the cursor", 16, 2, 500, 400, 0},
        {"on the one sun", 18, 2, 500, 400, 0},
        {"on twin sun A: only B pulls", 19, 2, 400, 400, 0.025},
        {"on the centre repulsor", 17, 2, 500, 400, 0},
        {"on Mars: the sun and Jupiter pull", 20, 2, 700, 400, -(0.025 + 0.3 * 1000.0 / 250000)},
        {"a planet on the sun", 20, 0, 500, 400, 0},
    };
    // A body at distance 0 adds nothing and no infinity. On twin sun A only B, 200 away, pulls:
    // 1000 / 200² = 0.025. On agent 0 at 700 the sun at 500 gives −0.025 and agent 1 at 200 gives
    // −0.3 × 1000 / 500².
    for (const auto& c : cases) {
        Put(0, 700, 400);
        Put(1, 200, 400);
        Agent& a = Put(c.agent, c.x, c.y, 0, 0);
        Apply(c.rule, c.agent);
        EXPECT_TRUE(std::isfinite(a.DX) && std::isfinite(a.DY)) << c.what;
        EXPECT_NEAR(static_cast<double>(a.DX), c.wantDX, 1e-12) << c.what;
    }
}

TEST_F(Rules, NoGravitationLeavesEveryVelocity) {
    w->PopulationSize = 3;
    // With Gravitation left unset, each gravity rule keeps agent 2's velocity as it was.
    for (int rule = 16; rule <= 22; ++rule) {
        Put(0, 600, 420, 0.5L, -0.25L);
        Put(1, 100, 400, 1, 1);
        Agent& a = Put(2, 321, 123, 0.75L, 0.125L);
        Apply(rule, 2);
        EXPECT_EQ(a.DX, 0.75L) << rule;
        EXPECT_EQ(a.DY, 0.125L) << rule;
    }
}

TEST_F(Rules, SunDiscsArePaintedOncePerAgent) {
    w->PopulationSize = 2;
    Put(0, 100, 100);
    Put(1, 200, 100);
    w->Rule = 18;
    d.recordAgents = false;
    // Rule 18 paints the sun's disc, ±10 around (500, 400), once for each of the two agents.
    StepWorld(*w, d);
    const std::string sun = Disc(clYellow, 490, 390, 510, 410);
    EXPECT_EQ(Discs(), (std::vector<std::string>{sun, sun}));

    d.calls.clear();
    w->Rule = 19;
    // Rule 19 paints twin sun A, then B, for each agent.
    StepWorld(*w, d);
    const std::string a = Disc(clYellow, 390, 390, 410, 410);
    const std::string b = Disc(clYellow, 590, 390, 610, 410);
    EXPECT_EQ(Discs(), (std::vector<std::string>{a, b, a, b}));
}

TEST_F(Rules, PlanetDiscsFollowTheClockAndTruncateTowardZero) {
    w->PopulationSize = 3;
    w->IterationCount = 123;
    w->ColorRange = 3000;
    Put(0, 700.7L, 400.2L);
    Put(1, -0.5L, 10.9L);
    Put(2, 300, 300);
    // Each corner truncates toward zero on its own. Agent 0 at (700.7, 400.2) ± 2 gives 698, 398,
    // 702, 402. Agent 1 at (−0.5, 10.9) gives −2.5 → −2, 8.9 → 8, 1.5 → 1, 12.9 → 12. Colours come
    // from SpectrumColor on the iteration count.
    Apply(21, 2);
    const TColor mars = SpectrumColor(123, 3000, 5);
    const TColor jupiter = SpectrumColor(123, 8100, 2);
    EXPECT_EQ(Discs(), (std::vector<std::string>{Disc(clYellow, 490, 390, 510, 410), Disc(mars, 698, 398, 702, 402),
                                                 Disc(jupiter, -2, 8, 1, 12)}));
}

TEST_F(Rules, PlacePlanetsPutsBothBelowTheSunMovingLeft) {
    Agent& mars = Put(0, 1, 2, 3, 4);
    mars.Z = 33;
    mars.DZ = 0.5L;
    Agent& jupiter = Put(1, 5, 6, 7, 8);
    // Both planets go to the sun's X of 500, below it, with a leftward DX and no DY. PrevY follows
    // Y, and Z and DZ are kept.
    PlacePlanets(*w);
    EXPECT_EQ(mars.X, 500);
    EXPECT_EQ(mars.Y, 450 + 400 * static_cast<Real>(0.1357142857142857));
    EXPECT_EQ(mars.PrevY, mars.Y);
    EXPECT_EQ(mars.DX, static_cast<Real>(-2.844));
    EXPECT_EQ(mars.DY, 0);
    EXPECT_EQ(mars.Z, 33);
    EXPECT_EQ(mars.DZ, 0.5L);
    EXPECT_EQ(jupiter.X, 500);
    EXPECT_NEAR(static_cast<double>(jupiter.Y), 724.857142857143, 1e-9);
    EXPECT_EQ(jupiter.DX, static_cast<Real>(-1.54));
}

TEST_F(Rules, StepsWithAPopulationOutsideTheTableStayInsideIt) {
    for (const int rule : {7, 8, 10, 13}) {
        // Populations of 0 and −3 step nobody, so agent 999 stays at X = 10, while a population of
        // 5000 still reaches agent 999 and moves it.
        for (const int n : {0, -3, 5000}) {
            w->Rule = rule;
            w->PopulationSize = n;
            Put(999, 10, 10, 1, 0);
            StepWorld(*w, d);
            EXPECT_EQ(w->Agents[999].X == 10, n <= 0) << "rule " << rule << ", size " << n;
        }
    }
}
