#include <algorithm>
#include <cstdlib>

#include "render/raster.h"

// The common figures with whole-number edge walks instead of a double formula
// per pixel or row. The reference evaluates, for a one-pixel stroke,
//   row = floor(p.y + t * (dy / dx) + 0.5)
// and, for a fill edge, x = a.x + u * (DX / DY) rounded up or down. Exactly,
// these are rationals with denominator 2|dx| or DY; a walk keeps their whole
// part and remainder. Where the exact value is not a whole number it lies at
// least 1 / (2 * 4096) from one, far beyond the rounding error of the doubles
// for coordinates within 2^21 (a few units in 2^-30), so floor and ceiling
// agree. Where it is a whole number the doubles may land a hair either side,
// so those pixels (a remainder of zero) are decided by the reference formula
// itself. Larger coordinates or figures go to the reference rasteriser.

namespace swarm::fast_raster {

namespace {

constexpr long long kCoordLimit = 1 << 21;
constexpr long long kSpanLimit = 4096;

long long FloorDiv(long long a, long long b) {
    const long long q = a / b;
    return q - (a % b != 0 && a < 0);
}

// True when the points are near enough to the image, and to one another, for the walks.
bool Fits(const Point* p, int count) {
    int left = p[0].x, right = left, top = p[0].y, bottom = top;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, p[i].x);
        right = std::max(right, p[i].x);
        top = std::min(top, p[i].y);
        bottom = std::max(bottom, p[i].y);
    }
    return left >= -kCoordLimit && right <= kCoordLimit && top >= -kCoordLimit && bottom <= kCoordLimit &&
           right - left <= kSpanLimit && bottom - top <= kSpanLimit;
}

void FillRun(std::uint32_t* row, long long first, long long last, QRgb pixel) {
    for (long long x = first; x <= last; ++x) row[x] = pixel;
}

// A one-pixel pen from p to q: one pixel per step along the longer axis.
// Along x the row is p.y + floor((2 t dy sgn(dx) + |dx|) / (2 |dx|)), t = x - p.x.
void ThinStroke(const RasterTarget& t, Point p, Point q, QRgb pixel) {
    const int dx = q.x - p.x, dy = q.y - p.y;
    const int adx = std::abs(dx), ady = std::abs(dy);
    if (adx >= ady) {
        if (dx == 0) {
            if (p.x >= 0 && p.x < t.width && p.y >= 0 && p.y < t.height) t.Row(p.y)[p.x] = pixel;
            return;
        }
        const int first = std::max(std::min(p.x, q.x), 0);
        const int last = std::min(std::max(p.x, q.x), t.width - 1);
        if (first > last) return;
        const long long denom = 2LL * adx, inc = dx > 0 ? 2LL * dy : -2LL * dy;
        const long long num = (static_cast<long long>(first) - p.x) * inc + adx;
        const long long whole = FloorDiv(num, denom);
        long long rem = num - whole * denom;
        long long y = p.y + whole;
        const double slope = static_cast<double>(dy) / dx;
        for (int x = first; x <= last; ++x) {
            if (rem == 0) {
                const double yd = p.y + (static_cast<double>(x) - p.x) * slope + 0.5;
                if (yd >= 0 && yd < t.height) t.Row(static_cast<int>(yd))[x] = pixel;
            } else if (y >= 0 && y < t.height) {
                t.Row(static_cast<int>(y))[x] = pixel;
            }
            rem += inc;
            if (rem >= denom) {
                rem -= denom;
                ++y;
            } else if (rem < 0) {
                rem += denom;
                --y;
            }
        }
    } else {
        const int first = std::max(std::min(p.y, q.y), 0);
        const int last = std::min(std::max(p.y, q.y), t.height - 1);
        if (first > last) return;
        const long long denom = 2LL * ady, inc = dy > 0 ? 2LL * dx : -2LL * dx;
        const long long num = (static_cast<long long>(first) - p.y) * inc + ady;
        const long long whole = FloorDiv(num, denom);
        long long rem = num - whole * denom;
        long long x = p.x + whole;
        const double slope = static_cast<double>(dx) / dy;
        for (int y = first; y <= last; ++y) {
            if (rem == 0) {
                const double xd = p.x + (static_cast<double>(y) - p.y) * slope + 0.5;
                if (xd >= 0 && xd < t.width) t.Row(y)[static_cast<int>(xd)] = pixel;
            } else if (x >= 0 && x < t.width) {
                t.Row(y)[x] = pixel;
            }
            rem += inc;
            if (rem >= denom) {
                rem -= denom;
                ++x;
            } else if (rem < 0) {
                rem += denom;
                --x;
            }
        }
    }
}

// One edge of a triangle's fill, x = from.x + (y - from.y) * DX / DY with
// DY > 0, walked row by row as a whole part and a remainder in 0..DY - 1.
class EdgeWalk {
public:
    EdgeWalk() = default;
    EdgeWalk(Point from, Point to, int y)
        : ax_(from.x), ay_(from.y), dy_(static_cast<long long>(to.y) - from.y) {
        const long long dx = static_cast<long long>(to.x) - from.x;
        stepWhole_ = FloorDiv(dx, dy_);
        stepRem_ = dx - stepWhole_ * dy_;
        const long long num = (static_cast<long long>(y) - from.y) * dx;
        const long long whole = FloorDiv(num, dy_);
        rem_ = num - whole * dy_;
        x_ = from.x + whole;
        slope_ = (static_cast<double>(to.x) - from.x) / (static_cast<double>(to.y) - from.y);
    }
    void Next() {
        x_ += stepWhole_;
        rem_ += stepRem_;
        if (rem_ >= dy_) {
            rem_ -= dy_;
            ++x_;
        }
    }
    // Floor and ceiling of the edge's x on row y, as the double formula gives them.
    void Bounds(int y, long long& floorX, long long& ceilX) const {
        if (rem_ != 0) {
            floorX = x_;
            ceilX = x_ + 1;
            return;
        }
        const double x = ax_ + (static_cast<double>(y) - ay_) * slope_;
        const auto i = static_cast<long long>(x);
        floorX = i - (x < i);
        ceilX = i + (x > i);
    }

private:
    int ax_ = 0, ay_ = 0;
    long long dy_ = 1, stepWhole_ = 0, stepRem_ = 0, rem_ = 0, x_ = 0;
    double slope_ = 0;
};

// The pixels from the left edge's ceiling to the right edge's floor, as the
// reference fills between the two crossings of a row.
void FillBetween(const RasterTarget& t, int y, const EdgeWalk& e1, const EdgeWalk& e2, QRgb pixel) {
    long long f1, c1, f2, c2;
    e1.Bounds(y, f1, c1);
    e2.Bounds(y, f2, c2);
    const long long first = std::max(std::min(c1, c2), 0LL);
    const long long last = std::min(std::max(f1, f2), t.width - 1LL);
    FillRun(t.Row(y), first, last, pixel);
}

// Rows a.y to c.y - 1 after sorting the corners by y, as the reference does.
void FillTriangle(const RasterTarget& t, const Point* points, QRgb pixel) {
    Point a = points[0], b = points[1], c = points[2];
    if (b.y < a.y) std::swap(a, b);
    if (c.y < b.y) std::swap(b, c);
    if (b.y < a.y) std::swap(a, b);
    if (a.y == c.y) return;

    int y = std::max(a.y, 0);
    const int last = std::min(c.y - 1, t.height - 1);
    if (y > last) return;
    EdgeWalk side(a, c, y);
    if (y < b.y) {
        EdgeWalk upper(a, b, y);
        for (const int end = std::min(b.y - 1, last); y <= end; ++y) {
            FillBetween(t, y, side, upper, pixel);
            side.Next();
            upper.Next();
        }
    }
    if (y > last) return;
    EdgeWalk lower(b, c, y);
    for (; y <= last; ++y) {
        FillBetween(t, y, side, lower, pixel);
        side.Next();
        lower.Next();
    }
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
    const long long left = std::min(p[0].x, p[2].x), right = std::max(p[0].x, p[2].x);
    const long long top = std::min(p[0].y, p[2].y), bottom = std::max(p[0].y, p[2].y);
    const long long first = std::max(left, 0LL), last = std::min(right, t.width - 1LL);
    const long long innerFirst = std::max(left + 1, 0LL), innerLast = std::min(right - 1, t.width - 1LL);
    const bool leftSide = left >= 0 && left < t.width, rightSide = right >= 0 && right < t.width;
    const long long rowEnd = std::min(bottom, t.height - 1LL);
    for (long long y = std::max(top, 0LL); y <= rowEnd; ++y) {
        std::uint32_t* row = t.Row(static_cast<int>(y));
        if (y == top || y == bottom) {
            FillRun(row, first, last, paint.pen);
            continue;
        }
        if (paint.brushSolid) FillRun(row, innerFirst, innerLast, paint.brush);
        if (leftSide) row[left] = paint.pen;
        if (rightSide) row[right] = paint.pen;
    }
}

}  // namespace

bool Polygon(const RasterTarget& t, const Point* points, int count, const RasterPaint& paint) {
    if (paint.penWidth != 1) return false;
    if (count == 4 && IsAxisRectangle(points)) {
        AxisRectangle(t, points, paint);
        return true;
    }
    if (count > 3 || !Fits(points, count)) return false;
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
    const Point ends[2] = {from, to};
    if (paint.penWidth != 1 || !Fits(ends, 2)) return false;
    ThinStroke(t, from, to, paint.pen);
    return true;
}

}  // namespace swarm::fast_raster
