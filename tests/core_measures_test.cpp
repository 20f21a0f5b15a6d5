/*
 * Tests swarm measures on worlds built directly from lists of placed agents. MakeWorld writes
 * positions and velocities into a World. Measure, or MeasureSwarm with a reused MeasureScratch,
 * then returns a SwarmMeasures. Small hand-built scenes (lattices, a ring, a row, flocks across
 * the torus's edges) check each measure against numbers worked out by hand. Seeded random scenes
 * check the fast path against the local every-pair BruteForce and, bit for bit, against
 * MeasureSwarmReference. Further tests check that measuring leaves the World's bytes untouched,
 * allocates nothing once the scratch is warm, follows the state thresholds and keeps a fixed
 * column order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/measures.h"
#include "core/world.h"
#include "counting_new.h"

namespace swarm {
namespace {

constexpr double kPi = std::numbers::pi;

// Position and per-step velocity of one agent, as the tests write them into the World.
struct Placed {
    double x, y, dx, dy;
};

// Fills the first agents.size() slots of w->Agents and sets PopulationSize to that count. Agents
// is indexed without a check, so the list must fit in it. The defaults are sight 50 and a 900 by
// 900 world, and the hand-worked numbers in the tests below rely on them.
std::unique_ptr<World> MakeWorld(const std::vector<Placed>& agents, SpaceKind space = SpaceKind::Bounded,
                                 int sight = 50, int width = 900, int height = 900) {
    auto w = std::make_unique<World>();
    w->PopulationSize = static_cast<int>(agents.size());
    // SpaceMode holds the plain number of the SpaceKind, converted by ToInt.
    w->SpaceMode = ToInt(space);
    w->SightRadius = sight;
    w->WorldWidth = width;
    w->WorldHeight = height;
    for (std::size_t i = 0; i < agents.size(); ++i) {
        Agent& a = w->Agents[i];
        a.X = agents[i].x;
        a.Y = agents[i].y;
        a.DX = agents[i].dx;
        a.DY = agents[i].dy;
    }
    return w;
}

// Builds a fresh MeasureScratch on every call, so it allocates; tests that count allocations or
// measure many scenes pass a scratch of their own.
SwarmMeasures Measure(const World& w) {
    MeasureScratch scratch;
    return MeasureSwarm(w, scratch);
}

// A square lattice of side k round (cx, cy), spacing d, everyone with the same velocity.
std::vector<Placed> Lattice(int k, double cx, double cy, double d, double dx, double dy) {
    std::vector<Placed> out;
    // Offsets are (c - (k - 1) / 2) * d, so the lattice is centred on (cx, cy). For k = 7 and d =
    // 20 they run -60, -40, ..., 60; for k = 6 and d = 12 they run -30, -18, ..., 30.
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) out.push_back({cx + (c - (k - 1) / 2.0) * d, cy + (r - (k - 1) / 2.0) * d, dx, dy});
    return out;
}

// A 7 by 7 lattice at spacing 20, all moving at (2, 1). Every speed is sqrt(4 + 1), so the spread
// is zero and the nearest neighbour is 20. With sight 50 each agent links to its row and column
// neighbours, which makes one cluster.
TEST(Measures, AllHeadingsEqualArePolarized) {
    const auto w = MakeWorld(Lattice(7, 450, 450, 20, 2, 1));
    const SwarmMeasures m = Measure(*w);
    EXPECT_EQ(m.Agents, 49);
    EXPECT_EQ(m.Resting, 0);
    EXPECT_NEAR(m.Polarization, 1, 1e-12);
    EXPECT_NEAR(m.Rotation, 0, 1e-12);
    EXPECT_EQ(m.State, CollectiveState::Polarized);
    EXPECT_NEAR(m.MeanSpeed, std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(m.SpeedSpread, 0, 1e-12);
    EXPECT_NEAR(m.NearestNeighbour, 20, 1e-9);
    EXPECT_EQ(m.Clusters, 1);
}

TEST(Measures, RingCirclingItsCentreMills) {
    std::vector<Placed> ring;
    constexpr int n = 36;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * kPi * i / n;
        // The velocity (-3 sin t, 3 cos t) is tangent to the ring of radius 100 at angle t, so all
        // agents circle the centre the same way. The headings sum to zero while rotation is full,
        // and cohesion equals the radius.
        ring.push_back({450 + 100 * std::cos(t), 450 + 100 * std::sin(t), -3 * std::sin(t), 3 * std::cos(t)});
    }
    // The ring lies between 350 and 550 on both axes, well inside the 900 by 900 world, so all
    // three spaces must give the same answers.
    for (const SpaceKind space : {SpaceKind::Bounded, SpaceKind::Toroidal, SpaceKind::Infinite}) {
        const auto w = MakeWorld(ring, space);
        const SwarmMeasures m = Measure(*w);
        EXPECT_NEAR(m.Rotation, 1, 1e-12) << ToInt(space);
        EXPECT_NEAR(m.Polarization, 0, 1e-12) << ToInt(space);
        EXPECT_EQ(m.State, CollectiveState::Milling) << ToInt(space);
        EXPECT_NEAR(m.Cohesion, 100, 1e-9) << ToInt(space);
        // Neighbours on the ring are 2 * 100 * sin(pi / 36) apart, within the sight radius.
        EXPECT_NEAR(m.NearestNeighbour, 200 * std::sin(kPi / n), 1e-9) << ToInt(space);
        EXPECT_EQ(m.Clusters, 1) << ToInt(space);
    }
}

// For N independent random headings N * Op^2 has mean 1 (Op about 1/sqrt(N)).
// Over 200 draws of 100 agents the mean of N * Op^2 has a standard deviation of
// about 0.07; the tolerance 0.25 is over three of those.
TEST(Measures, RandomHeadingsGiveOneOverRootN) {
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> angle(0, 2 * kPi), place(0, 900);
    constexpr int n = 100, draws = 200;
    double sum = 0;
    // One scratch serves every draw, as a caller measuring each step would use it.
    MeasureScratch scratch;
    for (int d = 0; d < draws; ++d) {
        std::vector<Placed> agents;
        for (int i = 0; i < n; ++i) {
            const double t = angle(random);
            agents.push_back({place(random), place(random), 1.5 * std::cos(t), 1.5 * std::sin(t)});
        }
        const auto w = MakeWorld(agents, SpaceKind::Toroidal);
        const SwarmMeasures m = MeasureSwarm(*w, scratch);
        sum += n * m.Polarization * m.Polarization;
        // With N = 100, 1 / sqrt(N) is 0.1, so a single draw may reach 3.5 times the typical value
        // before failing.
        EXPECT_LT(m.Polarization, 0.35);
    }
    EXPECT_NEAR(sum / draws, 1.0, 0.25);
}

// Two 3 by 3 lattices at spacing 10, round (200, 300) and (700, 600), moving in opposite
// directions. Within a group the farthest pair is 20 sqrt(2), about 28.3, which is under the sight
// of 50, so each agent sees the other 8. The groups are hundreds apart, so no agent links across.
TEST(Measures, TwoFarGroupsAreTwoClusters) {
    auto agents = Lattice(3, 200, 300, 10, 1, 0);
    const auto other = Lattice(3, 700, 600, 10, -1, 0);
    agents.insert(agents.end(), other.begin(), other.end());
    const auto w = MakeWorld(agents, SpaceKind::Bounded, 50);
    const SwarmMeasures m = Measure(*w);
    EXPECT_EQ(m.Clusters, 2);
    EXPECT_NEAR(m.MeanNeighbours, 8, 1e-12);  // each group lies within 50 px of itself
    EXPECT_NEAR(m.NearestNeighbour, 10, 1e-9);
    EXPECT_NEAR(m.Polarization, 0, 1e-12);  // opposite headings cancel
}

// A flock across the toroidal world's edges measures as the same flock in the middle.
TEST(Measures, FlockAcrossToroidalEdgeIsOneCluster) {
    struct Case {
        const char* what;
        double cx, cy;
    };
    // A 6 by 6 lattice at spacing 12 spans 30 each side of its centre. Centre x 0 puts half of it
    // past the left edge, y 895 puts most of it past 900, and (3, 2) splits it four ways.
    const Case cases[] = {{"left and right edges", 0, 450}, {"top and bottom", 300, 895}, {"a corner", 3, 2}};
    const auto middle = MakeWorld(Lattice(6, 450, 450, 12, 1, 0.5), SpaceKind::Toroidal);
    const SwarmMeasures reference = Measure(*middle);
    for (const Case& c : cases) {
        auto placed = Lattice(6, c.cx, c.cy, 12, 1, 0.5);
        for (Placed& p : placed) {
            // Wraps each coordinate into [0, 900): -30 becomes 870 and 925 becomes 25. Adding 900
            // first keeps fmod's result non-negative, since these values all lie above -900.
            p.x = std::fmod(p.x + 900, 900);
            p.y = std::fmod(p.y + 900, 900);
        }
        const auto w = MakeWorld(placed, SpaceKind::Toroidal);
        const SwarmMeasures m = Measure(*w);
        EXPECT_EQ(m.Clusters, 1) << c.what;
        EXPECT_NEAR(m.Cohesion, reference.Cohesion, 1e-9) << c.what;
        EXPECT_NEAR(m.NearestNeighbour, reference.NearestNeighbour, 1e-9) << c.what;
        EXPECT_NEAR(m.MeanNeighbours, reference.MeanNeighbours, 1e-12) << c.what;
        EXPECT_NEAR(m.Rotation, reference.Rotation, 1e-9) << c.what;
        // The same agents in the bounded space are split by the edge.
        const auto bounded = MakeWorld(placed, SpaceKind::Bounded);
        EXPECT_GT(Measure(*bounded).Clusters, 1) << c.what;
        // Cohesion must exceed 10 times the middle flock's, because the wrapped parts sit nearly a
        // world's width apart when the space does not wrap.
        EXPECT_GT(Measure(*bounded).Cohesion, 10 * reference.Cohesion) << c.what;
    }
}

// Ten agents 10 apart in a row, the first four with zero velocity. Polarization stays 1 because
// resting agents are left out of the headings, while mean speed still counts them: 6 * 2 / 10 =
// 1.2.
TEST(Measures, AgentsAtRestAreCountedAndLeftOutOfHeadings) {
    std::vector<Placed> agents;
    for (int i = 0; i < 10; ++i) agents.push_back({100.0 + 10 * i, 200, i < 4 ? 0.0 : 2.0, 0});
    const SwarmMeasures some = Measure(*MakeWorld(agents));
    EXPECT_EQ(some.Agents, 10);
    EXPECT_EQ(some.Resting, 4);
    EXPECT_NEAR(some.Polarization, 1, 1e-12);
    EXPECT_NEAR(some.MeanSpeed, 1.2, 1e-12);
    EXPECT_NEAR(some.SpeedSpread, std::sqrt(0.96), 1e-12);  // 4 at 0, 6 at 2 about a mean of 1.2

    // Zeroing dx stops all ten and leaves no heading to average, so polarization and rotation read
    // 0 and the state is Swarm.
    for (Placed& p : agents) p.dx = 0;
    const SwarmMeasures all = Measure(*MakeWorld(agents));
    EXPECT_EQ(all.Resting, 10);
    EXPECT_EQ(all.Polarization, 0);
    EXPECT_EQ(all.Rotation, 0);
    EXPECT_EQ(all.State, CollectiveState::Swarm);
    EXPECT_EQ(all.MeanSpeed, 0);
    EXPECT_NEAR(all.Cohesion, 25, 1e-12);  // 45, 35, 25, 15, 5 on either side
}

// One moving agent is fully polarized with nothing to measure against, so distances, neighbours
// and rotation are 0 and it forms one cluster. An empty world has no cluster and the Swarm state.
TEST(Measures, OneAgentAndNone) {
    const SwarmMeasures one = Measure(*MakeWorld({{300, 400, 1, 1}}));
    EXPECT_EQ(one.Agents, 1);
    EXPECT_NEAR(one.Polarization, 1, 1e-15);
    EXPECT_EQ(one.Rotation, 0);
    EXPECT_EQ(one.Cohesion, 0);
    EXPECT_EQ(one.NearestNeighbour, 0);
    EXPECT_EQ(one.Clusters, 1);
    EXPECT_EQ(one.MeanNeighbours, 0);
    EXPECT_EQ(one.State, CollectiveState::Polarized);

    const SwarmMeasures none = Measure(*MakeWorld({}));
    EXPECT_EQ(none.Agents, 0);
    EXPECT_EQ(none.Clusters, 0);
    EXPECT_EQ(none.State, CollectiveState::Swarm);
}

// The same numbers the slow way, every pair, for the grid's answers to be compared against.
struct Brute {
    // Sums over agents, divided by the agent count at the end. Neighbours counts ordered pairs, so
    // each linked pair adds 1 for both of its agents.
    double nearest = 0, neighbours = 0;
    int clusters = 0;
};

// Measures every pair directly: O(n^2) distances plus an O(n) relabel per merge. Clusters come
// from a label per agent: when two agents within sight carry different labels, every agent with
// j's label takes i's, so each remaining label names one connected group.
Brute BruteForce(const World& w) {
    const int n = ActiveCount(w);
    const bool torus = SpaceOf(w) == SpaceKind::Toroidal;
    const double W = w.WorldWidth, H = w.WorldHeight, r = w.SightRadius;
    // fmod keeps the sign of its first argument, so a negative result gets l added: fold(-30, 900)
    // gives 870.
    auto fold = [](double v, double l) {
        v = std::fmod(v, l);
        return v < 0 ? v + l : v;
    };
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = static_cast<double>(w.Agents[i].X);
        y[i] = static_cast<double>(w.Agents[i].Y);
        if (torus) x[i] = fold(x[i], W), y[i] = fold(y[i], H);
    }
    auto d = [&](int i, int j) {
        double dx = std::fabs(x[i] - x[j]), dy = std::fabs(y[i] - y[j]);
        // On the torus each axis takes the shorter way round: with W = 900, a gap of 880 counts as
        // 20.
        if (torus) dx = std::min(dx, W - dx), dy = std::min(dy, H - dy);
        return std::sqrt(dx * dx + dy * dy);
    };
    std::vector<int> group(n);
    for (int i = 0; i < n; ++i) group[i] = i;
    Brute b;
    for (int i = 0; i < n; ++i) {
        double best = INFINITY;
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            best = std::min(best, d(i, j));
            // Pairs exactly at the sight radius count as neighbours.
            if (d(i, j) <= r) {
                b.neighbours += 1;
                const int from = group[j], to = group[i];
                if (from != to)
                    for (int& g : group)
                        if (g == from) g = to;
            }
        }
        // With a single agent best stays infinite, so it is left out and the nearest-neighbour
        // mean stays 0.
        if (n > 1) b.nearest += best;
    }
    std::vector<bool> seen(n);
    for (int i = 0; i < n; ++i)
        if (!seen[group[i]]) seen[group[i]] = true, ++b.clusters;
    b.nearest /= n;
    b.neighbours /= n;
    return b;
}

// Grid results against BruteForce on random scenes. The cases include a narrow torus, sight wider
// than the torus, an infinite space with agents up to 50000 past the edges, and a sparse bounded
// world with sight 1.
TEST(Measures, GridAgreesWithEveryPair) {
    struct Case {
        const char* what;
        SpaceKind space;
        int agents, sight, width, height;
        double spread;  // positions fall in [-spread, width + spread)
    };
    const Case cases[] = {
        {"1000 agents, toroidal", SpaceKind::Toroidal, 1000, 40, 1000, 800, 0},
        {"1000 agents, bounded", SpaceKind::Bounded, 1000, 25, 1000, 800, 0},
        {"narrow torus, under three cells", SpaceKind::Toroidal, 200, 300, 500, 1000, 0},
        {"sight wider than the torus", SpaceKind::Toroidal, 60, 800, 300, 200, 0},
        {"infinite, some far away", SpaceKind::Infinite, 300, 30, 900, 900, 50000},
        {"sparse, tiny sight", SpaceKind::Bounded, 200, 1, 1920, 1080, 0},
    };
    std::mt19937_64 random(7);
    MeasureScratch scratch;
    for (const Case& c : cases) {
        // px reaches spread beyond both ends of the width, so the infinite case places agents far
        // outside the world; y stays within the height.
        std::uniform_real_distribution<double> px(-c.spread, c.width + c.spread), py(0, c.height);
        std::uniform_real_distribution<double> v(-2, 2);
        std::vector<Placed> agents;
        for (int i = 0; i < c.agents; ++i) {
            // Some close pairs and clumps, as flocks make.
            if (i % 5 == 4) {
                // Every fifth agent lands within 2 on each axis of the one before, which gives
                // close pairs.
                const Placed& p = agents.back();
                agents.push_back({p.x + v(random), p.y + v(random), v(random), v(random)});
            } else {
                agents.push_back({px(random), py(random), v(random), v(random)});
            }
        }
        const auto w = MakeWorld(agents, c.space, c.sight, c.width, c.height);
        const SwarmMeasures m = MeasureSwarm(*w, scratch);
        const Brute b = BruteForce(*w);
        EXPECT_EQ(m.Agents, c.agents) << c.what;
        EXPECT_EQ(m.Clusters, b.clusters) << c.what;
        EXPECT_NEAR(m.MeanNeighbours, b.neighbours, 1e-12) << c.what;
        // The tolerance scales with the expected mean, so scenes with large distances get the same
        // relative slack.
        EXPECT_NEAR(m.NearestNeighbour, b.nearest, 1e-9 * b.nearest) << c.what;
    }
}

// The grid against every pair, to the bit, on seeded scenes that stress it:
// clumps and agents on the same spot, flocks across the torus's edges, pairs
// exactly the sight radius apart, sight wider than half the world, tiny
// worlds, positions that are not finite.
TEST(Measures, GridEqualsEveryPairToTheBit) {
    struct Case {
        const char* what;
        SpaceKind space;
        int agents, sight, width, height;
        double spread;   // positions fall in [-spread, width + spread) by [-spread, height + spread)
        double clumped;  // the share of agents placed next to the one before
        double stacked;  // the share of agents on the very spot of the one before
    };
    const Case cases[] = {
        {"1000 agents, toroidal", SpaceKind::Toroidal, 1000, 40, 1000, 800, 0, 0.3, 0.05},
        {"1000 agents, bounded", SpaceKind::Bounded, 1000, 25, 1000, 800, 0, 0.3, 0.05},
        {"700 agents, the bench's world", SpaceKind::Toroidal, 700, 200, 1920, 1080, 0, 0.2, 0},
        {"positions past the torus's edges", SpaceKind::Toroidal, 400, 60, 640, 480, 700, 0.5, 0.1},
        {"most on one spot", SpaceKind::Toroidal, 300, 50, 900, 900, 0, 0.2, 0.7},
        {"most on one spot, bounded", SpaceKind::Bounded, 300, 50, 900, 900, 0, 0.2, 0.7},
        {"sight over half the torus", SpaceKind::Toroidal, 300, 500, 900, 900, 0, 0.2, 0.05},
        {"sight over half the torus one way", SpaceKind::Toroidal, 300, 300, 1920, 500, 0, 0.2, 0.05},
        {"sight wider than the torus", SpaceKind::Toroidal, 60, 800, 300, 200, 0, 0, 0},
        {"sight over half the bounded world", SpaceKind::Bounded, 300, 600, 900, 900, 0, 0.2, 0.05},
        {"tiny torus", SpaceKind::Toroidal, 50, 1, 3, 2, 0, 0.2, 0.1},
        {"tiny bounded world", SpaceKind::Bounded, 50, 1, 3, 2, 0, 0.2, 0.1},
        {"sparse, tiny sight, torus", SpaceKind::Toroidal, 200, 1, 1920, 1080, 0, 0, 0},
        {"sparse, tiny sight, bounded", SpaceKind::Bounded, 200, 1, 1920, 1080, 0, 0, 0},
        {"infinite, some far away", SpaceKind::Infinite, 300, 30, 900, 900, 50000, 0.3, 0.05},
        {"two agents", SpaceKind::Toroidal, 2, 50, 900, 900, 0, 0, 0},
        {"one agent", SpaceKind::Toroidal, 1, 50, 900, 900, 0, 0, 0},
    };
    std::mt19937_64 random(11);
    MeasureScratch scratch;
    for (const Case& c : cases) {
        std::uniform_real_distribution<double> px(-c.spread, c.width + c.spread), py(-c.spread, c.height + c.spread);
        std::uniform_real_distribution<double> v(-2, 2), u(0, 1);
        std::vector<Placed> agents;
        for (int i = 0; i < c.agents; ++i) {
            const double draw = u(random);
            // A draw below stacked copies the previous agent whole, position and velocity, so two
            // agents share one spot at distance 0.
            if (i > 0 && draw < c.stacked) {
                agents.push_back(agents.back());
            } else if (i > 0 && draw < c.stacked + c.clumped) {
                const Placed& p = agents.back();
                // A clumped agent lands within sight / 4 of the previous one on each axis, so most
                // clumped agents link to it.
                agents.push_back({p.x + v(random) * c.sight / 4, p.y + v(random) * c.sight / 4, v(random), v(random)});
            } else {
                agents.push_back({px(random), py(random), v(random), v(random)});
            }
        }
        const auto w = MakeWorld(agents, c.space, c.sight, c.width, c.height);
        // Both measures run on the same world; MeasureSwarmReference is the slow path that the
        // grid must match exactly.
        const SwarmMeasures fast = MeasureSwarm(*w, scratch), slow = MeasureSwarmReference(*w);
        for (const MeasureColumn& column : MeasureColumns()) {
            const double a = column.Value(fast), b = column.Value(slow);
            // memcmp compares bit patterns, so NaN matches a NaN with the same bits and +0 differs
            // from -0. EXPECT_EQ on doubles would treat both cases the other way.
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.what << ": " << column.Name << " " << a << " " << b;
        }
    }
}

// Rows of agents exactly the sight radius apart, across the torus's corner:
// each counts the ones at the radius (inclusive) and no further.
TEST(Measures, PairsAtExactlyTheSightRadiusAreNeighbours) {
    std::vector<Placed> agents;
    // x runs 870, 895, then 20, 45, 70, 95 after the wrap, and y runs 880, then 5, 30, 55, 80,
    // 105. On the torus 895 and 20 are 25 apart across the edge; in the bounded world they are 875
    // apart.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            agents.push_back({std::fmod(870.0 + 25 * c, 900), std::fmod(880.0 + 25 * r, 900), 1, 0});
    for (const SpaceKind space : {SpaceKind::Toroidal, SpaceKind::Bounded}) {
        const auto w = MakeWorld(agents, space, 25);
        const SwarmMeasures fast = Measure(*w), slow = MeasureSwarmReference(*w);
        EXPECT_EQ(fast.MeanNeighbours, slow.MeanNeighbours) << ToInt(space);
        EXPECT_EQ(fast.Clusters, slow.Clusters) << ToInt(space);
        // Every agent has a row neighbour 25 away on its own side of the edge, so the nearest
        // neighbour is 25 in both spaces.
        EXPECT_EQ(fast.NearestNeighbour, 25) << ToInt(space);
    }
    // On the torus the lattice is whole: 4 neighbours inside, 2 or 3 on its rim.
    const SwarmMeasures torus = Measure(*MakeWorld(agents, SpaceKind::Toroidal, 25));
    EXPECT_EQ(torus.Clusters, 1);
    // The diagonal is 25 sqrt(2), past the sight, so only row and column neighbours at exactly 25
    // count. The 16 inner agents have 4, the 16 edge agents 3 and the 4 corners 2. The 150-wide
    // lattice does not close round the 900-wide torus, so it keeps a rim.
    EXPECT_DOUBLE_EQ(torus.MeanNeighbours, (16 * 4 + 16 * 3 + 4 * 2) / 36.0);
}

// Agents that are not finite, or so far apart that their spread is not, stand alone.
TEST(Measures, PositionsThatAreNotFiniteStandAlone) {
    // Sixteen lattice agents plus one at NaN and one at infinities. The far list adds agents at
    // plus and minus 1e308, whose difference overflows to infinity. The test expects each odd
    // agent to stand alone beside the one lattice cluster, hence 3 clusters.
    std::vector<Placed> agents = Lattice(4, 300, 300, 10, 1, 0);
    agents.push_back({NAN, 300, 1, 0});
    agents.push_back({INFINITY, -INFINITY, 1, 0});
    std::vector<Placed> far = Lattice(4, 300, 300, 10, 1, 0);
    far.push_back({1e308, 300, 1, 0});
    far.push_back({-1e308, -1e308, 1, 0});
    // The infinite space gets both lists; the bounded and toroidal spaces get only the non-finite
    // one.
    for (const auto& [placed, space] : {std::pair{agents, SpaceKind::Bounded}, std::pair{agents, SpaceKind::Toroidal},
                                        std::pair{agents, SpaceKind::Infinite}, std::pair{far, SpaceKind::Infinite}}) {
        const auto w = MakeWorld(placed, space);
        const SwarmMeasures fast = Measure(*w), slow = MeasureSwarmReference(*w);
        EXPECT_EQ(fast.Clusters, 3) << ToInt(space);
        EXPECT_EQ(fast.Clusters, slow.Clusters) << ToInt(space);
        EXPECT_EQ(fast.MeanNeighbours, slow.MeanNeighbours) << ToInt(space);
        EXPECT_EQ(fast.NearestNeighbour, slow.NearestNeighbour) << ToInt(space);
    }
}

TEST(Measures, ReadsTheWorldAndNothingElse) {
    std::vector<Placed> agents;
    // 300 agents on a line from (0, 900) to (897, 152.5) with unit velocities, measured on a torus
    // with sight 70.
    for (int i = 0; i < 300; ++i) agents.push_back({3.0 * i, 900 - 2.5 * i, std::sin(i), std::cos(i)});
    const auto w = MakeWorld(agents, SpaceKind::Toroidal, 70);
    std::vector<unsigned char> before(sizeof(World));
    // A byte snapshot of the whole World, compared after all measuring to show nothing in it was
    // written.
    std::memcpy(before.data(), w.get(), sizeof(World));

    MeasureScratch warm;
    const SwarmMeasures first = MeasureSwarm(*w, warm);
    // The first call warms the scratch; the count taken between the calls shows the second call
    // allocates nothing.
    const long long allocated = testing::AllocationCount();
    const SwarmMeasures again = MeasureSwarm(*w, warm);
    EXPECT_EQ(testing::AllocationCount() - allocated, 0) << "measuring allocated";
    const SwarmMeasures fresh = Measure(*w);
    // The fresh scratch inside Measure must allocate, which shows the counter counts; this check
    // runs only when AllocationCount is non-negative.
    if (testing::AllocationCount() >= 0) {
        EXPECT_GT(testing::AllocationCount(), allocated) << "the count works";
    }

    EXPECT_EQ(std::memcmp(before.data(), w.get(), sizeof(World)), 0) << "the world changed";
    // The repeat and fresh-scratch results must match the first bit for bit, so scratch left over
    // from an earlier call never changes the answer.
    for (const SwarmMeasures* m : {&again, &fresh}) {
        for (const MeasureColumn& c : MeasureColumns()) {
            const double a = c.Value(first), b = c.Value(*m);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.Name;
        }
        EXPECT_EQ(m->State, first.State);
    }
}

// ClassifyCollectiveState takes op, then orr. The cases sit on both sides of its boundaries:
// {0.34, 0.34} is still Swarm while {0.35, 0.1} is Transitional, 0.65 is not yet Polarized, and
// both at 0.7 is Transitional.
TEST(Measures, StateFollowsTheThresholds) {
    struct Case {
        double op, orr;
        CollectiveState state;
    };
    const Case cases[] = {
        {0.1, 0.1, CollectiveState::Swarm},         {0.34, 0.34, CollectiveState::Swarm},
        {0.2, 0.9, CollectiveState::Milling},       {0.9, 0.2, CollectiveState::Polarized},
        {0.5, 0.1, CollectiveState::Transitional},  {0.1, 0.5, CollectiveState::Transitional},
        {0.7, 0.7, CollectiveState::Transitional},  {0.65, 0.1, CollectiveState::Transitional},
        {0.35, 0.1, CollectiveState::Transitional},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyCollectiveState(c.op, c.orr), c.state) << c.op << " " << c.orr;
    EXPECT_STREQ(CollectiveStateName(CollectiveState::Swarm), "swarm");
    EXPECT_STREQ(CollectiveStateName(CollectiveState::Milling), "milling");
    EXPECT_STREQ(CollectiveStateName(CollectiveState::Polarized), "polarized");
    EXPECT_STREQ(CollectiveStateName(CollectiveState::Transitional), "transitional");
}

// The columns come in a fixed order. The name list checks it, and so does giving each field a
// distinct value 1 to 10, so a column that reads the wrong field shows up by its value.
TEST(Measures, ColumnsInTheirFixedOrder) {
    std::string names;
    for (const MeasureColumn& c : MeasureColumns()) names += std::string(c.Name) + " ";
    EXPECT_EQ(names,
              "polarization rotation cohesion nearest_neighbour clusters mean_speed speed_spread mean_neighbours "
              "agents resting ");
    SwarmMeasures m;
    m.Polarization = 1, m.Rotation = 2, m.Cohesion = 3, m.NearestNeighbour = 4, m.Clusters = 5;
    m.MeanSpeed = 6, m.SpeedSpread = 7, m.MeanNeighbours = 8, m.Agents = 9, m.Resting = 10;
    double expected = 1;
    for (const MeasureColumn& c : MeasureColumns()) EXPECT_EQ(c.Value(m), expected++) << c.Name;
}

}  // namespace
}  // namespace swarm
