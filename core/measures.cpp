#include "core/measures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace swarm {

const char* CollectiveStateName(CollectiveState s) {
    switch (s) {
        case CollectiveState::Swarm: return "swarm";
        case CollectiveState::Milling: return "milling";
        case CollectiveState::Polarized: return "polarized";
        case CollectiveState::Transitional: return "transitional";
    }
    return "swarm";
}

CollectiveState ClassifyCollectiveState(double op, double orr) {
    if (op < 0.35 && orr < 0.35) return CollectiveState::Swarm;
    if (orr > 0.65 && op < 0.35) return CollectiveState::Milling;
    if (op > 0.65 && orr < 0.35) return CollectiveState::Polarized;
    return CollectiveState::Transitional;
}

MeasureScratch::MeasureScratch()
    : X(MaxAgents),
      Y(MaxAgents),
      DX(MaxAgents),
      DY(MaxAgents),
      Speed(MaxAgents),
      Radius(MaxAgents),
      Turn(MaxAgents),
      SlotX(MaxAgents + 1),
      SlotY(MaxAgents + 1),
      SlotOf(MaxAgents),
      CellOf(MaxAgents),
      CellStart(MaxSide * MaxSide + 2),
      Parent(MaxAgents + 1),
      Best(MaxAgents + 1) {
}

namespace {

// The plane or the torus: offsets between two points the shortest way round.
// Every pair's squared distance is worked out as Dx and Dy give it, by every
// path below, so the fast and the plain ways agree to the bit.
struct Space {
    bool Torus = false;
    double W = 0, H = 0;

    double Dx(double a, double b) const { return Torus ? Wrap(a - b, W) : a - b; }
    double Dy(double a, double b) const { return Torus ? Wrap(a - b, H) : a - b; }
    double Distance2(double ax, double ay, double bx, double by) const {
        const double dx = Dx(bx, ax), dy = Dy(by, ay);
        return dx * dx + dy * dy;
    }

    // Points are folded into [0, L), so an offset lies in (-L, L).
    static double Wrap(double d, double length) {
        if (d > length / 2) return d - length;
        if (d < -length / 2) return d + length;
        return d;
    }
};

// Per-agent values in index order, each array the table's full size.
struct MeasureArrays {
    double *X, *Y, *DX, *DY, *Speed;
    double *Radius, *Turn;  // also the unit headings, for a while
};

double Fold(double v, double length) {
    if (v >= 0 && v < length) return v;  // as fmod leaves it, most of the time
    double f = std::fmod(v, length);
    if (f < 0) f += length;
    return f >= length ? 0 : f;
}

// The circular mean of coordinates on an axis of the given length.
double CircularMean(double sumCos, double sumSin, double length) {
    return Fold(std::atan2(sumSin, sumCos) / (2 * std::numbers::pi) * length, length);
}

#if defined(__SSE2__)
// Space::Wrap on two offsets at once.
__m128d WrapTwo(__m128d d, double length) {
    const __m128d over = _mm_cmpgt_pd(d, _mm_set1_pd(length / 2));
    const __m128d under = _mm_cmplt_pd(d, _mm_set1_pd(-length / 2));
    const __m128d up = _mm_add_pd(d, _mm_set1_pd(length)), down = _mm_sub_pd(d, _mm_set1_pd(length));
    const __m128d low = _mm_or_pd(_mm_and_pd(under, up), _mm_andnot_pd(under, d));
    return _mm_or_pd(_mm_and_pd(over, down), _mm_andnot_pd(over, low));
}
#endif

// Each agent's speed and unit heading (not a number for one at rest).
void Headings(const double* dx, const double* dy, double* speed, double* ux, double* uy, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 2 <= n; i += 2) {
        const __m128d a = _mm_loadu_pd(dx + i), b = _mm_loadu_pd(dy + i);
        const __m128d v = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(a, a), _mm_mul_pd(b, b)));
        _mm_storeu_pd(speed + i, v);
        _mm_storeu_pd(ux + i, _mm_div_pd(a, v));
        _mm_storeu_pd(uy + i, _mm_div_pd(b, v));
    }
#endif
    for (; i < n; ++i) {
        speed[i] = std::sqrt(dx[i] * dx[i] + dy[i] * dy[i]);
        ux[i] = dx[i] / speed[i];
        uy[i] = dy[i] / speed[i];
    }
}

// Each agent's distance from the centre (cx, cy) and its turning about it.
void Turns(const Space& space, const MeasureArrays& a, double cx, double cy, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128d x0 = _mm_set1_pd(cx), y0 = _mm_set1_pd(cy);
    for (; i + 2 <= n; i += 2) {
        __m128d ox = _mm_sub_pd(_mm_loadu_pd(a.X + i), x0), oy = _mm_sub_pd(_mm_loadu_pd(a.Y + i), y0);
        if (space.Torus) {
            ox = WrapTwo(ox, space.W);
            oy = WrapTwo(oy, space.H);
        }
        const __m128d r = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ox, ox), _mm_mul_pd(oy, oy)));
        const __m128d dx = _mm_loadu_pd(a.DX + i), dy = _mm_loadu_pd(a.DY + i);
        const __m128d cross = _mm_sub_pd(_mm_mul_pd(dx, oy), _mm_mul_pd(dy, ox));
        _mm_storeu_pd(a.Radius + i, r);
        _mm_storeu_pd(a.Turn + i, _mm_div_pd(cross, _mm_mul_pd(_mm_loadu_pd(a.Speed + i), r)));
    }
#endif
    for (; i < n; ++i) {
        const double ox = space.Dx(a.X[i], cx), oy = space.Dy(a.Y[i], cy);
        a.Radius[i] = std::sqrt(ox * ox + oy * oy);
        a.Turn[i] = (a.DX[i] * oy - a.DY[i] * ox) / (a.Speed[i] * a.Radius[i]);
    }
}

// Every measure but those of pairs (clusters, nearest neighbour, neighbours);
// the arrays get the positions as measured, folded into the torus.
SwarmMeasures Whole(const World& world, const Space& space, const MeasureArrays& a) {
    SwarmMeasures m;
    const int n = ActiveCount(world);
    m.Agents = n;
    if (n == 0) return m;

    // Positions, headings and speeds.
    double cosX = 0, sinX = 0, cosY = 0, sinY = 0, sumX = 0, sumY = 0;
    const double turnX = space.Torus ? 2 * std::numbers::pi / space.W : 0;
    const double turnY = space.Torus ? 2 * std::numbers::pi / space.H : 0;
    for (int i = 0; i < n; ++i) {
        const Agent& agent = world.Agents[i];
        double x = static_cast<double>(agent.X), y = static_cast<double>(agent.Y);
        if (space.Torus) {
            x = Fold(x, space.W);
            y = Fold(y, space.H);
            cosX += std::cos(x * turnX);
            sinX += std::sin(x * turnX);
            cosY += std::cos(y * turnY);
            sinY += std::sin(y * turnY);
        } else {
            sumX += x;
            sumY += y;
        }
        a.X[i] = x;
        a.Y[i] = y;
        a.DX[i] = static_cast<double>(agent.DX);
        a.DY[i] = static_cast<double>(agent.DY);
    }
    const double* unitX = a.Radius;  // until the turns need them
    const double* unitY = a.Turn;
    Headings(a.DX, a.DY, a.Speed, a.Radius, a.Turn, n);
    double headX = 0, headY = 0, speedSum = 0;
    for (int i = 0; i < n; ++i) {
        speedSum += a.Speed[i];
        if (a.DX[i] == 0 && a.DY[i] == 0) {
            ++m.Resting;
        } else {
            headX += unitX[i];
            headY += unitY[i];
        }
    }
    const int moving = n - m.Resting;
    const double cx = space.Torus ? CircularMean(cosX, sinX, space.W) : sumX / n;
    const double cy = space.Torus ? CircularMean(cosY, sinY, space.H) : sumY / n;

    // Distances to the centre, the turning about it and the speeds' spread.
    m.MeanSpeed = speedSum / n;
    Turns(space, a, cx, cy, n);
    double radiusSum = 0, turn = 0, speedVar = 0;
    for (int i = 0; i < n; ++i) {
        radiusSum += a.Radius[i];
        speedVar += (a.Speed[i] - m.MeanSpeed) * (a.Speed[i] - m.MeanSpeed);
        if ((a.DX[i] != 0 || a.DY[i] != 0) && a.Radius[i] > 0) turn += a.Turn[i];
    }
    m.Cohesion = radiusSum / n;
    m.SpeedSpread = std::sqrt(speedVar / n);
    if (moving > 0) {
        m.Polarization = std::sqrt(headX * headX + headY * headY) / moving;
        m.Rotation = std::fabs(turn) / moving;
    }
    m.State = ClassifyCollectiveState(m.Polarization, m.Rotation);
    return m;
}

int Find(std::int32_t* parent, int i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// Joins l's set to the one whose root is `root`; returns the joint root, the
// smaller of the two.
int Link(std::int32_t* parent, int root, int l) {
    const int other = Find(parent, l);
    if (other == root) return root;
    if (other < root) {
        parent[root] = other;
        return other;
    }
    parent[other] = root;
    return root;
}

// What the pairs give per item (an agent or, on the grid, a slot): the
// nearest other's squared distance and the links between sets; and the count
// of pairs within the radius, each a neighbour of the other.
struct PairBuffers {
    double* Best;
    std::int32_t* Parent;
    long long Pairs = 0;
};

// Fills in the pair measures from the per-agent results; `item` maps an agent
// to its entry in the buffers.
template <typename Item>
void Conclude(SwarmMeasures& m, const PairBuffers& b, int n, Item item) {
    double nearestSum = 0;
    for (int i = 0; i < n; ++i) {
        const int k = item(i);
        nearestSum += std::sqrt(b.Best[k]);
        if (Find(b.Parent, k) == k) ++m.Clusters;
    }
    if (n >= 2) m.NearestNeighbour = nearestSum / n;
    m.MeanNeighbours = static_cast<double>(2 * b.Pairs) / n;
}

// Every pair once, in index order.
void AllPairs(const Space& space, const double* X, const double* Y, int n, double r2, PairBuffers& b) {
    for (int i = 0; i < n; ++i) {
        b.Best[i] = std::numeric_limits<double>::infinity();
        b.Parent[i] = i;
    }
    for (int i = 0; i < n; ++i) {
        int root = Find(b.Parent, i);
        for (int j = i + 1; j < n; ++j) {
            const double d2 = space.Distance2(X[i], Y[i], X[j], Y[j]);
            if (d2 < b.Best[i]) b.Best[i] = d2;
            if (d2 < b.Best[j]) b.Best[j] = d2;
            if (d2 <= r2) {
                ++b.Pairs;
                root = Link(b.Parent, root, j);
            }
        }
    }
}

// A run of slots in cell order, and the shift its offsets take once worked
// out, as Space::Wrap shifts them.
struct SlotRun {
    int Begin, End;
    double ShiftX, ShiftY;
};

// One agent held against runs of slots: each slot keeps the nearest it was
// seen at, the agent gathers the same, counts the pairs within the radius and
// links its set with theirs. The slot arrays reach one past the last slot, so
// an odd run ends with a pair whose second half weighs nothing.
class Sweep {
public:
    Sweep(const double* sx, const double* sy, PairBuffers& b, double r2) : sx_(sx), sy_(sy), b_(b), r2_(r2) {}

    void Start(int k) {
        x0_ = sx_[k];
        y0_ = sy_[k];
        best0_ = b_.Best[k];
        root_ = Find(b_.Parent, k);
#if defined(__SSE2__)
        x_ = _mm_set1_pd(x0_);
        y_ = _mm_set1_pd(y0_);
        best_ = _mm_set1_pd(best0_);
        rootV_ = _mm_set1_epi32(root_);
#endif
    }

    void Over(int begin, int end, double shiftX, double shiftY) {
        int l = begin;
#if defined(__SSE2__)
        const __m128d ox = _mm_set1_pd(shiftX), oy = _mm_set1_pd(shiftY);
        for (; l + 2 <= end; l += 2) Two(l, ox, oy, _mm_castsi128_pd(_mm_set1_epi32(-1)));
        if (l < end) Two(l, ox, oy, _mm_castsi128_pd(_mm_set_epi32(0, 0, -1, -1)));
#else
        for (; l < end; ++l) {
            const double dx = (sx_[l] - x0_) + shiftX, dy = (sy_[l] - y0_) + shiftY;
            const double d2 = dx * dx + dy * dy;
            if (d2 < b_.Best[l]) b_.Best[l] = d2;
            if (d2 < best0_) best0_ = d2;
            if (d2 <= r2_) {
                ++b_.Pairs;
                if (b_.Parent[l] != root_) root_ = Link(b_.Parent, root_, l);
            }
        }
#endif
    }

    void Finish(int k) {
#if defined(__SSE2__)
        const __m128d best = _mm_min_pd(best_, _mm_unpackhi_pd(best_, best_));
        best0_ = std::min(best0_, _mm_cvtsd_f64(best));
#endif
        b_.Best[k] = best0_;
    }

    // Two agents of one set (k and k + 1, in one cell) held against the same
    // runs at once, each slot read once for both; their own pair first.
    void StartTwo(int k) {
        Start(k);
        xb0_ = sx_[k + 1];
        yb0_ = sy_[k + 1];
        bestB0_ = b_.Best[k + 1];
        const double dx = (xb0_ - x0_) + 0.0, dy = (yb0_ - y0_) + 0.0;
        const double d2 = dx * dx + dy * dy;
        if (d2 < best0_) best0_ = d2;
        if (d2 < bestB0_) bestB0_ = d2;
        if (d2 <= r2_) ++b_.Pairs;
#if defined(__SSE2__)
        xb_ = _mm_set1_pd(xb0_);
        yb_ = _mm_set1_pd(yb0_);
        bestB_ = _mm_set1_pd(bestB0_);
#endif
    }

    void OverTwo(int begin, int end, double shiftX, double shiftY) {
        int l = begin;
#if defined(__SSE2__)
        const __m128d ox = _mm_set1_pd(shiftX), oy = _mm_set1_pd(shiftY);
        for (; l + 2 <= end; l += 2) TwoByTwo(l, ox, oy, _mm_castsi128_pd(_mm_set1_epi32(-1)));
        if (l < end) TwoByTwo(l, ox, oy, _mm_castsi128_pd(_mm_set_epi32(0, 0, -1, -1)));
#else
        for (; l < end; ++l) {
            const double dx = (sx_[l] - x0_) + shiftX, dy = (sy_[l] - y0_) + shiftY;
            const double ex = (sx_[l] - xb0_) + shiftX, ey = (sy_[l] - yb0_) + shiftY;
            const double d2 = dx * dx + dy * dy, e2 = ex * ex + ey * ey;
            if (e2 < b_.Best[l]) b_.Best[l] = e2;
            if (d2 < b_.Best[l]) b_.Best[l] = d2;
            if (d2 < best0_) best0_ = d2;
            if (e2 < bestB0_) bestB0_ = e2;
            b_.Pairs += (d2 <= r2_) + (e2 <= r2_);
            if ((d2 <= r2_ || e2 <= r2_) && b_.Parent[l] != root_) root_ = Link(b_.Parent, root_, l);
        }
#endif
    }

    void FinishTwo(int k) {
        Finish(k);
#if defined(__SSE2__)
        const __m128d best = _mm_min_pd(bestB_, _mm_unpackhi_pd(bestB_, bestB_));
        bestB0_ = std::min(bestB0_, _mm_cvtsd_f64(best));
#endif
        b_.Best[k + 1] = bestB0_;
    }

    // The pairs within the radius met so far.
    long long Pairs() {
#if defined(__SSE2__)
        b_.Pairs += _mm_cvtsi128_si64(count_) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(count_, count_));
        count_ = _mm_setzero_si128();
#endif
        return b_.Pairs;
    }

private:
#if defined(__SSE2__)
    // Slots l and l + 1, those outside `valid` as if infinitely far.
    void Two(int l, __m128d ox, __m128d oy, __m128d valid) {
        const __m128d dx = _mm_add_pd(_mm_sub_pd(_mm_loadu_pd(sx_ + l), x_), ox);
        const __m128d dy = _mm_add_pd(_mm_sub_pd(_mm_loadu_pd(sy_ + l), y_), oy);
        __m128d d2 = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
        d2 = _mm_or_pd(_mm_and_pd(valid, d2), _mm_andnot_pd(valid, _mm_set1_pd(kFar)));
        // minpd passes its second operand on NaN, the nearest so far.
        _mm_storeu_pd(b_.Best + l, _mm_min_pd(d2, _mm_loadu_pd(b_.Best + l)));
        best_ = _mm_min_pd(d2, best_);
        const __m128d in = _mm_cmple_pd(d2, _mm_set1_pd(r2_));
        count_ = _mm_sub_epi64(count_, _mm_castpd_si128(in));
        // Most neighbours hang straight off the agent's root already.
        __m128i same = _mm_cmpeq_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b_.Parent + l)), rootV_);
        same = _mm_unpacklo_epi32(same, same);
        const int link = _mm_movemask_pd(_mm_andnot_pd(_mm_castsi128_pd(same), in));
        if (link != 0) {
            if (link & 1) root_ = Link(b_.Parent, root_, l);
            if (link & 2) root_ = Link(b_.Parent, root_, l + 1);
            rootV_ = _mm_set1_epi32(root_);
        }
    }

    // Slots l and l + 1 against both agents.
    void TwoByTwo(int l, __m128d ox, __m128d oy, __m128d valid) {
        const __m128d x = _mm_loadu_pd(sx_ + l), y = _mm_loadu_pd(sy_ + l);
        const __m128d far = _mm_andnot_pd(valid, _mm_set1_pd(kFar));
        const __m128d dx = _mm_add_pd(_mm_sub_pd(x, x_), ox), dy = _mm_add_pd(_mm_sub_pd(y, y_), oy);
        const __m128d ex = _mm_add_pd(_mm_sub_pd(x, xb_), ox), ey = _mm_add_pd(_mm_sub_pd(y, yb_), oy);
        const __m128d d2 = _mm_or_pd(_mm_and_pd(valid, _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy))), far);
        const __m128d e2 = _mm_or_pd(_mm_and_pd(valid, _mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey))), far);
        _mm_storeu_pd(b_.Best + l, _mm_min_pd(d2, _mm_min_pd(e2, _mm_loadu_pd(b_.Best + l))));
        best_ = _mm_min_pd(d2, best_);
        bestB_ = _mm_min_pd(e2, bestB_);
        const __m128d limit = _mm_set1_pd(r2_);
        const __m128d in = _mm_cmple_pd(d2, limit), inB = _mm_cmple_pd(e2, limit);
        count_ = _mm_sub_epi64(_mm_sub_epi64(count_, _mm_castpd_si128(in)), _mm_castpd_si128(inB));
        __m128i same = _mm_cmpeq_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b_.Parent + l)), rootV_);
        same = _mm_unpacklo_epi32(same, same);
        const int link = _mm_movemask_pd(_mm_andnot_pd(_mm_castsi128_pd(same), _mm_or_pd(in, inB)));
        if (link != 0) {
            if (link & 1) root_ = Link(b_.Parent, root_, l);
            if (link & 2) root_ = Link(b_.Parent, root_, l + 1);
            rootV_ = _mm_set1_epi32(root_);
        }
    }

    static constexpr double kFar = std::numeric_limits<double>::infinity();
    __m128d x_ = _mm_setzero_pd(), y_ = _mm_setzero_pd(), best_ = _mm_setzero_pd();
    __m128d xb_ = _mm_setzero_pd(), yb_ = _mm_setzero_pd(), bestB_ = _mm_setzero_pd();
    __m128i count_ = _mm_setzero_si128(), rootV_ = _mm_setzero_si128();
#endif
    const double* sx_;
    const double* sy_;
    PairBuffers& b_;
    double r2_;
    double x0_ = 0, y0_ = 0, best0_ = 0;
    double xb0_ = 0, yb0_ = 0, bestB0_ = 0;
    int root_ = 0;
};

}  // namespace

// The grid: rows half the sight radius high and columns a quarter of it wide,
// at most MaxSide a side, agents sorted into them by counting (row by row, in
// index order within a cell). Each agent walks, as one run of slots per row
// (two where the torus wraps), the rest of its own row up to the sight radius
// to its right and the rows below it as far as the radius reaches, each only as
// wide as the circle is at that row's near edge: so every pair within the
// radius is met once, by the agent above or, in one row, by the one to the
// left. Agents with no one within the radius look for their nearest ring by
// ring afterwards. Positions that are not finite take no part in the grid.
SwarmMeasures MeasureSwarm(const World& world, MeasureScratch& s) {
    const Space space{SpaceOf(world) == SpaceKind::Toroidal && world.WorldWidth > 0 && world.WorldHeight > 0,
                      static_cast<double>(world.WorldWidth), static_cast<double>(world.WorldHeight)};
    SwarmMeasures m = Whole(
        world, space,
        {s.X.data(), s.Y.data(), s.DX.data(), s.DY.data(), s.Speed.data(), s.Radius.data(), s.Turn.data()});
    const int n = m.Agents;
    if (n == 0) return m;
    const double radius = std::max(1, world.SightRadius), r2 = radius * radius;
    PairBuffers b{s.Best.data(), s.Parent.data()};
    constexpr int MaxSide = MeasureScratch::MaxSide;

    // The grid's cells and the slack every window is widened by, far above
    // the rounding of the coordinates.
    double originX = 0, originY = 0, cellW = 1, cellH = 1;
    int cols = 1, rows = 1;
    double pad = 0;
    if (space.Torus) {
        cols = std::clamp(static_cast<int>(space.W / (radius / 4)), 1, MaxSide);
        rows = std::clamp(static_cast<int>(space.H / (radius / 2)), 1, MaxSide);
        cellW = space.W / cols;
        cellH = space.H / rows;
        pad = 1e-9 * (space.W + space.H + radius);
        // The windows must not reach round to themselves and every offset
        // they give must be the shortest way round.
        if (!(space.W > 2 * (radius + cellW + pad) + 1 && space.H > 2 * (radius + cellH + pad) + 1)) {
            AllPairs(space, s.X.data(), s.Y.data(), n, r2, b);
            Conclude(m, b, n, [](int i) { return i; });
            return m;
        }
    } else {
        double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = maxX;
        for (int i = 0; i < n; ++i) {
            if (!std::isfinite(s.X[i]) || !std::isfinite(s.Y[i])) continue;
            minX = std::min(minX, s.X[i]);
            maxX = std::max(maxX, s.X[i]);
            minY = std::min(minY, s.Y[i]);
            maxY = std::max(maxY, s.Y[i]);
        }
        if (minX > maxX) minX = maxX = minY = maxY = 0;
        if (!std::isfinite(maxX - minX) || !std::isfinite(maxY - minY)) {  // a spread no grid can hold
            AllPairs(space, s.X.data(), s.Y.data(), n, r2, b);
            Conclude(m, b, n, [](int i) { return i; });
            return m;
        }
        cellW = std::max(radius / 4, (maxX - minX) / (MaxSide - 1));
        cellH = std::max(radius / 2, (maxY - minY) / (MaxSide - 1));
        cols = std::min(MaxSide, static_cast<int>((maxX - minX) / cellW) + 1);
        rows = std::min(MaxSide, static_cast<int>((maxY - minY) / cellH) + 1);
        originX = minX;
        originY = minY;
        pad = 1e-9 * (std::fabs(minX) + std::fabs(maxX) + std::fabs(minY) + std::fabs(maxY) + radius);
    }
    const int cells = cols * rows;
    // Cell numbers, not clamped to the grid, for the windows; the same for every use.
    const double perW = 1 / cellW, perH = 1 / cellH;
    const auto column = [&](double x) {
        const double v = std::min(std::max((x - originX) * perW, -1.0 * MaxSide), 2.0 * MaxSide);
        return static_cast<int>(v + MaxSide) - MaxSide;
    };
    const auto row = [&](double y) {
        const double v = std::min(std::max((y - originY) * perH, -1.0 * MaxSide), 2.0 * MaxSide);
        return static_cast<int>(v + MaxSide) - MaxSide;
    };

    // Agents sorted into cells by counting; those off the grid go last.
    std::fill(s.CellStart.begin(), s.CellStart.begin() + cells + 2, 0);
    for (int i = 0; i < n; ++i) {
        int cell = cells;
        if (std::isfinite(s.X[i]) && std::isfinite(s.Y[i]))
            cell = std::clamp(row(s.Y[i]), 0, rows - 1) * cols + std::clamp(column(s.X[i]), 0, cols - 1);
        s.CellOf[i] = cell;
        ++s.CellStart[cell + 1];
    }
    for (int c = 0; c <= cells; ++c) s.CellStart[c + 1] += s.CellStart[c];
    for (int i = 0; i < n; ++i) {
        // CellStart[c] runs ahead as the cell fills and is put back below.
        const int slot = s.CellStart[s.CellOf[i]]++;
        s.SlotOf[i] = slot;
        s.SlotX[slot] = s.X[i];
        s.SlotY[slot] = s.Y[i];
    }
    for (int c = cells + 1; c > 0; --c) s.CellStart[c] = s.CellStart[c - 1];
    s.CellStart[0] = 0;

    // Where a cell's diagonal is well within the radius its agents are one
    // group from the start.
    const bool cliques = cellW * cellW + cellH * cellH <= 0.8 * r2;
    for (int c = 0; c <= cells; ++c) {
        for (int k = s.CellStart[c]; k < s.CellStart[c + 1]; ++k) {
            b.Best[k] = std::numeric_limits<double>::infinity();
            b.Parent[k] = cliques && c < cells ? s.CellStart[c] : k;
        }
    }

    const double* sx = s.SlotX.data();
    const double* sy = s.SlotY.data();
    const auto start = [&s, cols](int r, int c) { return s.CellStart[r * cols + c]; };
    Sweep sweep(sx, sy, b, r2);
    SlotRun runs[2 + 2 * 8];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int first = start(r, c), end = start(r, c + 1);
            if (first == end) continue;
            // The window of the whole cell: the rest of its row rightwards as
            // far as the radius reaches, then the rows below, each as wide as
            // the circle round the cell is at that row's near edge.
            const double left = originX + c * cellW, right = left + cellW, bottom = originY + (r + 1) * cellH;
            int count = 0;
            const int reach = column(right + radius + pad);
            runs[count++] = {end, start(r, std::min(reach, cols - 1) + 1), 0, 0};
            if (space.Torus && reach >= cols) runs[count++] = {start(r, 0), start(r, reach - cols + 1), space.W, 0};
            const int last = std::min(row(bottom + radius + pad), r + 8);
            for (int q = r + 1; q <= last; ++q) {
                int at = q;
                double shiftY = 0;
                if (q >= rows) {
                    if (!space.Torus) break;
                    at = q - rows;
                    shiftY = space.H;
                }
                const double gap = std::max(0.0, (q - r - 1) * cellH - pad);
                const double half = std::sqrt(std::max(0.0, r2 - gap * gap)) + pad;
                const int c0 = column(left - half), c1 = column(right + half);
                runs[count++] = {start(at, std::max(c0, 0)), start(at, std::min(c1, cols - 1) + 1), 0, shiftY};
                if (space.Torus && c0 < 0) runs[count++] = {start(at, c0 + cols), start(at, cols), -space.W, shiftY};
                if (space.Torus && c1 >= cols)
                    runs[count++] = {start(at, 0), start(at, c1 - cols + 1), space.W, shiftY};
            }
            int k = first;
            for (; k + 1 < end && Find(b.Parent, k) == Find(b.Parent, k + 1); k += 2) {
                sweep.StartTwo(k);
                sweep.OverTwo(k + 2, end, 0, 0);
                for (int j = 0; j < count; ++j)
                    sweep.OverTwo(runs[j].Begin, runs[j].End, runs[j].ShiftX, runs[j].ShiftY);
                sweep.FinishTwo(k);
            }
            for (; k < end; ++k) {
                sweep.Start(k);
                sweep.Over(k + 1, end, 0, 0);
                for (int j = 0; j < count; ++j) sweep.Over(runs[j].Begin, runs[j].End, runs[j].ShiftX, runs[j].ShiftY);
                sweep.Finish(k);
            }
        }
    }
    sweep.Pairs();

    // The nearest other of an agent with no one within the radius: everyone
    // outside the rings seen so far is at least a cell's width further off.
    const double cellMin = std::min(cellW, cellH);
    for (int c = 0; c < cells && n >= 2; ++c) {
        const int r = c / cols, col = c % cols;
        for (int k = s.CellStart[c]; k < s.CellStart[c + 1]; ++k) {
            if (b.Best[k] <= r2) continue;
            double best = b.Best[k];
            for (int q = 0;; ++q) {
                const double reach = (q - 1) * cellMin - pad;
                if (q >= 2 && reach > 0 && best <= reach * reach) break;
                if (space.Torus ? (q > 0 && 2 * q - 1 >= cols && 2 * q - 1 >= rows) : (q >= cols && q >= rows)) break;
                for (int dr = -q; dr <= q; ++dr) {
                    const bool edge = dr == -q || dr == q;
                    for (int dc = -q; dc <= q; dc += edge ? 1 : 2 * q) {
                        int at = r + dr, ac = col + dc;
                        if (space.Torus) {
                            at = ((at % rows) + rows) % rows;
                            ac = ((ac % cols) + cols) % cols;
                        } else if (at < 0 || at >= rows || ac < 0 || ac >= cols) {
                            continue;
                        }
                        for (int l = start(at, ac); l < start(at, ac + 1); ++l) {
                            if (l == k) continue;
                            const double d2 = space.Distance2(sx[k], sy[k], sx[l], sy[l]);
                            if (d2 < best) best = d2;
                        }
                    }
                }
            }
            b.Best[k] = best;
        }
    }
    // Agents off the grid are no one's neighbours; their nearest by every pair.
    for (int k = s.CellStart[cells]; k < n; ++k) {
        for (int l = 0; l < n; ++l) {
            const double d2 = space.Distance2(sx[k], sy[k], sx[l], sy[l]);
            if (l != k && d2 < b.Best[k]) b.Best[k] = d2;
        }
    }

    Conclude(m, b, n, [&s](int i) { return s.SlotOf[i]; });
    return m;
}

SwarmMeasures MeasureSwarmReference(const World& world) {
    const Space space{SpaceOf(world) == SpaceKind::Toroidal && world.WorldWidth > 0 && world.WorldHeight > 0,
                      static_cast<double>(world.WorldWidth), static_cast<double>(world.WorldHeight)};
    std::vector<double> x(MaxAgents), y(MaxAgents), dx(MaxAgents), dy(MaxAgents), speed(MaxAgents);
    std::vector<double> radius(MaxAgents), turn(MaxAgents), best(MaxAgents);
    std::vector<std::int32_t> parent(MaxAgents);
    SwarmMeasures m = Whole(world, space,
                            {x.data(), y.data(), dx.data(), dy.data(), speed.data(), radius.data(), turn.data()});
    if (m.Agents == 0) return m;
    const double sight = std::max(1, world.SightRadius);
    PairBuffers b{best.data(), parent.data()};
    AllPairs(space, x.data(), y.data(), m.Agents, sight * sight, b);
    Conclude(m, b, m.Agents, [](int i) { return i; });
    return m;
}

namespace {

constexpr MeasureColumn kColumns[] = {
    {"polarization", [](const SwarmMeasures& m) { return m.Polarization; }},
    {"rotation", [](const SwarmMeasures& m) { return m.Rotation; }},
    {"cohesion", [](const SwarmMeasures& m) { return m.Cohesion; }},
    {"nearest_neighbour", [](const SwarmMeasures& m) { return m.NearestNeighbour; }},
    {"clusters", [](const SwarmMeasures& m) { return static_cast<double>(m.Clusters); }},
    {"mean_speed", [](const SwarmMeasures& m) { return m.MeanSpeed; }},
    {"speed_spread", [](const SwarmMeasures& m) { return m.SpeedSpread; }},
    {"mean_neighbours", [](const SwarmMeasures& m) { return m.MeanNeighbours; }},
    {"agents", [](const SwarmMeasures& m) { return static_cast<double>(m.Agents); }},
    {"resting", [](const SwarmMeasures& m) { return static_cast<double>(m.Resting); }},
};

}  // namespace

std::span<const MeasureColumn> MeasureColumns() {
    return kColumns;
}

}  // namespace swarm
