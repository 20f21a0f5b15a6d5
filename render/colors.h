#pragma once

// The colour step of agent drawing: the fill colour each colour mode gives.

#include "core/colors.h"
#include "core/world.h"

namespace swarm {

/// The fill colour that the colour mode gives the agent, with the agent's
/// AgentSpeed(a) already worked out by the caller, which needs it for the
/// triangle too; `current` is kept where the mode has no colour of its own
/// (the anaglyph).
TColor AgentFillColor(const World& w, const Agent& a, TColor current, Real speed);

/// The same, working out the speed where the mode needs it.
inline TColor AgentFillColor(const World& w, const Agent& a, TColor current) {
    const ColorKind mode = ColorModeOf(w);
    if (mode == ColorKind::SpeedSpectrum)
        return SpeedSpectrumColor(a, static_cast<float>(w.ColorRange), w.SpectrumBand);
    return AgentFillColor(w, a, current, mode == ColorKind::SpeedGray ? AgentSpeed(a) : Real{0});
}

}  // namespace swarm
