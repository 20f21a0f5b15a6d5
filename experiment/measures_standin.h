/*
 * Summarises a world as SwarmMeasures, with one pass over the agents for headings, speed and
 * centre and a second for mean distance from that centre, and offers a fixed table of named
 * columns that each read one field of the summary. Only agents, resting, polarization, mean speed,
 * cohesion and state are computed; the other fields keep their defaults.
 */
#pragma once

// Stand-in for core/measures.h until it lands: the agreed interface, crude values.

#include <cmath>
#include <span>
#include <vector>

#include "core/world.h"

namespace swarm {

enum class CollectiveState { Swarm, Milling, Polarized, Transitional };
// The default branch maps Swarm, and any value outside the four named ones, to "swarm".
inline const char* CollectiveStateName(CollectiveState s) {
    switch (s) {
        case CollectiveState::Milling: return "milling";
        case CollectiveState::Polarized: return "polarized";
        case CollectiveState::Transitional: return "transitional";
        default: return "swarm";
    }
}

struct SwarmMeasures {
    int Agents = 0;
    int Resting = 0;
    double Polarization = 0;
    double Rotation = 0;
    CollectiveState State = CollectiveState::Swarm;
    double Cohesion = 0;
    double NearestNeighbour = 0;
    int Clusters = 0;
    double MeanSpeed = 0, SpeedSpread = 0;
    double MeanNeighbours = 0;
};

class MeasureScratch {};

// Polarization is the length of the summed unit headings over N, so it lies in [0, 1]. Two agents
// moving (1,0) and (0,1) sum to (1,1), length 1.414, giving 0.707. Resting agents add no heading
// but still count in N, which lowers the result.
inline SwarmMeasures MeasureSwarm(const World& w, MeasureScratch&) {
    SwarmMeasures m;
    m.Agents = w.PopulationSize;
    double sx = 0, sy = 0, cx = 0, cy = 0, speed = 0;
    for (int i = 0; i < w.PopulationSize; ++i) {
        const Agent& a = w.Agents[i];
        const double v = std::hypot(static_cast<double>(a.DX), static_cast<double>(a.DY));
        if (v > 0) {
            sx += static_cast<double>(a.DX) / v;
            sy += static_cast<double>(a.DY) / v;
        } else {
            ++m.Resting;
        }
        cx += static_cast<double>(a.X);
        cy += static_cast<double>(a.Y);
        speed += v;
    }
    // An empty world leaves every value 0 and the state Swarm.
    if (m.Agents > 0) {
        m.Polarization = std::hypot(sx, sy) / m.Agents;
        m.MeanSpeed = speed / m.Agents;
        cx /= m.Agents;
        cy /= m.Agents;
        for (int i = 0; i < w.PopulationSize; ++i)
            m.Cohesion += std::hypot(static_cast<double>(w.Agents[i].X) - cx, static_cast<double>(w.Agents[i].Y) - cy);
        m.Cohesion /= m.Agents;
    }
    // Above 0.707 the example reads Polarized; only Polarized and Swarm are ever chosen here.
    m.State = m.Polarization > 0.65 ? CollectiveState::Polarized : CollectiveState::Swarm;
    return m;
}

struct MeasureColumn {
    const char* Name;
    double (*Value)(const SwarmMeasures&);
};
// A design's Measures and PlotMeasure are indices into this table, so reordering it changes what
// stored designs measure. The array is built once and the span stays valid.
inline std::span<const MeasureColumn> MeasureColumns() {
    static const MeasureColumn columns[] = {
        {"polarization", [](const SwarmMeasures& m) { return m.Polarization; }},
        {"rotation", [](const SwarmMeasures& m) { return m.Rotation; }},
        {"cohesion", [](const SwarmMeasures& m) { return m.Cohesion; }},
        {"nearest_neighbour", [](const SwarmMeasures& m) { return m.NearestNeighbour; }},
        {"clusters", [](const SwarmMeasures& m) { return static_cast<double>(m.Clusters); }},
        {"mean_speed", [](const SwarmMeasures& m) { return m.MeanSpeed; }},
        {"speed_spread", [](const SwarmMeasures& m) { return m.SpeedSpread; }},
        {"mean_neighbours", [](const SwarmMeasures& m) { return m.MeanNeighbours; }},
        {"agents", [](const SwarmMeasures& m) { return static_cast<double>(m.Agents); }},
        {"resting", [](const SwarmMeasures& m) { return static_cast<double>(m.Resting); }},
    };
    return columns;
}

}  // namespace swarm
