#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <strings.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The AVX2 and AVX-512 levels, where the compiler can build them for the
// functions that use them alone.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define SWARM_VECTOR_LEVELS 1
#include <immintrin.h>
#else
#define SWARM_VECTOR_LEVELS 0
#endif

#include "render/raster.h"

// The common figures with whole-number edge walks instead of a double formula
// per pixel or row. The reference lights, for a one-pixel stroke,
//   row = floor(p.y + t * (dy / dx) + 0.5)
// and fills from x = a.x + u * (DX / DY) rounded up to the other edge's x
// rounded down. Exactly, these are rationals with denominator 2|dx| or DY; a
// walk keeps their whole part and remainder. Where the exact value is not a
// whole number it lies at least 1 / (2 * 4096) from one, far beyond the
// rounding error of the doubles for coordinates within 2^21 (a few units in
// 2^-30), so both round it alike. Where it is whole, the doubles may land a
// hair either side: for a stroke (a remainder of zero, a tie) the pixel is
// decided by the reference formula itself; for a fill crossing the pixel lies
// on the edge, and the outline paints it anyway. Larger coordinates or figures,
// pens wider than 4 and other polygons are left to the reference rasteriser.

namespace swarm::fast_raster {

namespace {

constexpr long long kCoordLimit = 1 << 21;
constexpr long long kSpanLimit = 4096;

long long FloorDiv(long long a, long long b) {
    const long long q = a / b;
    return q - (a % b != 0 && a < 0);
}

// True when the points' box lies within the walks' coordinate range and
// within `span` of itself: near enough to the image, and to one another.
bool FitsWithin(const PointBounds& b, long long span = kSpanLimit) {
    return b.left >= -kCoordLimit && b.right <= kCoordLimit && b.top >= -kCoordLimit && b.bottom <= kCoordLimit &&
           b.right - b.left <= span && b.bottom - b.top <= span;
}

// Pixels first..last of the row. Agent figures give short runs of varying
// length, so the stores overlap instead of branching on the exact length:
// one to three pixels as first, middle and last; four to sixteen as four
// fours at 0, min(4, n - 4), max(n - 8, 0) and n - 4, which together cover
// the run; longer runs as fours from the start, two to a loop turn, and the last four. A plain
// loop for the middle costs more in its set-up than the stores themselves.
[[gnu::always_inline]] inline void FillRun(std::uint32_t* row, int first, int last, QRgb pixel) {
    const int n = last - first + 1;
    if (n <= 0) return;
    std::uint32_t* p = row + first;
#if defined(__SSE2__)
    if (n >= 4) {
        const __m128i quad = _mm_set1_epi32(static_cast<int>(pixel));
        const auto store = [&](int at) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p + at), quad); };
        store(0);
        store(std::min(4, n - 4));
        store(std::max(n - 8, 0));
        store(n - 4);
        // The stores 8, 12, ... below n - 8, two a turn.
        int i = 8;
        for (; i + 4 < n - 8; i += 8) {
            store(i);
            store(i + 4);
        }
        if (i < n - 8) store(i);
        return;
    }
    p[0] = pixel;
    p[n >> 1] = pixel;
    p[n - 1] = pixel;
#else
    for (int i = 0; i < n; ++i) p[i] = pixel;
#endif
}

// The reference's pixel of a stroke at a tie: the exact row (or column) is a
// whole number plus a half, and its doubles decide which way it rounds. The
// slope is the reference's own, worked out once a stroke.
double SlopeAlongX(Point p, Point q) {
    return (static_cast<double>(q.y) - p.y) / (static_cast<double>(q.x) - p.x);
}

double SlopeAlongY(Point p, Point q) {
    return (static_cast<double>(q.x) - p.x) / (static_cast<double>(q.y) - p.y);
}

void TieAlongX(const RasterTarget& t, Point p, double slope, int x, QRgb pixel) {
    const double y = p.y + (static_cast<double>(x) - p.x) * slope + 0.5;
    if (y >= 0 && y < t.height) t.Row(static_cast<int>(y))[x] = pixel;
}

void TieAlongY(const RasterTarget& t, Point p, double slope, int y, QRgb pixel) {
    const double x = p.x + (static_cast<double>(y) - p.y) * slope + 0.5;
    if (x >= 0 && x < t.width) t.Row(y)[static_cast<int>(x)] = pixel;
}

// A one-pixel stroke from p to q, walked from its left end L when it is wider
// than tall: at t = x - L.x its row is L.y + dir * floor(num / den) with
// num = 2 t |dy| + |dx| and den = 2 |dx| (the exact row plus a half, rounded
// down, mirrored when it climbs), a tie where num divides evenly. For strokes
// the image cuts: each pixel is checked against the image.
void StrokeAlongX(const RasterTarget& t, Point p, Point q, QRgb pixel) {
    const Point l = p.x <= q.x ? p : q, r = p.x <= q.x ? q : p;
    const int adx = r.x - l.x, ady = std::abs(r.y - l.y), dir = r.y >= l.y ? 1 : -1;
    const int den = 2 * adx, inc = 2 * ady;
    const int first = std::max(l.x, 0), last = std::min(r.x, t.width - 1);
    if (first > last) return;
    // From the left end the walk starts at remainder |dx|; past the image's
    // left edge it needs the division.
    int rem = adx, y = l.y;
    if (first != l.x) {
        const int num = 2 * (first - l.x) * ady + adx;
        rem = num % den;
        y += dir * (num / den);
    }
    const double slope = SlopeAlongX(p, q);
    for (int x = first; x <= last; ++x) {
        if (rem == 0) {
            TieAlongX(t, p, slope, x, pixel);
        } else if (y >= 0 && y < t.height) {
            t.Row(y)[x] = pixel;
        }
        rem += inc;
        if (rem >= den) {
            rem -= den;
            y += dir;
        }
    }
}

// The same walked down from its top end T when it is taller than wide.
void StrokeAlongY(const RasterTarget& t, Point p, Point q, QRgb pixel) {
    const Point top = p.y <= q.y ? p : q, bottom = p.y <= q.y ? q : p;
    const int ady = bottom.y - top.y, adx = std::abs(bottom.x - top.x), dir = bottom.x >= top.x ? 1 : -1;
    const int den = 2 * ady, inc = 2 * adx;
    const int first = std::max(top.y, 0), last = std::min(bottom.y, t.height - 1);
    if (first > last) return;
    int rem = ady, x = top.x;
    if (first != top.y) {
        const int num = 2 * (first - top.y) * adx + ady;
        rem = num % den;
        x += dir * (num / den);
    }
    const double slope = SlopeAlongY(p, q);
    for (int y = first; y <= last; ++y) {
        if (rem == 0) {
            TieAlongY(t, p, slope, y, pixel);
        } else if (x >= 0 && x < t.width) {
            t.Row(y)[x] = pixel;
        }
        rem += inc;
        if (rem >= den) {
            rem -= den;
            x += dir;
        }
    }
}

bool Inside(const RasterTarget& t, Point p) {
    return static_cast<unsigned>(p.x) < static_cast<unsigned>(t.width) &&
           static_cast<unsigned>(p.y) < static_cast<unsigned>(t.height);
}

// A one-pixel pen from p to q: one pixel per step along the longer axis.
void ThinStroke(const RasterTarget& t, Point p, Point q, QRgb pixel) {
    if (Inside(t, p) && Inside(t, q)) {
        LongLineInside(t.bits, t.stride, p, q, pixel);
        return;
    }
    const int adx = std::abs(q.x - p.x), ady = std::abs(q.y - p.y);
    if (adx == 0 && ady == 0) return;  // a point off the image
    if (adx >= ady) {
        StrokeAlongX(t, p, q, pixel);
    } else {
        StrokeAlongY(t, p, q, pixel);
    }
}

// One edge of a triangle's fill, x = from.x + (y - from.y) * DX / DY with
// DY > 0, walked row by row as a whole part and a remainder in 0..DY - 1.
class EdgeWalk {
public:
    EdgeWalk() = default;
    EdgeWalk(Point from, Point to, int y) : dy_(to.y - from.y) {
        const int dx = to.x - from.x;
        stepWhole_ = FloorDivide(dx, dy_);
        stepRem_ = dx - stepWhole_ * dy_;
        stepOver_ = stepRem_ - dy_;
        if (y == from.y) {
            x_ = from.x;
        } else {
            const long long num = static_cast<long long>(y - from.y) * dx;
            const auto whole = static_cast<int>(FloorDiv(num, dy_));
            rem_ = static_cast<int>(num - static_cast<long long>(whole) * dy_);
            x_ = from.x + whole;
        }
    }
    void Next() {
        const int stepped = rem_ + stepOver_, plain = rem_ + stepRem_;
        const bool carry = stepped >= 0;
        rem_ = carry ? stepped : plain;
        x_ += stepWhole_ + carry;
    }
    // Floor and ceiling of the edge's x on this row.
    int Floor() const { return x_; }
    int Ceil() const { return x_ + (rem_ != 0); }

private:
    static int FloorDivide(int a, int b) { return a / b - (a % b != 0 && a < 0); }

    int dy_ = 1, stepWhole_ = 0, stepRem_ = 0, stepOver_ = -1, rem_ = 0, x_ = 0;
};

// Where a walk's runs go, row by row: Row(y) and Stride() step from row to
// row, Fill(row, first, last) takes the run first..last (none when first > last).
// PixelRuns paints them in one colour.
struct PixelRuns {
    const RasterTarget& t;
    QRgb pixel;
    std::uint32_t* Row(int y) const { return t.Row(y); }
    qsizetype Stride() const { return t.stride; }
    [[gnu::always_inline]] void Fill(std::uint32_t* row, int first, int last) const {
        FillRun(row, first, last, pixel);
    }
};

// BitRuns sets them as bits of the rows of a window: row y is masks[y - top],
// column x its bit x - left.
struct BitRuns {
    std::uint32_t* masks;
    int left, top;
    std::uint32_t* Row(int y) const { return masks + (y - top); }
    static qsizetype Stride() { return 1; }
    void Fill(std::uint32_t* row, int first, int last) const {
        if (first > last) return;
        *row |= ((2u << (last - left)) - 1) & ~((1u << (first - left)) - 1);
    }
    void Set(Point p) const { masks[p.y - top] |= 1u << (p.x - left); }
};

// Rows a.y to c.y - 1 after sorting the corners by y, as the reference does,
// each from the left crossing rounded up to the right one rounded down. Where
// a crossing is a whole number the reference's double may land a hair either
// side of it, but that pixel's centre lies on the edge, and the outline drawn
// after the fill paints it whatever the fill left there.
template <class Runs>
[[gnu::always_inline]] inline void FillTriangleWith(const RasterTarget& t, const Point* points, const Runs& runs) {
    Point a = points[0], b = points[1], c = points[2];
    if (b.y < a.y) std::swap(a, b);
    if (c.y < b.y) std::swap(b, c);
    if (b.y < a.y) std::swap(a, b);
    if (a.y == c.y) return;

    int y = std::max(a.y, 0);
    const int last = std::min(c.y - 1, t.height - 1);
    if (y > last) return;
    // The long side a-c is on the left of both halves when b lies to its
    // right, and on the right otherwise; exact crossings keep that order, and
    // so do their ceilings and floors, so each row takes the left edge's
    // ceiling and the right edge's floor (both edges alike when b is on a-c).
    const bool sideLeft = static_cast<long long>(b.x - a.x) * (c.y - a.y) -
                              static_cast<long long>(b.y - a.y) * (c.x - a.x) >
                          0;
    const int widthLast = t.width - 1;
    // Corners within the image's columns keep every crossing there: no clamp per row.
    const bool within = std::min(a.x, std::min(b.x, c.x)) >= 0 && std::max(a.x, std::max(b.x, c.x)) <= widthLast;
    std::uint32_t* row = runs.Row(y);
    const auto half = [&](EdgeWalk& left, EdgeWalk& right, int end) {
        if (within) {
            for (;; left.Next(), right.Next()) {
                runs.Fill(row, left.Ceil(), right.Floor());
                row += runs.Stride();
                if (++y > end) break;
            }
            return;
        }
        for (;; left.Next(), right.Next()) {
            runs.Fill(row, std::max(left.Ceil(), 0), std::min(right.Floor(), widthLast));
            row += runs.Stride();
            if (++y > end) break;
        }
    };
    EdgeWalk side(a, c, y);
    if (y < b.y) {
        EdgeWalk upper(a, b, y);
        const int end = std::min(b.y - 1, last);
        if (sideLeft) {
            half(side, upper, end);
        } else {
            half(upper, side, end);
        }
        side.Next();
        if (y > last) return;
    }
    EdgeWalk lower(b, c, y);
    if (sideLeft) {
        half(side, lower, last);
    } else {
        half(lower, side, last);
    }
}

[[gnu::noinline]] void FillTriangle(const RasterTarget& t, const Point* points, QRgb pixel) {
    FillTriangleWith(t, points, PixelRuns{t, pixel});
}

// The corners in the order the polygon visits them make an axis-aligned
// rectangle (possibly flat): each side horizontal or vertical, in turn.
bool IsAxisRectangle(const Point* p) {
    return (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x) ||
           (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y);
}

// The reference fills rows top..bottom - 1 from left to right, then its one-pixel
// pen draws the four sides: the pen owns the border, the brush the inside.
void AxisRectangle(const RasterTarget& t, const Point* p, const RasterPaint& paint) {
    const int left = std::min(p[0].x, p[2].x), right = std::max(p[0].x, p[2].x);
    const int top = std::min(p[0].y, p[2].y), bottom = std::max(p[0].y, p[2].y);
    // Clamped first: the sides may lie at the ends of the int range.
    const int first = std::max(left, 0), last = std::min(right, t.width - 1);
    const int innerFirst = std::max(left, -1) + 1, innerLast = std::min(right, t.width) - 1;
    const bool leftSide = left >= 0 && left < t.width, rightSide = right >= 0 && right < t.width;
    const int rowEnd = std::min(bottom, t.height - 1);
    for (int y = std::max(top, 0); y <= rowEnd; ++y) {
        std::uint32_t* row = t.Row(y);
        if (y == top || y == bottom) {
            FillRun(row, first, last, paint.pen);
            continue;
        }
        if (paint.brushSolid) FillRun(row, innerFirst, innerLast, paint.brush);
        if (leftSide) row[left] = paint.pen;
        if (rightSide) row[right] = paint.pen;
    }
}

// Pens 2 to 4 pixels wide. The reference covers the pixels whose centres lie
// closer than half the width W to the segment, its ends leaned half a pixel up
// and left for even widths. In half pixels from the leaned upper end a pixel
// centre is (u, v), both odd for even W and even for W = 3, the segment runs to
// (2 dx, 2 dy), and the pixel is covered inside an end disc, u^2 + v^2 < W^2,
// or over the body: 0 < u dx + v dy < 2 (dx^2 + dy^2) and
// (dx v - dy u)^2 < W^2 (dx^2 + dy^2), all of it whole numbers. No centre lies
// on the footprint's edge: two squares of that parity never sum to W^2, and
// dx v - dy u = +-W sqrt(dx^2 + dy^2) needs a Pythagorean (dx, dy) = m (a, b)
// with a v - b u = +-W c, odd on one side and even on the other. So a run's
// end lies at least 2^-25 pixel from a whole number for spans up to
// kWideSpanLimit, and the reference's doubles, within 2^-29 of it, take the
// same pixels.
constexpr int kWidestFastPen = 4;
constexpr long long kWideSpanLimit = 1024;

long long FloorSqrt(long long n) {
    auto s = static_cast<long long>(std::sqrt(static_cast<double>(n)));
    while (s * s > n) --s;
    while ((s + 1) * (s + 1) <= n) ++s;
    return s;
}

// The largest m of the width's parity with m^2 + v^2 < W^2 (|v| < W); negative when none.
constexpr int DiscReach(int width, int v) {
    int m = width - 1;
    while (m >= 0 && m * m + v * v >= width * width) m -= 2;
    return m;
}

// floor(n / d) for d > 0 and a numerator moving by `step` a row.
class FloorWalk {
public:
    FloorWalk(long long n, int d, int step) : d_(d) {
        q_ = static_cast<int>(FloorDiv(n, d));
        r_ = static_cast<int>(n - static_cast<long long>(q_) * d);
        stepQ_ = static_cast<int>(FloorDiv(step, d));
        stepR_ = step - stepQ_ * d;
    }
    int Value() const { return q_; }
    void Next() {
        r_ += stepR_;
        q_ += stepQ_;
        if (r_ >= d_) {
            r_ -= d_;
            ++q_;
        }
    }

private:
    int d_, q_, r_, stepQ_, stepR_;
};

// One run a row, as the pixel offsets j from the upper end: u = 2 j + ex, with
// x mirrored (j counted leftwards) when the stroke runs down to the left.
template <class Runs>
[[gnu::always_inline]] inline void WideStrokeWith(const RasterTarget& t, Point p, Point q, int width,
                                                  const Runs& runs) {
    if (q.y < p.y) std::swap(p, q);
    const int lean = 1 - width % 2;
    const int sign = q.x < p.x ? -1 : 1;
    const int dx = (q.x - p.x) * sign, dy = q.y - p.y;
    const int ex = lean * sign;
    int i = std::max(-((width + lean - 1) / 2), -p.y);
    const int iLast = std::min(dy + (width - lean - 1) / 2, t.height - 1 - p.y);
    if (i > iLast) return;
    const int widthLast = t.width - 1;
    std::uint32_t* row = runs.Row(p.y + i);
    const auto fill = [&](int lo, int hi) {
        const int first = sign > 0 ? p.x + lo : p.x - hi, last = sign > 0 ? p.x + hi : p.x - lo;
        runs.Fill(row, std::max(first, 0), std::min(last, widthLast));
    };
    int v = 2 * i + lean;
    if (dx == 0 || dy == 0) {
        for (; i <= iLast; ++i, v += 2, row += runs.Stride()) {
            int m = std::abs(v) < width ? DiscReach(width, std::abs(v)) : -1;
            if (dy == 0) {
                // Every row of a level stroke reaches at least a pixel past
                // its ends, so the discs and the body make one run.
                fill((-m - ex) >> 1, (2 * dx + m - ex) >> 1);
                continue;
            }
            const int vb = v - 2 * dy;
            if (std::abs(vb) < width) m = std::max(m, DiscReach(width, std::abs(vb)));
            if (v > 0 && vb < 0) m = width - 1;
            if (m >= 0) fill((-m - ex) >> 1, (m - ex) >> 1);
        }
        return;
    }
    const long long length2 = static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy;
    const long long side = FloorSqrt(width * width * length2 - 1);
    // Over the body: j > along / 2dx and j < (along + 2 length2) / 2dx, and
    // -lower / 2dy <= j <= upper / 2dy.
    const long long along = -static_cast<long long>(v) * dy - static_cast<long long>(ex) * dx;
    FloorWalk alongLo(along, 2 * dx, -2 * dy);
    FloorWalk alongHi(along + 2 * length2 - 1, 2 * dx, -2 * dy);
    FloorWalk lower(-static_cast<long long>(dx) * v + side + static_cast<long long>(ex) * dy, 2 * dy, -2 * dx);
    FloorWalk upper(static_cast<long long>(dx) * v + side - static_cast<long long>(ex) * dy, 2 * dy, 2 * dx);
    for (;;) {
        int lo = std::max(alongLo.Value() + 1, -lower.Value());
        int hi = std::min(alongHi.Value(), upper.Value());
        if (lo > hi) lo = INT_MAX, hi = INT_MIN;
        if (std::abs(v) < width) {
            const int m = DiscReach(width, std::abs(v));
            if (m >= 0) {
                lo = std::min(lo, (-m - ex) >> 1);
                hi = std::max(hi, (m - ex) >> 1);
            }
        }
        const int vb = v - 2 * dy;
        if (std::abs(vb) < width) {
            const int m = DiscReach(width, std::abs(vb));
            if (m >= 0) {
                lo = std::min(lo, dx + ((-m - ex) >> 1));
                hi = std::max(hi, dx + ((m - ex) >> 1));
            }
        }
        if (lo <= hi) fill(lo, hi);
        if (++i > iLast) break;
        v += 2;
        row += runs.Stride();
        alongLo.Next();
        alongHi.Next();
        lower.Next();
        upper.Next();
    }
}

void WideStroke(const RasterTarget& t, Point p, Point q, int width, QRgb pixel) {
    WideStrokeWith(t, p, q, width, PixelRuns{t, pixel});
}

// The reference's fill of an axis-aligned rectangle is rows top..bottom - 1
// from left to right; the wide pen then draws the four sides over it.
void WideAxisRectangle(const RasterTarget& t, const Point* p, const RasterPaint& paint) {
    if (paint.brushSolid) {
        const int left = std::min(p[0].x, p[2].x), right = std::max(p[0].x, p[2].x);
        const int top = std::min(p[0].y, p[2].y), bottom = std::max(p[0].y, p[2].y);
        const int first = std::max(left, 0), last = std::min(right, t.width - 1);
        const int rowEnd = std::min(bottom - 1, t.height - 1);
        for (int y = std::max(top, 0); y <= rowEnd; ++y) FillRun(t.Row(y), first, last, paint.brush);
    }
    for (int i = 0; i < 4; ++i) WideStroke(t, p[i], p[(i + 1) & 3], paint.penWidth, paint.pen);
}

// Small triangles, at every level: a window of rows at most 32 pixels wide
// holding the figure with the pen's reach, each row's pixels a bit mask.
constexpr int kSmallRows = Footprint::kRows;

struct SmallWindow {
    int left, top, rows;
    int halves;  ///< the width in sixteen-pixel halves
};

// The window of a triangle whose figure, with the pen's reach, lies on the
// picture within 32 pixels a side; false when there is none. It stays inside
// the row (moved back from the right edge), so no store reaches past a row.
bool FindSmallWindow(const RasterTarget& t, const PointBounds& b, int penWidth, SmallWindow& w) {
    const int reach = penWidth / 2;
    const int left = b.left - reach, right = b.right + reach, top = b.top - reach, bottom = b.bottom + reach;
    if (right - left >= 32 || bottom - top >= kSmallRows || left < 0 || top < 0 || right >= t.width ||
        bottom >= t.height || t.width < 32) {
        return false;
    }
    w.halves = right - left < 16 ? 1 : 2;
    w.left = std::min(left, t.width - 16 * w.halves);
    w.top = top;
    w.rows = bottom - top + 1;
    return true;
}

// True when `kept` holds this triangle on this picture at this pen width and
// it is painted in one colour, pen and brush alike.
bool PaintsKept(const Footprint* kept, const RasterTarget& t, const Point* points, const RasterPaint& paint) {
    return kept != nullptr && paint.brushSolid && paint.pen == paint.brush && kept->penWidth == paint.penWidth &&
           kept->width == t.width && kept->height == t.height && kept->points[0] == points[0] &&
           kept->points[1] == points[1] && kept->points[2] == points[2];
}

// Makes `kept` the footprint of this triangle, for a solid brush; returns its
// rows to fill, or null when nothing is kept.
std::uint32_t* Keep(Footprint* kept, const RasterTarget& t, const Point* points, const RasterPaint& paint,
                    const SmallWindow& w) {
    if (kept == nullptr || !paint.brushSolid) return nullptr;
    std::copy_n(points, 3, kept->points);
    kept->penWidth = paint.penWidth;
    kept->width = t.width;
    kept->height = t.height;
    kept->left = w.left;
    kept->top = w.top;
    kept->rows = w.rows;
    kept->halves = w.halves;
    return kept->rowBits;
}

// DiscReach for |v| = 0..15 in the lanes, by pen width: -1 from the width on.
struct DiscReachTable {
    alignas(64) int reach[kWidestFastPen + 1][16];
};
constexpr DiscReachTable kDiscReaches = [] {
    DiscReachTable table{};
    for (int width = 0; width <= kWidestFastPen; ++width) {
        for (int v = 0; v < 16; ++v) table.reach[width][v] = v < width ? DiscReach(width, v) : -1;
    }
    return table;
}();

// The plain level: the masks by the walks above, the rows stored run by run.
namespace plain {

// The runs of a row's bits, from the window's left edge at `row`.
void StoreBits(std::uint32_t* row, std::uint32_t bits, QRgb pixel) {
    while (bits != 0) {
        const int first = __builtin_ctz(bits);
        const std::uint64_t from = bits >> first;
        const int n = __builtin_ctzll(~from);
        FillRun(row, first, first + n - 1, pixel);
        bits &= ~static_cast<std::uint32_t>(((std::uint64_t{1} << n) - 1) << first);
    }
}

void StoreRows(const RasterTarget& t, const std::uint32_t* any, const std::uint32_t* pen, const RasterPaint& paint,
               int left, int top, int rows) {
    std::uint32_t* row = t.Row(top) + left;
    for (int r = 0; r < rows; ++r, row += t.stride) {
        StoreBits(row, any[r] & ~pen[r], paint.brush);
        StoreBits(row, pen[r], paint.pen);
    }
}

// A one-pixel side with both ends on the picture, as LongLineInside lights it.
void ThinBits(Point from, Point to, const BitRuns& bits) {
    const int dx = to.x - from.x, dy = to.y - from.y;
    const int adx = std::abs(dx), ady = std::abs(dy);
    const bool alongX = adx >= ady;
    const int major = alongX ? adx : ady, minor = alongX ? ady : adx;
    const bool flip = alongX ? dx < 0 : dy < 0;
    const Point start = flip ? to : from;
    const int minorDelta = alongX ? dy : dx;
    const int minorStep = (flip ? minorDelta > 0 : minorDelta < 0) ? -1 : 1;
    const int den = 2 * major, inc = 2 * minor, over = inc - den;
    const double slope = alongX ? SlopeAlongX(from, to) : SlopeAlongY(from, to);
    int rem = major, along = alongX ? start.x : start.y, across = alongX ? start.y : start.x;
    bits.Set(start);
    for (int i = 1; i <= major; ++i) {
        const int stepped = rem + over, straight = rem + inc;
        const bool carry = stepped >= 0;
        rem = carry ? stepped : straight;
        ++along;
        across += carry ? minorStep : 0;
        if (rem != 0) {
            bits.Set(alongX ? Point{along, across} : Point{across, along});
        } else if (alongX) {
            bits.Set({along, static_cast<int>(from.y + (static_cast<double>(along) - from.x) * slope + 0.5)});
        } else {
            bits.Set({static_cast<int>(from.x + (static_cast<double>(along) - from.y) * slope + 0.5), along});
        }
    }
}

// Only a triangle whose footprint is to be kept: the others are drawn
// straight by the walks, which costs less than masks stored run by run.
bool SmallTriangle(const RasterTarget& t, const Point* points, const PointBounds& b, const RasterPaint& paint,
                   Footprint* kept) {
    if (PaintsKept(kept, t, points, paint)) {
        StoreRows(t, kept->rowBits, kept->rowBits, paint, kept->left, kept->top, kept->rows);
        return true;
    }
    SmallWindow w;
    if (kept == nullptr || !paint.brushSolid || !FindSmallWindow(t, b, paint.penWidth, w)) return false;
    std::uint32_t any[kSmallRows] = {}, pen[kSmallRows] = {};
    FillTriangleWith(t, points, BitRuns{any, w.left, w.top});
    const BitRuns outline{pen, w.left, w.top};
    for (int s = 0; s < 3; ++s) {
        const Point p = points[s], q = points[s == 2 ? 0 : s + 1];
        if (paint.penWidth == 1) {
            ThinBits(p, q, outline);
        } else {
            WideStrokeWith(t, p, q, paint.penWidth, outline);
        }
    }
    for (int r = 0; r < w.rows; ++r) any[r] |= pen[r];
    StoreRows(t, any, pen, paint, w.left, w.top, w.rows);
    std::copy_n(any, w.rows, Keep(kept, t, points, paint, w));
    return true;
}

}  // namespace plain

#if SWARM_VECTOR_LEVELS
#pragma GCC diagnostic push
// GCC 12 takes the intrinsics' own undefined starting vectors for uninitialised values.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace avx512 {
#pragma GCC push_options
#pragma GCC target("avx512f")

// Sixteen rows a vector; lane predicates in mask registers.
struct Simd {
    using I = __m512i;
    using F = __m512;
    using M = __mmask16;
    static constexpr int kLanes = 16;

    static I Splat(int v) { return _mm512_set1_epi32(v); }
    static F SplatF(int v) { return _mm512_set1_ps(static_cast<float>(v)); }
    static I Zero() { return _mm512_setzero_si512(); }
    static I Lanes() { return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
    static I Add(I a, I b) { return _mm512_add_epi32(a, b); }
    static I Sub(I a, I b) { return _mm512_sub_epi32(a, b); }
    static I Mul(I a, I b) { return _mm512_mullo_epi32(a, b); }
    static I Min(I a, I b) { return _mm512_min_epi32(a, b); }
    static I Max(I a, I b) { return _mm512_max_epi32(a, b); }
    static I Abs(I a) { return _mm512_abs_epi32(a); }
    static I Or(I a, I b) { return _mm512_or_si512(a, b); }
    static I Sllv(I a, I n) { return _mm512_sllv_epi32(a, n); }
    static I HalfDown(I a) { return _mm512_srai_epi32(a, 1); }
    static M Ge(I a, I b) { return _mm512_cmpge_epi32_mask(a, b); }
    static M Le(I a, I b) { return _mm512_cmple_epi32_mask(a, b); }
    static M Gt(I a, I b) { return _mm512_cmpgt_epi32_mask(a, b); }
    static M Lt(I a, I b) { return _mm512_cmplt_epi32_mask(a, b); }
    static M Eq(I a, I b) { return _mm512_cmpeq_epi32_mask(a, b); }
    static M And(M a, M b) { return a & b; }
    static M AndNot(M a, M b) { return a & static_cast<M>(~b); }
    static M None() { return 0; }
    static unsigned Bits(M m) { return m; }
    static I Select(M m, I yes, I no) { return _mm512_mask_blend_epi32(m, no, yes); }
    static F SelectF(M m, F yes, F no) { return _mm512_mask_blend_ps(m, no, yes); }
    static I AddIf(M m, I a, I b) { return _mm512_mask_add_epi32(a, m, a, b); }
    // b and not a where m, zero elsewhere.
    static I KeepAndNot(M m, I a, I b) { return _mm512_maskz_andnot_epi32(m, a, b); }
    static I Floor(I num, F den) {
        return _mm512_cvt_roundps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(num), den),
                                        _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    }
    static I Ceil(I num, F den) {
        return _mm512_cvt_roundps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(num), den),
                                        _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    }
    static I Load(const int* p) { return _mm512_load_si512(p); }
    static I Lookup(I index, I table) { return _mm512_permutexvar_epi32(index, table); }
    static void Store(std::uint32_t* p, I v) { _mm512_store_si512(p, v); }

    // The rows top..top + rows - 1 of the window at wx, Halves sixteen-pixel
    // halves wide: `any` the pixels to paint on each, `pen` those of them the
    // pen's, the rest the brush's. Masked-off lanes are neither read nor
    // written, past the row's end too.
    template <int Halves>
    static void StoreRows(const RasterTarget& t, const std::uint32_t* any, const std::uint32_t* pen,
                          const RasterPaint& paint, int wx, int top, int rows) {
        const I brushPixels = Splat(static_cast<int>(paint.brush)), penPixels = Splat(static_cast<int>(paint.pen));
        // The stride in a register: the stores could otherwise write over t.
        const qsizetype stride = t.stride;
        std::uint32_t* row = t.Row(top) + wx;
        for (int r = 0; r < rows; ++r, row += stride) {
            std::uint32_t on = any[r], outline = pen[r];
            if constexpr (Halves == 2) {
                // Most rows are narrower than sixteen pixels: one store from the
                // row's first pixel, another for the rest of a wider one.
                const int shift = std::min(on == 0 ? 16 : __builtin_ctz(on), 16);
                on >>= shift;
                outline >>= shift;
                if ((on >> 16) != 0) {
                    _mm512_mask_storeu_epi32(
                        row + shift + 16, static_cast<__mmask16>(on >> 16),
                        _mm512_mask_blend_epi32(static_cast<__mmask16>(outline >> 16), brushPixels, penPixels));
                }
                _mm512_mask_storeu_epi32(
                    row + shift, static_cast<__mmask16>(on),
                    _mm512_mask_blend_epi32(static_cast<__mmask16>(outline), brushPixels, penPixels));
            } else {
                _mm512_mask_storeu_epi32(
                    row, static_cast<__mmask16>(on),
                    _mm512_mask_blend_epi32(static_cast<__mmask16>(outline), brushPixels, penPixels));
            }
        }
    }
};

#include "render/raster_row_masks.inc"

// A larger triangle's row as one store of up to sixteen pixels under a mask,
// with no branch on its length; longer runs first take whole sixteens.
struct MaskedRuns {
    const RasterTarget& t;
    QRgb pixel;
    std::uint32_t* Row(int y) const { return t.Row(y); }
    qsizetype Stride() const { return t.stride; }
    void Fill(std::uint32_t* row, int first, int last) const {
        const __m512i pixels = _mm512_set1_epi32(static_cast<int>(pixel));
        std::uint32_t* p = row + first;
        int n = last - first + 1;
        for (; n > 16; n -= 16, p += 16) _mm512_storeu_si512(p, pixels);
        const auto lanes = static_cast<unsigned>(std::max(n, 0));
        _mm512_mask_storeu_epi32(p, static_cast<__mmask16>((1u << lanes) - 1), pixels);
    }
};

// Compiled for the wider instructions as a whole (flatten), so the store above
// goes in line into the rows' loop.
[[gnu::flatten, gnu::noinline]] void FillTriangle(const RasterTarget& t, const Point* points, QRgb pixel) {
    FillTriangleWith(t, points, MaskedRuns{t, pixel});
}

#pragma GCC pop_options
}  // namespace avx512

namespace avx2 {
#pragma GCC push_options
#pragma GCC target("avx2")

// Eight rows a vector; lane predicates as lanes of all ones or zeros.
struct Simd {
    using I = __m256i;
    using F = __m256;
    using M = __m256i;
    static constexpr int kLanes = 8;

    static I Splat(int v) { return _mm256_set1_epi32(v); }
    static F SplatF(int v) { return _mm256_set1_ps(static_cast<float>(v)); }
    static I Zero() { return _mm256_setzero_si256(); }
    static I Lanes() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static I Add(I a, I b) { return _mm256_add_epi32(a, b); }
    static I Sub(I a, I b) { return _mm256_sub_epi32(a, b); }
    static I Mul(I a, I b) { return _mm256_mullo_epi32(a, b); }
    static I Min(I a, I b) { return _mm256_min_epi32(a, b); }
    static I Max(I a, I b) { return _mm256_max_epi32(a, b); }
    static I Abs(I a) { return _mm256_abs_epi32(a); }
    static I Or(I a, I b) { return _mm256_or_si256(a, b); }
    static I Sllv(I a, I n) { return _mm256_sllv_epi32(a, n); }
    static I HalfDown(I a) { return _mm256_srai_epi32(a, 1); }
    static M Gt(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    static M Lt(I a, I b) { return _mm256_cmpgt_epi32(b, a); }
    static M Ge(I a, I b) { return Not(Lt(a, b)); }
    static M Le(I a, I b) { return Not(Gt(a, b)); }
    static M Eq(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static M And(M a, M b) { return _mm256_and_si256(a, b); }
    static M AndNot(M a, M b) { return _mm256_andnot_si256(b, a); }
    static M None() { return _mm256_setzero_si256(); }
    static unsigned Bits(M m) { return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(m))); }
    static I Select(M m, I yes, I no) { return _mm256_blendv_epi8(no, yes, m); }
    static F SelectF(M m, F yes, F no) { return _mm256_blendv_ps(no, yes, _mm256_castsi256_ps(m)); }
    static I AddIf(M m, I a, I b) { return _mm256_add_epi32(a, _mm256_and_si256(m, b)); }
    static I KeepAndNot(M m, I a, I b) { return _mm256_and_si256(m, _mm256_andnot_si256(a, b)); }
    static I Floor(I num, F den) {
        return _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_div_ps(_mm256_cvtepi32_ps(num), den)));
    }
    static I Ceil(I num, F den) {
        return _mm256_cvttps_epi32(_mm256_ceil_ps(_mm256_div_ps(_mm256_cvtepi32_ps(num), den)));
    }
    static I Load(const int* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
    static I Lookup(I index, I table) { return _mm256_permutevar8x32_epi32(table, index); }
    static void Store(std::uint32_t* p, I v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }

    // As the AVX-512 level's, eight pixels a store. Each store starts inside
    // the window and ends there (moved back from its right edge, the lanes
    // already stored masked off or stored again alike): the masked-off lanes
    // of these stores are not promised to be left untouched by every
    // processor when they lie past the picture.
    template <int Halves>
    static void StoreRows(const RasterTarget& t, const std::uint32_t* any, const std::uint32_t* pen,
                          const RasterPaint& paint, int wx, int top, int rows) {
        constexpr int kLastStart = 16 * Halves - kLanes;
        const F brushPixels = _mm256_castsi256_ps(Splat(static_cast<int>(paint.brush)));
        const F penPixels = _mm256_castsi256_ps(Splat(static_cast<int>(paint.pen)));
        // Bit i of a lane's row moved to the sign, which the store and the blend read.
        const I toSign = _mm256_setr_epi32(31, 30, 29, 28, 27, 26, 25, 24);
        const qsizetype stride = t.stride;
        std::uint32_t* row = t.Row(top) + wx;
        for (int r = 0; r < rows; ++r, row += stride) {
            std::uint32_t on = any[r];
            const std::uint32_t outline = pen[r];
            while (on != 0) {
                const int at = std::min(__builtin_ctz(on), kLastStart);
                const I lanes = _mm256_sllv_epi32(Splat(static_cast<int>(on >> at)), toSign);
                const F blend = _mm256_castsi256_ps(_mm256_sllv_epi32(Splat(static_cast<int>(outline >> at)), toSign));
                _mm256_maskstore_epi32(reinterpret_cast<int*>(row + at), lanes,
                                       _mm256_castps_si256(_mm256_blendv_ps(brushPixels, penPixels, blend)));
                on &= ~static_cast<std::uint32_t>(std::uint64_t{0xFF} << at);
            }
        }
    }

private:
    static M Not(M a) { return _mm256_xor_si256(a, _mm256_set1_epi32(-1)); }
};

#include "render/raster_row_masks.inc"

#pragma GCC pop_options
}  // namespace avx2

#pragma GCC diagnostic pop
#endif

// Each level's ways: small triangles whole (false when the triangle is not
// one) and the fill of larger ones.
struct LevelPaths {
    CpuLevel level;
    bool (*smallTriangle)(const RasterTarget&, const Point*, const PointBounds&, const RasterPaint&, Footprint*);
    void (*fillTriangle)(const RasterTarget&, const Point*, QRgb);
};

constexpr LevelPaths kPlainPaths{CpuLevel::Plain, plain::SmallTriangle, FillTriangle};
#if SWARM_VECTOR_LEVELS
constexpr LevelPaths kAvx2Paths{CpuLevel::Avx2, avx2::SmallTriangle, FillTriangle};
constexpr LevelPaths kAvx512Paths{CpuLevel::Avx512, avx512::SmallTriangle, avx512::FillTriangle};
#endif

const LevelPaths& PathsFor(CpuLevel level) {
#if SWARM_VECTOR_LEVELS
    if (level == CpuLevel::Avx512) return kAvx512Paths;
    if (level == CpuLevel::Avx2) return kAvx2Paths;
#endif
    (void)level;
    return kPlainPaths;
}

CpuLevel DetectLevel() {
#if SWARM_VECTOR_LEVELS
    // These also check that the system saves the wider registers.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return CpuLevel::Avx512;
    if (__builtin_cpu_supports("avx2")) return CpuLevel::Avx2;
#endif
    return CpuLevel::Plain;
}

const CpuLevel kProcessorLevel = DetectLevel();

// The processor's level, lowered by SWARMLAB_CPU when that names a lower one.
CpuLevel StartLevel() {
    const char* asked = std::getenv("SWARMLAB_CPU");
    if (asked == nullptr || asked[0] == '\0') return kProcessorLevel;
    for (const CpuLevel level : {CpuLevel::Plain, CpuLevel::Avx2, CpuLevel::Avx512}) {
        if (strcasecmp(asked, LevelName(level)) == 0) return std::min(level, kProcessorLevel);
    }
    std::fprintf(stderr, "SWARMLAB_CPU=%s is not one of plain, avx2, avx512: drawing for %s.\n", asked,
                 LevelName(kProcessorLevel));
    return kProcessorLevel;
}

// Starts as the plain level, so that figures drawn before this file's start
// (by another's) are drawn right, then takes the chosen one.
std::atomic<const LevelPaths*> paths{&kPlainPaths};
const bool kLevelChosen = (paths.store(&PathsFor(StartLevel())), true);

}  // namespace

const char* LevelName(CpuLevel level) {
    switch (level) {
        case CpuLevel::Avx512: return "avx512";
        case CpuLevel::Avx2: return "avx2";
        case CpuLevel::Plain: break;
    }
    return "plain";
}

CpuLevel ProcessorLevel() {
    return kProcessorLevel;
}

CpuLevel ActiveLevel() {
    return paths.load(std::memory_order_relaxed)->level;
}

CpuLevel UseLevel(CpuLevel level) {
    const LevelPaths& chosen = PathsFor(std::min(level, kProcessorLevel));
    paths.store(&chosen, std::memory_order_relaxed);
    return chosen.level;
}

bool Polygon(const RasterTarget& t, const Point* points, int count, const RasterPaint& paint, Footprint* kept) {
    if (paint.penWidth > kWidestFastPen) return false;
    if (count == 4 && IsAxisRectangle(points)) {
        if (paint.penWidth == 1) {
            AxisRectangle(t, points, paint);
            return true;
        }
        // Level and upright sides have no centres on their edges: any length.
        if (!FitsWithin(BoundsOf(points, 4), 2 * kCoordLimit)) return false;
        WideAxisRectangle(t, points, paint);
        return true;
    }
    if (count > 3) return false;
    const PointBounds b = BoundsOf(points, count);
    const LevelPaths& level = *paths.load(std::memory_order_relaxed);
    if (count == 3 && paint.penWidth == 1) {
        // Most of a step's figures: a small triangle on the picture, whose
        // strokes need no check against it.
        if (b.left >= 0 && b.top >= 0 && b.right < t.width && b.bottom < t.height && FitsWithin(b)) {
            if (level.smallTriangle(t, points, b, paint, kept)) return true;
            if (paint.brushSolid) level.fillTriangle(t, points, paint.brush);
            LongLineInside(t.bits, t.stride, points[0], points[1], paint.pen);
            LongLineInside(t.bits, t.stride, points[1], points[2], paint.pen);
            LongLineInside(t.bits, t.stride, points[2], points[0], paint.pen);
            return true;
        }
    }
    if (!FitsWithin(b)) return false;
    if (paint.penWidth != 1) {
        if (!FitsWithin(b, kWideSpanLimit)) return false;
        if (count == 3 && level.smallTriangle(t, points, b, paint, kept)) return true;
        if (count == 3 && paint.brushSolid) level.fillTriangle(t, points, paint.brush);
        if (count <= 2) {
            WideStroke(t, points[0], points[count - 1], paint.penWidth, paint.pen);
            return true;
        }
        for (int i = 0; i < 3; ++i) WideStroke(t, points[i], points[i == 2 ? 0 : i + 1], paint.penWidth, paint.pen);
        return true;
    }
    if (count <= 2) {
        ThinStroke(t, points[0], points[count - 1], paint.pen);
        return true;
    }
    if (paint.brushSolid) level.fillTriangle(t, points, paint.brush);
    ThinStroke(t, points[0], points[1], paint.pen);
    ThinStroke(t, points[1], points[2], paint.pen);
    ThinStroke(t, points[2], points[0], paint.pen);
    return true;
}

bool Line(const RasterTarget& t, Point from, Point to, const RasterPaint& paint) {
    if (paint.penWidth > kWidestFastPen) return false;
    const Point ends[2] = {from, to};
    const PointBounds b = BoundsOf(ends, 2);
    if (!FitsWithin(b)) return false;
    if (paint.penWidth != 1) {
        if (!FitsWithin(b, kWideSpanLimit)) return false;
        WideStroke(t, from, to, paint.penWidth, paint.pen);
        return true;
    }
    ThinStroke(t, from, to, paint.pen);
    return true;
}

// Both ends inside, so no pixel needs a check: one walk for either axis, from
// the end nearer the origin along the longer one, stepping a pixel pointer,
// with the remainder of the strokes above. A tie's pixel lies between the
// ends' rows (columns), so on the picture too.
void LongLineInside(std::uint32_t* bits, qsizetype stride, Point from, Point to, QRgb pixel) {
    const int dx = to.x - from.x, dy = to.y - from.y;
    const int adx = std::abs(dx), ady = std::abs(dy);
    const bool alongX = adx >= ady;
    const int major = alongX ? adx : ady, minor = alongX ? ady : adx;
    const bool flip = alongX ? dx < 0 : dy < 0;
    const Point start = flip ? to : from;
    const int minorDelta = alongX ? dy : dx;
    const bool minorBack = flip ? minorDelta > 0 : minorDelta < 0;
    const qsizetype majorStep = alongX ? 1 : stride, minorStep = alongX ? stride : 1;
    const qsizetype diagonal = majorStep + (minorBack ? -minorStep : minorStep);
    // From the start the remainder is major, never zero there.
    const int den = 2 * major, inc = 2 * minor, over = inc - den;
    int rem = major;
    std::uint32_t* pixels = bits + start.y * stride + start.x;
    *pixels = pixel;
    if ((major & 1) != 0) {
        // The remainder keeps the parity of major: never zero, no tie.
        for (int n = major; n > 0; --n) {
            // Both outcomes at once and a select: two cycles a pixel on the
            // remainder's chain instead of the mask's five.
            const int stepped = rem + over, plain = rem + inc;
            const bool carry = stepped >= 0;
            rem = carry ? stepped : plain;
            pixels += carry ? diagonal : majorStep;
            *pixels = pixel;
        }
        return;
    }
    // The reference's formula from `from`, as TieAlongX and TieAlongY work it out.
    const double slope = alongX ? SlopeAlongX(from, to) : SlopeAlongY(from, to);
    for (int i = 1; i <= major; ++i) {
        const int stepped = rem + over, plain = rem + inc;
        const bool carry = stepped >= 0;
        rem = carry ? stepped : plain;
        pixels += carry ? diagonal : majorStep;
        if (rem != 0) {
            *pixels = pixel;
        } else if (alongX) {
            const int x = start.x + i;
            const double y = from.y + (static_cast<double>(x) - from.x) * slope + 0.5;
            bits[static_cast<int>(y) * stride + x] = pixel;
        } else {
            const int y = start.y + i;
            const double x = from.x + (static_cast<double>(y) - from.y) * slope + 0.5;
            bits[y * stride + static_cast<int>(x)] = pixel;
        }
    }
}

}  // namespace swarm::fast_raster
