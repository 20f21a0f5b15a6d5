#include "render/back_buffer.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace swarm {

void DamageTiles::Resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    wordsPerRow_ = (width_ / kTile + 64) / 64;
    rows_ = (height_ + kTile - 1) / kTile;
    words_.assign(static_cast<std::size_t>(wordsPerRow_) * rows_, 0);
    all_ = false;
}

void DamageTiles::Add(const DamageTiles& other) {
    if (other.words_.size() != words_.size()) {
        all_ = true;
        return;
    }
    all_ = all_ || other.all_;
    for (std::size_t i = 0; i < words_.size(); ++i) words_[i] |= other.words_[i];
}

bool DamageTiles::Empty() const {
    return !all_ && std::all_of(words_.begin(), words_.end(), [](std::uint64_t w) { return w == 0; });
}

namespace {

// The marked tiles of bands of `bandRows` tile rows as runs of columns, gaps
// of up to `bridge` tiles bridged; the tiles they cover added to `covered`.
std::vector<QRect> DamageRuns(const std::vector<std::uint64_t>& words, int wordsPerRow, int rows, int tile,
                              int bandRows, int bridge, long long& covered) {
    std::vector<QRect> runs;
    std::vector<std::uint64_t> band(static_cast<std::size_t>(wordsPerRow));
    const int columns = wordsPerRow * 64;
    covered = 0;
    for (int y = 0; y < rows; y += bandRows) {
        const int bandEnd = std::min(y + bandRows, rows);
        std::fill(band.begin(), band.end(), 0);
        for (int r = y; r < bandEnd; ++r) {
            const std::uint64_t* row = words.data() + static_cast<std::size_t>(r) * wordsPerRow;
            for (int w = 0; w < wordsPerRow; ++w) band[static_cast<std::size_t>(w)] |= row[w];
        }
        int start = -1, lastOn = -1;
        for (int x = 0; x <= columns; ++x) {
            const bool on = x < columns && ((band[static_cast<std::size_t>(x >> 6)] >> (x & 63)) & 1) != 0;
            if (on) {
                if (start < 0) start = x;
                lastOn = x;
            } else if (start >= 0 && (x - lastOn > bridge || x == columns)) {
                runs.emplace_back(start * tile, y * tile, (lastOn + 1 - start) * tile, (bandEnd - y) * tile);
                covered += static_cast<long long>(lastOn + 1 - start) * (bandEnd - y);
                start = -1;
            }
            // Empty words whole.
            if (start < 0 && (x & 63) == 0 && x < columns && band[static_cast<std::size_t>(x >> 6)] == 0) x += 63;
        }
    }
    return runs;
}

}  // namespace

// A display repaints a region rectangle by rectangle, each at a cost of its
// own, and a part of the picture costs more a pixel than the whole of it: on
// a 1920 x 1080 display under X, 2000 tile runs (a third of the picture) took
// 2.8 ms against 0.5 to 1.7 for the whole, 40 rectangles over 39 % of it
// 1.9 ms against 0.5, and 47 over 2 % 0.36 ms against 0.77. So the runs are
// taken over ever taller bands, small gaps bridged, until there are few of
// them, and the whole display is repainted where they cover more than an eighth.
QRegion DamageTiles::Take() {
    constexpr int kMaxRects = 64;
    std::vector<QRect> runs;
    long long covered = 0;
    if (!all_) {
        for (int bandRows = 1;; bandRows *= 2) {
            runs = DamageRuns(words_, wordsPerRow_, rows_, kTile, bandRows, bandRows, covered);
            if (static_cast<int>(runs.size()) <= kMaxRects || bandRows >= rows_) break;
        }
    }
    const long long tiles = static_cast<long long>(rows_) * (width_ / kTile + 1);
    QRegion region;
    lastDense_ = !all_ && 8 * covered > tiles;
    if (!all_ && 8 * covered <= tiles && !runs.empty()) {
        region.setRects(runs.data(), static_cast<int>(runs.size()));
        region &= QRect(0, 0, width_, height_);
    }
    std::fill(words_.begin(), words_.end(), 0);
    all_ = false;
    return region;
}

void BackBuffer::Resize(int width, int height) {
    if (released_) return;
    image_ = QImage();
    advised_ = nullptr;
    pixels_ = nullptr;
    width_ = height_ = 0;
    damage_.Resize(0, 0);
    damage_.MarkAll();
    if (width <= 0 || height <= 0) return;
    image_ = QImage(width, height, QImage::Format_RGB32);
    if (image_.isNull()) return;  // too large to allocate: stays empty
    AdviseLargePages(image_.constBits());
    image_.fill(ToRgb32(clBlack));
    width_ = width;
    height_ = height;
    damage_.Resize(width, height);
    damage_.MarkAll();
}

void BackBuffer::Release() {
    image_ = QImage();
    advised_ = nullptr;
    pixels_ = nullptr;
    width_ = height_ = 0;
    damage_.Resize(0, 0);
    footprints_ = {};
    released_ = true;
}

// Each row of a full-screen image lies on a page of its own, so a pass over
// 700 small figures walks more 4 KiB pages than the address cache holds and
// waits on page walks more than on the pixels. Large pages, where the system
// grants them, take that away. Advice only: the pixels do not depend on it.
void BackBuffer::AdviseLargePages(const uchar* bits) {
    if (bits == advised_) return;
    advised_ = bits;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(bits);
    const std::uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t end = (begin + static_cast<std::uintptr_t>(image_.sizeInBytes())) & ~(kLarge - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

void BackBuffer::TakePixels() {
    handedOut_ = false;
    uchar* bits = image_.bits();
    AdviseLargePages(bits);
    pixels_ = reinterpret_cast<std::uint32_t*>(bits);
    stride_ = image_.bytesPerLine() / 4;
}

inline int BackBuffer::EffectivePenWidth() const {
    return std::clamp(penWidth_, 1, MaxPenWidth);
}

inline RasterPaint BackBuffer::Paint() const {
    return {ToRgb32(penColor_), EffectivePenWidth(), brushSolid_, ToRgb32(brushColor_)};
}

// True when a figure with this box cannot touch the image even with the pen's reach.
inline bool BackBuffer::Offscreen(long long left, long long top, long long right, long long bottom) const {
    const int reach = EffectivePenWidth() / 2 + 1;
    return right + reach < 0 || bottom + reach < 0 || left - reach >= width_ || top - reach >= height_;
}

void BackBuffer::Polygon(const Point* points, int count) {
    Polygon(points, count, -1);
}

void BackBuffer::Polygon(const Point* points, int count, int figure) {
    if (!Drawable() || points == nullptr || count <= 0) return;
    long long left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (int i = 1; i < count; ++i) {
        left = std::min<long long>(left, points[i].x);
        right = std::max<long long>(right, points[i].x);
        top = std::min<long long>(top, points[i].y);
        bottom = std::max<long long>(bottom, points[i].y);
    }
    if (Offscreen(left, top, right, bottom)) return;
    MarkFigure(left, top, right, bottom);

    const RasterTarget t = Pixels();
    const RasterPaint paint = Paint();
    if (!referenceRaster_) {
        fast_raster::Footprint* kept = nullptr;
        if (figure >= 0 && figure < MaxAgents) {
            if (footprints_.empty()) footprints_.resize(MaxAgents);
            kept = &footprints_[static_cast<std::size_t>(figure)];
        }
        if (fast_raster::Polygon(t, points, count, paint, kept)) return;
    }
    reference_raster::Polygon(t, points, count, paint, crossings_);
}

void BackBuffer::Rectangle(int x1, int y1, int x2, int y2) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x1 == x2 || y1 == y2) return;
    const Point corners[4] = {{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}};
    Polygon(corners, 4);
}

void BackBuffer::Ellipse(int x1, int y1, int x2, int y2) {
    if (!Drawable()) return;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (Offscreen(x1, y1, x2, y2)) return;
    MarkFigure(x1, y1, x2, y2);
    reference_raster::Ellipse(Pixels(), x1, y1, x2, y2, Paint());
}

void BackBuffer::ClippedLine(Point from, Point to) {
    if (!Drawable()) return;
    if (Offscreen(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x), std::max(from.y, to.y))) {
        return;
    }
    MarkFigure(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x), std::max(from.y, to.y));
    const RasterTarget t = Pixels();
    const RasterPaint paint = Paint();
    if (!referenceRaster_ && fast_raster::Line(t, from, to, paint)) return;
    reference_raster::Line(t, from, to, paint);
}

}  // namespace swarm
