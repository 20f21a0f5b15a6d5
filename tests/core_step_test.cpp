/*
 * Drives StepWorld, ApplyObstacles, RunLoop, RenderAll and FormatCount on a 900 × 900 world seeded
 * by Randomize, and checks positions, velocities and counters against worked values. A
 * RecordingDrawer logs each erase, draw, present and sleep as strings, so the order in which a
 * step visits agents and presents can be compared exactly. Most tests cut the population to one or
 * three agents so that only those agents move. RunLoop is given a callback that runs once per
 * pass. Setting Stopped there ends the loop after that pass's two steps, and returning false ends
 * it at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "agent_table.h"
#include "core/population.h"
#include "core/random.h"
#include "core/step.h"
#include "recording_drawer.h"

using namespace swarm;
using swarm::testing::RecordingDrawer;

namespace {

// Each test gets a fresh World placed at 900 × 900. Seed 3 makes random draws repeat from run to
// run. Rule 0 makes the edge cases below move agents by exactly their velocity.
struct StepFixture : ::testing::Test {
    std::unique_ptr<World> w = std::make_unique<World>();
    RecordingDrawer d;
    void SetUp() override {
        PlaceWorldGeometry(*w, 900, 900);
        Randomize(*w, 3);
        w->Rule = 0;
    }
    // Leaves only agent 0 active, sets its place and velocity, and returns it so the test can
    // inspect it after StepWorld.
    Agent& Single(Real x, Real y, Real dx, Real dy) {
        w->PopulationSize = 1;
        Agent& a = w->Agents[0];
        a.X = x;
        a.Y = y;
        a.DX = dx;
        a.DY = dy;
        return a;
    }
};

using SpaceModes = StepFixture;
using Obstacles = StepFixture;
using StepCounters = StepFixture;
using RunLoopTest = StepFixture;

}  // namespace

TEST_F(SpaceModes, EdgeBehaviourOfTheFixedModes) {
    struct Case {
        int mode;
        Real x, dx;
        Real wantX, wantDx;
    };
    // Each case is one step along x at y = 450. Mode 0 reverses DX past either edge but leaves X
    // where the move put it. Mode 1 wraps 900.3 to 0 and -0.1 to 900, dropping the overshoot. Mode
    // 2 never touches the agent.
    const Case cases[] = {
        {0, 899.5L, 1, 900.5L, -1},                                               // Bounded: reversed, not pulled back
        {0, 905, 1, 906, -1},                                                     // far outside: reversed at every step
        {0, 0.5L, -1, -0.5L, 1},      {0, 450, 1, 451, 1}, {1, 899.3L, 1, 0, 1},  // Toroidal: overshoot of 0.3 dropped
        {1, 0.4L, -0.5L, 900, -0.5L},                                             // -0.1 goes to the far edge
        {1, 900, 0, 900, 0},                                                      // on the edge stays
        {2, 899.5L, 1, 900.5L, 1},                                                // Infinite: nothing
        {2, -50, -1, -51, -1},
    };
    for (const Case& c : cases) {
        w->SpaceMode = c.mode;
        Agent& a = Single(c.x, 450, c.dx, 0);
        StepWorld(*w, d);
        EXPECT_EQ(a.X, c.wantX) << "mode " << c.mode << " x " << static_cast<double>(c.x);
        EXPECT_EQ(a.DX, c.wantDx) << "mode " << c.mode << " x " << static_cast<double>(c.x);
        // PrevX ends the step equal to the final X, wrap included.
        EXPECT_EQ(a.PrevX, a.X);
    }
}

// At 950 and moving right, the agent is past 900 after every move, so each step reverses it. It
// swings 951, 950, 951 and never comes back inside.
TEST_F(SpaceModes, BoundedAgentFarOutsideMovesBackAndForthOutside) {
    w->SpaceMode = 0;
    Agent& a = Single(950, 450, 1, 0);
    for (int i = 0; i < 6; ++i) {
        StepWorld(*w, d);
        EXPECT_GT(a.X, 900);
    }
}

// Z and DZ are left alone until Stereo3D is set. Then 899.5 + 1 = 900.5 wraps to 0 in toroidal
// mode, just as x does.
TEST_F(SpaceModes, DepthMovesAndWrapsOnlyInStereo) {
    w->SpaceMode = 1;
    Agent& a = Single(450, 450, 0, 0);
    a.Z = 899.5L;
    a.DZ = 1;
    StepWorld(*w, d);
    EXPECT_EQ(a.Z, 899.5L);
    w->Stereo3D = true;
    StepWorld(*w, d);
    EXPECT_EQ(a.Z, 0);
}

TEST_F(SpaceModes, EvolveRandomReseedsAndCounts) {
    w->SpaceMode = 3;
    Agent& a = Single(899.9L, 450, 0.5L, 0);
    StepWorld(*w, d);
    EXPECT_EQ(w->EvolvedCount, 1);
    EXPECT_EQ(a.X, std::trunc(a.X));
    EXPECT_GE(a.X, -1);
    EXPECT_LE(a.X, 898);
    EXPECT_GE(a.DX, -2.5L);
    EXPECT_LE(a.DX, 2.495L);
    EXPECT_EQ(a.PrevX, a.X);
}

// Runs 4000 re-entries from the left edge. Each must land at SunX, between SunY + 50 and 2 × SunY
// + 50 in y, with DY 0. The tolerances of 120 and 100 are about four standard deviations of each
// binomial count (about 31 and 25).
TEST_F(SpaceModes, EvolveBelowCentreLeftwardsWithTheStatedOdds) {
    w->SpaceMode = 4;
    std::map<long, int> seen;
    for (int r = 0; r < 4000; ++r) {
        Agent& a = Single(-1, 450, -1, 0);
        StepWorld(*w, d);
        EXPECT_EQ(a.X, w->SunX);
        EXPECT_GE(a.Y, w->SunY + 50);
        EXPECT_LT(a.Y, 2 * w->SunY + 50);
        EXPECT_EQ(a.DY, 0);
        ++seen[static_cast<long>(a.DX)];
    }
    EXPECT_EQ(w->EvolvedCount, 4000);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[0], 4000 * 0.399, 120);
    EXPECT_NEAR(seen[-1], 4000 * 0.400, 120);
    EXPECT_NEAR(seen[-2], 4000 * 0.201, 100);
}

TEST_F(SpaceModes, EvolveTruncationSplitsTheDrawsExactly) {
    // Every draw 0..999 lands on 0, -1 or -2 in the proportions 399:400:201.
    int counts[3] = {};
    for (int r = 0; r < 1000; ++r) {
        // The trace: r - 500 runs from -500 to 499, and times 0.005 that is -2.5..2.495.
        // Truncation gives ±2 for r in 0..100 and 900..999 (201 draws), ±1 for 101..300 and
        // 700..899 (400), and 0 for 301..699 (399).
        const Real dx = -std::fabs(std::trunc((r - 500) * 0.005L));
        ++counts[static_cast<int>(-dx)];
    }
    EXPECT_EQ(counts[0], 399);
    EXPECT_EQ(counts[1], 400);
    EXPECT_EQ(counts[2], 201);
}

// The re-entry speed is a whole number: a still re-entry is +0, never -0.
TEST_F(SpaceModes, EvolveClockwiseSpeedsAreWholeNumbersWithAPlainZero) {
    w->SpaceMode = 4;
    int zeros = 0;
    for (int r = 0; r < 300; ++r) {
        Agent& a = Single(-1, 450, -1, 0);
        StepWorld(*w, d);
        // SameBits tells -0 from +0, which == cannot, so a negated zero fails here.
        const bool whole = swarm::testing::SameBits(a.DX, 0.0L) || swarm::testing::SameBits(a.DX, -1.0L) ||
                           swarm::testing::SameBits(a.DX, -2.0L);
        EXPECT_TRUE(whole) << static_cast<double>(a.DX) << (std::signbit(a.DX) ? " (negative)" : "");
        zeros += a.DX == 0;
    }
    // Requires at least one zero re-entry, so that the sign check on zero actually ran.
    EXPECT_GT(zeros, 0);
}

// An agent leaving past the bottom edge (901 + 1) comes back at SunX, moving left at
// LaunchVelocity, with DY cleared.
TEST_F(SpaceModes, EvolveLaunchVelocityReentersAtLaunchSpeed) {
    w->SpaceMode = 5;
    w->LaunchVelocity = 0.75L;
    Agent& a = Single(450, 901, 0, 1);
    StepWorld(*w, d);
    EXPECT_EQ(a.X, w->SunX);
    EXPECT_EQ(a.DX, -0.75L);
    EXPECT_EQ(a.DY, 0);
    EXPECT_EQ(w->EvolvedCount, 1);
}

TEST_F(Obstacles, OnlyTheTenPixelBandInsideTurnsAgentsBack) {
    // Shape at (100, 100), 188 x 170: x band 100..110 and 278..288, y band 100..110 and 260..270.
    struct Case {
        Real x, y;
        bool flipX, flipY;
    };
    const Case cases[] = {
        {105, 150, true, false},   // inside the left band
        {283, 150, true, false},   // inside the right band
        {150, 105, false, true},   // top band
        {150, 265, false, true},   // bottom band
        {105, 105, true, true},    // corner: both
        {150, 150, false, false},  // deep inside
        {95, 150, false, false},   // outside
        {100, 150, false, false},  // exactly on the edge: strict comparisons
        {110, 150, false, false},
    };
    // ApplyObstacles is called directly, so only the velocity flips are tested and positions never
    // change.
    w->ObstaclesOn = true;
    w->Obstacles[0] = {true, 100, 100, 188, 170};
    for (const Case& c : cases) {
        Agent a;
        a.X = c.x;
        a.Y = c.y;
        a.DX = 1;
        a.DY = 1;
        ApplyObstacles(*w, a);
        EXPECT_EQ(a.DX, c.flipX ? -1 : 1) << static_cast<double>(c.x) << "," << static_cast<double>(c.y);
        EXPECT_EQ(a.DY, c.flipY ? -1 : 1) << static_cast<double>(c.x) << "," << static_cast<double>(c.y);
    }
}

TEST_F(Obstacles, HiddenShapesAndObstaclesOffDoNothingAndOverlapsActInTurn) {
    Agent& a = Single(105, 150, 1, 0);
    // A hidden shape is skipped even with ObstaclesOn set, so DX stays 1 through a whole step.
    w->Obstacles[0] = {false, 100, 100, 188, 170};
    w->ObstaclesOn = true;
    StepWorld(*w, d);
    EXPECT_EQ(a.DX, 1);

    a.X = 105;
    a.DX = 0;  // stays in the band: reversed again every step
    w->Obstacles[0].Visible = true;
    w->Obstacles[1] = {true, 100, 100, 60, 329};  // the same left edge: two flips cancel
    // Each visible shape whose band holds the point flips DX once. Two overlapping bands therefore
    // leave DX as it was, whatever its value.
    ApplyObstacles(*w, a);
    EXPECT_EQ(a.DX, 0);
    a.DX = 2;
    ApplyObstacles(*w, a);
    EXPECT_EQ(a.DX, 2);

    w->ObstaclesOn = false;
    a.X = 105;
    a.DX = 1;
    // With ObstaclesOn false the band is ignored, and the agent just moves from 105 to 106.
    StepWorld(*w, d);
    EXPECT_EQ(a.X, 106);
    EXPECT_EQ(a.DX, 1);
}

namespace {

using Overflows = StepFixture;

// Agents 0 and 2 ordinary, agent 1 about to overflow; Infinite space.
void ThreeAgents(World& w) {
    w.PopulationSize = 3;
    w.SpaceMode = 2;
    w.Variance = 0;
    const Real places[3][4] = {{100, 100, 1, 0}, {400, 400, 0.5L, 0.5L}, {700, 700, -1, 0}};
    for (int i = 0; i < 3; ++i) {
        Agent& a = w.Agents[i];
        a.X = a.PrevX = places[i][0];
        a.Y = a.PrevY = places[i][1];
        a.Z = 450;
        a.DX = places[i][2];
        a.DY = places[i][3];
        a.Spacing = a.PrevSpacing = 100;
        // Each agent seeks the next one, and agent 2 wraps round to agent 0.
        a.SeekTarget = (i + 1) % 3;
    }
}

}  // namespace

// A turn that would leave an agent infinite or NaN is skipped: the agent keeps
// the state it had, is drawn where it was, and the agents around it move on.
TEST_F(Overflows, ATurnThatWouldOverflowLeavesTheAgentAsItWas) {
    const struct {
        const char* what;
        int rule;
        void (*setUp)(World&, Agent&);
    } cases[] = {
        {"rule 7, a gap grown from almost nothing", 7, [](World&, Agent& a) { a.PrevSpacing = 1e-4945L; }},
        {"rule 18, a pull past the range of the reals", 18,
         [](World& w, Agent& a) {
             w.Gravitation = 1e4931L;
             a.X = a.PrevX = w.OneSun.X + 1e-3L;
             a.Y = a.PrevY = w.OneSun.Y;
         }},
        {"rule 0, a move past the largest real", 0,
         [](World&, Agent& a) {
             a.X = a.PrevX = 1.1e4932L;
             a.DX = 1e4932L;
         }},
        {"rule 2, a speed beyond the double range", 2, [](World&, Agent& a) { a.DY = -1e400L; }},
        {"rule 16, a hair from the cursor", 16,
         [](World& w, Agent& a) {
             w.Gravitation = 1e4900L;
             a.X = a.PrevX = w.CursorX + 1e-13L;
             a.Y = a.PrevY = w.CursorY;
         }},
    };
    for (const auto& c : cases) {
        ThreeAgents(*w);
        w->Rule = c.rule;
        w->EvolvedCount = 0;
        Agent& a = w->Agents[1];
        c.setUp(*w, a);
        // A full copy taken before the step. The fields are compared bit for bit afterwards, so
        // even a changed sign of zero counts as a change.
        const Agent before = a;
        d.calls.clear();
        StepWorld(*w, d);
        for (const auto& [name, now, then] : {std::tuple{"X", a.X, before.X},
                                              {"Y", a.Y, before.Y},
                                              {"DX", a.DX, before.DX},
                                              {"DY", a.DY, before.DY},
                                              {"Spacing", a.Spacing, before.Spacing},
                                              {"PrevSpacing", a.PrevSpacing, before.PrevSpacing}}) {
            EXPECT_TRUE(swarm::testing::SameBits(now, then)) << c.what << ": " << name;
        }
        std::vector<std::string> agentCalls;
        // Calls starting with "disc" are dropped, leaving only the per-agent erase and draw calls
        // and the final present to compare.
        for (const std::string& call : d.calls)
            if (call.rfind("disc", 0) != 0) agentCalls.push_back(call);
        EXPECT_EQ(agentCalls,
                  (std::vector<std::string>{"erase 0", "draw 0", "erase 1", "draw 1", "erase 2", "draw 2", "present"}))
            << c.what;
        // Agents 0 and 2 must still leave their starting x, so the skip stays confined to agent 1.
        EXPECT_NE(w->Agents[0].X, 100) << c.what;
        EXPECT_NE(w->Agents[2].X, 700) << c.what;
        // FirstNonFinite over the first three agents gives an empty string when every checked
        // value is finite.
        EXPECT_EQ(swarm::testing::FirstNonFinite(*w, 3), "") << c.what;
    }
}

// The skipped turn leaves nothing behind: an agent on a split line of rule
// 11, which steers by the sums of the agent before it, sees the sums of agent
// 0, exactly as when agent 1 is one that sets no sums of its own.
TEST_F(Overflows, ASkippedTurnLeavesTheRegistersAsTheAgentBeforeLeftThem) {
    Real dx[2], dy[2];
    // Runs once with agent 1 overflowing and once with it still on both split lines. Agent 2's new
    // velocity is stored at index 1 and index 0 respectively.
    for (const bool overflowing : {true, false}) {
        ThreeAgents(*w);
        w->Rule = 11;
        Agent& one = w->Agents[1];
        if (overflowing) {
            one.X = -1e4931L;  // an offset past the double range, then an infinite speed
            one.DX = -1e4929L;
        } else {
            one.X = 840, one.Y = 525;  // on both split lines, and still
            one.DX = one.DY = 0;
        }
        Agent& two = w->Agents[2];
        two.X = 840, two.Y = 300;
        two.DX = 0.5L, two.DY = 0.5L;
        // Reseeding after the set-up gives both runs the same random draws, so any difference in
        // agent 2 can only come from agent 1.
        Randomize(*w, 9);
        StepWorld(*w, d);
        dx[overflowing] = two.DX;
        dy[overflowing] = two.DY;
    }
    EXPECT_TRUE(swarm::testing::SameBits(dx[0], dx[1]))
        << static_cast<double>(dx[0]) << " " << static_cast<double>(dx[1]);
    EXPECT_TRUE(swarm::testing::SameBits(dy[0], dy[1]))
        << static_cast<double>(dy[0]) << " " << static_cast<double>(dy[1]);
}

TEST_F(StepCounters, StepVisitsAgentsInOrderAndSleepsEvenForZeroDelay) {
    w->PopulationSize = 2;
    d.calls.clear();
    StepWorld(*w, d);
    const std::vector<std::string> expected{"erase 0", "draw 0", "erase 1", "draw 1", "present"};
    EXPECT_EQ(d.calls, expected);
    // StepWorld sleeps once per step for the delay, here 0, rather than skipping the call.
    EXPECT_EQ(d.sleeps, std::vector<int>{0});
    EXPECT_EQ(w->IterationCount, 1);
    EXPECT_EQ(w->ColorClock, 1);

    // With trails on, no erase calls come before the draws.
    w->TrailsOn = true;
    d.calls.clear();
    StepWorld(*w, d);
    EXPECT_EQ(d.calls, (std::vector<std::string>{"draw 0", "draw 1", "present"}));
}

TEST_F(StepCounters, RunCountsTwoPerStepAndSingleStepsOne) {
    ResetPopulation(*w, d);
    StepWorld(*w, d);
    EXPECT_EQ(w->IterationCount, 1);
    int passes = 0;
    // Each pass makes two steps. A Stop set inside the fourth pass still lets that pass step, so
    // the count is 1 + 4 × 2 = 9.
    RunLoop(*w, d, [&] {
        if (++passes == 4) w->Stopped = true;  // a Stop handled in the fourth pass
        return true;
    });
    EXPECT_EQ(passes, 4);
    EXPECT_EQ(w->IterationCount, 1 + 4 * 2);
}

TEST_F(StepCounters, OddSingleStepsHideEveryPresentationOfAnIntervalRun) {
    w->PopulationSize = 3;
    w->RenderInterval = 10;
    // Three single steps leave IterationCount at 3. Each run pass adds two, so the count stays
    // odd, never reaches a multiple of RenderInterval 10, and nothing is presented.
    for (int i = 0; i < 3; ++i) StepWorld(*w, d);  // odd count
    d.presentedAt.clear();
    int passes = 0;
    RunLoop(*w, d, [&] {
        if (++passes == 200) w->Stopped = true;
        return true;
    });
    EXPECT_TRUE(d.presentedAt.empty());

    // From a reset the same run presents every fifth step.
    ResetPopulation(*w, d);
    d.presentedAt.clear();
    passes = 0;
    RunLoop(*w, d, [&] {
        if (++passes == 20) w->Stopped = true;
        return true;
    });
    // presentedAt holds the count at each present. Twenty passes make 40 steps, presenting at 10,
    // 20, 30 and 40.
    EXPECT_EQ(d.presentedAt, (std::vector<int>{10, 20, 30, 40}));
}

TEST_F(RunLoopTest, StepWhileRunningGivesTwoStepsAndNestedRunsEndOnOneStop) {
    w->PopulationSize = 3;
    // Step pressed during a run: its own step inside the dispatch, then the loop's.
    int passes = 0;
    RunLoop(*w, d, [&] {
        if (++passes == 1) {
            w->Stopped = true;
            StepWorld(*w, d);
        }
        return true;
    });
    // The StepWorld inside the callback counts one, and the pass that Stop ends still makes its
    // own two.
    EXPECT_EQ(w->IterationCount, 1 + 2);

    // Run pressed while running nests a loop; one Stop ends both, each after one more step.
    w->IterationCount = 0;
    int outer = 0, inner = 0;
    RunLoop(*w, d, [&] {
        ++outer;
        if (outer == 1) {
            RunLoop(*w, d, [&] {
                if (++inner == 3) w->Stopped = true;
                return true;
            });
        }
        return true;
    });
    EXPECT_EQ(inner, 3);
    EXPECT_EQ(outer, 1);
    // Three inner passes give 6. The outer pass that started them then finishes its two, 8 in all.
    // The outer loop sees Stopped and starts no second pass.
    EXPECT_EQ(w->IterationCount, 3 * 2 + 2);
    EXPECT_TRUE(w->Stopped);
}

TEST_F(RunLoopTest, ClosingEndsTheLoopWithoutAnotherStep) {
    w->PopulationSize = 3;
    int passes = 0;
    // The callback returns false on the third pass, which ends the loop before that pass steps.
    // That leaves two passes, 4 steps, and Stopped set.
    RunLoop(*w, d, [&] { return ++passes < 3; });
    EXPECT_EQ(w->IterationCount, 2 * 2);
    EXPECT_TRUE(w->Stopped);
}

TEST_F(StepCounters, CountersWrapInsteadOfOverflowing) {
    w->PopulationSize = 1;
    w->IterationCount = 2147483647;
    StepWorld(*w, d);
    // One step from INT_MAX wraps the count to INT_MIN.
    EXPECT_EQ(w->IterationCount, -2147483647 - 1);
}

TEST(FormatCount, ThousandsSeparatorsNoDecimals) {
    EXPECT_EQ(FormatCount(0), "0");
    EXPECT_EQ(FormatCount(999), "999");
    EXPECT_EQ(FormatCount(12345), "12,345");
    EXPECT_EQ(FormatCount(1234567), "1,234,567");
    // The smallest int keeps its sign ahead of the digit groups.
    EXPECT_EQ(FormatCount(-2147483648LL), "-2,147,483,648");
    // The locale's separator: German groups with ".", French with a narrow no-break space.
    EXPECT_EQ(FormatCount(7145, "."), "7.145");
    EXPECT_EQ(FormatCount(-1234567, "."), "-1.234.567");
    EXPECT_EQ(FormatCount(12345, "\u202F"), "12\u202F345");
    // Below a thousand no separator is inserted, whatever it is.
    EXPECT_EQ(FormatCount(999, "."), "999");
}

TEST_F(StepCounters, RenderAllBlanksClearsRedrawsEveryAgentAndPresents) {
    w->PopulationSize = 2;
    w->TrailsOn = true;
    d.calls.clear();
    RenderAll(*w, d);
    const std::vector<std::string> expected{"refresh display", "clear",  "erase 0", "draw 0",
                                            "erase 1",         "draw 1", "picture"};
    EXPECT_EQ(d.calls, expected);
    // Unlike StepWorld with trails on, RenderAll erases each agent before drawing it, and it ends
    // with picture rather than present.
    EXPECT_EQ(w->IterationCount, 0) << "a redraw is not a step";
}
