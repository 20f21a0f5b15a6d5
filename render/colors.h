#pragma once

// The colour step of agent drawing: the fill colour each colour mode gives.

#include "core/colors.h"
#include "core/world.h"

namespace swarm {

/// The fill colour that the colour mode gives the agent; `current` is kept
/// where the mode has no colour of its own (the anaglyph).
TColor AgentFillColor(const World& w, const Agent& a, TColor current);
/// The same with the agent's AgentSpeed(a) already worked out by the caller,
/// which needs it for the triangle too.
TColor AgentFillColor(const World& w, const Agent& a, TColor current, Real speed);

}  // namespace swarm
