#include <algorithm>
#include <cmath>
#include <limits>

#include "render/raster.h"

// The reference rasteriser: each pixel rule evaluated as it reads, in doubles.
// fast_raster must light exactly these pixels; the render tests compare the two.

namespace swarm::reference_raster {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Pixels first..last of a row or column; empty when first > last.
struct Run {
    int first, last;
    bool Empty() const { return first > last; }
};

// floor(v) and ceil(v) kept within lo..hi, without a library call per pixel.
int FloorWithin(double v, int lo, int hi) {
    if (!(v > lo)) return lo;
    if (v >= hi) return hi;
    const int i = static_cast<int>(v);
    return i - (v < i);
}

int CeilWithin(double v, int lo, int hi) {
    if (!(v > lo)) return lo;
    if (v >= hi) return hi;
    const int i = static_cast<int>(v);
    return i + (v > i);
}

// Whole numbers x with lo < x < hi, within 0..size - 1.
Run OpenRun(double lo, double hi, int size) {
    return {FloorWithin(lo, -1, size) + 1, CeilWithin(hi, 0, size) - 1};
}

// Whole numbers x with lo <= x <= hi, within 0..size - 1.
Run ClosedRun(double lo, double hi, int size) {
    return {CeilWithin(lo, 0, size), FloorWithin(hi, -1, size - 1)};
}

void Fill(std::uint32_t* row, Run run, QRgb pixel) {
    if (!run.Empty()) std::fill(row + run.first, row + run.last + 1, pixel);
}

// A one-pixel pen: one pixel per step along the longer axis, the one nearest
// to the segment, as a classic line algorithm lights them.
void StrokeThin(const RasterTarget& t, Point p, Point q, QRgb pixel) {
    const double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y;
    if (std::fabs(dx) >= std::fabs(dy)) {
        if (dx == 0) {
            if (p.x >= 0 && p.x < t.width && p.y >= 0 && p.y < t.height) t.Row(p.y)[p.x] = pixel;
            return;
        }
        const int first = std::max(std::min(p.x, q.x), 0);
        const int last = std::min(std::max(p.x, q.x), t.width - 1);
        const double slope = dy / dx;
        for (int x = first; x <= last; ++x) {
            const double y = p.y + (static_cast<double>(x) - p.x) * slope + 0.5;
            if (y >= 0 && y < t.height) t.Row(static_cast<int>(y))[x] = pixel;
        }
    } else {
        const int first = std::max(std::min(p.y, q.y), 0);
        const int last = std::min(std::max(p.y, q.y), t.height - 1);
        const double slope = dx / dy;
        for (int y = first; y <= last; ++y) {
            const double x = p.x + (static_cast<double>(y) - p.y) * slope + 0.5;
            if (x >= 0 && x < t.width) t.Row(y)[static_cast<int>(x)] = pixel;
        }
    }
}

// A wider pen covers every pixel whose centre lies closer than half the pen
// width to the segment. Per row that set is one run, because the footprint
// (a capsule) is convex: the union of the two end discs and the body.
void Stroke(const RasterTarget& t, Point p, Point q, int width, QRgb pixel) {
    if (width == 1) {
        StrokeThin(t, p, q, pixel);
        return;
    }
    const double r = width / 2.0;
    const double lean = (width % 2 == 0) ? 0.5 : 0.0;
    const double ax = p.x - lean, ay = p.y - lean;
    const double bx = q.x - lean, by = q.y - lean;
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    const double rlen = r * std::sqrt(len2);
    const double invDx = dx != 0 ? 1 / dx : 0, invDy = dy != 0 ? 1 / dy : 0;

    const Run rows = OpenRun(std::min(ay, by) - r, std::max(ay, by) + r, t.height);
    for (int y = rows.first; y <= rows.last; ++y) {
        const double ya = y - ay, yb = y - by;
        double lo = kInf, hi = -kInf;
        if (std::fabs(ya) < r) {
            const double h = std::sqrt(r * r - ya * ya);
            lo = std::min(lo, ax - h);
            hi = std::max(hi, ax + h);
        }
        if (std::fabs(yb) < r) {
            const double h = std::sqrt(r * r - yb * yb);
            lo = std::min(lo, bx - h);
            hi = std::max(hi, bx + h);
        }
        if (len2 > 0) {
            // Offsets x - ax that project inside the segment and lie within r of its line.
            double blo = -kInf, bhi = kInf;
            bool body = true;
            if (dx != 0) {
                const double u = -ya * dy * invDx, v = (len2 - ya * dy) * invDx;
                blo = std::min(u, v);
                bhi = std::max(u, v);
            } else {
                body = ya * dy >= 0 && ya * dy <= len2;
            }
            if (dy != 0) {
                const double u = (dx * ya - rlen) * invDy, v = (dx * ya + rlen) * invDy;
                blo = std::max(blo, std::min(u, v));
                bhi = std::min(bhi, std::max(u, v));
            } else {
                body = body && std::fabs(dx * ya) < rlen;
            }
            if (body && blo < bhi) {
                lo = std::min(lo, ax + blo);
                hi = std::max(hi, ax + bhi);
            }
        }
        if (lo < hi) Fill(t.Row(y), OpenRun(lo, hi, t.width), pixel);
    }
}

// The triangle case of FillPolygon, without the general crossing list: the
// same half-open rows and the same pixels.
void FillTriangle(const RasterTarget& t, const Point* points, QRgb pixel) {
    Point a = points[0], b = points[1], c = points[2];
    if (b.y < a.y) std::swap(a, b);
    if (c.y < b.y) std::swap(b, c);
    if (b.y < a.y) std::swap(a, b);
    if (a.y == c.y) return;

    const double ac = (static_cast<double>(c.x) - a.x) / (static_cast<double>(c.y) - a.y);
    const double ab = a.y != b.y ? (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y) : 0;
    const double bc = b.y != c.y ? (static_cast<double>(c.x) - b.x) / (static_cast<double>(c.y) - b.y) : 0;
    const int first = std::max(a.y, 0);
    const int last = static_cast<int>(std::min<long long>(c.y - 1LL, t.height - 1LL));
    for (int y = first; y <= last; ++y) {
        const double x1 = a.x + (static_cast<double>(y) - a.y) * ac;
        const double x2 = y < b.y ? a.x + (static_cast<double>(y) - a.y) * ab
                                  : b.x + (static_cast<double>(y) - b.y) * bc;
        Fill(t.Row(y), ClosedRun(std::min(x1, x2), std::max(x1, x2), t.width), pixel);
    }
}

// Odd-even fill of the pixels inside the polygon; edges count half-open in y
// so a vertex on a row is crossed once. Pixels on the boundary are left to the pen.
void FillPolygon(const RasterTarget& t, const Point* points, int count, QRgb pixel, std::vector<double>& crossings) {
    int top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, t.height - 1);

    crossings.resize(static_cast<std::size_t>(count));
    double* xs = crossings.data();
    for (int y = top; y <= bottom; ++y) {
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const Point a = points[i];
            const Point b = points[i + 1 == count ? 0 : i + 1];
            if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
                double x = a.x + (static_cast<double>(y) - a.y) * (static_cast<double>(b.x) - a.x) /
                                     (static_cast<double>(b.y) - a.y);
                int k = n++;
                for (; k > 0 && xs[k - 1] > x; --k) xs[k] = xs[k - 1];
                xs[k] = x;
            }
        }
        for (int k = 0; k + 1 < n; k += 2) Fill(t.Row(y), ClosedRun(xs[k], xs[k + 1], t.width), pixel);
    }
}

}  // namespace

void Polygon(const RasterTarget& t, const Point* points, int count, const RasterPaint& paint,
             std::vector<double>& crossings) {
    if (paint.brushSolid && count == 3) {
        FillTriangle(t, points, paint.brush);
    } else if (paint.brushSolid && count > 3) {
        FillPolygon(t, points, count, paint.brush, crossings);
    }
    if (count <= 2) {
        Stroke(t, points[0], points[count - 1], paint.penWidth, paint.pen);
        return;
    }
    for (int i = 0; i < count; ++i) Stroke(t, points[i], points[i + 1 == count ? 0 : i + 1], paint.penWidth, paint.pen);
}

void Line(const RasterTarget& t, Point from, Point to, const RasterPaint& paint) {
    Stroke(t, from, to, paint.penWidth, paint.pen);
}

void Ellipse(const RasterTarget& t, int x1, int y1, int x2, int y2, const RasterPaint& paint) {
    // Pixel x covers x..x + 1, so the box's pixels have their centres at x + 0.5.
    const double cx = (static_cast<double>(x1) + x2) / 2 - 0.5;
    const double cy = (static_cast<double>(y1) + y2) / 2 - 0.5;
    const double a = (static_cast<double>(x2) - x1) / 2, b = (static_cast<double>(y2) - y1) / 2;
    const int width = paint.penWidth;
    const double outA = a + (width - 1) / 2.0, outB = b + (width - 1) / 2.0;
    const double inA = outA - width, inB = outB - width;
    if (outA <= 0 || outB <= 0) return;

    const Run rows = OpenRun(cy - outB, cy + outB, t.height);
    for (int y = rows.first; y <= rows.last; ++y) {
        const double v = y - cy;
        const double ho = outA * std::sqrt(std::max(0.0, 1 - (v / outB) * (v / outB)));
        const Run outer = OpenRun(cx - ho, cx + ho, t.width);
        if (outer.Empty()) continue;
        std::uint32_t* row = t.Row(y);
        Run inner{0, -1};
        if (inA > 0 && inB > 0 && std::fabs(v) < inB) {
            const double hi = inA * std::sqrt(std::max(0.0, 1 - (v / inB) * (v / inB)));
            inner = OpenRun(cx - hi, cx + hi, t.width);
        }
        if (inner.Empty()) {
            Fill(row, outer, paint.pen);
            continue;
        }
        Fill(row, {outer.first, inner.first - 1}, paint.pen);
        if (paint.brushSolid) Fill(row, inner, paint.brush);
        Fill(row, {inner.last + 1, outer.last}, paint.pen);
    }
}

}  // namespace swarm::reference_raster
