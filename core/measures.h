#pragma once

// Measures of the swarm as a whole, worked out from the active agents' planar
// positions and velocities once per sampled step. Reading only: the world, its
// random source and its checksums are the same measured or not.
//
// Space: in the toroidal space (SpaceKind::Toroidal) the world wraps round at
// WorldWidth and WorldHeight, so every distance is taken the shortest way round
// and the group's centre is the circular mean of each axis (the angle of the
// mean of the points on a circle of that axis's length; where the points spread
// evenly round an axis its mean is undefined and taken as the angle of a zero
// vector, 0). Every other space (bounded, infinite, the Evolve modes) uses plain
// distances and the arithmetic mean. Depth (Z) is left out in every space.
//
// Agents at rest (both planar velocity components 0 once rounded to double, as
// AgentHeading takes them) have no heading: they are left out of the
// polarization and the rotation, counted in Resting, and kept in every other
// measure. "Within the sight radius" means a distance of at most SightRadius.
//
// Everything is in double and in index order, so the same world gives the same
// bits: a pair's squared distance is the same sum of the two offsets' squares
// wherever it is worked out, and the sums run over the agents in index order.
// The scratch holds every buffer at the table's full size from its
// construction: measuring allocates nothing.

#include <cstdint>
#include <span>
#include <vector>

#include "core/world.h"

namespace swarm {

/// Tunstrøm's states of collective motion, from the polarization and the rotation.
enum class CollectiveState { Swarm, Milling, Polarized, Transitional };

/// "swarm", "milling", "polarized", "transitional".
const char* CollectiveStateName(CollectiveState);

/// The state for a polarization and a rotation: swarm when both are under
/// 0.35; milling when the rotation is over 0.65 and the polarization under
/// 0.35; polarized when the polarization is over 0.65 and the rotation under
/// 0.35; transitional otherwise.
CollectiveState ClassifyCollectiveState(double polarization, double rotation);

struct SwarmMeasures {
    int Agents = 0;           ///< active agents measured
    int Resting = 0;          ///< of those, at rest (no heading): left out of Op and Or, counted here
    double Polarization = 0;  ///< Op = |sum u_i| / N over the N moving agents; 0 when none moves
    double Rotation = 0;      ///< Or = |sum u_i x r_i| / N, r_i the unit vector from the group's centre
    CollectiveState State = CollectiveState::Swarm;
    double Cohesion = 0;                    ///< mean distance to the group's centre, px
    double NearestNeighbour = 0;            ///< mean nearest-neighbour distance, px; 0 for fewer than 2 agents
    int Clusters = 0;                       ///< connected groups, linked where two agents are within the sight radius
    double MeanSpeed = 0, SpeedSpread = 0;  ///< planar speed, px a step; spread = population standard deviation
    double MeanNeighbours = 0;              ///< mean count of others within the sight radius
};

/// Reusable buffers (grid, union-find) so that sampling allocates nothing.
class MeasureScratch {
public:
    MeasureScratch();

private:
    friend SwarmMeasures MeasureSwarm(const World& world, MeasureScratch& scratch);
    // Grid sides are kept to at most this many cells.
    static constexpr int MaxSide = 64;

    std::vector<double> X, Y;             // positions, folded into the world in the toroidal space
    std::vector<double> DX, DY, Speed;    // velocities and speeds
    std::vector<double> Radius, Turn;     // distance from the centre and turning about it
    std::vector<double> SlotX, SlotY;     // positions in cell order, and a spare slot
    std::vector<std::int32_t> SlotOf;     // each agent's slot in the cell order
    std::vector<std::int32_t> CellOf;     // each agent's cell
    std::vector<std::int32_t> CellStart;  // first slot of each cell, then of the agents off the grid, then the end
    std::vector<std::int32_t> Parent;     // union-find over the slots, and a spare
    std::vector<double> Best;             // squared distance to the nearest other so far, per slot, and a spare
};

/// Every measure of the world's active agents.
SwarmMeasures MeasureSwarm(const World& world, MeasureScratch& scratch);

/// The same measures by every pair of agents, slowly, to hold the grid's
/// answers against: equal to MeasureSwarm's to the bit.
SwarmMeasures MeasureSwarmReference(const World& world);

/// A numeric measure as a named column, for every table writer.
struct MeasureColumn {
    const char* Name;
    double (*Value)(const SwarmMeasures&);
};

/// The columns in their one fixed order: "polarization", "rotation",
/// "cohesion", "nearest_neighbour", "clusters", "mean_speed", "speed_spread",
/// "mean_neighbours", "agents", "resting". Tables write the state beside them
/// by its name, in a column "state".
std::span<const MeasureColumn> MeasureColumns();

}  // namespace swarm
