#include "core/rules.h"

namespace swarm {

void ApplyRule(World& w, Drawer& d, int i) {
    (void)d;
    (void)i;
    switch (w.Rule) {
        case 0:  // ignore everyone: the agent keeps its velocity
        default:
            break;
    }
}

}  // namespace swarm
