#include "core/random.h"

namespace swarm {

void Randomize(World& w, std::uint64_t seed) {
    w.RandomState = seed;
}

int Random(World& w, int n) {
    if (n <= 0) return 0;
    // 64-bit linear congruential generator; the draw is bits 32..62.
    w.RandomState = w.RandomState * 22695477u + 1u;
    const auto r = static_cast<std::int32_t>((w.RandomState >> 32) & 0x7FFFFFFFu);
    return r % n;
}

}  // namespace swarm
