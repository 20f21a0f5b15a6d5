#include "render/back_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace swarm {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Pixels x with lo < x < hi, clipped to 0..width - 1; empty when first > last.
struct Run {
    int first, last;
};

Run OpenRun(double lo, double hi, int width) {
    const double first = std::max(std::floor(lo) + 1, 0.0);
    const double last = std::min(std::ceil(hi) - 1, width - 1.0);
    if (!(first <= last)) return {0, -1};
    return {static_cast<int>(first), static_cast<int>(last)};
}

Run ClosedRun(double lo, double hi, int width) {
    const double first = std::max(std::ceil(lo), 0.0);
    const double last = std::min(std::floor(hi), width - 1.0);
    if (!(first <= last)) return {0, -1};
    return {static_cast<int>(first), static_cast<int>(last)};
}

// Rows y with lo < y < hi, clipped to the image.
Run OpenRows(double lo, double hi, int height) { return OpenRun(lo, hi, height); }

}  // namespace

void BackBuffer::Resize(int width, int height) {
    if (released_) return;
    if (width <= 0 || height <= 0) {
        image_ = QImage();
        return;
    }
    image_ = QImage(width, height, QImage::Format_RGB32);
    if (!image_.isNull()) image_.fill(ToRgb32(clBlack));
}

void BackBuffer::Release() {
    image_ = QImage();
    released_ = true;
}

int BackBuffer::EffectivePenWidth() const {
    return std::clamp(penWidth_, 1, MaxPenWidth);
}

void BackBuffer::Span(std::uint32_t* row, int x0, int x1, QRgb pixel) const {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, image_.width() - 1);
    if (x0 <= x1) std::fill(row + x0, row + x1 + 1, pixel);
}

// A one-pixel pen: one pixel per step along the longer axis, the one nearest
// to the segment, as a classic line algorithm lights them.
void BackBuffer::StrokeThin(Point p, Point q, QRgb pixel) {
    uchar* bits = image_.bits();
    const qsizetype bpl = image_.bytesPerLine();
    const auto plot = [&](long long x, long long y) {
        if (x >= 0 && x < Width() && y >= 0 && y < Height()) {
            reinterpret_cast<std::uint32_t*>(bits + y * bpl)[x] = pixel;
        }
    };
    const double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y;
    if (std::fabs(dx) >= std::fabs(dy)) {
        if (dx == 0) {
            plot(p.x, p.y);
            return;
        }
        const long long first = std::max<long long>(std::min(p.x, q.x), 0);
        const long long last = std::min<long long>(std::max(p.x, q.x), Width() - 1LL);
        const double slope = dy / dx;
        for (long long x = first; x <= last; ++x) {
            plot(x, static_cast<long long>(std::floor(p.y + (x - p.x) * slope + 0.5)));
        }
    } else {
        const long long first = std::max<long long>(std::min(p.y, q.y), 0);
        const long long last = std::min<long long>(std::max(p.y, q.y), Height() - 1LL);
        const double slope = dx / dy;
        for (long long y = first; y <= last; ++y) {
            plot(static_cast<long long>(std::floor(p.x + (y - p.y) * slope + 0.5)), y);
        }
    }
}

// A wider pen covers every pixel whose centre lies closer than half the pen
// width to the segment. Per row that set is one run, because the footprint
// (a capsule) is convex: the union of the two end discs and the body.
void BackBuffer::Stroke(Point p, Point q, QRgb pixel) {
    const int width = EffectivePenWidth();
    if (width == 1) {
        StrokeThin(p, q, pixel);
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

    uchar* bits = image_.bits();
    const qsizetype bpl = image_.bytesPerLine();
    const Run rows = OpenRows(std::min(ay, by) - r, std::max(ay, by) + r, image_.height());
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
        const Run run = OpenRun(lo, hi, image_.width());
        if (run.first <= run.last) {
            auto* row = reinterpret_cast<std::uint32_t*>(bits + y * bpl);
            std::fill(row + run.first, row + run.last + 1, pixel);
        }
    }
}

// Odd-even fill of the pixels inside the polygon; edges count half-open in y
// so a vertex on a row is crossed once. Pixels on the boundary are left to the pen.
void BackBuffer::FillPolygon(const Point* points, int count, QRgb pixel) {
    int top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, image_.height() - 1);

    uchar* bits = image_.bits();
    const qsizetype bpl = image_.bytesPerLine();
    crossings_.resize(static_cast<std::size_t>(count));
    for (int y = top; y <= bottom; ++y) {
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const Point a = points[i];
            const Point b = points[i + 1 == count ? 0 : i + 1];
            if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
                crossings_[n++] = a.x + (static_cast<double>(y) - a.y) * (static_cast<double>(b.x) - a.x) /
                                            (static_cast<double>(b.y) - a.y);
            }
        }
        if (n < 2) continue;
        std::sort(crossings_.begin(), crossings_.begin() + n);
        auto* row = reinterpret_cast<std::uint32_t*>(bits + y * bpl);
        for (int k = 0; k + 1 < n; k += 2) {
            const Run run = ClosedRun(crossings_[k], crossings_[k + 1], image_.width());
            if (run.first <= run.last) std::fill(row + run.first, row + run.last + 1, pixel);
        }
    }
}

void BackBuffer::Polygon(const Point* points, int count) {
    if (!Drawable() || points == nullptr || count <= 0) return;
    long long left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (int i = 1; i < count; ++i) {
        left = std::min<long long>(left, points[i].x);
        right = std::max<long long>(right, points[i].x);
        top = std::min<long long>(top, points[i].y);
        bottom = std::max<long long>(bottom, points[i].y);
    }
    const int margin = EffectivePenWidth() / 2 + 1;
    if (right + margin < 0 || bottom + margin < 0 || left - margin >= Width() || top - margin >= Height()) {
        return;
    }
    if (brushSolid_ && count >= 3) FillPolygon(points, count, ToRgb32(brushColor_));
    const QRgb pen = ToRgb32(penColor_);
    if (count <= 2) {
        Stroke(points[0], points[count - 1], pen);
        return;
    }
    for (int i = 0; i < count; ++i) Stroke(points[i], points[i + 1 == count ? 0 : i + 1], pen);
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
    // Pixel x covers x..x + 1, so the box's pixels have their centres at x + 0.5.
    const double cx = (static_cast<double>(x1) + x2) / 2 - 0.5;
    const double cy = (static_cast<double>(y1) + y2) / 2 - 0.5;
    const double a = (static_cast<double>(x2) - x1) / 2, b = (static_cast<double>(y2) - y1) / 2;
    const int width = EffectivePenWidth();
    const double outA = a + (width - 1) / 2.0, outB = b + (width - 1) / 2.0;
    const double inA = outA - width, inB = outB - width;
    if (outA <= 0 || outB <= 0) return;

    uchar* bits = image_.bits();
    const qsizetype bpl = image_.bytesPerLine();
    const QRgb pen = ToRgb32(penColor_), brush = ToRgb32(brushColor_);
    const Run rows = OpenRows(cy - outB, cy + outB, Height());
    for (int y = rows.first; y <= rows.last; ++y) {
        const double v = y - cy;
        const double ho = outA * std::sqrt(std::max(0.0, 1 - (v / outB) * (v / outB)));
        const Run outer = OpenRun(cx - ho, cx + ho, Width());
        if (outer.first > outer.last) continue;
        auto* row = reinterpret_cast<std::uint32_t*>(bits + y * bpl);
        Run inner{0, -1};
        if (inA > 0 && inB > 0 && std::fabs(v) < inB) {
            const double hi = inA * std::sqrt(std::max(0.0, 1 - (v / inB) * (v / inB)));
            inner = OpenRun(cx - hi, cx + hi, Width());
        }
        if (inner.first > inner.last) {
            Span(row, outer.first, outer.last, pen);
            continue;
        }
        Span(row, outer.first, inner.first - 1, pen);
        if (brushSolid_) Span(row, inner.first, inner.last, brush);
        Span(row, inner.last + 1, outer.last, pen);
    }
}

void BackBuffer::LineTo(int x, int y) {
    const Point from = penPos_, to{x, y};
    penPos_ = to;
    if (!Drawable()) return;
    const int margin = EffectivePenWidth() / 2 + 1;
    if (std::max(from.x, to.x) + static_cast<long long>(margin) < 0 ||
        std::max(from.y, to.y) + static_cast<long long>(margin) < 0 ||
        std::min(from.x, to.x) - static_cast<long long>(margin) >= Width() ||
        std::min(from.y, to.y) - static_cast<long long>(margin) >= Height()) {
        return;
    }
    Stroke(from, to, ToRgb32(penColor_));
}

}  // namespace swarm
