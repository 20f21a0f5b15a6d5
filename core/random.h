#pragma once

#include <cstdint>

#include "core/world.h"

namespace swarm {

/// Seeds the world's one random source.
void Randomize(World& w, std::uint64_t seed);

/// Uniform over 0..n-1; 0 without drawing for n <= 0.
int Random(World& w, int n);

}  // namespace swarm
