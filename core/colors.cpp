#include "core/colors.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace swarm {

namespace {

// Low 8 bits of the value truncated toward zero, as a 64-bit integer would hold it.
int TruncLow8(float x) {
    if (!std::isfinite(x) || std::fabs(x) >= 9.0e18f) return 0;
    return static_cast<int>(static_cast<std::int64_t>(x) & 0xFF);
}

TColor Rgb(int r, int g, int b) {
    return static_cast<TColor>(r) + static_cast<TColor>(g) * 256u + static_cast<TColor>(b) * 65536u;
}

// Where subtracting range no longer changes value, the loop would spin for ever.
float StuckRemainder(float value, float range) {
    if (!std::isfinite(value)) return range;
    const double m = std::fmod(static_cast<double>(value), static_cast<double>(range));
    return m == 0 ? range : static_cast<float>(m);
}

}  // namespace

float ReduceByRange(float value, float range) {
    if (!(value > range)) return value;
    if (!(range > 0)) return value;  // the loop could never end; leave the value

    // Subtracting in single precision: inside one binade every step rounds to
    // the same grid, and from the second step on it takes away the same amount.
    // So after two equal in-grid steps the rest of the binade is jumped over in
    // one exact multiplication, and the result is the loop's to the bit.
    double lastStep = -1;
    bool lastInGrid = false;
    float v = value;
    while (v > range) {
        const float next = v - range;
        if (next == v) return StuckRemainder(v, range);
        int exp = 0;
        std::frexp(v, &exp);
        const double low = std::ldexp(1.0, exp - 1);  // bottom of v's binade
        const double exact = static_cast<double>(v) - static_cast<double>(range);
        const bool inGrid = exact >= low;
        const double step = static_cast<double>(v) - static_cast<double>(next);
        v = next;
        if (inGrid && lastInGrid && step == lastStep && v >= low) {
            const double k = std::floor((static_cast<double>(v) - range - low) / step);
            if (k > 0) v = static_cast<float>(static_cast<double>(v) - k * step);
        }
        lastInGrid = inGrid;
        lastStep = step;
    }
    return v;
}

TColor SpectrumColorReference(float value, float range, int band) {
    if (range == 0) range = 1;
    value = ReduceByRange(value, range);
    float e;
    if (band == 0) {
        e = static_cast<float>(static_cast<long double>(value) * 1792 / range);
    } else {
        e = static_cast<float>(static_cast<long double>(value) * 255 / range + 256 * (band - 1));
    }
    if (e < 256) {
        int b = TruncLow8(e);
        if (std::trunc(e) < 230) b = 230;
        return Rgb(0, 0, b);
    }
    if (e < 512) return Rgb(0, TruncLow8(e - 256), 255);
    if (e < 768) return Rgb(0, 255, TruncLow8(255 - (e - 512)));
    if (e < 1024) return Rgb(TruncLow8(e - 768), 255, 0);
    if (e < 1280) return Rgb(255, TruncLow8(255 - (e - 1024)), 0);
    if (e < 1536) return Rgb(255, 0, TruncLow8(e - 1280));
    return Rgb(255, TruncLow8(e - 1537), 255);
}

namespace {

// value * 1792 / range rounded to float. The numerator has at most 27
// significant bits, so the exact quotient lies at least 2^-49 (relative) away
// from any point halfway between two floats: the long double quotient (64
// bits) and the double one (53) both round to the float nearest the exact
// quotient. The check for a halfway double is a guard only.
float FullSpectrumIndex(float value, float range) {
    const double q = static_cast<double>(value) * 1792 / static_cast<double>(range);
    std::uint64_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    constexpr std::uint64_t kBelowFloat = (std::uint64_t{1} << 29) - 1;
    const bool halfway = (bits & kBelowFloat) == (std::uint64_t{1} << 28);
    const double mag = std::fabs(q);
    if (halfway || !(mag >= FLT_MIN) || !(mag <= FLT_MAX)) {
        return static_cast<float>(static_cast<long double>(value) * 1792 / range);
    }
    return static_cast<float>(q);
}

// The seven segments as one formula each: channel value
// TruncLow8(offset + sign * (e - base)) at bit `shift`, over the fixed channels.
struct Segment {
    float base, sign, offset;
    int shift;
    TColor fixed;
};
constexpr Segment kSegments[7] = {
    {0, 1, 0, 16, 0x000000},       // blue rising (230 at least)
    {256, 1, 0, 8, 0xFF0000},      // green rising over blue
    {512, -1, 255, 16, 0x00FF00},  // blue falling under green
    {768, 1, 0, 0, 0x00FF00},      // red rising over green
    {1024, -1, 255, 8, 0x0000FF},  // green falling under red
    {1280, 1, 0, 16, 0x0000FF},    // blue rising over red
    {1537, 1, 0, 8, 0xFF00FF},     // green rising over magenta
};

// The colour of a full-spectrum index e in 0..4095 by the table; the
// segments' borders are multiples of 256 up to the last. The levels of the
// kinds of segment are worked out side by side from e and the segment's own
// picked by masks, instead of one after the other through the table:
//  - rising from a multiple of 256: the whole part of e - base is that of e
//    less the base, and the base drops out of the low 8 bits;
//  - falling: 255 - (e - base) is (255 + base) - e, both exact in floats;
//  - the last: e - 1537 itself.
inline TColor SegmentColor(float e) {
    const int whole = static_cast<int>(e);
    const int seg = std::min(whole >> 8, 6);
    const int blueFalling = static_cast<int>(767 - e);
    const int greenFalling = static_cast<int>(1279 - e);
    const int last = static_cast<int>(e - 1537);
    const int blueMask = -static_cast<int>(seg == 2), greenMask = -static_cast<int>(seg == 4);
    const int lastMask = -static_cast<int>(seg == 6);
    const int rising = whole & ~(blueMask | greenMask | lastMask);
    int level = (rising | (blueFalling & blueMask) | (greenFalling & greenMask) | (last & lastMask)) & 0xFF;
    if (e < 230) level = 230;  // only in the first segment
    const Segment& s = kSegments[seg];
    return s.fixed | (static_cast<TColor>(level) << s.shift);
}

}  // namespace

// The table above without a branch on the segment: the colours of a flock
// jump between segments from one agent to the next, and a mispredicted branch
// there waits for the whole speed-to-colour chain. Values outside 0..4096
// (only from ranges that are not positive or from non-finite values) take the
// plain chain of tests.
TColor SpectrumColor(float value, float range, int band) {
    if (range == 0) range = 1;
    if (!(range > 0)) return SpectrumColorReference(value, range, band);
    // One subtraction in line; the general reduction only where the loop goes on.
    const float once = value - range;
    float reduced = value > range ? once : value;
    if (reduced > range || (value > range && once == value)) reduced = ReduceByRange(value, range);
    const float e = band == 0 ? FullSpectrumIndex(reduced, range)
                              : static_cast<float>(static_cast<long double>(reduced) * 255 / range + 256 * (band - 1));
    if (!(e >= 0 && e < 4096)) return SpectrumColorReference(reduced, range, band);
    return SegmentColor(e);
}

namespace {

// The expression itself; kept out of line so the common way needs no frame.
[[gnu::noinline]] TColor SpeedSpectrumColorExact(const Agent& a, float range, int band) {
    return SpectrumColor(static_cast<float>(AgentSpeed(a) * 300 + 50), range, band);
}

}  // namespace

TColor SpeedSpectrumColor(const Agent& a, float range, int band) {
    const auto exact = [&] { return SpeedSpectrumColorExact(a, range, band); };
    if (band != 0 || !(range > 0)) return exact();
    // The value in double: within four units in its last place of the exact
    // one, as the extended chain is within a fraction of one; away from a
    // point halfway between two floats both round to the same float.
    double dx, dy;
    if (!StoredToDouble(a.DX, dx) || !StoredToDouble(a.DY, dy)) return exact();
    const double v = std::sqrt(dx * dx + dy * dy) * 300 + 50;
    if (!(v < 1e30) || NearFloatTie(v)) return exact();
    // The reduction as written, for the few turns a flock's speeds take.
    float reduced = static_cast<float>(v);
    for (int turns = 0; reduced > range; ++turns) {
        if (turns == 8) return exact();
        reduced = reduced - range;
    }
    // The quotient by a reciprocal worked out beside the value, not after it:
    // two roundings instead of one, and the same test for a halfway point.
    const double q = static_cast<double>(reduced) * (1792.0 / static_cast<double>(range));
    if (!(q >= 1) || NearFloatTie(q)) return exact();
    return SegmentColor(static_cast<float>(q));
}

TColor GrayColor(float value, float range) {
    if (range == 0) range = 1;
    if (value > range) value = value - range;
    const float g = static_cast<float>(static_cast<long double>(value) * 255 / range);
    const int level = TruncLow8(g);
    return Rgb(level, level, level);
}

}  // namespace swarm
