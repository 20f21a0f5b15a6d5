#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The triangle fill's runs by masked stores, where the processor has them.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define SWARM_MASKED_RUNS 1
#include <immintrin.h>

#include <atomic>
#else
#define SWARM_MASKED_RUNS 0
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

// Rows a.y to c.y - 1 after sorting the corners by y, as the reference does,
// each from the left crossing rounded up to the right one rounded down. Where
// a crossing is a whole number the reference's double may land a hair either
// side of it, but that pixel's centre lies on the edge, and the outline drawn
// after the fill paints it whatever the fill left there.
// Runs::Fill(row, first, last, pixel) fills each row's run.
template <class Runs>
[[gnu::always_inline]] inline void FillTriangleWith(const RasterTarget& t, const Point* points, QRgb pixel) {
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
    std::uint32_t* row = t.Row(y);
    const auto half = [&](EdgeWalk& left, EdgeWalk& right, int end) {
        if (within) {
            for (;; left.Next(), right.Next()) {
                Runs::Fill(row, left.Ceil(), right.Floor(), pixel);
                row += t.stride;
                if (++y > end) break;
            }
            return;
        }
        for (;; left.Next(), right.Next()) {
            Runs::Fill(row, std::max(left.Ceil(), 0), std::min(right.Floor(), widthLast), pixel);
            row += t.stride;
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

struct StoredRuns {
    [[gnu::always_inline]] static void Fill(std::uint32_t* row, int first, int last, QRgb pixel) {
        FillRun(row, first, last, pixel);
    }
};

#if SWARM_MASKED_RUNS
#pragma GCC push_options
#pragma GCC target("avx512f")
// A row's run as one store of up to sixteen pixels under a mask, with no
// branch on its length: most of a small triangle's rows, whose lengths change
// from row to row and from one figure to the next, where the stores above
// guess at them. Longer runs first take whole sixteens. The lanes the mask
// leaves out are neither read nor written, past the picture's end too.
struct MaskedRuns {
    static void Fill(std::uint32_t* row, int first, int last, QRgb pixel) {
        const __m512i pixels = _mm512_set1_epi32(static_cast<int>(pixel));
        std::uint32_t* p = row + first;
        int n = last - first + 1;
        for (; n > 16; n -= 16, p += 16) _mm512_storeu_si512(p, pixels);
        const auto lanes = static_cast<unsigned>(std::max(n, 0));
        _mm512_mask_storeu_epi32(p, static_cast<__mmask16>((1u << lanes) - 1), pixels);
    }
};

// Compiled for the wider instructions as a whole (flatten), so the store above
// goes in line into the rows' loop; called only where the processor has them.
[[gnu::flatten, gnu::noinline]] void FillTriangleMasked(const RasterTarget& t, const Point* points, QRgb pixel) {
    FillTriangleWith<MaskedRuns>(t, points, pixel);
}
#pragma GCC pop_options

const bool kMaskedRunsSupported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}();
// Switched only by the tests, which try both ways.
std::atomic<bool> useMaskedRuns = kMaskedRunsSupported;
#endif

void FillTriangle(const RasterTarget& t, const Point* points, QRgb pixel) {
#if SWARM_MASKED_RUNS
    if (useMaskedRuns.load(std::memory_order_relaxed)) {
        FillTriangleMasked(t, points, pixel);
        return;
    }
#endif
    FillTriangleWith<StoredRuns>(t, points, pixel);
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
void WideStroke(const RasterTarget& t, Point p, Point q, int width, QRgb pixel) {
    if (q.y < p.y) std::swap(p, q);
    const int lean = 1 - width % 2;
    const int sign = q.x < p.x ? -1 : 1;
    const int dx = (q.x - p.x) * sign, dy = q.y - p.y;
    const int ex = lean * sign;
    int i = std::max(-((width + lean - 1) / 2), -p.y);
    const int iLast = std::min(dy + (width - lean - 1) / 2, t.height - 1 - p.y);
    if (i > iLast) return;
    const int widthLast = t.width - 1;
    std::uint32_t* row = t.Row(p.y + i);
    const auto fill = [&](int lo, int hi) {
        const int first = sign > 0 ? p.x + lo : p.x - hi, last = sign > 0 ? p.x + hi : p.x - lo;
        FillRun(row, std::max(first, 0), std::min(last, widthLast), pixel);
    };
    int v = 2 * i + lean;
    if (dx == 0 || dy == 0) {
        for (; i <= iLast; ++i, v += 2, row += t.stride) {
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
        row += t.stride;
        alongLo.Next();
        alongHi.Next();
        lower.Next();
        upper.Next();
    }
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

#if SWARM_MASKED_RUNS
#pragma GCC push_options
#pragma GCC target("avx512f")
#pragma GCC diagnostic push
// GCC 12 takes the intrinsics' own undefined starting vectors for uninitialised values.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Small triangles, pen 1 to 4, by bit masks: each row's fill and outline as
// the pixels of a window 16 or 32 wide, worked out for sixteen rows at once,
// then one masked store a row (two for rows wider than sixteen), the pen's
// pixels blended over the brush's. The quotients are the walks' own
// rationals divided in single precision: numerators under 2^13 and
// denominators under 64 here, so a quotient that is not whole lies at least
// 1/64 from a whole number and its float within 2^-11 of it, and a whole one
// comes out exact.
constexpr int kSmallRows = Footprint::kRows;

[[gnu::always_inline]] inline __m512i FloorQuotient(__m512i num, __m512 den) {
    return _mm512_cvt_roundps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(num), den),
                                    _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}
[[gnu::always_inline]] inline __m512i CeilQuotient(__m512i num, __m512 den) {
    return _mm512_cvt_roundps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(num), den),
                                    _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
}
[[gnu::always_inline]] inline __m512i Splat(int v) {
    return _mm512_set1_epi32(v);
}
// Bits first..last of each lane in `on` where first <= last (both within the
// window there); nothing elsewhere.
[[gnu::always_inline]] inline __m512i RunBits(__mmask16 on, __m512i first, __m512i last) {
    on = _mm512_mask_cmple_epi32_mask(on, first, last);
    const __m512i upTo = _mm512_sub_epi32(_mm512_sllv_epi32(Splat(2), last), Splat(1));
    const __m512i below = _mm512_sub_epi32(_mm512_sllv_epi32(Splat(1), first), Splat(1));
    return _mm512_maskz_andnot_epi32(on, below, upTo);
}

// A one-pixel side as LongLineInside walks it, by rows: the run of pixels it
// lights on each row, less the pixels at a tie, which Tie() then lights one by
// one by the reference's formula.
struct ThinRows {
    Point from, to, start;
    int major, minor, sign;  // sign: the minor coordinate's way from start
    bool alongX;

    ThinRows(Point p, Point q) : from(p), to(q) {
        const int dx = q.x - p.x, dy = q.y - p.y, adx = std::abs(dx), ady = std::abs(dy);
        alongX = adx >= ady;
        major = alongX ? adx : ady;
        minor = alongX ? ady : adx;
        const bool flip = alongX ? dx < 0 : dy < 0;
        start = flip ? q : p;
        const int minorDelta = alongX ? dy : dx;
        sign = (flip ? minorDelta > 0 : minorDelta < 0) ? -1 : 1;
    }

    // The runs on rows y, relative to the window at wx, added to `bits`; returns
    // the rows holding a tie.
    [[gnu::always_inline]] __mmask16 Rows(__m512i y, int wx, __m512i& bits) const {
        if (alongX) {
            // Step i lies on row k = floor((2 i minor + major) / (2 major)):
            // row k holds the steps from ceil((2k - 1) major / (2 minor)) up
            // to the next row's first, the first at a tie when that divides.
            const __m512i k = _mm512_mullo_epi32(_mm512_sub_epi32(y, Splat(start.y)), Splat(sign));
            const __mmask16 on =
                _mm512_cmpge_epi32_mask(k, _mm512_setzero_si512()) & _mm512_cmple_epi32_mask(k, Splat(minor));
            const __m512i base = Splat(start.x - wx);
            if (minor == 0) {
                bits = _mm512_or_si512(bits, RunBits(on, base, Splat(start.x + major - wx)));
                return 0;
            }
            const __m512 den = _mm512_set1_ps(static_cast<float>(2 * minor));
            const __m512i twoK = _mm512_add_epi32(k, k), m = Splat(major);
            const __m512i n1 = _mm512_mullo_epi32(_mm512_sub_epi32(twoK, Splat(1)), m);
            const __m512i n2 = _mm512_mullo_epi32(_mm512_add_epi32(twoK, Splat(1)), m);
            const __m512i i1 = CeilQuotient(n1, den), i2 = CeilQuotient(n2, den);
            const __mmask16 tie = _mm512_mask_cmpeq_epi32_mask(on, _mm512_mullo_epi32(i1, Splat(2 * minor)), n1) &
                                  _mm512_cmpgt_epi32_mask(i1, _mm512_setzero_si512());
            const __m512i first = _mm512_max_epi32(_mm512_mask_add_epi32(i1, tie, i1, Splat(1)), _mm512_setzero_si512());
            const __m512i last = _mm512_min_epi32(_mm512_sub_epi32(i2, Splat(1)), m);
            bits = _mm512_or_si512(bits, RunBits(on, _mm512_add_epi32(base, first), _mm512_add_epi32(base, last)));
            return tie;
        }
        // One pixel a row: step i = y - start.y, offset floor((2 i minor + major) / (2 major)).
        const __m512i i = _mm512_sub_epi32(y, Splat(start.y));
        const __mmask16 on = _mm512_cmpge_epi32_mask(i, _mm512_setzero_si512()) & _mm512_cmple_epi32_mask(i, Splat(major));
        const __m512i num = _mm512_add_epi32(Splat(major), _mm512_mullo_epi32(i, Splat(2 * minor)));
        const __m512i off = FloorQuotient(num, _mm512_set1_ps(static_cast<float>(2 * major)));
        const __mmask16 tie = _mm512_mask_cmpeq_epi32_mask(on, _mm512_mullo_epi32(off, Splat(2 * major)), num);
        const __m512i x = _mm512_add_epi32(Splat(start.x - wx), _mm512_mullo_epi32(off, Splat(sign)));
        bits = _mm512_or_si512(bits, RunBits(on & ~tie, x, x));
        return tie;
    }

    // Lights the pixel at the tie on row y; returns where it is.
    Point Tie(const RasterTarget& t, int y, QRgb pixel) const {
        Point at{};
        if (alongX) {
            at.x = start.x + (2 * sign * (y - start.y) - 1) * major / (2 * minor);
            at.y = static_cast<int>(from.y + (static_cast<double>(at.x) - from.x) * SlopeAlongX(from, to) + 0.5);
        } else {
            at.x = static_cast<int>(from.x + (static_cast<double>(y) - from.y) * SlopeAlongY(from, to) + 0.5);
            at.y = y;
        }
        t.Row(at.y)[at.x] = pixel;
        return at;
    }
};

// A side in a pen 2 to 4 wide, as WideStroke works out each row's run, for
// sixteen rows at once.
struct WideRows {
    Point p;
    int width, sign, dx, dy, ex, lean, iFirst, iLast, side;
    long long length2;
    __m512i disc;  // DiscReach by |v| for |v| < width, -1 beyond

    WideRows(Point from, Point to, int penWidth, __m512i discs) : p(from), width(penWidth), disc(discs) {
        Point q = to;
        if (q.y < p.y) std::swap(p, q);
        lean = 1 - width % 2;
        sign = q.x < p.x ? -1 : 1;
        dx = (q.x - p.x) * sign;
        dy = q.y - p.y;
        ex = lean * sign;
        iFirst = -((width + lean - 1) / 2);
        iLast = dy + (width - lean - 1) / 2;
        length2 = static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy;
        side = dx != 0 && dy != 0 ? static_cast<int>(FloorSqrt(width * width * length2 - 1)) : 0;
    }

    [[gnu::always_inline]] __m512i Reach(__m512i absV) const {
        return _mm512_permutexvar_epi32(_mm512_min_epi32(absV, Splat(15)), disc);
    }
    // An end's disc reaching m: offsets (-m - ex) >> 1 to (m - ex) >> 1 from the end.
    [[gnu::always_inline]] __m512i DiscFirst(__m512i m) const {
        return _mm512_srai_epi32(_mm512_sub_epi32(_mm512_sub_epi32(_mm512_setzero_si512(), m), Splat(ex)), 1);
    }
    [[gnu::always_inline]] __m512i DiscLast(__m512i m) const {
        return _mm512_srai_epi32(_mm512_sub_epi32(m, Splat(ex)), 1);
    }

    [[gnu::always_inline]] void Rows(__m512i y, int wx, __m512i& bits) const {
        const __m512i zero = _mm512_setzero_si512(), dxs = Splat(dx);
        const __m512i i = _mm512_sub_epi32(y, Splat(p.y));
        __mmask16 on = _mm512_cmpge_epi32_mask(i, Splat(iFirst)) & _mm512_cmple_epi32_mask(i, Splat(iLast));
        const __m512i v = _mm512_add_epi32(_mm512_add_epi32(i, i), Splat(lean));
        const __m512i vb = _mm512_sub_epi32(v, Splat(2 * dy));
        const __m512i mTop = Reach(_mm512_abs_epi32(v)), mBottom = Reach(_mm512_abs_epi32(vb));
        __m512i lo, hi;
        if (dy == 0) {
            // Every row of a level side reaches past both ends: one run.
            lo = DiscFirst(mTop);
            hi = _mm512_add_epi32(dxs, DiscLast(mTop));
        } else if (dx == 0) {
            __m512i m = _mm512_max_epi32(mTop, mBottom);
            const __mmask16 through = _mm512_cmpgt_epi32_mask(v, zero) & _mm512_cmplt_epi32_mask(vb, zero);
            m = _mm512_mask_blend_epi32(through, m, Splat(width - 1));
            on &= _mm512_cmpge_epi32_mask(m, zero);
            lo = DiscFirst(m);
            hi = DiscLast(m);
        } else {
            // Over the body, then widened by the discs about either end.
            const __m512 alongDen = _mm512_set1_ps(static_cast<float>(2 * dx));
            const __m512 acrossDen = _mm512_set1_ps(static_cast<float>(2 * dy));
            const __m512i along = _mm512_sub_epi32(_mm512_mullo_epi32(v, Splat(-dy)), Splat(ex * dx));
            const __m512i alongLo = FloorQuotient(along, alongDen);
            const __m512i alongHi =
                FloorQuotient(_mm512_add_epi32(along, Splat(static_cast<int>(2 * length2 - 1))), alongDen);
            const __m512i dxv = _mm512_mullo_epi32(v, dxs);
            const __m512i lower = FloorQuotient(_mm512_sub_epi32(Splat(side + ex * dy), dxv), acrossDen);
            const __m512i upper = FloorQuotient(_mm512_add_epi32(dxv, Splat(side - ex * dy)), acrossDen);
            lo = _mm512_max_epi32(_mm512_add_epi32(alongLo, Splat(1)), _mm512_sub_epi32(zero, lower));
            hi = _mm512_min_epi32(alongHi, upper);
            const __mmask16 empty = _mm512_cmpgt_epi32_mask(lo, hi);
            lo = _mm512_mask_mov_epi32(lo, empty, Splat(INT_MAX));
            hi = _mm512_mask_mov_epi32(hi, empty, Splat(INT_MIN));
            const __mmask16 top = _mm512_cmpge_epi32_mask(mTop, zero);
            lo = _mm512_mask_min_epi32(lo, top, lo, DiscFirst(mTop));
            hi = _mm512_mask_max_epi32(hi, top, hi, DiscLast(mTop));
            const __mmask16 bottom = _mm512_cmpge_epi32_mask(mBottom, zero);
            lo = _mm512_mask_min_epi32(lo, bottom, lo, _mm512_add_epi32(dxs, DiscFirst(mBottom)));
            hi = _mm512_mask_max_epi32(hi, bottom, hi, _mm512_add_epi32(dxs, DiscLast(mBottom)));
        }
        const __m512i px = Splat(p.x - wx);
        const __m512i first = sign > 0 ? _mm512_add_epi32(px, lo) : _mm512_sub_epi32(px, hi);
        const __m512i last = sign > 0 ? _mm512_add_epi32(px, hi) : _mm512_sub_epi32(px, lo);
        bits = _mm512_or_si512(bits, RunBits(on, first, last));
    }
};

// The brush's runs of the triangle's fill on rows y (FillTriangleWith's rows
// and crossings), relative to the window at wx.
struct FillRows {
    Point a, b, c;
    bool sideLeft;
    __m512 sideDen, upperDen, lowerDen;

    explicit FillRows(const Point* points) : a(points[0]), b(points[1]), c(points[2]) {
        if (b.y < a.y) std::swap(a, b);
        if (c.y < b.y) std::swap(b, c);
        if (b.y < a.y) std::swap(a, b);
        sideLeft = static_cast<long long>(b.x - a.x) * (c.y - a.y) - static_cast<long long>(b.y - a.y) * (c.x - a.x) > 0;
        sideDen = _mm512_set1_ps(static_cast<float>(std::max(c.y - a.y, 1)));
        upperDen = _mm512_set1_ps(static_cast<float>(std::max(b.y - a.y, 1)));
        lowerDen = _mm512_set1_ps(static_cast<float>(std::max(c.y - b.y, 1)));
    }

    [[gnu::always_inline]] __m512i Rows(__m512i y, int wx) const {
        const __mmask16 on = _mm512_cmpge_epi32_mask(y, Splat(a.y)) & _mm512_cmplt_epi32_mask(y, Splat(c.y));
        const __mmask16 upper = _mm512_cmplt_epi32_mask(y, Splat(b.y));
        const __m512i ry = _mm512_sub_epi32(y, Splat(a.y));
        const __m512i sideNum = _mm512_mullo_epi32(ry, Splat(c.x - a.x));
        const __m512i otherNum = _mm512_mask_mullo_epi32(
            _mm512_mullo_epi32(_mm512_sub_epi32(y, Splat(b.y)), Splat(c.x - b.x)), upper, ry, Splat(b.x - a.x));
        const __m512 otherDen = _mm512_mask_blend_ps(upper, lowerDen, upperDen);
        const __m512i otherBase = _mm512_mask_blend_epi32(upper, Splat(b.x - wx), Splat(a.x - wx));
        const __m512i sideBase = Splat(a.x - wx);
        if (sideLeft) {
            return RunBits(on, _mm512_add_epi32(sideBase, CeilQuotient(sideNum, sideDen)),
                           _mm512_add_epi32(otherBase, FloorQuotient(otherNum, otherDen)));
        }
        return RunBits(on, _mm512_add_epi32(otherBase, CeilQuotient(otherNum, otherDen)),
                       _mm512_add_epi32(sideBase, FloorQuotient(sideNum, sideDen)));
    }
};

// The rows top..top + rows - 1 of the window at wx, Halves sixteen-pixel
// halves wide: `any` the pixels to paint on each, `pen` those of them the
// pen's, the rest the brush's.
template <int Halves>
[[gnu::always_inline]] inline void StoreRows(const RasterTarget& t, const std::uint32_t* any, const std::uint32_t* pen,
                                             const RasterPaint& paint, int wx, int top, int rows) {
    const __m512i brushPixels = Splat(static_cast<int>(paint.brush)), penPixels = Splat(static_cast<int>(paint.pen));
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
            _mm512_mask_storeu_epi32(row + shift, static_cast<__mmask16>(on),
                                     _mm512_mask_blend_epi32(static_cast<__mmask16>(outline), brushPixels, penPixels));
        } else {
            _mm512_mask_storeu_epi32(row, static_cast<__mmask16>(on),
                                     _mm512_mask_blend_epi32(static_cast<__mmask16>(outline), brushPixels, penPixels));
        }
    }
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
[[gnu::always_inline]] inline __m512i DiscReaches(int width) {
    return _mm512_load_si512(kDiscReaches.reach[width]);
}

// A triangle on those rows: filled where the brush is solid, outlined by the
// pen. With `kept`, each row's pixels, ties included, go there too.
template <int Halves>
[[gnu::always_inline]] inline void SmallTriangleIn(const RasterTarget& t, const Point* points, const RasterPaint& paint,
                                                   int wx, int top, int rows, std::uint32_t* kept) {
    alignas(64) std::uint32_t any[kSmallRows], pen[kSmallRows];
    const FillRows fill(points);
    const int groups = rows > 16 ? 2 : 1;
    // Each row's masks, sixteen rows at a time; outline(g, y) gives the pen's.
    const auto masks = [&](auto outline) {
        const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        for (int g = 0; g < groups; ++g) {
            const __m512i y = _mm512_add_epi32(Splat(top + 16 * g), lane);
            const __m512i drawn = outline(g, y);
            const __m512i brush = paint.brushSolid ? fill.Rows(y, wx) : _mm512_setzero_si512();
            _mm512_store_si512(any + 16 * g, _mm512_or_si512(brush, drawn));
            _mm512_store_si512(pen + 16 * g, drawn);
        }
    };
    if (paint.penWidth == 1) {
        __mmask16 ties[2][3] = {};
        const ThinRows thin[3] = {{points[0], points[1]}, {points[1], points[2]}, {points[2], points[0]}};
        masks([&](int g, __m512i y) {
            __m512i outline = _mm512_setzero_si512();
            for (int s = 0; s < 3; ++s) ties[g][s] = thin[s].Rows(y, wx, outline);
            return outline;
        });
        StoreRows<Halves>(t, any, pen, paint, wx, top, rows);
        if (kept != nullptr) std::copy_n(any, rows, kept);
        for (int g = 0; g < groups; ++g) {
            for (int s = 0; s < 3; ++s) {
                for (unsigned m = ties[g][s]; m != 0; m &= m - 1) {
                    const Point at = thin[s].Tie(t, top + 16 * g + __builtin_ctz(m), paint.pen);
                    if (kept != nullptr) kept[at.y - top] |= 1u << (at.x - wx);
                }
            }
        }
        return;
    }
    const __m512i discs = DiscReaches(paint.penWidth);
    const WideRows wide[3] = {{points[0], points[1], paint.penWidth, discs},
                              {points[1], points[2], paint.penWidth, discs},
                              {points[2], points[0], paint.penWidth, discs}};
    masks([&](int, __m512i y) {
        __m512i outline = _mm512_setzero_si512();
        for (int s = 0; s < 3; ++s) wide[s].Rows(y, wx, outline);
        return outline;
    });
    StoreRows<Halves>(t, any, pen, paint, wx, top, rows);
    if (kept != nullptr) std::copy_n(any, rows, kept);
}

// The triangle `kept` holds, on this picture at this pen width.
bool Holds(const Footprint& kept, const RasterTarget& t, const Point* points, int penWidth) {
    return kept.penWidth == penWidth && kept.width == t.width && kept.height == t.height &&
           kept.points[0] == points[0] && kept.points[1] == points[1] && kept.points[2] == points[2];
}

// A triangle whose figure, with the pen's reach, lies on the picture within a
// box at most 32 pixels a side; false, having drawn nothing, otherwise. One
// that `kept` holds, in one colour, is painted from it; one with a solid brush
// leaves its footprint there.
[[gnu::flatten, gnu::noinline]] bool SmallTriangleMasked(const RasterTarget& t, const Point* points,
                                                         const PointBounds& b, const RasterPaint& paint,
                                                         Footprint* kept) {
    if (kept != nullptr && paint.brushSolid && paint.pen == paint.brush && Holds(*kept, t, points, paint.penWidth)) {
        // One colour: the pen's rows blended over the brush's are the rows themselves.
        if (kept->halves == 1) {
            StoreRows<1>(t, kept->rowBits, kept->rowBits, paint, kept->left, kept->top, kept->rows);
        } else {
            StoreRows<2>(t, kept->rowBits, kept->rowBits, paint, kept->left, kept->top, kept->rows);
        }
        return true;
    }
    const int reach = paint.penWidth / 2;
    const int left = b.left - reach, right = b.right + reach, top = b.top - reach, bottom = b.bottom + reach;
    if (right - left >= 32 || bottom - top >= kSmallRows || left < 0 || top < 0 || right >= t.width ||
        bottom >= t.height || t.width < 32) {
        return false;
    }
    const int halves = right - left < 16 ? 1 : 2;
    const int wx = std::min(left, t.width - 16 * halves), rows = bottom - top + 1;
    std::uint32_t* keptRows = nullptr;
    if (kept != nullptr && paint.brushSolid) {
        std::copy_n(points, 3, kept->points);
        kept->penWidth = paint.penWidth;
        kept->width = t.width;
        kept->height = t.height;
        kept->left = wx;
        kept->top = top;
        kept->rows = rows;
        kept->halves = halves;
        keptRows = kept->rowBits;
    }
    if (halves == 1) {
        SmallTriangleIn<1>(t, points, paint, wx, top, rows, keptRows);
    } else {
        SmallTriangleIn<2>(t, points, paint, wx, top, rows, keptRows);
    }
    return true;
}
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

}  // namespace

bool MaskedRunsSupported() {
#if SWARM_MASKED_RUNS
    return kMaskedRunsSupported;
#else
    return false;
#endif
}

bool UseMaskedRuns(bool on) {
#if SWARM_MASKED_RUNS
    useMaskedRuns.store(on && kMaskedRunsSupported, std::memory_order_relaxed);
    return on && kMaskedRunsSupported;
#else
    (void)on;
    return false;
#endif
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
    if (count == 3 && paint.penWidth == 1) {
        // Most of a step's figures: a small triangle on the picture, whose
        // strokes need no check against it.
        if (b.left >= 0 && b.top >= 0 && b.right < t.width && b.bottom < t.height && FitsWithin(b)) {
#if SWARM_MASKED_RUNS
            if (useMaskedRuns.load(std::memory_order_relaxed) && SmallTriangleMasked(t, points, b, paint, kept)) {
                return true;
            }
#endif
            if (paint.brushSolid) FillTriangle(t, points, paint.brush);
            LongLineInside(t.bits, t.stride, points[0], points[1], paint.pen);
            LongLineInside(t.bits, t.stride, points[1], points[2], paint.pen);
            LongLineInside(t.bits, t.stride, points[2], points[0], paint.pen);
            return true;
        }
    }
    if (!FitsWithin(b)) return false;
    if (paint.penWidth != 1) {
        if (!FitsWithin(b, kWideSpanLimit)) return false;
#if SWARM_MASKED_RUNS
        if (count == 3 && useMaskedRuns.load(std::memory_order_relaxed) &&
            SmallTriangleMasked(t, points, b, paint, kept)) {
            return true;
        }
#endif
        if (count == 3 && paint.brushSolid) FillTriangle(t, points, paint.brush);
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
    if (paint.brushSolid) FillTriangle(t, points, paint.brush);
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
