/*
 * Compares two worlds' whole state field by field and builds a seeded, busy world to save and
 * restore. WorldDifference calls AgentDifference for each agent slot, then checks the world's own
 * fields, and both use SameValue, a byte-wise test, so two fields match only when their bits are
 * identical. MakeBusyWorld gives a fixed starting state for a seed, and Steps then moves it on
 * through StepWorld.
 */
#pragma once

// Field-by-field, bit-for-bit comparison of two worlds' whole state, written
// out here independently of the set-up's own field tables, and a busy world
// to save: obstacles, musicians, a tracked agent and a few hundred steps.

#include <cstring>
#include <sstream>
#include <string>

#include "core/drawer.h"
#include "core/population.h"
#include "core/random.h"
#include "core/rules.h"
#include "core/step.h"
#include "core/world.h"

namespace swarm::testing {

// Compares raw bytes, so +0.0 and -0.0 count as different, while two NaNs with the same bits count
// as equal.
template <class T>
bool SameValue(const T& a, const T& b) {
    // For a 16-byte type only the leading 10 bytes are compared; every other size is compared
    // whole.
    return std::memcmp(&a, &b, sizeof(T) == 16 ? 10 : sizeof(T)) == 0;
}

// Returns the differing field names, each followed by a space, or an empty string when every
// listed field matches.
inline std::string AgentDifference(const Agent& p, const Agent& q) {
    std::ostringstream out;
    const auto check = [&](const char* name, const auto& a, const auto& b) {
        if (!SameValue(a, b)) out << name << ' ';
    };
    check("PrevX", p.PrevX, q.PrevX);
    check("PrevY", p.PrevY, q.PrevY);
    check("X", p.X, q.X);
    check("Y", p.Y, q.Y);
    check("Z", p.Z, q.Z);
    check("DX", p.DX, q.DX);
    check("DY", p.DY, q.DY);
    check("DZ", p.DZ, q.DZ);
    check("Spacing", p.Spacing, q.Spacing);
    check("PrevSpacing", p.PrevSpacing, q.PrevSpacing);
    // A differing corner is reported under the array's name alone, once per index, so two
    // differing corners print "Triangle Triangle".
    for (int k = 0; k < 3; ++k) check("Triangle", p.Triangle[k], q.Triangle[k]);
    for (int k = 0; k < 3; ++k) check("CyanTriangle", p.CyanTriangle[k], q.CyanTriangle[k]);
    for (int k = 0; k < 4; ++k) check("Square", p.Square[k], q.Square[k]);
    check("Color", p.Color, q.Color);
    check("NotDrawn", p.NotDrawn, q.NotDrawn);
    check("DrawScale", p.DrawScale, q.DrawScale);
    check("Tag", p.Tag, q.Tag);
    check("SeekTarget", p.SeekTarget, q.SeekTarget);
    check("NN", p.NN, q.NN);
    check("NNR", p.NNR, q.NNR);
    check("Headway", p.Headway, q.Headway);
    check("PrevHeadway", p.PrevHeadway, q.PrevHeadway);
    check("Age", p.Age, q.Age);
    check("Sex", p.Sex, q.Sex);
    check("Hunger", p.Hunger, q.Hunger);
    check("Wealth", p.Wealth, q.Wealth);
    check("Alive", p.Alive, q.Alive);
    return out.str();
}

/// Empty when the worlds agree in every field that belongs to the world
/// (all agent records, settings, counters, registers, bodies, obstacles and
/// the random source); else the fields that differ.
inline std::string WorldDifference(const World& a, const World& b) {
    std::ostringstream out;
    // Walks all MaxAgents slots, not only the first PopulationSize, so leftover records past the
    // live population must also agree.
    for (int i = 0; i < MaxAgents; ++i) {
        const std::string d = AgentDifference(a.Agents[i], b.Agents[i]);
        if (!d.empty()) {
            out << "agent " << i << ": " << d << "; ";
            // Only the first differing agent is reported, which keeps the message short when a
            // divergence spreads through the flock.
            break;
        }
    }
    const auto check = [&](const char* name, const auto& x, const auto& y) {
        if (!SameValue(x, y)) out << name << ' ';
    };
// The stringised field expression becomes the reported name, e.g. "OneSun.X".
#define SAME(field) check(#field, a.field, b.field)
    SAME(PopulationSize);
    SAME(PreviousPopulation);
    SAME(Rule);
    SAME(SightRadius);
    SAME(Independence);
    SAME(Gravitation);
    SAME(Variance);
    SAME(SpaceMode);
    SAME(WorldWidth);
    SAME(WorldHeight);
    SAME(SunX);
    SAME(SunY);
    SAME(CursorX);
    SAME(CursorY);
    SAME(CursorFixed);
    SAME(Agent0FollowsCursor);
    SAME(ObstaclesOn);
    SAME(TrailsOn);
    SAME(StepDelayMs);
    SAME(RenderInterval);
    SAME(LaunchVelocityMilli);
    SAME(LaunchVelocity);
    SAME(ColorMode);
    SAME(Stereo3D);
    SAME(ShapeMode);
    SAME(AgentSize);
    SAME(ColorRange);
    SAME(SpectrumBand);
    SAME(PenMode);
    SAME(StereoDepth);
    SAME(CyanEyeColor);
    SAME(SelectedColor);
    SAME(CurrentColor);
    SAME(PreviousColor);
    SAME(TrackOn);
    SAME(TrackedAgent);
    SAME(MusicOn);
    SAME(TwoPlayers);
    SAME(KeysMode);
    SAME(Musician1);
    SAME(Musician2);
    SAME(PickedAgent);
    SAME(Instrument1);
    SAME(Instrument2);
    SAME(ObstacleClickCount);
    SAME(DirectionResetCount);
    SAME(VelocityResetCount);
    SAME(PenWidth);
    SAME(MeasureRadius);
    SAME(IterationCount);
    SAME(EvolvedCount);
    SAME(ColorClock);
    SAME(CurrentAgent);
    SAME(SteerSumX);
    SAME(SteerSumY);
    SAME(NeighbourCount);
    SAME(BlendX);
    SAME(BlendY);
    SAME(NearestIndex);
    SAME(NearestDistance);
    SAME(MaxNeighbourCount);
    SAME(RandomState);
    SAME(OneSun.X);
    SAME(OneSun.Y);
    SAME(TwinSunA.X);
    SAME(TwinSunA.Y);
    SAME(TwinSunB.X);
    SAME(TwinSunB.Y);
    SAME(SystemSun.X);
    SAME(SystemSun.Y);
    SAME(MarsBody.X);
    SAME(MarsBody.Y);
    SAME(JupiterBody.X);
    SAME(JupiterBody.Y);
#undef SAME
    // The loop is bounded by a's size, so b must hold at least as many entries.
    for (std::size_t k = 0; k < a.Repulsors.size(); ++k) check("Repulsors", a.Repulsors[k], b.Repulsors[k]);
    for (std::size_t k = 0; k < a.Obstacles.size(); ++k) {
        const ObstacleRect &p = a.Obstacles[k], &q = b.Obstacles[k];
        // Compared member by member rather than by memcmp, so any bytes between the members play
        // no part.
        if (p.Visible != q.Visible || p.Left != q.Left || p.Top != q.Top || p.Width != q.Width ||
            p.Height != q.Height) {
            out << "Obstacles[" << k << "] ";
        }
    }
    return out.str();
}

/// A world at rule `rule` with three obstacles on the agents' paths, two
/// musicians and a tracked agent, seeded and not yet stepped.
inline void MakeBusyWorld(World& w, int rule, int population = 160, std::uint64_t seed = 20240611) {
    // Resetting through a NullDrawer sets up the population without drawing anything.
    NullDrawer d;
    // Seeding comes before ResetPopulation, so the same seed always gives the same agents.
    Randomize(w, seed);
    PlaceWorldGeometry(w, 640, 480);
    // The size must be set before ResetPopulation, which builds that many agents.
    w.PopulationSize = population;
    ResetPopulation(w, d);
    // The rule is set only after the reset, so it has no effect on how agents are placed.
    w.Rule = rule;
    // Planets are placed only for rules 20 and above.
    if (rule >= 20) PlacePlanets(w);
    w.ObstaclesOn = true;
    w.Obstacles[0] = {true, 100, 80, 188, 170};
    w.Obstacles[1] = {true, 400, 40, 60, 329};
    w.Obstacles[2] = {true, 200, 360, 321, 73};
    w.MusicOn = true;
    w.Musician1 = 3;
    w.Musician2 = 7;
    w.TrackOn = true;
    w.TrackedAgent = 5;
    w.SightRadius = 90;
    w.Gravitation = 1000;
    w.Independence = 1000;
    // Rules 16 and above get space mode 2 and lower rules get 1; for example, rule 18 gets 2.
    w.SpaceMode = rule >= 16 ? 2 : 1;
}

// Runs n steps in order through the given drawer; when n is zero or negative nothing happens.
inline void Steps(World& w, Drawer& d, int n) {
    for (int k = 0; k < n; ++k) StepWorld(w, d);
}

}  // namespace swarm::testing
