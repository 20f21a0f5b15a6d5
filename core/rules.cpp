/*
 * Marks agent i current, then runs the orbital or steering rule for it.
 */
#include "core/rules.h"

namespace swarm {

void ApplyRule(World& w, Drawer& d, int i) {
    w.CurrentAgent = i;
    if (IsOrbitalRule(RuleOf(w))) {
        ApplyOrbitRule(w, d, i);
    } else {
        ApplySteeringRule(w, i);
    }
}

}  // namespace swarm
