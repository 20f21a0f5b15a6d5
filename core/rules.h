#pragma once

#include "core/drawer.h"
#include "core/world.h"

namespace swarm {

/// The rule branch of the step: applies rule `w.Rule` to agent i (made
/// `w.CurrentAgent`), changing its velocity and, for some rules, its colour,
/// another agent's position or the back buffer (body discs).
void ApplyRule(World& w, Drawer& d, int i);

/// Rules 0 to 14: perception and steering. The step keeps the position mirror
/// only for the rules that scan the population (ScansNeighbours).
void ApplySteeringRule(World& w, int i);

/// Rules 15 to 22: the cursor radius and the gravitational bodies, with their discs.
void ApplyOrbitRule(World& w, Drawer& d, int i);

/// Puts Mars (agent 0) and Jupiter (agent 1) straight below the sun, moving left.
void PlacePlanets(World& w);

}  // namespace swarm
