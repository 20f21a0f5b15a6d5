#pragma once

#include <functional>

#include "core/drawer.h"
#include "core/world.h"

namespace swarm {

/// One step: counters, every active agent in index order (erase, rule,
/// obstacles, move, draw), the presentation every RenderInterval steps, the pause.
void StepWorld(World& w, Drawer& d);

/// Adds the velocity, applies the edge behaviour of SpaceMode, draws the agent.
void MoveAgent(World& w, Drawer& d, Agent& a);

/// Turns the agent back from the visible obstacle rectangles, in order.
void ApplyObstacles(const World& w, Agent& a);

/// Lets the caller dispatch pending events, then steps, until Stopped is set.
/// `dispatch` returns false when the program is closing: the loop then ends at
/// once, without running the step of that pass.
void RunLoop(World& w, Drawer& d, const std::function<bool()>& dispatch);

}  // namespace swarm
