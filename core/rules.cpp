#include "core/rules.h"

namespace swarm {

bool ScansNeighbours(int rule) {
    switch (rule) {
        case 1: case 2: case 5: case 8: case 9: case 12: case 14: return true;
        default: return false;
    }
}

void ApplyRule(World& w, Drawer& d, int i) {
    w.CurrentAgent = i;
    if (w.Rule >= 15) {
        ApplyOrbitRule(w, d, i);
    } else {
        ApplySteeringRule(w, i);
    }
}

}  // namespace swarm
