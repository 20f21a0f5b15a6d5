#pragma once

#include "core/drawer.h"
#include "core/world.h"

namespace swarm {

/// The rule branch of the step: applies rule `w.Rule` to agent i
/// (`w.CurrentAgent`), changing its velocity and, for some rules, its colour,
/// another agent's position or the back buffer (body discs).
void ApplyRule(World& w, Drawer& d, int i);

}  // namespace swarm
