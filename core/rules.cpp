#include "core/rules.h"

namespace swarm {

void ApplyRule(World& w, Drawer& d, int i) {
    w.CurrentAgent = i;
    if (w.Rule >= 15) {
        ApplyOrbitRule(w, d, i);
    } else {
        ApplySteeringRule(w, i);
    }
}

}  // namespace swarm
