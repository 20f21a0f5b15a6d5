#pragma once

#include "core/drawer.h"
#include "core/world.h"

namespace swarm {

/// Clears the picture, zeroes the counters and gives every active agent a
/// fresh random position and velocity (draws X, Y, Z, DY, DX, DZ, Sex).
void ResetPopulation(World& w, Drawer& d);

}  // namespace swarm
