#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "agent_table.h"
#include "core/commands.h"
#include "core/measures.h"
#include "core/population.h"
#include "core/random.h"
#include "core/rules.h"
#include "core/step.h"

using namespace swarm;
using swarm::testing::Checksum;
using swarm::testing::FirstDifference;
using swarm::testing::FirstNonFinite;

namespace {

struct Scene {
    int rule;
    int agents;
    int steps;
    int space = 1;
    bool stereo = false;
    std::uint64_t seed = 7;
};

// A seeded population with the settings the rule selector gives each rule,
// distinct colours for rule 5 and random seek targets for rules 6, 7 and 10.
std::unique_ptr<World> MakeWorld(const Scene& s, bool reference) {
    auto w = std::make_unique<World>();
    NullDrawer d;
    PlaceWorldGeometry(*w, 1680, 1050);
    Randomize(*w, s.seed);
    w->PopulationSize = s.agents;
    w->Rule = s.rule;
    w->SpaceMode = s.space;
    w->Stereo3D = s.stereo;
    w->Variance = 20;
    w->SightRadius = 120;
    w->CursorX = 700;
    w->CursorY = 400;
    w->ReferenceScan = reference;
    if (s.rule >= 16) w->Gravitation = 1000;
    ResetPopulation(*w, d);
    for (int i = 0; i < s.agents; ++i) w->Agents[i].Color = static_cast<TColor>(i * 7919u) & 0xFFFFFFu;
    FollowRandom(*w);
    if (s.rule == 20 || s.rule == 21) PlacePlanets(*w);
    return w;
}

// Steps both worlds in turn and reports the first step at which they part.
void ExpectSameRun(World& fast, World& reference, int steps, const std::string& what) {
    NullDrawer d;
    for (int step = 1; step <= steps; ++step) {
        StepWorld(fast, d);
        StepWorld(reference, d);
        const std::string diff = FirstDifference(fast, reference, ActiveCount(fast));
        if (!diff.empty()) {
            ADD_FAILURE() << what << ", step " << step << ": " << diff;
            return;
        }
    }
}

std::string Describe(const Scene& s) {
    return "rule " + std::to_string(s.rule) + ", " + std::to_string(s.agents) + " agents, space " +
           std::to_string(s.space) + (s.stereo ? ", stereo" : "");
}

constexpr int NeighbourRules[] = {1, 2, 5, 8, 9, 12, 14};

}  // namespace

TEST(ScanEquivalence, EveryRuleOnSmallSeededScenes) {
    for (int rule = 0; rule <= 22; ++rule) {
        for (const int agents : {1, 3, 40}) {
            const Scene s{rule, agents, 40};
            auto fast = MakeWorld(s, false);
            auto reference = MakeWorld(s, true);
            ExpectSameRun(*fast, *reference, s.steps, Describe(s));
        }
    }
}

TEST(ScanEquivalence, NeighbourRulesInEverySpaceWithAndWithoutDepth) {
    for (const int rule : NeighbourRules) {
        for (const int space : {0, 1, 2, 3, 4, 5}) {
            for (const bool stereo : {false, true}) {
                const Scene s{rule, 150, 30, space, stereo, static_cast<std::uint64_t>(rule * 31 + space)};
                auto fast = MakeWorld(s, false);
                auto reference = MakeWorld(s, true);
                ExpectSameRun(*fast, *reference, s.steps, Describe(s));
            }
        }
    }
}

TEST(ScanEquivalence, NeighbourRulesAtFullPopulation) {
    for (const int rule : NeighbourRules) {
        const Scene s{rule, 700, 6};
        auto fast = MakeWorld(s, false);
        auto reference = MakeWorld(s, true);
        ExpectSameRun(*fast, *reference, s.steps, Describe(s));
    }
}

// A sight cube wider than most of the world, and a world far smaller than
// the agents' spread: the grid gives way to the flat scan or to its off-grid list.
TEST(ScanEquivalence, WideSightAndAgentsMostlyOffTheGrid) {
    for (const int rule : NeighbourRules) {
        for (const int radius : {700, 5}) {
            std::unique_ptr<World> worlds[2];
            for (int k = 0; k < 2; ++k) {
                worlds[k] = MakeWorld({rule, 200, 0, 2}, k == 1);
                worlds[k]->SightRadius = radius;
                if (radius == 5) worlds[k]->WorldWidth = worlds[k]->WorldHeight = 64;
            }
            ExpectSameRun(*worlds[0], *worlds[1], 15,
                          "radius " + std::to_string(radius) + ", rule " + std::to_string(rule));
        }
    }
}

// Still agents on a lattice of whole distances (3-4-5 triangles, shared
// places) with the sight radius a multiple of the spacing: every turn meets
// ties of whole parts and agents exactly on the sight cube's faces.
TEST(ScanEquivalence, TiesOnALatticeOfWholeDistances) {
    for (const int rule : NeighbourRules) {
        for (const bool stereo : {false, true}) {
            std::unique_ptr<World> worlds[2];
            for (int k = 0; k < 2; ++k) {
                worlds[k] = MakeWorld({rule, 230, 0, 1, stereo}, k == 1);
                World& w = *worlds[k];
                w.SightRadius = 12;
                w.Variance = 0;
                for (int i = 0; i < 230; ++i) {
                    Agent& a = w.Agents[i];
                    const int cell = i % 200;  // the last 30 share the places of the first 30
                    a.X = 100 + 3 * (cell % 20) + (i % 7 == 0 ? 0.5L : 0);
                    a.Y = 100 + 4 * (cell / 20);
                    a.Z = 300 + 4 * (cell % 3);
                    a.DX = a.DY = a.DZ = 0;
                }
            }
            ExpectSameRun(*worlds[0], *worlds[1], 3, "lattice, rule " + std::to_string(rule));
        }
    }
}

// Far-flung agents widen the mirror's rounding margin; beyond 1e100 the
// scans fall back to the table.
TEST(ScanEquivalence, FarFlungAgents) {
    for (const Real far : {1e9L, 3e15L, 1e120L}) {
        for (const int rule : NeighbourRules) {
            std::unique_ptr<World> worlds[2];
            for (int k = 0; k < 2; ++k) {
                worlds[k] = MakeWorld({rule, 60, 0, 2}, k == 1);
                World& w = *worlds[k];
                for (int i = 0; i < 60; i += 3) {
                    w.Agents[i].X = far + i;
                    w.Agents[i].Y = far * 0.5L + 0.25L * i;
                }
            }
            ExpectSameRun(*worlds[0], *worlds[1], 10,
                          "far " + std::to_string(static_cast<double>(far)) + ", rule " + std::to_string(rule));
        }
    }
}

// Rule 2 through the sight buckets against the whole-table scan, scene by
// scene: a flock so dense that every agent sees hundreds, a world so sparse
// that most see none, the depth moving and wrapping, agents far outside the
// world (off the buckets), agents fast enough to leave their bucket during a
// step, and a sight radius that changes between steps.
TEST(ScanEquivalence, RuleTwoSightSumsSceneByScene) {
    struct SightScene {
        const char* what;
        int agents, steps, space;
        bool stereo;
        int radius;
        void (*arrange)(World&, int agents);
        void (*between)(World&, int step);  // before each step, or null
    };
    const SightScene scenes[] = {
        {"dense flock, everyone in sight", 700, 4, 1, false, 200,
         [](World& w, int n) {
             for (int i = 0; i < n; ++i) {
                 Agent& a = w.Agents[i];
                 a.X = 800 + (i * 37 % 150) + 0.25L * (i % 4);
                 a.Y = 500 + (i * 91 % 150);
                 a.Z = 400 + (i * 53 % 150);
             }
         },
         nullptr},
        {"dense flock, narrow sight", 700, 6, 1, true, 9,
         [](World& w, int n) {
             for (int i = 0; i < n; ++i) {
                 Agent& a = w.Agents[i];
                 a.X = 300 + (i * 37 % 260) + 0.5L * (i % 3);
                 a.Y = 300 + (i * 91 % 260);
                 a.Z = 300 + (i * 53 % 40);
             }
         },
         nullptr},
        {"sparse world", 36, 40, 1, false, 40, nullptr, nullptr},
        {"depth on, wrapping", 400, 25, 1, true, 90,
         [](World& w, int n) {
             for (int i = 0; i < n; ++i) w.Agents[i].DZ = (i % 9 - 4) * 7.5L;
         },
         nullptr},
        {"depth on, bounded, far past the edges", 300, 20, 0, true, 150,
         [](World& w, int n) {
             for (int i = 0; i < n; i += 4) {
                 Agent& a = w.Agents[i];
                 a.X = (i % 8 == 0) ? -400 - i : w.WorldWidth + 300 + i;
                 a.Z = -100 - i;
                 a.DZ = -3;
             }
         },
         nullptr},
        {"far outside the world", 300, 12, 2, false, 150,
         [](World& w, int n) {
             for (int i = 0; i < n; i += 3) {
                 Agent& a = w.Agents[i];
                 // A crowd far away that sees itself, and loners farther still.
                 a.X = (i % 2 == 0) ? 2.5e6L + (i % 60) : -7e7L * (i + 1);
                 a.Y = (i % 2 == 0) ? -1.5e6L + (i % 45) : 4e5L;
                 a.Z = 500 + i % 30;
             }
         },
         nullptr},
        {"fast agents leave their buckets", 300, 15, 1, false, 30,
         [](World& w, int n) {
             for (int i = 0; i < n; i += 2) {
                 w.Agents[i].DX = (i % 7 - 3) * 21.5L;
                 w.Agents[i].DY = (i % 5 - 2) * 33.25L;
             }
         },
         nullptr},
        {"sight radius changes every step", 300, 10, 1, false, 200, nullptr,
         [](World& w, int step) {
             constexpr int radii[] = {1, 7, 64, 200, 800, 33};
             w.SightRadius = radii[step % 6];
         }},
    };
    for (const SightScene& scene : scenes) {
        std::unique_ptr<World> worlds[2];
        for (int k = 0; k < 2; ++k) {
            worlds[k] = MakeWorld({2, scene.agents, 0, scene.space, scene.stereo}, k == 1);
            worlds[k]->SightRadius = scene.radius;
            if (scene.arrange) scene.arrange(*worlds[k], scene.agents);
        }
        NullDrawer d;
        for (int step = 1; step <= scene.steps; ++step) {
            for (auto& w : worlds) {
                if (scene.between) scene.between(*w, step);
                StepWorld(*w, d);
            }
            const std::string diff = FirstDifference(*worlds[0], *worlds[1], scene.agents);
            if (!diff.empty()) {
                ADD_FAILURE() << scene.what << ", step " << step << ": " << diff;
                break;
            }
        }
    }
}

// A checksum of the agent table after a few hundred seeded steps of each rule,
// worked out once: any change of behaviour, or of the build type, shows here.
constexpr std::uint64_t kRuleChecksums[23] = {
    11333625070173717359ull, 4966534999750346458ull,  7135297296783119617ull,  12956348540532885392ull,
    12198291180448419226ull, 6015243266585797952ull,  13513411031741914246ull, 9148856599070083848ull,
    2958997961941602425ull,  8662754134189156966ull,  15945961869722454737ull, 2582453853581254613ull,
    4354534109912313485ull,  13262254387178466073ull, 6298348339927026166ull,  7692318701197079098ull,
    591257443520149591ull,   2206885101774627362ull,  9606547167165831879ull,  2446292655283197416ull,
    10269087033272701258ull, 10509285435096288762ull, 8683702958434030212ull,
};

Scene ChecksumScene(int rule) {
    return Scene{rule, 120, 250, rule >= 16 && rule <= 21 ? 3 : (rule == 22 ? 0 : 1), false, 2024};
}

TEST(Determinism, EveryRuleKeepsItsChecksum) {
    for (int rule = 0; rule <= 22; ++rule) {
        const Scene s = ChecksumScene(rule);
        auto w = MakeWorld(s, false);
        NullDrawer d;
        for (int step = 0; step < s.steps; ++step) StepWorld(*w, d);
        EXPECT_EQ(Checksum(*w, s.agents), kRuleChecksums[rule]) << "rule " << rule;
    }
}

// Measuring the swarm after every step, as the Measures window does, moves no checksum.
TEST(Determinism, MeasuringEveryStepKeepsEveryChecksum) {
    struct MeasuringDrawer : NullDrawer {
        MeasureScratch scratch;
        int measured = 0;
        void EndStep(const World& w) override {
            MeasureSwarm(w, scratch);
            ++measured;
        }
    };
    for (int rule = 0; rule <= 22; ++rule) {
        const Scene s = ChecksumScene(rule);
        auto w = MakeWorld(s, false);
        MeasuringDrawer d;
        for (int step = 0; step < s.steps; ++step) StepWorld(*w, d);
        EXPECT_EQ(d.measured, s.steps);
        EXPECT_EQ(Checksum(*w, s.agents), kRuleChecksums[rule]) << "rule " << rule;
    }
}

TEST(Determinism, SameSeedSameTable) {
    for (const int rule : {2, 8, 13, 20}) {
        const Scene s{rule, 80, 50};
        auto a = MakeWorld(s, false);
        auto b = MakeWorld(s, false);
        NullDrawer d;
        for (int step = 0; step < s.steps; ++step) {
            StepWorld(*a, d);
            StepWorld(*b, d);
        }
        EXPECT_EQ(FirstDifference(*a, *b, s.agents), "") << "rule " << rule;
    }
}

TEST(Finiteness, LongSeededRunsOfEveryRuleInEverySpace) {
    NullDrawer d;
    for (int rule = 0; rule <= 22; ++rule) {
        for (const int space : {0, 1, 2, 3, 4, 5}) {
            const int steps = space == 1 ? 1500 : 300;
            const Scene s{rule, 50, steps, space, space % 2 == 0, static_cast<std::uint64_t>(rule * 7 + space)};
            auto w = MakeWorld(s, false);
            for (int step = 1; step <= steps; ++step) {
                StepWorld(*w, d);
                const std::string bad = FirstNonFinite(*w, s.agents);
                if (!bad.empty()) {
                    ADD_FAILURE() << Describe(s) << ", step " << step << ": " << bad;
                    break;
                }
            }
        }
    }
}

namespace {

// Worlds pushed straight into the ranges where squares, sums, quotients or
// the move itself overflow: far-flung places, huge speeds, agents sitting on
// the bodies, a pull too strong for any range.
struct Overflow {
    const char* what;
    void (*shape)(World&);
};

const Overflow OverflowScenes[] = {
    {"far apart",
     [](World& w) {
         for (int i = 0; i < w.PopulationSize; i += 2) {
             Agent& a = w.Agents[i];
             a.X = (i % 4 == 0 ? 1e160L : -1e160L) + i;
             a.Y = 3e159L * (i - 10);
             a.Z = i % 3 == 0 ? 2e160L : a.Z;
             a.DX = 1e150L * (i % 3 - 1);
             a.DY = -1e154L;
             a.Spacing = a.PrevSpacing = 1e-300L;
             a.PrevHeadway = -1e300;
         }
     }},
    {"huge speeds",
     [](World& w) {
         const Real speeds[] = {1e300L, -1e308L, 1e400L, -1e2000L, 1e4931L, -1e4931L};
         for (int i = 0; i < w.PopulationSize; ++i) {
             Agent& a = w.Agents[i];
             const Real v = speeds[i % 6];
             a.DX = v;
             a.DY = i % 4 < 2 ? -v : v * 0.5L;
             a.DZ = v;
             if (i % 6 >= 4) {
                 a.X = 1e4931L;  // one move from the end of the range
                 a.Z = -1e4931L;
             }
         }
     }},
    {"on the bodies",
     [](World& w) {
         const Real places[][2] = {{500, 400}, {400, 400}, {600, 400}, {20, 20}, {980, 20}, {20, 780}, {980, 780}};
         for (int i = 0; i < w.PopulationSize; ++i) {
             Agent& a = w.Agents[i];
             a.X = places[i % 7][0];
             a.Y = places[i % 7][1];
             a.DX = a.DY = 0;
             a.Spacing = a.PrevSpacing = 0;
         }
         // Agents on the moving planets of rules 20 and 21, and an agent on
         // the next one (rule 7 gap of zero).
         w.Agents[0].X = 700, w.Agents[0].Y = 400;
         w.Agents[1].X = 200, w.Agents[1].Y = 400;
         w.Agents[9].X = 700, w.Agents[9].Y = 400;
         w.Agents[10].X = 200, w.Agents[10].Y = 400;
         w.Agents[11].PrevSpacing = 1e-4000L;
     }},
    {"pull beyond any range",
     [](World& w) {
         w.Gravitation = 1e4931L;
         for (int i = 0; i < w.PopulationSize; ++i) {
             Agent& a = w.Agents[i];
             a.X = 500 + 1e-3L * (i - 12);
             a.Y = i % 2 == 0 ? 400 : 770 + 1e-3L * i;
         }
     }},
};

// Empty unless a steering register holds a NaN that the next turn could pick up.
std::string NanRegister(const World& w) {
    for (const double r : {w.SteerSumX, w.SteerSumY, w.BlendX, w.BlendY, w.NearestDistance})
        if (std::isnan(r)) return "a steering register is NaN";
    return {};
}

}  // namespace

// A finite agent never becomes infinite or NaN: a turn that would make it so
// leaves it as it was, under every rule and in every space.
TEST(Finiteness, WorldsDrivenIntoOverflowKeepEveryAgentFinite) {
    NullDrawer d;
    for (const Overflow& scene : OverflowScenes) {
        for (int rule = 0; rule <= 22; ++rule) {
            for (const int space : {0, 1, 2, 3, 4, 5}) {
                auto w = std::make_unique<World>();
                PlaceWorldGeometry(*w, 1000, 800);
                Randomize(*w, static_cast<std::uint64_t>(rule * 6 + space));
                w->PopulationSize = 24;
                w->Rule = rule;
                w->SpaceMode = space;
                w->Stereo3D = space % 2 == 1;
                w->Variance = 20;
                w->Gravitation = 1000;
                ResetPopulation(*w, d);
                FollowNext(*w);
                scene.shape(*w);
                ASSERT_EQ(FirstNonFinite(*w, w->PopulationSize), "");
                for (int step = 1; step <= 12; ++step) {
                    StepWorld(*w, d);
                    std::string bad = FirstNonFinite(*w, w->PopulationSize);
                    if (bad.empty()) bad = NanRegister(*w);
                    if (!bad.empty()) {
                        ADD_FAILURE() << scene.what << ", rule " << rule << ", space " << space << ", step " << step
                                      << ": " << bad;
                        break;
                    }
                }
            }
        }
    }
}

// Agents that are already infinite or NaN (from outside the step) are left
// where they are and reach no other agent, whatever they are to it.
TEST(Finiteness, AgentsThatComeInNonFiniteReachNoOtherAgent) {
    NullDrawer d;
    constexpr Real inf = std::numeric_limits<Real>::infinity();
    constexpr Real nan = std::numeric_limits<Real>::quiet_NaN();
    for (int rule = 0; rule <= 22; ++rule) {
        for (const int space : {0, 1, 2, 3, 4, 5}) {
            auto w = std::make_unique<World>();
            PlaceWorldGeometry(*w, 1000, 800);
            Randomize(*w, static_cast<std::uint64_t>(rule * 6 + space + 1));
            w->PopulationSize = 24;
            w->Rule = rule;
            w->SpaceMode = space;
            w->Stereo3D = space % 2 == 0;
            w->SightRadius = 800;
            w->Gravitation = 1000;
            ResetPopulation(*w, d);
            FollowThree(*w);
            w->Agents[0].DX = inf;
            w->Agents[1].X = nan;
            w->Agents[2].Y = -inf;
            w->Agents[2].DY = nan;
            w->Agents[3].Z = nan;
            for (int step = 1; step <= 8; ++step) {
                StepWorld(*w, d);
                std::string bad = FirstNonFinite(*w, 24, 4);
                if (bad.empty()) bad = NanRegister(*w);
                if (!bad.empty()) {
                    ADD_FAILURE() << "rule " << rule << ", space " << space << ", step " << step << ": " << bad;
                    break;
                }
            }
        }
    }
}
