/*
 * Tests for the commands that relaunch agents, reset their speed, heading and depth, assign seek
 * targets, format numbers and plan the orbits timer. Every test starts from a fixture world of 300
 * active agents, with each record up to MaxAgents given a distinct place, so any record a command
 * should skip still shows its fixture values. A RecordingDrawer logs draw calls and sleeps, and
 * RedrewFirst checks the redraw order that the drawing commands share. The orbits test searches
 * seeds for each random-draw combination and checks that the planned actions match a table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

#include "agent_table.h"
#include "core/commands.h"
#include "core/random.h"
#include "recording_drawer.h"

using namespace swarm;
using swarm::testing::RecordingDrawer;

namespace {

// 300 agents in a 900 by 900 world, each with its own place and velocity.
struct Commands : ::testing::Test {
    // Each TEST_F builds a new fixture, so every test gets a fresh world.
    std::unique_ptr<World> w = std::make_unique<World>();
    RecordingDrawer d;
    void SetUp() override {
        PlaceWorldGeometry(*w, 900, 900);
        Randomize(*w, 11);
        w->PopulationSize = 300;
        w->Rule = 0;
        d.recordAgents = false;
        // All MaxAgents records are filled, not just the 300 active ones, so a record past the
        // population keeps a known value. For example, record 300 gets X 310 and Y 320, which
        // later tests check.
        for (int i = 0; i < MaxAgents; ++i) {
            Agent& a = w->Agents[i];
            a.X = a.PrevX = 10 + i;
            a.Y = a.PrevY = 20 + i;
            a.Z = 30;
            a.DX = 0.5L;
            a.DY = -0.25L;
            a.DZ = 0.125L;
            // Seven is a marker: launches must keep it, and FollowNext must leave it on records
            // outside the population.
            a.SeekTarget = 7;
        }
    }
    // A redrawing command must begin with "refresh display" then "clear", and its last logged call
    // must be "picture".
    bool RedrewFirst() const {
        return d.calls.size() >= 3 && d.calls[0] == "refresh display" && d.calls[1] == "clear" &&
               d.calls.back() == "picture";
    }
};

// The heading is in doubles and lies in (-pi, pi], so callers compare it modulo 2 pi.
double Heading(const Agent& a) {
    return std::atan2(static_cast<double>(a.DY), static_cast<double>(a.DX));
}

}  // namespace

// Agent i goes on a ring around the centre at angle theta = 2 pi i / 300. For example, i = 150
// gives theta = pi, so X is cx minus the radius. Each agent moves outwards along theta at speed 6,
// four times the default 1.5.
TEST_F(Commands, RingLaunchesThrowOutwardsAtFourTimesTheLaunchSpeed) {
    w->Agents[0].X = 450.5L;
    w->Agents[0].Y = 300.25L;
    w->Agents[1].X = 100;
    w->Agents[1].Y = 700;
    w->CursorX = 640;
    w->CursorY = 80;
    const struct {
        Launch launch;
        double cx, cy, radius;
    } cases[] = {
        {Launch::Mars, 450.5, 300.25, 10},
        {Launch::Jupiter, 100, 700, 20},
        {Launch::Cursor, 640, 80, 20},
    };
    // The cases run in turn on one world, so each launch starts from the state the one before it
    // left.
    for (const auto& c : cases) {
        // The snapshots show that agents 0 and 1 are the ring centres and are never relaunched
        // themselves.
        const Agent mars = w->Agents[0], jupiter = w->Agents[1];
        d.calls.clear();
        LaunchAgents(*w, d, c.launch);
        EXPECT_TRUE(RedrewFirst());
        for (const int i : {2, 3, 150, 299}) {
            const Agent& a = w->Agents[i];
            // The 300 is the population, not MaxAgents, so the ring closes over the active agents.
            const double theta = i * 2 * std::numbers::pi / 300;
            EXPECT_NEAR(static_cast<double>(a.X), c.cx + c.radius * std::cos(theta), 1e-12) << i;
            EXPECT_NEAR(static_cast<double>(a.Y), c.cy + c.radius * std::sin(theta), 1e-12) << i;
            EXPECT_EQ(a.PrevX, a.X);
            EXPECT_EQ(a.PrevY, a.Y);
            EXPECT_NEAR(static_cast<double>(AgentSpeed(a)), 6, 1e-12) << i;
            EXPECT_NEAR(std::remainder(Heading(a) - theta, 2 * std::numbers::pi), 0, 1e-12) << i;
            EXPECT_EQ(a.Z, 30);
            EXPECT_EQ(a.DZ, 0.125L);
            EXPECT_EQ(a.SeekTarget, 7);
        }
        EXPECT_EQ(w->Agents[0].X, mars.X);
        EXPECT_EQ(w->Agents[0].DX, mars.DX);
        EXPECT_EQ(w->Agents[1].Y, jupiter.Y);
        EXPECT_EQ(w->Agents[300].X, 310);  // beyond the population: untouched
    }
}

// The clock is the integer quotient plus 400: 1234 / 300 = 4, so 404; the old value 5 is
// discarded.
TEST_F(Commands, LaunchPrologueSetsTheClockFromTheStepCount) {
    w->IterationCount = 1234;
    w->ColorClock = 5;
    LaunchFromTop(*w, d);
    EXPECT_EQ(w->ColorClock, 1234 / 300 + 400);
}

// On a 900-wide world with 300 agents the spacing is 3, so agent 100 starts at X 300, Y 0, falling
// at 1.5. Agent 1 keeps its fixture X of 11.
TEST_F(Commands, TopRowOnA900WideWorld) {
    LaunchFromTop(*w, d);
    for (const int i : {2, 3, 100, 299}) {
        const Agent& a = w->Agents[i];
        EXPECT_EQ(a.X, 3 * i);
        EXPECT_EQ(a.Y, 0);
        EXPECT_EQ(a.PrevX, a.X);
        EXPECT_EQ(a.DX, 0);
        EXPECT_EQ(a.DY, 1.5L);
    }
    EXPECT_EQ(w->Agents[1].X, 11);
}

// All agents start at X 450 on a vertical line below Y 500. Agent 150 sits at 500 + 0.5 * 450 =
// 725, and all move left at 1.5.
TEST_F(Commands, RadiusLineBelowTheSunMovingLeft) {
    LaunchFromRadius(*w, d);
    for (const int i : {2, 150, 299}) {
        const Agent& a = w->Agents[i];
        EXPECT_EQ(a.X, 450);
        EXPECT_EQ(a.Y, 500 + static_cast<Real>(i) / 300 * 450);
        EXPECT_EQ(a.DX, -1.5L);
        EXPECT_EQ(a.DY, 0);
    }
}

// Launching starts at agent 2, so a population of 3 moves only that agent. Agents 1 and 3 keep
// their fixture Y values of 21 and 23.
TEST_F(Commands, SmallestPopulationLaunchesOnlyAgentTwo) {
    w->PopulationSize = 3;
    LaunchFromTop(*w, d);
    EXPECT_EQ(w->Agents[2].Y, 0);
    EXPECT_EQ(w->Agents[1].Y, 21);
    EXPECT_EQ(w->Agents[3].Y, 23);
}

// A zero, negative or too-large population must not index the table. The only check is that record
// 999 stays finite after every command.
TEST_F(Commands, PopulationOutsideTheTableNeverReachesTheLoops) {
    for (const int n : {0, -4, 5000}) {
        w->PopulationSize = n;
        for (const Launch l : {Launch::Mars, Launch::Jupiter, Launch::Radius, Launch::Top, Launch::Cursor})
            LaunchAgents(*w, d, l);
        FormRightLane(*w, d);
        EqualizeDepth(*w);
        FollowNext(*w);
        FollowRandom(*w);
        FollowThree(*w);
        Follow139Hierarchy(*w);
        EXPECT_TRUE(std::isfinite(w->Agents[999].X)) << n;
    }
}

// Speed is scaled to the launch speed of 1.5 with the heading kept: (3, 4) has speed 5, so it
// becomes (0.9, 1.2). A zero vector stays zero, and even a tiny vector is scaled up to full speed.
// Record 999 lies beyond the population, so this command reaches every record.
TEST_F(Commands, EqualizeVelocityKeepsHeadingsAndReachesEveryRecord) {
    const struct {
        Real dx, dy;
        double wantDX, wantDY;
    } cases[] = {{3, 4, 0.9, 1.2}, {0, 0, 0, 0}, {-2, 0, -1.5, 0}, {0, -0.001L, 0, -1.5}};
    for (const auto& c : cases) {
        for (const int i : {5, 999}) {
            w->Agents[i].DX = c.dx;
            w->Agents[i].DY = c.dy;
        }
        d.calls.clear();
        EqualizeVelocity(*w, d);
        EXPECT_TRUE(RedrewFirst());
        for (const int i : {5, 999}) {
            EXPECT_NEAR(static_cast<double>(w->Agents[i].DX), c.wantDX, 1e-15);
            EXPECT_NEAR(static_cast<double>(w->Agents[i].DY), c.wantDY, 1e-15);
        }
    }
}

// At 2.345 pixels per step (not an exact double), (1, 3) has speed sqrt(10) and
// k = 2.345 / sqrt(10) = 0x1.7bacfb0093c1p-1 in double arithmetic; an extended
// quotient rounded afterwards lands one unit lower, 0x1.7bacfb0093c0fp-1.
TEST_F(Commands, EqualizeVelocityWorksInDoublesThroughout) {
    // The launch speed is 2345 thousandths, that is 2.345.
    SetLaunchVelocityMilli(*w, 2345);
    Agent& a = w->Agents[4];
    a.DX = 1;
    a.DY = 3;
    EqualizeVelocity(*w, d);
    // SameBits compares exact representations, so a one-unit rounding difference fails here even
    // though EXPECT_NEAR would pass.
    EXPECT_TRUE(swarm::testing::SameBits(a.DX, 0xBDD67D8049E08000p-64L)) << static_cast<double>(a.DX);
    EXPECT_TRUE(swarm::testing::SameBits(a.DY, 0x8E60DE2037686000p-62L)) << static_cast<double>(a.DY);
}

// Speeds whose square overflows a double still come out at the launch speed
// on their own heading instead of stopping.
TEST_F(Commands, EqualizeVelocityOfSpeedsBeyondTheDoubleRange) {
    // 3e400L is beyond the double range but within Real. Each case keeps the 3:4 ratio, so the
    // result is ±(0.9, 1.2) with the input signs.
    const struct { Real dx, dy; } cases[] = {{3e200L, 4e200L}, {-3e400L, -4e400L}, {3e160L, -4e160L}};
    for (const auto& c : cases) {
        Agent& a = w->Agents[9];
        a.DX = c.dx;
        a.DY = c.dy;
        EqualizeVelocity(*w, d);
        EXPECT_NEAR(static_cast<double>(a.DX), c.dx > 0 ? 0.9 : -0.9, 1e-12) << static_cast<double>(c.dx);
        EXPECT_NEAR(static_cast<double>(a.DY), c.dy > 0 ? 1.2 : -1.2, 1e-12) << static_cast<double>(c.dx);
    }
}

// The lane puts the agent at DX 2, DY 0 on Y 450 and clears PrevY to match. X keeps its fixture
// value of 14, and record 300 keeps Y 320.
TEST_F(Commands, RightLaneOnTheCentreLine) {
    w->Agents[4].DX = -2;
    w->Agents[4].DY = 5;
    FormRightLane(*w, d);
    EXPECT_TRUE(RedrewFirst());
    const Agent& a = w->Agents[4];
    EXPECT_EQ(a.DX, 2);
    EXPECT_EQ(a.DY, 0);
    EXPECT_EQ(a.Y, 450);
    EXPECT_EQ(a.PrevY, 450);
    EXPECT_EQ(a.X, 14);
    EXPECT_EQ(w->Agents[300].Y, 320);
}

// Only active agents get Z 450 and DZ 0; record 300 keeps its fixture Z of 30.
TEST_F(Commands, EqualDepthForTheActiveAgents) {
    EqualizeDepth(*w);
    EXPECT_EQ(w->Agents[299].Z, 450);
    EXPECT_EQ(w->Agents[299].DZ, 0);
    EXPECT_EQ(w->Agents[300].Z, 30);
}

// The direction argument is in ten-thousandths of a radian (31400 gives "3.14") and velocity is in
// thousandths (700 gives "0.7"). The count goes up by one per call. Setting one keeps the other:
// speed stays hypot(0.5, 0.25) and heading stays -0.0007.
TEST_F(Commands, DirectionAndVelocityResetsReachEveryRecordAndReportTheirText) {
    ResetReport r = SetDirection(*w, 0);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.value, "0");
    for (const int i : {0, 299, 999}) {
        EXPECT_EQ(AgentHeading(w->Agents[i]), 0);
        EXPECT_NEAR(static_cast<double>(AgentSpeed(w->Agents[i])), std::hypot(0.5, 0.25), 1e-15);
    }
    EXPECT_EQ(SetDirection(*w, 31400).value, "3.14");
    r = SetDirection(*w, -7);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.value, "-0.0007");
    EXPECT_NEAR(static_cast<double>(AgentHeading(w->Agents[999])), -0.0007, 1e-15);

    r = SetVelocity(*w, 700);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.value, "0.7");
    EXPECT_NEAR(static_cast<double>(AgentSpeed(w->Agents[999])), 0.7, 1e-15);
    EXPECT_NEAR(static_cast<double>(AgentHeading(w->Agents[999])), -0.0007, 1e-12);
    EXPECT_EQ(SetVelocity(*w, 7000).value, "7");
    EXPECT_EQ(w->VelocityResetCount, 2);
    EXPECT_EQ(w->DirectionResetCount, 3);
}

// The format gives up to 15 significant digits, drops trailing zeros, and uses scientific form
// with a bare "E" exponent below 1e-5 or past 15 digits. So 0.1 + 0.2 prints as "0.3", and
// 1234567890123456 rounds to "1.23456789012346E15".
TEST(FormatGeneral, FifteenSignificantDigitsFixedOrScientific) {
    const struct {
        double value;
        const char* want;
    } cases[] = {
        {0.7, "0.7"},
        {-3.14, "-3.14"},
        {1e-6, "1E-6"},
        {0.00001, "0.00001"},
        {-0.0001, "-0.0001"},
        {0, "0"},
        {7, "7"},
        {100, "100"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345, "123456789012345"},
        {1234567890123456, "1.23456789012346E15"},
        {1.5e20, "1.5E20"},
        {-2.5e-7, "-2.5E-7"},
        {static_cast<double>(12 * 0.0001L), "0.0012"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.value), c.want) << c.want;
}

// The pause list alternates 0 and 500 and starts and ends with 0, giving 25 entries. The last
// heading is -0.4, checked on record 999.
TEST_F(Commands, DirectionDemonstrationStepsThirteenTimesWithTwelvePauses) {
    w->IterationCount = 0;
    DemonstrateDirections(*w, d);
    EXPECT_EQ(w->IterationCount, 13);
    std::vector<int> want;
    for (int k = 0; k < 13; ++k) {
        if (k > 0) want.push_back(500);
        want.push_back(0);  // the step's own pause
    }
    EXPECT_EQ(d.sleeps, want);
    EXPECT_NEAR(static_cast<double>(AgentHeading(w->Agents[999])), -0.4, 1e-15);
}

// There are four steps, each followed by a 500 pause, and every record, active or not, is left at
// speed 0.8.
TEST_F(Commands, VelocityDemonstrationEndsAtPointEightWithoutAStep) {
    w->IterationCount = 0;
    DemonstrateVelocities(*w, d);
    EXPECT_EQ(w->IterationCount, 4);
    EXPECT_EQ(d.sleeps, (std::vector<int>{0, 500, 0, 500, 0, 500, 0, 500}));
    for (const int i : {0, 999}) EXPECT_NEAR(static_cast<double>(AgentSpeed(w->Agents[i])), 0.8, 1e-15);
}

// FollowNext links the agents in a cycle, 0 to 1 to 2 and back to 0.
TEST_F(Commands, SeekAssignments) {
    w->PopulationSize = 3;
    FollowNext(*w);
    EXPECT_EQ(w->Agents[0].SeekTarget, 1);
    EXPECT_EQ(w->Agents[1].SeekTarget, 2);
    EXPECT_EQ(w->Agents[2].SeekTarget, 0);
    EXPECT_EQ(w->Agents[3].SeekTarget, 7);

    w->PopulationSize = 10;
    World copy;
    // A copy of the random state predicts the hierarchy's first draw, the leader of agent 0. Below
    // it, agent i from 1 to 9 follows agent (i - 1) / 3.
    copy.RandomState = w->RandomState;
    const int leader = Random(copy, 10);
    Follow139Hierarchy(*w);
    const int want[10] = {leader, 0, 0, 0, 1, 1, 1, 2, 2, 2};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(w->Agents[i].SeekTarget, want[i]) << i;

    w->PopulationSize = 300;
    FollowThree(*w);
    std::set<int> three;
    for (int i = 0; i < 300; ++i) three.insert(w->Agents[i].SeekTarget);
    EXPECT_EQ(three, (std::set<int>{0, 1, 2}));

    FollowRandom(*w);
    std::set<int> any;
    for (int i = 0; i < 300; ++i) {
        EXPECT_GE(w->Agents[i].SeekTarget, 0);
        EXPECT_LT(w->Agents[i].SeekTarget, 300);
        any.insert(w->Agents[i].SeekTarget);
    }
    // The check asks only for more than 100 distinct targets, a loose test that the targets are
    // spread out.
    EXPECT_GT(any.size(), 100u);
}

TEST_F(Commands, LaunchSpeedInThousandths) {
    SetLaunchVelocityMilli(*w, 400);
    EXPECT_EQ(w->LaunchVelocityMilli, 400);
    // The stored speed must equal 400 * 0.001L exactly, not merely come close to 0.4.
    EXPECT_EQ(w->LaunchVelocity, 400 * 0.001L);
    SetLaunchVelocityMilli(*w, 5000);
    EXPECT_EQ(w->LaunchVelocity, 5);
}

namespace {

struct OrbitDraws {
    int a, b, c, again, independence;
};

// The draws the timer makes from a given seed, in the order it makes them.
OrbitDraws DrawsFrom(std::uint64_t seed) {
    World w;
    Randomize(w, seed);
    OrbitDraws r{};
    r.a = Random(w, 4);
    r.b = Random(w, 8);
    r.c = Random(w, 3);
    r.again = (r.a == 0 && r.c == 2) ? Random(w, 3) + 1 : 0;
    r.independence = r.a == 0 ? Random(w, 4) * 100 + 500 : 0;
    return r;
}

}  // namespace

TEST(OrbitsTimer, ScenarioTableAndTheSecondScenarioOfZero) {
    using K = OrbitAction::Kind;
    // Minus one marks the spot that is later filled with the independence value drawn for that
    // seed.
    constexpr int indep = -1;  // stands for the drawn independence position
    const struct {
        int a, c, again;
        std::vector<OrbitAction> want;
    } cases[] = {
        {0, 0, 0, {{K::Launch, 1500, Launch::Mars}, {K::Independence, indep}, {K::Rule, 6}}},
        {0, 1, 0, {{K::Launch, 1500, Launch::Jupiter}, {K::Independence, indep}, {K::Rule, 6}}},
        {0, 2, 1, {{K::Independence, indep}, {K::Rule, 6}, {K::Launch, 1400, Launch::Radius}, {K::Rule, 18}}},
        {0, 2, 2, {{K::Independence, indep}, {K::Rule, 6}, {K::Launch, 400, Launch::Radius}, {K::Rule, 19}}},
        {0, 2, 3, {{K::Independence, indep}, {K::Rule, 6}, {K::Launch, 1600, Launch::Radius}, {K::Rule, 20}}},
        {1, 0, 0, {{K::Launch, 400, Launch::Mars}, {K::Rule, 18}}},
        {1, 1, 0, {{K::Launch, 900, Launch::Jupiter}, {K::Rule, 18}}},
        {1, 2, 0, {{K::Launch, 1400, Launch::Radius}, {K::Rule, 18}}},
        {2, 0, 0, {{K::Launch, 500, Launch::Mars}, {K::Rule, 19}}},
        {2, 1, 0, {{K::Launch, 1400, Launch::Jupiter}, {K::Rule, 19}}},
        {2, 2, 0, {{K::Launch, 400, Launch::Radius}, {K::Rule, 19}}},
        {3, 0, 0, {{K::Launch, 1600, Launch::Mars}, {K::Rule, 20}}},
        {3, 1, 0, {{K::Launch, 1600, Launch::Jupiter}, {K::Rule, 20}}},
        {3, 2, 0, {{K::Launch, 1600, Launch::Radius}, {K::Rule, 20}}},
    };
    const int colorItems[8] = {1, 2, 3, 4, 7, 8, 12, 13};
    for (const auto& c : cases) {
        std::uint64_t seed = 1;
        // The search stops only when a seed yields the row's a, c and again, so each row must be
        // reachable from some seed.
        while (true) {
            const OrbitDraws r = DrawsFrom(seed);
            if (r.a == c.a && r.c == c.c && r.again == c.again) break;
            ++seed;
        }
        const OrbitDraws r = DrawsFrom(seed);
        std::vector<OrbitAction> want = c.want;
        for (OrbitAction& action : want) {
            if (action.value == indep) action.value = r.independence;
        }
        World w;
        Randomize(w, seed);
        const OrbitPlan plan = PlanOrbitsTimer(w);
        // The colour item is the b-th entry, so b = 4 picks item 7.
        EXPECT_EQ(plan.colorItem, colorItems[r.b]);
        EXPECT_TRUE(plan.actions == want) << "a " << c.a << " c " << c.c << " again " << c.again;
        World after;
        Randomize(after, seed);
        // The expected number of draws is 5 when a is 0 and c is 2, 4 for other rows with a of 0,
        // and 3 otherwise. The check counts draws, not their ranges.
        for (int k = 0; k < (c.a == 0 ? (c.c == 2 ? 5 : 4) : 3); ++k) Random(after, 2);
        EXPECT_EQ(w.RandomState, after.RandomState) << "the plan makes exactly its own draws";
    }
}
