/*
 * Checks the swarm's perception queries (nearest neighbour, in-sight sums, cursor distance) and
 * the steering that turns their sums into a new velocity. The Perception fixture runs each query
 * once straight over the agent table and once through the mirror that BeginNeighbourScans fills,
 * so both paths must give one answer, and every query ends with EndNeighbourScans. A separate test
 * compares every bucketed sight query of a step, bit for bit, with ReferenceSumInSight while
 * agents move and are re-mirrored. The Steering tests pin BlendVelocity's weighting and zero
 * guard, and show that SteerAgent keeps the speed and draws on every call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "core/perception.h"
#include "core/random.h"
#include "core/rules.h"

using namespace swarm;

namespace {

// Picks the path a Perception case takes: Reference runs the query with no live mirror, so it
// reads the table; Mirror opens a scan first, so it reads the mirror.
enum class Scan { Reference, Mirror };

// Every perception case runs through the whole-table scan and through the mirror.
struct Perception : ::testing::TestWithParam<Scan> {
    // Held by pointer so the nearest-neighbour test can swap in a default World for each of its
    // cases.
    std::unique_ptr<World> w = std::make_unique<World>();
    void SetUp() override {
        PlaceWorldGeometry(*w, 1000, 800);
        Randomize(*w, 1);
        w->Variance = 0;
    }
    // Moves agent i and returns it, so a test can set a velocity in the same line; velocity,
    // colour and every other field keep their values.
    Agent& Put(int i, Real x, Real y, Real z = 0) {
        Agent& a = w->Agents[i];
        a.X = x;
        a.Y = y;
        a.Z = z;
        return a;
    }
    template <typename F>
    void Scanning(F f) {
        // Only Mirror opens a scan before the query, while EndNeighbourScans runs after it on both
        // paths.
        if (GetParam() == Scan::Mirror) BeginNeighbourScans(*w);
        f();
        EndNeighbourScans(*w);
    }
    // Returns what NearestNeighbour gives for agent i; the NearestIndex and NearestDistance it
    // leaves stay in the World for the caller to check.
    int Nearest(int i) {
        int n = -1;
        Scanning([&] { n = NearestNeighbour(*w, i); });
        return n;
    }
    // SumInSight leaves its results in NeighbourCount, SteerSumX and SteerSumY, which the tests
    // then read.
    void Sum(int i) {
        Scanning([&] { SumInSight(*w, i); });
    }
};

INSTANTIATE_TEST_SUITE_P(Scans, Perception, ::testing::Values(Scan::Reference, Scan::Mirror),
                         [](const auto& info) { return info.param == Scan::Mirror ? "Mirror" : "Reference"; });

struct Spot {
    int index;
    Real dx, dy;  // offset from agent 0
};

struct NearestCase {
    const char* what;
    std::vector<Spot> spots;
    int want;  // -1: nothing chosen, the registers keep 5 and 1.25
};

}  // namespace

TEST_P(Perception, NearestNeighbourComparesWithTheWholeDistanceSoFar) {
    // The cases fit a search that compares whole distances, keeps the first agent found on a tie,
    // starts from a bound of 10000 that no distance at or past it beats, and ignores the preset
    // registers. 5.7 and 5.3 both count as 5, so agent 3, found first, stays. 4.9 counts as 4 and
    // beats 5. 0.5 and 0 both count as 0, so agent 1 stays.
    const NearestCase cases[] = {
        {"5.3 is not below the whole number 5", {{3, 5.7L, 0}, {7, 5.3L, 0}}, 3},
        {"same whole part: lower index", {{3, 5.3L, 0}, {7, 5.7L, 0}}, 3},
        {"smaller whole part wins", {{3, 5.7L, 0}, {7, 0, 4.9L}}, 7},
        {"same place, but a lower index under a pixel away", {{1, 0.5L, 0}, {2, 0, 0}}, 1},
        {"same place", {{1, 3, 4}, {2, 0, 0}}, 2},
        {"just under 10000", {{4, 9999.5L, 0}}, 4},
        {"10000 is never chosen", {{4, 10000, 0}, {6, 6000, 8000}}, -1},
    };
    for (const NearestCase& c : cases) {
        // A fresh World and SetUp per case, so no agent or register from the previous case carries
        // over.
        w = std::make_unique<World>();
        SetUp();
        w->PopulationSize = 8;
        // Agents 20000 apart from 50000 on are all farther than 10000 from agent 0, so only the
        // case's spots can be chosen.
        for (int i = 0; i < 8; ++i) Put(i, 50000 + 20000 * i, 0);  // far from everyone
        Put(0, 100, 100);
        for (const Spot& s : c.spots) Put(s.index, 100 + s.dx, 100 + s.dy);
        // Distances of 5 are still chosen over this 1.25, so the presets are no bound; the last
        // case shows they stay untouched when nothing is chosen.
        w->NearestIndex = 5;
        w->NearestDistance = 1.25;
        const int got = Nearest(0);
        if (c.want < 0) {
            EXPECT_EQ(got, 5) << c.what;
            EXPECT_EQ(w->NearestDistance, 1.25) << c.what;
        } else {
            EXPECT_EQ(got, c.want) << c.what;
            EXPECT_EQ(w->NearestIndex, c.want) << c.what;
            // The register holds the same value AgentDistance computes for the chosen pair.
            EXPECT_EQ(w->NearestDistance, AgentDistance(*w, 0, c.want)) << c.what;
        }
    }
}

TEST_P(Perception, DepthEntersTheNearestDistanceOnlyInStereo) {
    w->PopulationSize = 3;
    Put(0, 100, 100, 0);
    Put(1, 105, 100, 100);  // planar 5, depth 100
    Put(2, 120, 100, 0);    // planar 20
    // Without Stereo3D agent 1 is 5 away in the plane and wins. With it, the depth of 100 puts
    // agent 1 about 100.1 away, so agent 2 at 20 wins.
    EXPECT_EQ(Nearest(0), 1);
    w->Stereo3D = true;
    EXPECT_EQ(Nearest(0), 2);
    EXPECT_DOUBLE_EQ(w->NearestDistance, 20);
    EXPECT_DOUBLE_EQ(AgentDistance(*w, 0, 1), 5);  // planar whatever Stereo3D
}

TEST_P(Perception, SightIsAStrictCubeWhoseDepthCountsWithoutStereo) {
    w->PopulationSize = 7;
    w->SightRadius = 10;
    Put(0, 100, 100, 50);
    Put(1, 109.999L, 100, 50).DX = 1;  // in
    Put(2, 110, 100, 50).DX = 10;      // on the face: out
    Put(3, 90, 95, 50).DX = 100;       // on the face: out
    Put(4, 100, 100, 60).DX = 1000;    // same place, depth 10 apart: out
    Put(5, 95, 91, 41).DX = 2;         // in, all three within
    Put(6, 100, 100, 50).DY = -3;      // same place: in
    w->NeighbourCount = 99;
    // Agents 1, 5 and 6 are inside all three strict bounds |d| < 10, and agent 0 itself is not
    // counted though agent 6 shares its place. So the count is 3, the DX sum is 1 + 2 + 0 = 3, and
    // the DY sum is agent 6's −3 alone. The preset 99 shows the count is overwritten, not added
    // to.
    Sum(0);
    EXPECT_EQ(w->NeighbourCount, 3);
    EXPECT_EQ(w->SteerSumX, 3);
    EXPECT_EQ(w->SteerSumY, -3);
}

// Offsets a hair inside or outside the cube's faces that round onto the face
// in double: only the extended coordinates decide. Forty agents, so the
// mirror answers through its buckets.
TEST_P(Perception, SightFacesAreDecidedOnTheExtendedCoordinates) {
    constexpr Real hair = 0x1p-57L;  // an extended ulp at 110, lost in double
    w->PopulationSize = 40;
    w->SightRadius = 10;
    // Parked 300 apart from 50000 on, far out of sight, so only agents 1 to 6 can be counted.
    for (int i = 0; i < 40; ++i) Put(i, 50000 + 300 * i, 50000, 50);
    Put(0, 100, 100, 50);
    Put(1, 110 - hair, 100, 50).DX = 1;               // in
    Put(2, 110 + hair, 100, 50).DX = 10;              // out
    Put(3, 90 + hair, 100 - 10 + hair, 50).DX = 100;  // in
    Put(4, 100, 90 - hair, 50).DX = 1000;             // out
    Put(5, 100, 100, 60 - hair).DX = 10000;           // in
    Put(6, 100, 100, 40 - hair).DX = 100000;          // out
    // Confirms the hair vanishes once 110 − hair is rounded to double, so only an extended
    // comparison puts agent 1 inside.
    ASSERT_EQ(static_cast<double>(Real{110} - hair), 110.0);
    Sum(0);
    EXPECT_EQ(w->NeighbourCount, 3);
    // 1 + 100 + 10000: each agent owns one decimal digit of the sum, so 10101 shows agents 1, 3
    // and 5, the three just inside a face, were counted.
    EXPECT_EQ(w->SteerSumX, 10101);
}

TEST_P(Perception, SightSumsAddInIndexOrderRoundingEachToDouble) {
    w->PopulationSize = 4;
    Put(0, 100, 100);
    Put(1, 101, 100).DX = 1e16L;
    Put(2, 102, 100).DX = 1;  // 1e16 + 1 rounds back to 1e16 in double
    Put(3, 103, 100).DX = -1e16L;
    Sum(0);
    EXPECT_EQ(w->NeighbourCount, 3);
    // In index order in double the running sum goes 1e16, 1e16, 0. Summing in extended precision,
    // or adding −1e16 before the 1, would leave 1.
    EXPECT_EQ(w->SteerSumX, 0);
}

TEST_P(Perception, TheMirrorFollowsAgentsMovedDuringTheStep) {
    w->PopulationSize = 3;
    Put(0, 100, 100);
    Put(1, 110, 100);
    Put(2, 200, 100);
    Scanning([&] {
        Put(2, 101, 100);
        // The move happens inside the scan; after MirrorAgent both paths find agent 2 one pixel
        // away rather than agent 1 at 10.
        MirrorAgent(*w, 2);
        EXPECT_EQ(NearestNeighbour(*w, 0), 2);
    });
}

// Guards the equivalence tests from passing vacuously: inside a step the
// scans read the mirror, and only the table when the mirror is not live.
TEST(PerceptionMirror, LiveMirrorIsWhatTheFastScansRead) {
    auto w = std::make_unique<World>();
    w->PopulationSize = 3;
    w->Agents[0].X = 100;
    w->Agents[1].X = 110;
    w->Agents[2].X = 150;
    BeginNeighbourScans(*w);
    // With agent 1 at 1e6 in the mirror, agent 2, 50 away, becomes the mirror's nearest.
    w->Mirror.X[1] = 1e6;  // the mirror now disagrees with the table
    EXPECT_EQ(NearestNeighbour(*w, 0), 2);
    // ReferenceScan makes the query read the table even while the mirror is live, and there agent
    // 1 is 10 away.
    w->ReferenceScan = true;
    EXPECT_EQ(NearestNeighbour(*w, 0), 1);
    w->ReferenceScan = false;
    EndNeighbourScans(*w);
    // After the scan closes, the table is read again.
    EXPECT_EQ(NearestNeighbour(*w, 0), 1);
}

// Every sight query of a step through the buckets, compared to the bit with
// the table scan, while the agents before it move as a step moves them: small
// steps, jumps across the world, departures far off the grid. The velocities
// mix magnitudes 1e16 apart, so summing in any order but the index order
// changes the sums.
TEST(SightBuckets, EveryQueryMatchesTheTableScanWhileAgentsMove) {
    struct Layout {
        const char* what;
        int agents, radius;
        bool stereo;
        Real spread, farOut;  // side of the square they start in; a jump far off the grid
    };
    const Layout layouts[] = {
        {"dense flock, everyone in sight", 700, 300, false, 160, 0},
        {"dense flock, some in sight", 500, 25, true, 300, 0},
        {"sparse world", 40, 60, false, 1000, 0},
        {"depth on", 300, 120, true, 800, 0},
        {"agents leaving for far outside", 200, 150, false, 600, 4e7L},
        {"dense crowd far outside", 120, 50, true, 100, 9e5L},
    };
    for (const Layout& l : layouts) {
        auto w = std::make_unique<World>();
        PlaceWorldGeometry(*w, 1000, 800);
        w->PopulationSize = l.agents;
        w->Rule = 2;
        w->SightRadius = l.radius;
        w->Stereo3D = l.stereo;
        std::uint64_t seed = 12345;
        // A 64-bit linear congruential generator of its own, apart from World's random state, so
        // each layout is reproducible; n-way choices come from its upper bits.
        auto next = [&seed](int n) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(n));
        };
        // Only the dense far-out crowd, with a far-out jump and a side under 200, starts at
        // farOut; every other layout starts at 100.
        const Real origin = l.farOut > 0 && l.spread < 200 ? l.farOut : 100;
        for (int i = 0; i < l.agents; ++i) {
            Agent& a = w->Agents[i];
            // Quarter-pixel positions across the spread; Z is a whole number from 300 up.
            a.X = origin + next(static_cast<int>(l.spread) * 4) * 0.25L;
            a.Y = origin + next(static_cast<int>(l.spread) * 4) * 0.25L;
            a.Z = 300 + next(static_cast<int>(l.spread));
            // Every third DX and every fifth DY is about 1e16 in size, so a sum taken in any other
            // order rounds differently.
            a.DX = (i % 3 == 0 ? 1e16L : 1) * (next(2) ? 1 : -1) + next(1000) * 0.001L;
            a.DY = (i % 5 == 0 ? -1e16L : 0.5L) + next(1000) * 0.001L;
        }
        BeginNeighbourScans(*w);
        // Makes sure the buckets, not the table, answer SumInSight in this layout.
        ASSERT_TRUE(w->Mirror.BucketsLive) << l.what;
        for (int i = 0; i < l.agents; ++i) {
            SumInSight(*w, i);
            const auto count = w->NeighbourCount;
            const double x = w->SteerSumX, y = w->SteerSumY;
            ReferenceSumInSight(*w, i);
            ASSERT_EQ(count, w->NeighbourCount) << l.what << ", agent " << i;
            // memcmp compares the doubles' bytes, so even a zero of the other sign counts as a
            // mismatch.
            ASSERT_EQ(0, std::memcmp(&x, &w->SteerSumX, sizeof x)) << l.what << ", agent " << i;
            ASSERT_EQ(0, std::memcmp(&y, &w->SteerSumY, sizeof y)) << l.what << ", agent " << i;

            // Agent i moves only after its own query, so each later query sees the agents before
            // it already moved, as in a step.
            Agent& a = w->Agents[i];
            switch (next(8)) {
                case 0: a.X += 700; break;                           // across the world
                // Layouts without a farOut leave X where it was.
                case 1: a.X = l.farOut > 0 ? l.farOut : a.X; break;  // far off the grid
                case 2: a.Y -= 45.5L; break;                         // out of its bucket
                default:
                    a.X += next(5) - 2;
                    a.Y += 0.5L * (next(5) - 2);
                    break;
            }
            if (l.stereo) a.Z += next(7) - 3;
            // Re-mirrors the moved agent, so the mirror matches the table again before the next
            // query.
            MirrorAgent(*w, i);
        }
        EndNeighbourScans(*w);
    }
}

TEST(CursorDistance, IsPlanarAndTruncated) {
    auto w = std::make_unique<World>();
    w->CursorX = 500;
    w->CursorY = 400;
    w->Stereo3D = true;
    Agent& a = w->Agents[0];
    a.Z = 300;
    const struct {
        Real x, y;
        std::int64_t want;
    } cases[] = {{503, 404, 5}, {503, 404.9L, 5}, {440, 320, 100}, {499.5L, 400, 0}, {500, 400, 0}};
    // (503, 404.9) is about 5.745 away and (499.5, 400) is 0.5 away; both truncate, to 5 and 0.
    // Stereo3D and the agent's Z of 300 play no part.
    for (const auto& c : cases) {
        a.X = c.x;
        a.Y = c.y;
        EXPECT_EQ(CursorDistance(*w, 0), c.want) << static_cast<double>(c.x) << ", " << static_cast<double>(c.y);
    }
}

TEST(Steering, BlendWeighsTheOwnVelocityByIndependence) {
    auto w = std::make_unique<World>();
    w->Independence = 300;
    w->NeighbourCount = 2;
    w->SteerSumX = 3;
    w->SteerSumY = -302;
    w->Agents[0].DX = 1;
    w->Agents[0].DY = 1;
    // The expectations fit (SteerSum + Independence × own velocity) / (NeighbourCount +
    // Independence), worked in extended and rounded to double: (3 + 300) / 302 and (−302 + 300) /
    // 302.
    BlendVelocity(*w);
    EXPECT_EQ(w->BlendX, static_cast<double>(303.0L / 302));
    EXPECT_EQ(w->BlendY, static_cast<double>(-2.0L / 302));
}

TEST(Steering, ExactZeroBlendComponentsBecomeOneHundredThousandth) {
    auto w = std::make_unique<World>();
    w->Independence = 5;
    w->NeighbourCount = 0;
    w->SteerSumX = 0;
    w->SteerSumY = 0;
    w->Agents[0].DX = -2;
    w->Agents[0].DY = 0;
    // X is −2 × 5 / 5 = −2. Y is 0 / 5, exactly zero, which is replaced by 0.00001.
    BlendVelocity(*w);
    EXPECT_EQ(w->BlendX, -2);
    EXPECT_EQ(w->BlendY, 0.00001);

    // No neighbours and no independence leaves nothing to weigh, and no 0/0.
    w->Independence = 0;
    BlendVelocity(*w);
    EXPECT_EQ(w->BlendX, 0.00001);
    EXPECT_EQ(w->BlendY, 0.00001);
}

TEST(Steering, SteerDrawsEvenWithoutVarianceAndKeepsTheSpeed) {
    auto w = std::make_unique<World>();
    Randomize(*w, 9);
    Agent& a = w->Agents[0];
    a.DX = 3;
    a.DY = 4;
    a.DZ = 0.25L;
    w->BlendX = 0;
    w->BlendY = 2;
    const std::uint64_t before = w->RandomState;
    // The blend (0, 2) points along +Y. The new velocity keeps the old speed, |(3, 4)| = 5, in
    // that direction, DZ is untouched, and a draw is taken even with no variance.
    SteerAgent(*w);
    EXPECT_NE(w->RandomState, before);
    EXPECT_NEAR(static_cast<double>(a.DX), 0, 1e-15);
    EXPECT_DOUBLE_EQ(static_cast<double>(a.DY), 5);
    EXPECT_EQ(a.DZ, 0.25L);

    a.DX = a.DY = 0;  // a still agent stays still
    // A speed of 0 stays 0, whatever the blend.
    SteerAgent(*w);
    EXPECT_EQ(a.DX, 0);
    EXPECT_EQ(a.DY, 0);
}

TEST(Steering, JitterStaysWithinHalfTheVarianceInThousandthsOfARadian) {
    auto w = std::make_unique<World>();
    Randomize(*w, 4);
    w->Variance = 200;
    Agent& a = w->Agents[0];
    double lowest = 1, highest = -1;
    // Starting from heading 0 with a blend along it, each heading is the jitter alone. Half of 200
    // thousandths is ±0.1 rad, and 2000 draws reach both ends.
    for (int k = 0; k < 2000; ++k) {
        a.DX = 1;
        a.DY = 0;
        w->BlendX = 1;
        w->BlendY = 0;
        SteerAgent(*w);
        const double h = std::atan2(static_cast<double>(a.DY), static_cast<double>(a.DX));
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
    }
    EXPECT_NEAR(lowest, -0.1, 1e-9);
    EXPECT_NEAR(highest, 0.1, 1e-9);
}

TEST(Steering, SeekAndFleeWeighTheOffsetAsOneNeighbour) {
    auto w = std::make_unique<World>();
    w->Independence = 1;
    w->CurrentAgent = 0;
    Agent& a = w->Agents[0];
    a.X = 10;
    a.Y = 20;
    a.DX = 1;
    a.DY = 0;
    // The offset (0, 100) is weighed as one neighbour: blend = ((0, 100) + 1 × (1, 0)) / 2 = (0.5,
    // 50), and the new heading is the blend's.
    SeekPoint(*w, 10, 120);
    EXPECT_EQ(w->NeighbourCount, 1);
    EXPECT_EQ(w->SteerSumX, 0);
    EXPECT_EQ(w->SteerSumY, 100);
    EXPECT_EQ(w->BlendX, 0.5);
    EXPECT_EQ(w->BlendY, 50);
    EXPECT_DOUBLE_EQ(std::atan2(static_cast<double>(a.DY), static_cast<double>(a.DX)), std::atan2(50.0, 0.5));

    a.DX = 1;
    a.DY = 0;
    // Fleeing negates the offset, so the sum is (0, −100) and the agent turns toward −Y.
    FleePoint(*w, 10, 120);
    EXPECT_EQ(w->SteerSumY, -100);
    EXPECT_LT(a.DY, 0);
}

TEST(Steering, RuleTwoAloneGoesStraightAndLeftwardsTurnsJustBelowPi) {
    auto w = std::make_unique<World>();
    Randomize(*w, 2);
    w->PopulationSize = 2;
    w->Rule = 2;
    NullDrawer d;
    Agent& a = w->Agents[0];
    // 5000 away, so agent 0 has no one in sight and the rule keeps its velocity.
    w->Agents[1].X = 5000;  // out of sight
    a.X = 100;
    a.Y = 100;
    a.DX = 0.6L;
    a.DY = 0.8L;
    ApplyRule(*w, d, 0);
    EXPECT_EQ(w->NeighbourCount, 0);
    EXPECT_NEAR(static_cast<double>(a.DX), 0.6, 1e-15);
    EXPECT_NEAR(static_cast<double>(a.DY), 0.8, 1e-15);

    a.DX = -1;
    a.DY = 0;
    // A heading of exactly π blends to (−1, 0). The exact-zero Y becomes 0.00001, so the heading
    // comes out at atan2(0.00001, −1), just under π.
    ApplyRule(*w, d, 0);
    const double heading = std::atan2(static_cast<double>(a.DY), static_cast<double>(a.DX));
    EXPECT_LT(heading, std::numbers::pi);
    EXPECT_NEAR(heading, std::numbers::pi - 0.00001, 1e-12);
}
