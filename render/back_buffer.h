#pragma once

// The off-screen bitmap every figure is drawn into, with the canvas state the
// drawing relies on: pen colour and width, brush colour and solid/clear style.
//
// Figures are rasterised straight into the QImage's scan lines: a step paints
// 1400 small polygons, and QPainter costs 2 to 8 us for each, more than the
// whole frame budget. The pixels follow a GDI-style canvas without antialiasing:
//  - integer coordinates name pixels; a polygon fills the pixels inside it, and
//    a one-pixel pen lights one pixel per step along an edge's longer axis;
//  - a wider pen covers the pixels whose centres lie closer than half its width
//    to the edge (even widths lean half a pixel up and left);
//  - Rectangle and Ellipse cover their box up to, not including, x2 and y2.
// No painter stays open on the image, so Image() always holds finished pixels.
// Two rasterisers give those pixels (render/raster.h): the fast one draws the
// common small figures, the reference one everything else, and all of it when
// SetReferenceRaster(true) asks for it (tests and benchmarks compare the two).

#include <algorithm>
#include <cstdint>
#include <vector>

#include <QImage>
#include <QRegion>

#include "core/world.h"
#include "render/raster.h"

namespace swarm {

/// 0x00BBGGRR to the 0xFFRRGGBB of a Format_RGB32 pixel.
constexpr QRgb ToRgb32(TColor c) {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

/// The 0xFFRRGGBB pixel back to 0x00BBGGRR.
constexpr TColor FromRgb32(QRgb p) {
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

/// Which parts of a picture have changed: 8 x 8 tiles, a bit each, so that
/// marking a figure costs a few word operations and the display can repaint
/// those parts alone.
class DamageTiles {
public:
    static constexpr int kTileShift = 3, kTile = 1 << kTileShift;

    void Resize(int width, int height);
    /// Pixels left..right, top..bottom (inclusive, clipped to the picture).
    void Mark(long long left, long long top, long long right, long long bottom) {
        if (right < 0 || bottom < 0 || left >= width_ || top >= height_ || right < left || bottom < top) return;
        MarkInside(static_cast<int>(std::max<long long>(left, 0)), static_cast<int>(std::max<long long>(top, 0)),
                   static_cast<int>(std::min<long long>(right, width_ - 1)),
                   static_cast<int>(std::min<long long>(bottom, height_ - 1)));
    }
    /// The same for a box on the picture.
    void MarkInside(int left, int top, int right, int bottom) {
        const auto x0 = static_cast<unsigned>(left) >> kTileShift, x1 = static_cast<unsigned>(right) >> kTileShift;
        const auto y0 = static_cast<unsigned>(top) >> kTileShift, y1 = static_cast<unsigned>(bottom) >> kTileShift;
        if ((x0 >> 6) != (x1 >> 6)) {
            for (unsigned y = y0; y <= y1; ++y)
                MarkRow(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1));
            return;
        }
        // A figure's box: one word a tile row.
        const std::uint64_t mask = (~std::uint64_t{0} >> (63 - (x1 & 63))) & (~std::uint64_t{0} << (x0 & 63));
        const std::size_t stride = static_cast<std::size_t>(wordsPerRow_);
        std::uint64_t* p = words_.data() + y0 * stride + (x0 >> 6);
        for (unsigned y = y0; y <= y1; ++y, p += stride) *p |= mask;
    }
    void MarkAll() { all_ = true; }
    /// Adds the other's marks (same size).
    void Add(const DamageTiles& other);
    bool Empty() const;
    /// The marked parts as a few rectangles, then clears them. Empty for the
    /// whole picture: where all or much of it is marked, and where nothing is.
    QRegion Take();
    /// The last Take gave the whole picture because much of it was marked.
    bool LastDense() const { return lastDense_; }

private:
    void MarkRow(int y, int x0, int x1) {
        std::uint64_t* row = words_.data() + static_cast<std::size_t>(y) * wordsPerRow_;
        for (int w = x0 >> 6; w <= x1 >> 6; ++w) {
            const int lo = std::max(x0, w << 6) & 63, hi = std::min(x1, (w << 6) + 63) & 63;
            row[w] |= (~std::uint64_t{0} >> (63 - hi)) & (~std::uint64_t{0} << lo);
        }
    }

    int width_ = 0, height_ = 0, wordsPerRow_ = 0, rows_ = 0;
    bool all_ = false, lastDense_ = false;
    std::vector<std::uint64_t> words_;
};

class BackBuffer {
public:
    /// Widest pen the canvas draws; wider settings are drawn at this width.
    static constexpr int MaxPenWidth = 256;

    /// A new black image of the given size; empty when either side is not positive.
    void Resize(int width, int height);
    /// Frees the image for good (the window has closed): every later call,
    /// Resize included, does nothing.
    void Release();
    bool IsReleased() const { return released_; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    /// The pixels as last drawn (Format_RGB32); null while empty or released.
    /// Read it, or copy it (copies are cheap and keep the pixels they were
    /// given), before the next figure: the figures that follow write into
    /// these pixels, and only a copy taken by then is told apart from them.
    const QImage& Image() const {
        handedOut_ = true;
        return image_;
    }

    void SetPenColor(TColor c) { penColor_ = c; }
    void SetPenWidth(int width) { penWidth_ = width; }
    /// Setting a brush colour also makes the brush solid.
    void SetBrushColor(TColor c) {
        brushColor_ = c;
        brushSolid_ = true;
    }
    void SetBrushClear() { brushSolid_ = false; }
    TColor PenColor() const { return penColor_; }
    int PenWidth() const { return penWidth_; }
    TColor BrushColor() const { return brushColor_; }
    bool BrushSolid() const { return brushSolid_; }

    /// Fills with the brush (odd-even rule), then outlines with the pen.
    void Polygon(const Point* points, int count);
    /// The same for a figure drawn and later erased again, such as an agent's
    /// triangle: `figure` (0 to MaxAgents - 1, the agent's tag) names it, and
    /// the canvas keeps the pixels it covered so that painting the same points
    /// in one colour, the erase, need not work them out again.
    void Polygon(const Point* points, int count, int figure);
    void Rectangle(int x1, int y1, int x2, int y2);
    /// The ellipse inscribed in the box; brush inside, a pen-wide ring outside.
    void Ellipse(int x1, int y1, int x2, int y2);
    void MoveTo(int x, int y) { penPos_ = {x, y}; }
    void LineTo(int x, int y) {
        // The halves one by one, as MoveTo stored them: one load across both
        // stores would wait for them to reach the cache.
        const Point from{penPos_.x, penPos_.y}, to{x, y};
        penPos_ = to;
        // The agents' thin lines: a one-pixel pen with both ends on the
        // picture (so neither an empty image nor clipping to think of).
        if (penWidth_ <= 1 && !referenceRaster_ && Inside(from) && Inside(to)) {
            if (pixels_ == nullptr || handedOut_) TakePixels();
            // A one-pixel line stays within its ends' box, ties included.
            if (trackDamage_) {
                damage_.MarkInside(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
                                   std::max(from.y, to.y));
            }
            fast_raster::LineInside(pixels_, stride_, from, to, ToRgb32(penColor_));
        } else {
            ClippedLine(from, to);
        }
    }

    /// Draws every figure with the reference rasteriser (same pixels, slower).
    void SetReferenceRaster(bool on) { referenceRaster_ = on; }
    bool ReferenceRaster() const { return referenceRaster_; }

    /// Whether figures mark the tiles they touch (they do not while off).
    void SetDamageTracking(bool on) { trackDamage_ = on; }
    bool DamageTracking() const { return trackDamage_; }
    /// The tiles drawing has touched since they were last taken; all of them
    /// after a resize. Moves them into `into`.
    void TakeDamage(DamageTiles& into) {
        into.Add(damage_);
        damage_.Resize(width_, height_);
    }

private:
    // The size is set only once an image is there (no call into the image).
    bool Drawable() const { return width_ > 0; }
    // Called for every figure. The pixels' address holds while the image is
    // not shared, and only Image() can give it out to be copied (for the
    // display, say): the first figure after that asks for the pixels again,
    // and bits() gives this image pixels of its own where a copy shares them.
    RasterTarget Pixels() {
        if (pixels_ == nullptr || handedOut_) TakePixels();
        return {pixels_, stride_, width_, height_};
    }
    void TakePixels();
    // LineTo for every other line: clipped, wide or by the reference.
    [[gnu::noinline]] void ClippedLine(Point from, Point to);
    bool Inside(Point p) const {
        return static_cast<unsigned>(p.x) < static_cast<unsigned>(width_) &&
               static_cast<unsigned>(p.y) < static_cast<unsigned>(height_);
    }
    void AdviseLargePages(const uchar* bits);
    RasterPaint Paint() const;
    int EffectivePenWidth() const;
    bool Offscreen(long long left, long long top, long long right, long long bottom) const;
    void MarkFigure(long long left, long long top, long long right, long long bottom) {
        if (!trackDamage_) return;
        const int reach = EffectivePenWidth() / 2 + 1;
        damage_.Mark(left - reach, top - reach, right + reach, bottom + reach);
    }

    QImage image_;
    int width_ = 0, height_ = 0;
    bool released_ = false;
    TColor penColor_ = clBlack;
    int penWidth_ = 1;
    TColor brushColor_ = clWhite;
    bool brushSolid_ = true;
    Point penPos_{};
    bool referenceRaster_ = false;
    const uchar* advised_ = nullptr;  // the pixels last given the large-page advice
    // The image's own pixels while nothing else shares them; null until the
    // first figure after a resize.
    std::uint32_t* pixels_ = nullptr;
    // Image() has given the picture out since the pixels were last asked for.
    mutable bool handedOut_ = false;
    qsizetype stride_ = 0;
    std::vector<double> crossings_;
    // What each named figure last covered, made on its first use.
    std::vector<fast_raster::Footprint> footprints_;
    DamageTiles damage_;
    bool trackDamage_ = false;
};

}  // namespace swarm
