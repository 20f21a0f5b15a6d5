#pragma once

// How an agent perceives the others and turns. The operations that act on
// "the agent" act on w.CurrentAgent and leave their results in the steering
// registers of the World, which carry over from one agent's turn to the next.

#include <cstdint>

#include "core/world.h"

namespace swarm {

/// Planar distance between agents a and b, whatever Stereo3D.
double AgentDistance(const World& w, int a, int b);

/// Planar distance from agent i to the cursor point, truncated toward zero.
std::int64_t CursorDistance(const World& w, int i);

/// Nearest other active agent of i (3D when Stereo3D). Of the agents whose
/// distances share the smallest whole part, the lowest index wins; none at
/// 10000 or more. Sets NearestIndex and NearestDistance only when it chooses;
/// returns NearestIndex either way.
int NearestNeighbour(World& w, int i);

/// Sets NeighbourCount and the velocity sums of the agents inside the sight
/// cube of agent i, in index order.
void SumInSight(World& w, int i);

/// The straightforward whole-table scans; the fast ones above give the same
/// results to the bit.
int ReferenceNearestNeighbour(World& w, int i);
void ReferenceSumInSight(World& w, int i);

/// Blends the agent's own velocity, weighed by Independence, with the steering sums.
void BlendVelocity(World& w);

/// Turns the agent toward the blend, with jitter, keeping its planar speed.
void SteerAgent(World& w);

void SeekPoint(World& w, Real px, Real py);
void FleePoint(World& w, Real px, Real py);
void SeekAgent(World& w, int k);
void FleeAgent(World& w, int k);

/// Agent 0 seeks the cursor when Agent0FollowsCursor; everyone else its SeekTarget.
void SeekAssignedTarget(World& w);

/// Fills the mirror from the active agents and makes it live: sight buckets
/// when the rule is 2, the nearest-neighbour grid otherwise.
void BeginNeighbourScans(World& w);
/// Copies agent j's new position and velocity into the live mirror; must
/// follow the last change to agent j within its turn.
void MirrorAgent(World& w, int j);
void EndNeighbourScans(World& w);

}  // namespace swarm
