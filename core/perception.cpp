#include "core/perception.h"

#include <cmath>
#include <limits>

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
    return !w.ReferenceScan && m.Live && m.Count == ActiveCount(w) && i >= 0 && i < m.Count &&
           m.Magnitude <= 1e100;
}

// A bound on how far a distance or coordinate difference worked out on the
// double copies can lie from the one worked out on the table: far above the
// few ulps of the magnitude involved, far below a pixel.
double MirrorMargin(const PositionMirror& m) {
    return m.Magnitude * 1e-12 + 1e-9;
}

void GrowMagnitude(PositionMirror& m, double x, double y, double z) {
    const double v = std::fmax(std::fabs(x), std::fmax(std::fabs(y), std::fabs(z)));
    // A NaN coordinate sticks, so the mirror stops serving.
    if (std::isnan(x) || std::isnan(y) || std::isnan(z)) {
        m.Magnitude = std::numeric_limits<double>::quiet_NaN();
    } else if (v > m.Magnitude) {
        m.Magnitude = v;
    }
}

int FastNearestNeighbour(World& w, int i) {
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
    const double nearest = std::sqrt(least);
    if (!(nearest - margin < 10000)) return w.NearestIndex;

    // The winner's whole part is at most that of the nearest copy, so only
    // agents below the next whole number (plus the margin) can take part.
    const double bound = std::floor(nearest + margin) + 1 + 2 * margin;
    const double bound2 = bound * bound;
    NearestChoice choice;
    for (int k = 0; k < n; ++k) {
        if (d2[k] < bound2) choice.Consider(w, i, k);
    }
    return choice.Commit(w);
}

void FastSumInSight(World& w, int i) {
    PositionMirror& m = w.Mirror;
    const int n = m.Count;
    const double* X = m.X.data();
    const double* Y = m.Y.data();
    const double* Z = m.Z.data();
    double* hit = m.Scratch.data();
    const double xi = X[i], yi = Y[i], zi = Z[i];
    const double reach = w.SightRadius + MirrorMargin(m);

    for (int j = 0; j < n; ++j) {
        const bool near = (std::fabs(X[j] - xi) < reach) & (std::fabs(Y[j] - yi) < reach) &
                          (std::fabs(Z[j] - zi) < reach);
        hit[j] = near ? 1.0 : 0.0;
    }
    hit[i] = 0;

    w.NeighbourCount = 0;
    w.SteerSumX = 0;
    w.SteerSumY = 0;
    const Agent& a = w.Agents[i];
    for (int j = 0; j < n; ++j) {
        if (hit[j] != 0 && InSight(a, w.Agents[j], w.SightRadius)) AddToSight(w, w.Agents[j]);
    }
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
        GrowMagnitude(m, m.X[j], m.Y[j], m.Z[j]);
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
    GrowMagnitude(m, m.X[j], m.Y[j], m.Z[j]);
}

void EndNeighbourScans(World& w) {
    w.Mirror.Live = false;
}

}  // namespace swarm
