/*
 * Checks the random draw and the population reset built on it. Random steps a linear congruential
 * state kept in RandomState. ResetPopulation draws each agent's position, velocity and sex from it
 * in a fixed order, zeroes the run counters, and has the drawer refresh, clear, then erase and
 * draw each agent. The reset tests watch those calls through a RecordingDrawer and replay the
 * draws on a copy of the World.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/population.h"
#include "core/random.h"
#include "recording_drawer.h"

using namespace swarm;
using swarm::testing::RecordingDrawer;

TEST(Random, ZeroDrawsNothingAndOneIsAlwaysZero) {
    auto w = std::make_unique<World>();
    Randomize(*w, 42);
    const auto before = w->RandomState;
    EXPECT_EQ(Random(*w, 0), 0);
    // A range of 0 returns 0 without advancing the state; a range of 1 returns 0 but does advance
    // it.
    EXPECT_EQ(w->RandomState, before);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Random(*w, 1), 0);
    EXPECT_NE(w->RandomState, before);
}

TEST(Random, FollowsTheLinearCongruentialSequence) {
    auto w = std::make_unique<World>();
    Randomize(*w, 1);
    // state 1 -> 22695478: its bits 32..62 are 0; next state 22695477 * 22695478 + 1.
    EXPECT_EQ(Random(*w, 1000), 0);
    // The second result is bits 32 to 62 of the second state, taken modulo the range.
    const std::uint64_t s2 = 22695478ull * 22695477ull + 1ull;
    EXPECT_EQ(Random(*w, 1 << 30), static_cast<int>((s2 >> 32) & 0x7FFFFFFF) % (1 << 30));
}

TEST(Random, TwoOutcomesComeAboutEquallyOftenAndEveryResultIsInRange) {
    auto w = std::make_unique<World>();
    Randomize(*w, 20261216);
    int ones = 0;
    for (int i = 0; i < 20000; ++i) ones += Random(*w, 2);
    // 20000 fair two-way draws have a standard deviation of about 71, so 400 allows more than five
    // of them.
    EXPECT_NEAR(ones, 10000, 400);
    for (int n : {3, 7, 1000, 1920}) {
        for (int i = 0; i < 2000; ++i) {
            const int r = Random(*w, n);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, n);
        }
    }
}

class ResetPopulationTest : public ::testing::Test {
protected:
    std::unique_ptr<World> w = std::make_unique<World>();
    RecordingDrawer d;
    void SetUp() override {
        PlaceWorldGeometry(*w, 1920, 1080);
        Randomize(*w, 7);
    }
};

TEST_F(ResetPopulationTest, SeedsWholePositionsAndSmallVelocitiesInRange) {
    w->IterationCount = 55;
    w->EvolvedCount = 9;
    w->ObstacleClickCount = 2;
    w->MaxNeighbourCount = 17;
    ResetPopulation(*w, d);
    EXPECT_EQ(w->IterationCount, 0);
    EXPECT_EQ(w->EvolvedCount, 0);
    EXPECT_EQ(w->ObstacleClickCount, 0);
    EXPECT_EQ(w->MaxNeighbourCount, 0);
    EXPECT_EQ(d.evolvedText, "0");
    // Random(1920) − 1 spans −1 to 1918 and Random(1080) − 1 spans −1 to 1078. (Random(1000) −
    // 500) × 0.002 spans −1 to 0.998.
    for (int i = 0; i < w->PopulationSize; ++i) {
        const Agent& a = w->Agents[i];
        EXPECT_EQ(a.Tag, i);
        EXPECT_EQ(a.X, std::trunc(a.X));
        EXPECT_GE(a.X, -1);
        EXPECT_LE(a.X, 1918);
        EXPECT_GE(a.Y, -1);
        EXPECT_LE(a.Y, 1078);
        EXPECT_GE(a.Z, -1);
        EXPECT_LE(a.Z, 1078);
        EXPECT_EQ(a.PrevX, a.X);
        EXPECT_EQ(a.PrevY, a.Y);
        for (Real v : {a.DX, a.DY, a.DZ}) {
            EXPECT_GE(v, -1.0L);
            EXPECT_LE(v, 0.998L);
        }
        EXPECT_LE(AgentSpeed(a), std::sqrt(2.0L));
        EXPECT_EQ(a.Spacing, 100);
        EXPECT_EQ(a.PrevSpacing, 100);
        EXPECT_EQ(a.Color, clWhite);
        EXPECT_EQ(a.Alive, 1);
        EXPECT_TRUE(a.Sex == 0 || a.Sex == 1);
    }
    EXPECT_EQ(w->Agents[300].Alive, 0) << "records beyond the population are left alone";
}

TEST_F(ResetPopulationTest, DrawsInTheStatedOrder) {
    auto expected = std::make_unique<World>();
    *expected = *w;
    ResetPopulation(*w, d);
    // X, Y, Z, DY, DX, DZ, Sex per agent, in index order.
    for (int i = 0; i < 3; ++i) {
        const Agent& a = w->Agents[i];
        EXPECT_EQ(a.X, Random(*expected, 1920) - 1);
        EXPECT_EQ(a.Y, Random(*expected, 1080) - 1);
        EXPECT_EQ(a.Z, Random(*expected, 1080) - 1);
        EXPECT_EQ(a.DY, (Random(*expected, 1000) - 500) * 0.002L);
        EXPECT_EQ(a.DX, (Random(*expected, 1000) - 500) * 0.002L);
        EXPECT_EQ(a.DZ, (Random(*expected, 1000) - 500) * 0.002L);
        EXPECT_EQ(a.Sex, Random(*expected, 2));
    }
}

TEST_F(ResetPopulationTest, ClearsPictureAndErasesThenDrawsEachAgent) {
    w->PopulationSize = 3;
    ResetPopulation(*w, d);
    // One refresh and one clear, then each agent is erased and drawn in index order.
    const std::vector<std::string> expected{"refresh", "clear",  "erase 0", "draw 0",
                                            "erase 1", "draw 1", "erase 2", "draw 2"};
    EXPECT_EQ(d.calls, expected);
}

TEST_F(ResetPopulationTest, KeepsSeekTargetsHeadwaysAndColorClock) {
    w->Agents[4].SeekTarget = 9;
    w->Agents[4].PrevHeadway = 12.5;
    w->Agents[4].NotDrawn = true;
    w->ColorClock = 77;
    ResetPopulation(*w, d);
    EXPECT_EQ(w->Agents[4].SeekTarget, 9);
    EXPECT_EQ(w->Agents[4].PrevHeadway, 12.5);
    // The reset clears NotDrawn, while the seek target, headway and colour clock survive it.
    EXPECT_FALSE(w->Agents[4].NotDrawn);
    EXPECT_EQ(w->ColorClock, 77);
}
