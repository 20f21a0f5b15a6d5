#pragma once

// The two rasterisers behind BackBuffer. Both fill the same pixels:
//  - reference_raster is the plain one, written straight from the pixel rules
//    (a double-precision edge formula per pixel or per row); it draws every
//    figure at every pen width and is what the fast one is checked against;
//  - fast_raster draws the figures a step paints by the thousand (triangles,
//    axis-aligned rectangles and lines with pens 1 to 4 pixels wide, of
//    moderate size) with whole-number edge walks, and declines everything else.
//    A triangle within 32 pixels a side is worked out as each row's pixels
//    in a bit mask, several rows at a time where the processor has vectors
//    for it (CpuLevel), and those masks can be kept (Footprint) to erase the
//    triangle later.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QImage>

#include "core/world.h"

namespace swarm {

/// Where one figure's pixels go: the image's scan lines and its size.
struct RasterTarget {
    std::uint32_t* bits;
    qsizetype stride;  ///< pixels per row
    int width, height;
    std::uint32_t* Row(int y) const { return bits + y * stride; }
};

/// The canvas state a figure is drawn with, in image pixels.
struct RasterPaint {
    QRgb pen;
    int penWidth;  ///< 1..BackBuffer::MaxPenWidth
    bool brushSolid;
    QRgb brush;
};

/// The smallest box holding `count` (at least one) points, edges included.
struct PointBounds {
    int left, right, top, bottom;
};
inline PointBounds BoundsOf(const Point* p, int count) {
    PointBounds b{p[0].x, p[0].x, p[0].y, p[0].y};
    for (int i = 1; i < count; ++i) {
        b.left = std::min(b.left, p[i].x);
        b.right = std::max(b.right, p[i].x);
        b.top = std::min(b.top, p[i].y);
        b.bottom = std::max(b.bottom, p[i].y);
    }
    return b;
}

namespace reference_raster {

/// Fills with the brush when solid (odd-even rule), then outlines with the
/// pen; one or two points are a line from the first to the last.
void Polygon(const RasterTarget& t, const Point* points, int count, const RasterPaint& paint,
             std::vector<double>& crossings);
void Line(const RasterTarget& t, Point from, Point to, const RasterPaint& paint);
/// The ellipse inscribed in x1..x2, y1..y2 (x1 <= x2, y1 <= y2).
void Ellipse(const RasterTarget& t, int x1, int y1, int x2, int y2, const RasterPaint& paint);

}  // namespace reference_raster

namespace fast_raster {

/// The pixels a small triangle drawn with a solid brush covers, fill and
/// outline, as the small-triangle path works them out row by row. The caller keeps
/// one for a figure it will paint again in one colour (an agent's erase), and
/// that painting then stores these rows instead of working them out again. It
/// holds the pixels of one triangle, pen width and picture size, and is used
/// for nothing else.
struct Footprint {
    static constexpr int kRows = 32;
    Point points[3]{};
    int penWidth = 0;  ///< 0 while it holds nothing
    int width = 0, height = 0;
    int left = 0, top = 0, rows = 0;  ///< the window: rows from `top`, columns from `left`
    int halves = 0;                   ///< the window's width in sixteen-pixel halves
    std::uint32_t rowBits[kRows]{};   ///< each row's pixels in the window, one bit each
};

/// Draws the polygon as reference_raster::Polygon would when it is a figure
/// this path knows; returns false, having drawn nothing, otherwise. With
/// `kept`, a small triangle drawn with a solid brush leaves its footprint
/// there, and one that `kept` holds, painted with pen and brush of one colour,
/// is painted from it.
bool Polygon(const RasterTarget& t, const Point* points, int count, const RasterPaint& paint,
             Footprint* kept = nullptr);
/// The same for a line.
bool Line(const RasterTarget& t, Point from, Point to, const RasterPaint& paint);
/// The instruction sets the fast rasteriser has ways for, from the plainest.
/// Small triangles (fill, outline, kept footprints, wide pens) are worked out
/// by row masks at every level, sixteen rows a vector with AVX-512, eight with
/// AVX2; the plain level walks them. The pixels are the same at every level.
enum class CpuLevel { Plain, Avx2, Avx512 };
/// The highest level the processor has.
CpuLevel ProcessorLevel();
/// The level in use: chosen once at start, the processor's own unless the
/// environment variable SWARMLAB_CPU names a lower one ("plain", "avx2" or
/// "avx512"; never a higher one).
CpuLevel ActiveLevel();
/// Puts `level` in use, lowered to the processor's (for tests and
/// benchmarks); returns the level now in use.
CpuLevel UseLevel(CpuLevel level);
/// "plain", "avx2" or "avx512", as SWARMLAB_CPU takes them.
const char* LevelName(CpuLevel level);
/// The level in use by name, for the version text and the benchmarks.
inline const char* ActiveLevelName() {
    return LevelName(ActiveLevel());
}
/// A one-pixel line with both ends inside the image (pixels `bits`, `stride`
/// pixels a row), as reference_raster::Line draws it.
void LongLineInside(std::uint32_t* bits, qsizetype stride, Point from, Point to, QRgb pixel);

/// The same, with most of a flock's lines in line: up to two steps along the
/// longer axis, such a line is its two ends and, two steps long, the pixel
/// halfway, a half rounded up as the reference's exact arithmetic rounds its
/// tie. No branch on the line's direction or on which of these it is.
inline void LineInside(std::uint32_t* bits, qsizetype stride, Point from, Point to, QRgb pixel) {
    const int dx = to.x - from.x, dy = to.y - from.y;
    if ((static_cast<unsigned>(dx + 2) <= 4) & (static_cast<unsigned>(dy + 2) <= 4)) {
        bits[from.y * stride + from.x] = pixel;
        bits[to.y * stride + to.x] = pixel;
        const bool two = ((std::abs(dx) | std::abs(dy)) & 2) != 0;
        const int midX = two ? (from.x + to.x + 1) >> 1 : from.x;
        const int midY = two ? (from.y + to.y + 1) >> 1 : from.y;
        bits[midY * stride + midX] = pixel;
        return;
    }
    LongLineInside(bits, stride, from, to, pixel);
}

}  // namespace fast_raster

}  // namespace swarm
