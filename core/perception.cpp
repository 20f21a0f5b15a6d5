#include "core/perception.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/random.h"

namespace swarm {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Squares of the double-rounded differences, their sum rounded to double for the root.
double PlanarDistance(Real ax, Real ay, Real bx, Real by) {
    const double dx = static_cast<double>(ax - bx);
    const double dy = static_cast<double>(ay - by);
    return std::sqrt(static_cast<double>(static_cast<Real>(dx * dx) + static_cast<Real>(dy * dy)));
}

double NeighbourDistance(const World& w, int i, int j) {
    const Agent& a = w.Agents[i];
    const Agent& b = w.Agents[j];
    const double d = PlanarDistance(a.X, a.Y, b.X, b.Y);
    if (!w.Stereo3D) return d;
    const double dz = static_cast<double>(b.Z - a.Z);
    return std::sqrt(static_cast<double>(static_cast<Real>(dz * dz) + static_cast<Real>(d * d)));
}

// The comparison against the whole-number best, as the scan makes it at agent j.
struct NearestChoice {
    int best = 10000;
    int index = -1;
    double distance = 0;
    void Consider(const World& w, int i, int j) {
        const double d = NeighbourDistance(w, i, j);
        if (best > d) {
            best = static_cast<int>(d);
            index = j;
            distance = d;
        }
    }
    int Commit(World& w) const {
        if (index >= 0) {
            w.NearestIndex = index;
            w.NearestDistance = distance;
        }
        return w.NearestIndex;
    }
};

bool InSight(const Agent& a, const Agent& b, int radius) {
    return std::fabs(b.X - a.X) < radius && std::fabs(b.Y - a.Y) < radius && std::fabs(b.Z - a.Z) < radius;
}

void AddToSight(World& w, const Agent& b) {
    w.NeighbourCount += 1;
    w.SteerSumX = static_cast<double>(w.SteerSumX + b.DX);
    w.SteerSumY = static_cast<double>(w.SteerSumY + b.DY);
}

// The mirror may serve agent i: live, of this population, and of coordinates
// small enough that its rounding margin below stays meaningful.
bool MirrorServes(const World& w, int i) {
    const PositionMirror& m = w.Mirror;
    return !w.ReferenceScan && m.Live && m.Count == ActiveCount(w) && i >= 0 && i < m.Count && m.Magnitude <= 1e100;
}

// A bound on how far a distance or coordinate difference worked out on the
// double copies can lie from the one worked out on the table: far above the
// few ulps of the magnitude involved, far below a pixel.
double MirrorMargin(const PositionMirror& m) {
    return m.Magnitude * 1e-12 + 1e-9;
}

void GrowMagnitude(PositionMirror& m, double x, double y, double z) {
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax <= m.Magnitude && ay <= m.Magnitude && az <= m.Magnitude) return;
    // A NaN coordinate sticks, so the mirror stops serving.
    if (std::isnan(m.Magnitude) || std::isnan(x) || std::isnan(y) || std::isnan(z)) {
        m.Magnitude = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double v = ax > ay ? ax : ay;
    const double most = v > az ? v : az;
    if (most > m.Magnitude) m.Magnitude = most;
}

// Below this many agents the flat scan of the copies beats the grid's bookkeeping.
constexpr int GridFrom = 32;

int CellOfPoint(const PositionMirror& m, double x, double y) {
    const double fx = std::floor((x - m.OriginX) / m.CellSize);
    const double fy = std::floor((y - m.OriginY) / m.CellSize);
    if (!(fx >= 0 && fx < m.Columns && fy >= 0 && fy < m.Rows)) return PositionMirror::OffGrid;
    return static_cast<int>(fy) * m.Columns + static_cast<int>(fx);
}

void Link(PositionMirror& m, int j, int cell) {
    m.CellOf[j] = cell;
    m.Prev[j] = -1;
    m.Next[j] = m.Head[cell];
    if (m.Next[j] >= 0) m.Prev[m.Next[j]] = j;
    m.Head[cell] = j;
}

void Unlink(PositionMirror& m, int j) {
    if (m.Prev[j] >= 0) {
        m.Next[m.Prev[j]] = m.Next[j];
    } else {
        m.Head[m.CellOf[j]] = m.Next[j];
    }
    if (m.Next[j] >= 0) m.Prev[m.Next[j]] = m.Prev[j];
}

// Cells about as large as the average room per agent, within the cell budget.
void LayOutGrid(PositionMirror& m, int width, int height, int agents) {
    const double w = width > 1 ? width : 1;
    const double h = height > 1 ? height : 1;
    double size = std::fmax(16, std::ceil(std::sqrt(w * h / (agents > 1 ? agents : 1))));
    while ((std::ceil(w / size) + 2) * (std::ceil(h / size) + 2) > PositionMirror::MaxCells) size *= 1.25;
    m.CellSize = size;
    m.OriginX = -size;
    m.OriginY = -size;
    m.Columns = static_cast<int>(std::ceil(w / size)) + 2;
    m.Rows = static_cast<int>(std::ceil(h / size)) + 2;
    for (int c = 0; c < m.Columns * m.Rows; ++c) m.Head[c] = -1;
    m.Head[PositionMirror::OffGrid] = -1;
}

void ClearMarks(PositionMirror& m) {
    m.Marks.fill(0);
}

void Mark(PositionMirror& m, int j) {
    m.Marks[static_cast<std::size_t>(j) >> 6] |= std::uint64_t{1} << (j & 63);
}

// Visits the marked agents in index order, which is the order of the scans.
template <typename F>
void ForEachMarked(const PositionMirror& m, F f) {
    for (std::size_t word = 0; word < m.Marks.size(); ++word) {
        for (std::uint64_t bits = m.Marks[word]; bits != 0; bits &= bits - 1) {
            f(static_cast<int>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
        }
    }
}

template <typename F>
void ForEachInCell(const PositionMirror& m, int cell, F f) {
    for (int j = m.Head[cell]; j >= 0; j = m.Next[j]) f(j);
}

// The cells at Chebyshev distance r from (cx, cy) that lie on the grid.
template <typename F>
void ForEachRingCell(const PositionMirror& m, int cx, int cy, int r, F f) {
    auto visit = [&](int x, int y) {
        if (x >= 0 && x < m.Columns && y >= 0 && y < m.Rows) f(y * m.Columns + x);
    };
    if (r == 0) {
        visit(cx, cy);
        return;
    }
    for (int x = cx - r; x <= cx + r; ++x) {
        visit(x, cy - r);
        visit(x, cy + r);
    }
    for (int y = cy - r + 1; y <= cy + r - 1; ++y) {
        visit(cx - r, y);
        visit(cx + r, y);
    }
}

double SquaredGap(const World& w, const PositionMirror& m, int i, int j) {
    const double dx = m.X[j] - m.X[i], dy = m.Y[j] - m.Y[i];
    if (!w.Stereo3D) return dx * dx + dy * dy;
    const double dz = m.Z[j] - m.Z[i];
    return dx * dx + dy * dy + dz * dz;
}

// The winner's whole part is at most that of the nearest copy, so only agents
// below the next whole number (plus the margin) can take part.
double CandidateBound(double least, double margin) {
    const double bound = std::floor(std::sqrt(least) + margin) + 1 + 2 * margin;
    return bound * bound;
}

int FlatNearestNeighbour(World& w, int i) {
    PositionMirror& m = w.Mirror;
    const int n = m.Count;
    const double* X = m.X.data();
    const double* Y = m.Y.data();
    const double* Z = m.Z.data();
    double* d2 = m.Scratch.data();
    const double xi = X[i], yi = Y[i], zi = Z[i];

    if (w.Stereo3D) {
        for (int j = 0; j < n; ++j) {
            const double dx = X[j] - xi, dy = Y[j] - yi, dz = Z[j] - zi;
            d2[j] = dx * dx + dy * dy + dz * dz;
        }
    } else {
        for (int j = 0; j < n; ++j) {
            const double dx = X[j] - xi, dy = Y[j] - yi;
            d2[j] = dx * dx + dy * dy;
        }
    }
    d2[i] = Infinity;

    double lo[4] = {Infinity, Infinity, Infinity, Infinity};
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        for (int k = 0; k < 4; ++k) lo[k] = d2[j + k] < lo[k] ? d2[j + k] : lo[k];
    }
    for (; j < n; ++j) lo[0] = d2[j] < lo[0] ? d2[j] : lo[0];
    const double least = std::fmin(std::fmin(lo[0], lo[1]), std::fmin(lo[2], lo[3]));

    const double margin = MirrorMargin(m);
    if (!(std::sqrt(least) - margin < 10000)) return w.NearestIndex;
    const double bound2 = CandidateBound(least, margin);
    NearestChoice choice;
    for (int k = 0; k < n; ++k) {
        if (d2[k] < bound2) choice.Consider(w, i, k);
    }
    return choice.Commit(w);
}

// Rings of cells outwards from the agent's cell until the next ring lies
// beyond every possible winner; agents off the grid are always examined.
int GridNearestNeighbour(World& w, int i) {
    PositionMirror& m = w.Mirror;
    const int cell = m.CellOf[i];
    const int cx = cell % m.Columns, cy = cell / m.Columns;
    const double margin = MirrorMargin(m);
    double* d2 = m.Scratch.data();
    int found = 0;
    double least = Infinity;
    auto examine = [&](int j) {
        if (j == i) return;
        d2[j] = SquaredGap(w, m, i, j);
        if (d2[j] < least) least = d2[j];
        m.Found[found++] = j;
    };

    ForEachInCell(m, PositionMirror::OffGrid, examine);
    const int lastRing = std::max(std::max(cx, m.Columns - 1 - cx), std::max(cy, m.Rows - 1 - cy));
    for (int r = 0; r <= lastRing; ++r) {
        ForEachRingCell(m, cx, cy, r, [&](int c) { ForEachInCell(m, c, examine); });
        // Every cell of ring r + 1 and beyond lies at least r cells away.
        if (least < Infinity && r * m.CellSize > std::sqrt(CandidateBound(least, margin)) + margin) break;
    }

    if (!(std::sqrt(least) - margin < 10000)) return w.NearestIndex;
    const double bound2 = CandidateBound(least, margin);
    ClearMarks(m);
    for (int k = 0; k < found; ++k) {
        if (d2[m.Found[k]] < bound2) Mark(m, m.Found[k]);
    }
    NearestChoice choice;
    ForEachMarked(m, [&](int j) { choice.Consider(w, i, j); });
    return choice.Commit(w);
}

int FastNearestNeighbour(World& w, int i) {
    const PositionMirror& m = w.Mirror;
    if (m.Count < GridFrom || !m.RingGridLive || m.CellOf[i] == PositionMirror::OffGrid)
        return FlatNearestNeighbour(w, i);
    return GridNearestNeighbour(w, i);
}

// The copies sort candidates three ways: 0 outside the sight cube even on the
// table, 2 inside it even on the table (all three offsets a margin inside), 1
// too close to a face to tell without the exact test.
struct SightBounds {
    double x, y, z;
    double reach, inner;
};

SightBounds BoundsOf(const World& w, int i) {
    const PositionMirror& m = w.Mirror;
    const double margin = MirrorMargin(m);
    return {m.X[i], m.Y[i], m.Z[i], w.SightRadius + margin, w.SightRadius - margin};
}

// Appends to hits, as index × 2 + 1 if surely in sight and index × 2 if only
// maybe, the agents id(k) of the n points whose class is not 0; returns the
// new length. Without branches on the class, so hits ahead are overwritten.
template <typename Id>
int Collect(const SightBounds& s, const double* X, const double* Y, const double* Z, int n, Id id, std::int32_t* hits,
            int found) {
    int k = 0;
#if defined(__SSE2__)
    const __m128d x = _mm_set1_pd(s.x), y = _mm_set1_pd(s.y), z = _mm_set1_pd(s.z);
    const __m128d reach = _mm_set1_pd(s.reach), inner = _mm_set1_pd(s.inner);
    const __m128d sign = _mm_set1_pd(-0.0);
    for (; k + 2 <= n; k += 2) {
        const __m128d a = _mm_andnot_pd(sign, _mm_sub_pd(_mm_loadu_pd(X + k), x));
        const __m128d b = _mm_andnot_pd(sign, _mm_sub_pd(_mm_loadu_pd(Y + k), y));
        const __m128d c = _mm_andnot_pd(sign, _mm_sub_pd(_mm_loadu_pd(Z + k), z));
        // maxpd passes its second operand on NaN; the copies hold no NaN while the mirror serves.
        const __m128d farthest = _mm_max_pd(_mm_max_pd(a, b), c);
        const int near = _mm_movemask_pd(_mm_cmplt_pd(farthest, reach));
        const int surely = _mm_movemask_pd(_mm_cmplt_pd(farthest, inner));
        hits[found] = id(k) * 2 + (surely & 1);
        found += near & 1;
        hits[found] = id(k + 1) * 2 + (surely >> 1);
        found += near >> 1;
    }
#endif
    for (; k < n; ++k) {
        const double a = std::fabs(X[k] - s.x), b = std::fabs(Y[k] - s.y), c = std::fabs(Z[k] - s.z);
        const bool near = (a < s.reach) & (b < s.reach) & (c < s.reach);
        const bool surely = (a < s.inner) & (b < s.inner) & (c < s.inner);
        hits[found] = id(k) * 2 + surely;
        found += near;
    }
    return found;
}

// Puts the found candidates (index × 2 + flag, each index once) in index order
// into Ordered. A few are ranked against each other, without a branch on the
// data; many go through the bit sets, which are empty again afterwards.
void OrderHits(PositionMirror& m, int found) {
    const std::int32_t* hits = m.Hits.data();
    std::int32_t* ordered = m.Ordered.data();
    constexpr int RankUpTo = 48;
    if (found <= RankUpTo) {
        for (int k = 0; k < found; ++k) {
            const std::int32_t v = hits[k];
            int rank = 0;
            for (int q = 0; q < found; ++q) rank += hits[q] < v;
            ordered[rank] = v;
        }
        return;
    }
    for (int k = 0; k < found; ++k) {
        const int j = hits[k] >> 1;
        const std::uint64_t bit = std::uint64_t{1} << (j & 63);
        m.Candidates[static_cast<std::size_t>(j) >> 6] |= bit;
        m.Sure[static_cast<std::size_t>(j) >> 6] |= (hits[k] & 1) ? bit : 0;
    }
    int n = 0;
    for (std::size_t word = 0; word < m.Candidates.size(); ++word) {
        const std::uint64_t sure = m.Sure[word];
        std::uint64_t bits = m.Candidates[word];
        m.Candidates[word] = 0;
        m.Sure[word] = 0;
        for (; bits != 0; bits &= bits - 1) {
            const int bit = std::countr_zero(bits);
            ordered[n++] = static_cast<std::int32_t>((word * 64 + static_cast<std::size_t>(bit)) * 2 +
                                                     ((sure >> bit) & 1));
        }
    }
}

// Sums the candidates in index order, rounding each partial sum to double as
// the table scan does; the ones near a face go through the exact test first.
void SumHits(World& w, int i, int found) {
    PositionMirror& m = w.Mirror;
    OrderHits(m, found);
    const Agent& a = w.Agents[i];
    const int radius = w.SightRadius;
    std::int32_t count = 0;
    // Each sum holds a double; keeping it extended spares a trip through SSE per agent.
    Real sumX = 0, sumY = 0;
    for (int k = 0; k < found; ++k) {
        const std::int32_t v = m.Ordered[k];
        const int j = v >> 1;
        if (j == i) continue;
        if ((v & 1) || InSight(a, w.Agents[j], radius)) {
            ++count;
            sumX = static_cast<double>(sumX + m.DX[j]);
            sumY = static_cast<double>(sumY + m.DY[j]);
        }
    }
    w.NeighbourCount = count;
    w.SteerSumX = static_cast<double>(sumX);
    w.SteerSumY = static_cast<double>(sumY);
}

// Keeps v within lo..hi; the coordinates are finite while the mirror serves.
double Clamp(double v, double lo, double hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The strays are read from the mirror itself.
int CollectStrays(const PositionMirror& m, const SightBounds& s, std::int32_t* hits, int found) {
    for (int k = 0; k < m.StrayCount; ++k) {
        const int j = m.Strays[k];
        found = Collect(
            s, &m.X[j], &m.Y[j], &m.Z[j], 1, [j](int) { return j; }, hits, found);
    }
    return found;
}

void FlatSumInSight(World& w, int i) {
    PositionMirror& m = w.Mirror;
    const int found = Collect(
        BoundsOf(w, i), m.X.data(), m.Y.data(), m.Z.data(), m.Count, [](int k) { return k; }, m.Hits.data(), 0);
    SumHits(w, i, found);
}

// Walks one run of slots per bucket row that the sight square (widened by the
// slack and the rounding margin) covers, then the strays.
void FastSumInSight(World& w, int i) {
    PositionMirror& m = w.Mirror;
    const SightBounds s = BoundsOf(w, i);
    const double span = s.reach + m.Slack + MirrorMargin(m);
    const double x0 = Clamp(std::floor((s.x - span - m.BucketOriginX) / m.BucketWidth), 0, m.BucketColumns);
    const double x1 = Clamp(std::floor((s.x + span - m.BucketOriginX) / m.BucketWidth), -1, m.BucketColumns - 1);
    const double y0 = Clamp(std::floor((s.y - span - m.BucketOriginY) / m.BucketHeight), 0, m.BucketRows);
    const double y1 = Clamp(std::floor((s.y + span - m.BucketOriginY) / m.BucketHeight), -1, m.BucketRows - 1);
    const bool covers = x1 >= x0 && y1 >= y0;  // an agent far off the grid sees only strays
    const double buckets = covers ? (x1 - x0 + 1) * (y1 - y0 + 1) : 0;
    if (m.Count < GridFrom || !m.BucketsLive || !(buckets * 2 <= static_cast<double>(m.BucketColumns) * m.BucketRows)) {
        FlatSumInSight(w, i);
        return;
    }

    std::int32_t* hits = m.Hits.data();
    int found = 0;
    if (covers) {
        const int first = static_cast<int>(x0), last = static_cast<int>(x1);
        for (int row = static_cast<int>(y0); row <= static_cast<int>(y1); ++row) {
            const int begin = m.BucketStart[row * m.BucketColumns + first];
            const int end = m.BucketStart[row * m.BucketColumns + last + 1];
            const std::int32_t* agent = &m.SlotAgent[begin];
            found = Collect(
                s, &m.SlotX[begin], &m.SlotY[begin], &m.SlotZ[begin], end - begin, [agent](int k) { return agent[k]; },
                hits, found);
        }
    }
    found = CollectStrays(m, s, hits, found);
    SumHits(w, i, found);
}

// The agent keeps its slot while it lies within Slack of its bucket.
bool KeepsSlot(const PositionMirror& m, int j, double x, double y) {
    const double left = m.BucketOriginX + m.BucketColumnOf[j] * m.BucketWidth;
    const double top = m.BucketOriginY + m.BucketRowOf[j] * m.BucketHeight;
    return x >= left - m.Slack && x < left + m.BucketWidth + m.Slack && y >= top - m.Slack &&
           y < top + m.BucketHeight + m.Slack;
}

// Over the world and one bucket round it. A query walks one run per row it
// covers, so rows are tall enough to hold a good run of agents, and columns
// narrow so that the runs hold few agents beside the sight square. The slack
// covers one step of the fastest agent, so that nearly every agent keeps its
// slot for the whole step.
void FillBuckets(World& w) {
    PositionMirror& m = w.Mirror;
    const double width = w.WorldWidth > 1 ? w.WorldWidth : 1;
    const double height = w.WorldHeight > 1 ? w.WorldHeight : 1;
    double across = std::fmax(4, std::ceil(w.SightRadius / 16.0));
    const double down = std::fmax(8, std::ceil(w.SightRadius / 2.0));
    while ((std::ceil(width / across) + 2) * (std::ceil(height / down) + 2) > PositionMirror::MaxBuckets)
        across *= 1.25;
    m.BucketWidth = across;
    m.BucketHeight = down;
    m.BucketOriginX = -across;
    m.BucketOriginY = -down;
    m.BucketColumns = static_cast<int>(std::ceil(width / across)) + 2;
    m.BucketRows = static_cast<int>(std::ceil(height / down)) + 2;

    double fastest = 0;  // squared planar speed
    for (int j = 0; j < m.Count; ++j) {
        const double dx = static_cast<double>(m.DX[j]), dy = static_cast<double>(m.DY[j]);
        const double speed = dx * dx + dy * dy;
        if (speed > fastest) fastest = speed;  // NaN speeds drop out
    }
    m.Slack = std::fmin(std::ceil(std::sqrt(fastest)) + 1, std::fmax(32, down));

    const int buckets = m.BucketColumns * m.BucketRows;
    std::fill(m.BucketStart.begin(), m.BucketStart.begin() + buckets + 1, 0);
    m.StrayCount = 0;
    const double acrossEach = 1 / across, downEach = 1 / down;
    std::int32_t* bucketOf = m.Hits.data();  // free until the first query
    for (int j = 0; j < m.Count; ++j) {
        // Near a bucket's edge the product may pick the neighbour; the slack covers that.
        const double fx = std::floor((m.X[j] - m.BucketOriginX) * acrossEach);
        const double fy = std::floor((m.Y[j] - m.BucketOriginY) * downEach);
        const bool on = fx >= 0 && fx < m.BucketColumns && fy >= 0 && fy < m.BucketRows;
        m.BucketColumnOf[j] = on ? static_cast<std::int32_t>(fx) : 0;
        m.BucketRowOf[j] = on ? static_cast<std::int32_t>(fy) : 0;
        bucketOf[j] = on ? m.BucketRowOf[j] * m.BucketColumns + m.BucketColumnOf[j] : -1;
        if (on) ++m.BucketStart[bucketOf[j]];
    }
    // Ends of the buckets; counting down from them puts each bucket in index order.
    for (int b = 1; b < buckets; ++b) m.BucketStart[b] += m.BucketStart[b - 1];
    m.BucketStart[buckets] = m.BucketStart[buckets - 1];
    for (int j = m.Count - 1; j >= 0; --j) {
        const int b = bucketOf[j];
        if (b < 0) {
            m.SlotOf[j] = -1;
            continue;
        }
        const int slot = --m.BucketStart[b];
        m.SlotOf[j] = slot;
        m.SlotAgent[slot] = j;
        m.SlotX[slot] = m.X[j];
        m.SlotY[slot] = m.Y[j];
        m.SlotZ[slot] = m.Z[j];
    }
    for (int j = 0; j < m.Count; ++j) {
        if (bucketOf[j] < 0) m.Strays[m.StrayCount++] = j;
    }
    m.BucketsLive = true;
}

void MoveInBuckets(PositionMirror& m, int j) {
    const int slot = m.SlotOf[j];
    if (slot < 0) return;  // strays are read from the mirror itself
    if (KeepsSlot(m, j, m.X[j], m.Y[j])) {
        m.SlotX[slot] = m.X[j];
        m.SlotY[slot] = m.Y[j];
        m.SlotZ[slot] = m.Z[j];
        return;
    }
    constexpr double Nowhere = Infinity;
    m.SlotX[slot] = m.SlotY[slot] = m.SlotZ[slot] = Nowhere;
    m.SlotOf[j] = -1;
    m.Strays[m.StrayCount++] = j;
}

}  // namespace

double AgentDistance(const World& w, int a, int b) {
    return PlanarDistance(w.Agents[a].X, w.Agents[a].Y, w.Agents[b].X, w.Agents[b].Y);
}

std::int64_t CursorDistance(const World& w, int i) {
    const Agent& a = w.Agents[i];
    const double d = PlanarDistance(a.X, a.Y, w.CursorX, w.CursorY);
    // Beyond any whole number an int64 holds, the distance is simply "very far".
    if (!(d < 9.0e18)) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(d);
}

int ReferenceNearestNeighbour(World& w, int i) {
    NearestChoice choice;
    const int n = ActiveCount(w);
    for (int j = 0; j < n; ++j) {
        if (j != i) choice.Consider(w, i, j);
    }
    return choice.Commit(w);
}

void ReferenceSumInSight(World& w, int i) {
    w.NeighbourCount = 0;
    w.SteerSumX = 0;
    w.SteerSumY = 0;
    const Agent& a = w.Agents[i];
    const int n = ActiveCount(w);
    for (int j = 0; j < n; ++j) {
        if (j != i && InSight(a, w.Agents[j], w.SightRadius)) AddToSight(w, w.Agents[j]);
    }
}

int NearestNeighbour(World& w, int i) {
    return MirrorServes(w, i) ? FastNearestNeighbour(w, i) : ReferenceNearestNeighbour(w, i);
}

void SumInSight(World& w, int i) {
    if (MirrorServes(w, i)) {
        FastSumInSight(w, i);
    } else {
        ReferenceSumInSight(w, i);
    }
}

void BlendVelocity(World& w) {
    const Agent& a = w.Agents[w.CurrentAgent];
    const int independence = w.Independence;
    int weight = w.NeighbourCount + independence;
    // No neighbours and no independence: the sums are zero too, so any divisor
    // keeps the blend at zero instead of making it 0/0.
    if (weight == 0) weight = 1;
    w.BlendX = static_cast<double>((independence * a.DX + w.SteerSumX) / weight);
    w.BlendY = static_cast<double>((independence * a.DY + w.SteerSumY) / weight);
    if (w.BlendX == 0) w.BlendX = 0.00001;
    if (w.BlendY == 0) w.BlendY = 0.00001;
}

void SteerAgent(World& w) {
    Agent& a = w.Agents[w.CurrentAgent];
    const int r = Random(w, w.Variance + 1);
    const Real jitter = (r - w.Variance * 0.5L) * 0.001L;
    const Real heading = static_cast<Real>(std::atan2(w.BlendY, w.BlendX)) + jitter;
    const double speed = static_cast<double>(AgentSpeed(a));
    const double h = static_cast<double>(heading);
    a.DX = static_cast<Real>(std::cos(h)) * speed;
    a.DY = static_cast<Real>(std::sin(h)) * speed;
}

void SeekPoint(World& w, Real px, Real py) {
    const Agent& a = w.Agents[w.CurrentAgent];
    w.SteerSumX = static_cast<double>(px - a.X);
    w.SteerSumY = static_cast<double>(py - a.Y);
    w.NeighbourCount = 1;
    BlendVelocity(w);
    SteerAgent(w);
}

void FleePoint(World& w, Real px, Real py) {
    const Agent& a = w.Agents[w.CurrentAgent];
    w.SteerSumX = static_cast<double>(a.X - px);
    w.SteerSumY = static_cast<double>(a.Y - py);
    w.NeighbourCount = 1;
    BlendVelocity(w);
    SteerAgent(w);
}

void SeekAgent(World& w, int k) {
    SeekPoint(w, w.Agents[k].X, w.Agents[k].Y);
}

void FleeAgent(World& w, int k) {
    FleePoint(w, w.Agents[k].X, w.Agents[k].Y);
}

void SeekAssignedTarget(World& w) {
    const int i = w.CurrentAgent;
    if (w.Agent0FollowsCursor && i == 0) {
        SeekPoint(w, w.CursorX, w.CursorY);
        return;
    }
    const int target = w.Agents[i].SeekTarget;
    // Targets come from the assignments and lie in the table; anything else seeks agent 0.
    SeekAgent(w, target >= 0 && target < MaxAgents ? target : 0);
}

void BeginNeighbourScans(World& w) {
    PositionMirror& m = w.Mirror;
    m.Count = ActiveCount(w);
    m.Magnitude = 0;
    for (int j = 0; j < m.Count; ++j) {
        const Agent& a = w.Agents[j];
        m.X[j] = static_cast<double>(a.X);
        m.Y[j] = static_cast<double>(a.Y);
        m.Z[j] = static_cast<double>(a.Z);
        m.DX[j] = a.DX;
        m.DY[j] = a.DY;
        GrowMagnitude(m, m.X[j], m.Y[j], m.Z[j]);
    }
    // Rule 2 only sums the agents in sight; the other rules look for the nearest.
    m.BucketsLive = false;
    m.RingGridLive = false;
    if (RuleOf(w) == RuleKind::AverageInSight) {
        FillBuckets(w);
    } else {
        LayOutGrid(m, w.WorldWidth, w.WorldHeight, m.Count);
        for (int j = m.Count - 1; j >= 0; --j) Link(m, j, CellOfPoint(m, m.X[j], m.Y[j]));
        m.RingGridLive = true;
    }
    m.Live = true;
}

void MirrorAgent(World& w, int j) {
    PositionMirror& m = w.Mirror;
    if (!m.Live || j < 0 || j >= m.Count) return;
    const Agent& a = w.Agents[j];
    m.X[j] = static_cast<double>(a.X);
    m.Y[j] = static_cast<double>(a.Y);
    m.Z[j] = static_cast<double>(a.Z);
    m.DX[j] = a.DX;
    m.DY[j] = a.DY;
    GrowMagnitude(m, m.X[j], m.Y[j], m.Z[j]);
    if (m.BucketsLive) MoveInBuckets(m, j);
    if (m.RingGridLive) {
        const int cell = CellOfPoint(m, m.X[j], m.Y[j]);
        if (cell != m.CellOf[j]) {
            Unlink(m, j);
            Link(m, j, cell);
        }
    }
}

void EndNeighbourScans(World& w) {
    PositionMirror& m = w.Mirror;
    m.Live = false;
    m.BucketsLive = false;
    m.RingGridLive = false;
}

}  // namespace swarm
