#include "core/colors.h"

#include <cmath>
#include <cstdint>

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

TColor SpectrumColor(float value, float range, int band) {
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

TColor GrayColor(float value, float range) {
    if (range == 0) range = 1;
    if (value > range) value = value - range;
    const float g = static_cast<float>(static_cast<long double>(value) * 255 / range);
    const int level = TruncLow8(g);
    return Rgb(level, level, level);
}

}  // namespace swarm
