#pragma once

// Pixel helpers for the render tests.

#include <vector>

#include <QImage>

#include "core/world.h"
#include "render/back_buffer.h"
#include "render/raster.h"

namespace swarm::testing {

inline TColor PixelAt(const QImage& image, int x, int y) {
    return FromRgb32(image.pixel(x, y));
}

inline int CountPixels(const QImage& image, TColor color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += PixelAt(image, x, y) == color;
    }
    return n;
}

inline int CountLit(const QImage& image) {
    return image.width() * image.height() - CountPixels(image, clBlack);
}

/// The box of lit pixels: {left, top, right, bottom}, or all -1 when none.
struct LitBox {
    int left = -1, top = -1, right = -1, bottom = -1;
};

inline LitBox LitBounds(const QImage& image) {
    LitBox b;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (PixelAt(image, x, y) == clBlack) continue;
            if (b.left < 0 || x < b.left) b.left = x;
            if (b.right < x) b.right = x;
            if (b.top < 0) b.top = y;
            b.bottom = y;
        }
    }
    return b;
}

/// The ways the fast rasteriser can fill triangles' rows on this machine:
/// masked stores where the processor has them, plain stores always.
inline std::vector<bool> RowFillWays() {
    if (fast_raster::MaskedRunsSupported()) return {true, false};
    return {false};
}

/// Puts one of those ways in use for its lifetime, then the default back.
class RowFillWay {
public:
    explicit RowFillWay(bool masked) { fast_raster::UseMaskedRuns(masked); }
    ~RowFillWay() { fast_raster::UseMaskedRuns(true); }
    RowFillWay(const RowFillWay&) = delete;
    RowFillWay& operator=(const RowFillWay&) = delete;
};

}  // namespace swarm::testing
