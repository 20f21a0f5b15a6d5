#include "measures_before.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace swarm {

BeforeScratch::BeforeScratch()
    : X(MaxAgents),
      Y(MaxAgents),
      CellX(MaxAgents),
      CellY(MaxAgents),
      CellAgent(MaxAgents),
      CellOf(MaxAgents),
      CellStart(MaxSide * MaxSide + 1),
      Parent(MaxAgents),
      Neighbours(MaxAgents),
      Best(MaxAgents) {
}

namespace {

// The plane or the torus: offsets between two points the shortest way round.
struct Space {
    bool Torus = false;
    double W = 0, H = 0;

    double Dx(double a, double b) const { return Torus ? Wrap(a - b, W) : a - b; }
    double Dy(double a, double b) const { return Torus ? Wrap(a - b, H) : a - b; }

    // Points are folded into [0, L), so an offset lies in (-L, L).
    static double Wrap(double d, double length) {
        if (d > length / 2) return d - length;
        if (d < -length / 2) return d + length;
        return d;
    }
};

double Fold(double v, double length) {
    double f = std::fmod(v, length);
    if (f < 0) f += length;
    return f >= length ? 0 : f;
}

// The circular mean of coordinates on an axis of the given length.
double CircularMean(double sumCos, double sumSin, double length) {
    return Fold(std::atan2(sumSin, sumCos) / (2 * std::numbers::pi) * length, length);
}

int CellIndex(double v, double origin, double size, int count) {
    const double c = std::floor((v - origin) / size);
    if (!(c >= 0)) return 0;  // NaN too
    return c >= count ? count - 1 : static_cast<int>(c);
}

// The grid the neighbour scans walk: cells at least the sight radius wide, so
// that everyone within it lies in the 3 by 3 block round an agent's cell.
struct Grid {
    double OriginX = 0, OriginY = 0, CellW = 1, CellH = 1;
    int Cols = 1, Rows = 1;
    bool Torus = false;

    int Col(double x) const { return CellIndex(x, OriginX, CellW, Cols); }
    int Row(double y) const { return CellIndex(y, OriginY, CellH, Rows); }

    // The distinct columns (rows) of the block round c, at most three.
    int Block(int c, int count, int out[3]) const {
        if (Torus && count < 3) {
            for (int k = 0; k < count; ++k) out[k] = k;
            return count;
        }
        int n = 0;
        for (int d = -1; d <= 1; ++d) {
            int k = c + d;
            if (Torus) {
                k = (k + count) % count;
            } else if (k < 0 || k >= count) {
                continue;
            }
            out[n++] = k;
        }
        return n;
    }
};

int Find(std::vector<std::int32_t>& parent, int i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

void Unite(std::vector<std::int32_t>& parent, int a, int b) {
    a = Find(parent, a);
    b = Find(parent, b);
    if (a == b) return;
    if (a < b) {
        parent[b] = a;
    } else {
        parent[a] = b;
    }
}

}  // namespace

SwarmMeasures MeasureSwarmBefore(const World& world, BeforeScratch& s) {
    SwarmMeasures m;
    const int n = ActiveCount(world);
    m.Agents = n;
    if (n == 0) return m;

    const Space space{SpaceOf(world) == SpaceKind::Toroidal && world.WorldWidth > 0 && world.WorldHeight > 0,
                      static_cast<double>(world.WorldWidth), static_cast<double>(world.WorldHeight)};

    // Positions, headings and speeds.
    double headX = 0, headY = 0, speedSum = 0;
    double cosX = 0, sinX = 0, cosY = 0, sinY = 0, sumX = 0, sumY = 0;
    const double turnX = space.Torus ? 2 * std::numbers::pi / space.W : 0;
    const double turnY = space.Torus ? 2 * std::numbers::pi / space.H : 0;
    for (int i = 0; i < n; ++i) {
        const Agent& a = world.Agents[i];
        double x = static_cast<double>(a.X), y = static_cast<double>(a.Y);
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
        s.X[i] = x;
        s.Y[i] = y;
        const double dx = static_cast<double>(a.DX), dy = static_cast<double>(a.DY);
        const double speed = std::sqrt(dx * dx + dy * dy);
        speedSum += speed;
        if (dx == 0 && dy == 0) {
            ++m.Resting;
        } else {
            headX += dx / speed;
            headY += dy / speed;
        }
    }
    const int moving = n - m.Resting;
    const double cx = space.Torus ? CircularMean(cosX, sinX, space.W) : sumX / n;
    const double cy = space.Torus ? CircularMean(cosY, sinY, space.H) : sumY / n;

    // Distances to the centre, the turning about it and the speeds' spread.
    m.MeanSpeed = speedSum / n;
    double radiusSum = 0, turn = 0, speedVar = 0;
    for (int i = 0; i < n; ++i) {
        const Agent& a = world.Agents[i];
        const double ox = space.Dx(s.X[i], cx), oy = space.Dy(s.Y[i], cy);
        const double r = std::sqrt(ox * ox + oy * oy);
        radiusSum += r;
        const double dx = static_cast<double>(a.DX), dy = static_cast<double>(a.DY);
        const double speed = std::sqrt(dx * dx + dy * dy);
        speedVar += (speed - m.MeanSpeed) * (speed - m.MeanSpeed);
        if ((dx != 0 || dy != 0) && r > 0) turn += (dx * oy - dy * ox) / (speed * r);
    }
    m.Cohesion = radiusSum / n;
    m.SpeedSpread = std::sqrt(speedVar / n);
    if (moving > 0) {
        m.Polarization = std::sqrt(headX * headX + headY * headY) / moving;
        m.Rotation = std::fabs(turn) / moving;
    }
    m.State = ClassifyCollectiveState(m.Polarization, m.Rotation);

    // The grid: cells no narrower than the sight radius, at most MaxSide a side.
    const double radius = std::max(1, world.SightRadius);
    Grid g;
    g.Torus = space.Torus;
    if (space.Torus) {
        g.Cols = std::clamp(static_cast<int>(space.W / radius), 1, BeforeScratch::MaxSide);
        g.Rows = std::clamp(static_cast<int>(space.H / radius), 1, BeforeScratch::MaxSide);
        g.CellW = space.W / g.Cols;
        g.CellH = space.H / g.Rows;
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
        const double cell = std::max(
            {radius, (maxX - minX) / BeforeScratch::MaxSide, (maxY - minY) / BeforeScratch::MaxSide});
        g.OriginX = minX;
        g.OriginY = minY;
        g.CellW = g.CellH = cell;
        g.Cols = std::min(BeforeScratch::MaxSide, static_cast<int>((maxX - minX) / cell) + 1);
        g.Rows = std::min(BeforeScratch::MaxSide, static_cast<int>((maxY - minY) / cell) + 1);
    }
    const int cells = g.Cols * g.Rows;

    // Agents sorted into cells by counting, in index order within a cell.
    std::fill(s.CellStart.begin(), s.CellStart.begin() + cells + 1, 0);
    for (int i = 0; i < n; ++i) {
        s.CellOf[i] = g.Row(s.Y[i]) * g.Cols + g.Col(s.X[i]);
        ++s.CellStart[s.CellOf[i] + 1];
    }
    for (int c = 0; c < cells; ++c) s.CellStart[c + 1] += s.CellStart[c];
    for (int i = 0; i < n; ++i) {
        // CellStart[c] runs ahead as the cell fills and is put back below.
        const int slot = s.CellStart[s.CellOf[i]]++;
        s.CellAgent[slot] = i;
        s.CellX[slot] = s.X[i];
        s.CellY[slot] = s.Y[i];
    }
    for (int c = cells; c > 0; --c) s.CellStart[c] = s.CellStart[c - 1];
    s.CellStart[0] = 0;

    // Neighbours within the sight radius, their links and each agent's nearest
    // other within the block round its cell, all by slot (the agents in cell order).
    const double r2 = radius * radius;
    for (int k = 0; k < n; ++k) {
        s.Parent[k] = k;
        s.Neighbours[k] = 0;
        s.Best[k] = std::numeric_limits<double>::infinity();
    }
    const auto pair = [&s, r2](int k, int l, double dx, double dy) {
        const double d2 = dx * dx + dy * dy;
        if (d2 < s.Best[k]) s.Best[k] = d2;
        if (d2 < s.Best[l]) s.Best[l] = d2;
        if (d2 <= r2) {
            ++s.Neighbours[k];
            ++s.Neighbours[l];
            if (s.Parent[k] != s.Parent[l]) Unite(s.Parent, k, l);  // a shared parent is one set already
        }
    };
    if (!g.Torus || (g.Cols >= 4 && g.Rows >= 4)) {
        // Each pair once: a cell with itself and with four of its neighbours.
        // Across the torus's edges the neighbour's points are shifted by the
        // world's size, which on a grid of four or more cells a side is the
        // shortest way round for anyone in the block.
        constexpr int kForward[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (int row = 0; row < g.Rows; ++row) {
            for (int col = 0; col < g.Cols; ++col) {
                const int c = row * g.Cols + col;
                const int begin = s.CellStart[c], end = s.CellStart[c + 1];
                for (int k = begin; k < end; ++k)
                    for (int l = k + 1; l < end; ++l) pair(k, l, s.CellX[l] - s.CellX[k], s.CellY[l] - s.CellY[k]);
                for (const auto& f : kForward) {
                    int cc = col + f[0], rr = row + f[1];
                    double ox = 0, oy = 0;
                    if (g.Torus) {
                        if (cc < 0) cc += g.Cols, ox = -space.W;
                        if (cc >= g.Cols) cc -= g.Cols, ox = space.W;
                        if (rr >= g.Rows) rr -= g.Rows, oy = space.H;
                    } else if (cc < 0 || cc >= g.Cols || rr >= g.Rows) {
                        continue;
                    }
                    const int other = rr * g.Cols + cc;
                    for (int k = begin; k < end; ++k) {
                        const double x = s.CellX[k] - ox, y = s.CellY[k] - oy;
                        for (int l = s.CellStart[other]; l < s.CellStart[other + 1]; ++l)
                            pair(k, l, s.CellX[l] - x, s.CellY[l] - y);
                    }
                }
            }
        }
    } else {
        // A torus of fewer than four cells a side: every cell of the block once, offsets the shortest way round.
        for (int k = 0; k < n; ++k) {
            const int cell = s.CellOf[s.CellAgent[k]];
            const int col = cell % g.Cols, row = cell / g.Cols;
            int cols[3], rows[3];
            const int nc = g.Block(col, g.Cols, cols), nr = g.Block(row, g.Rows, rows);
            for (int a = 0; a < nr; ++a) {
                for (int b = 0; b < nc; ++b) {
                    const int c = rows[a] * g.Cols + cols[b];
                    for (int l = std::max(k + 1, s.CellStart[c]); l < s.CellStart[c + 1]; ++l)
                        pair(k, l, space.Dx(s.CellX[l], s.CellX[k]), space.Dy(s.CellY[l], s.CellY[k]));
                }
            }
        }
    }

    // Everyone outside the block is at least a cell away; beyond it the search
    // widens ring by ring until no further ring can hold a nearer one.
    double nearestSum = 0;
    const double cellMin = std::min(g.CellW, g.CellH);
    for (int k = 0; k < n && n >= 2; ++k) {
        double best = s.Best[k];
        const double x = s.CellX[k], y = s.CellY[k];
        const int cell = s.CellOf[s.CellAgent[k]];
        const int col = cell % g.Cols, row = cell / g.Cols;
        for (int ring = 2; !(std::sqrt(best) <= (ring - 1) * cellMin); ++ring) {
            const bool allSeen = g.Torus ? (2 * ring - 1 >= g.Cols && 2 * ring - 1 >= g.Rows)
                                         : (ring > g.Cols && ring > g.Rows);
            if (allSeen) break;
            for (int dr = -ring; dr <= ring; ++dr) {
                const bool edgeRow = dr == -ring || dr == ring;
                for (int dc = -ring; dc <= ring; dc += edgeRow ? 1 : 2 * ring) {
                    int rr = row + dr, cc = col + dc;
                    if (g.Torus) {
                        rr = ((rr % g.Rows) + g.Rows) % g.Rows;
                        cc = ((cc % g.Cols) + g.Cols) % g.Cols;
                    } else if (rr < 0 || rr >= g.Rows || cc < 0 || cc >= g.Cols) {
                        continue;
                    }
                    const int c = rr * g.Cols + cc;
                    for (int l = s.CellStart[c]; l < s.CellStart[c + 1]; ++l) {
                        if (l == k) continue;
                        const double dx = space.Dx(s.CellX[l], x), dy = space.Dy(s.CellY[l], y);
                        best = std::min(best, dx * dx + dy * dy);
                    }
                }
            }
        }
        nearestSum += std::sqrt(best);
    }
    if (n >= 2) m.NearestNeighbour = nearestSum / n;

    long long neighbourSum = 0;
    for (int k = 0; k < n; ++k) {
        neighbourSum += s.Neighbours[k];
        if (Find(s.Parent, k) == k) ++m.Clusters;
    }
    m.MeanNeighbours = static_cast<double>(neighbourSum) / n;
    return m;
}

}  // namespace swarm
