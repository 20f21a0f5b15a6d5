#pragma once

// What a press on the display does, chosen by the exact held set, and the pick
// of the agent nearest to a press.

#include "core/world.h"
#include "ui/paintbox.h"

namespace swarm {

enum class PointerGesture {
    None,
    FixCursor,         ///< left
    AppointMusician,   ///< Shift + left
    ColorAgent,        ///< Alt + left
    NextObstacle,      ///< Ctrl + left
    TogglePanel,       ///< middle
    ProbeAgent,        ///< Shift + middle
    LaunchFromCursor,  ///< Ctrl + middle
};

/// The gesture whose held set equals `shift` exactly; anything more or less
/// (a second button, a second modifier, a double click's mark) is None.
PointerGesture GestureOf(TShiftState shift);

/// Farthest taxicab distance, truncated, at which an agent can still be picked.
inline constexpr int kPickLimit = 1000;

/// The active agent nearest to (x, y) by taxicab distance truncated toward
/// zero; the lowest index wins a tie. `previous` when no truncated distance is
/// below kPickLimit.
int PickNearestAgent(const World& w, int x, int y, int previous);

}  // namespace swarm
