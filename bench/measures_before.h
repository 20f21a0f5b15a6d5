#pragma once

// The swarm's measures as they were worked out before the pair pass walked
// runs of slots: a grid of cells at least the sight radius wide, each cell
// against itself and four of its neighbours, then a ring search for every
// agent's nearest. Kept only to be timed beside MeasureSwarm in one run.

#include <cstdint>
#include <vector>

#include "core/measures.h"
#include "core/world.h"

namespace swarm {

class BeforeScratch {
public:
    BeforeScratch();

    static constexpr int MaxSide = 64;
    std::vector<double> X, Y;
    std::vector<double> CellX, CellY;
    std::vector<std::int32_t> CellAgent;
    std::vector<std::int32_t> CellOf;
    std::vector<std::int32_t> CellStart;
    std::vector<std::int32_t> Parent;
    std::vector<std::int32_t> Neighbours;
    std::vector<double> Best;
};

SwarmMeasures MeasureSwarmBefore(const World& world, BeforeScratch& scratch);

}  // namespace swarm
