#include "core/step.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "core/perception.h"
#include "core/random.h"
#include "core/rules.h"

namespace swarm {

namespace {

void ReenterBelowCentre(World& w, Agent& a) {
    const Real fraction = static_cast<Real>(Random(w, w.PopulationSize)) / w.PopulationSize;
    a.X = w.SunX;
    a.Y = w.SunY + 50 + w.SunY * fraction;
    a.PrevX = a.X;
    a.PrevY = a.Y;
    a.DY = 0;
}

void ApplySpaceMode(World& w, Agent& a) {
    const int W = w.WorldWidth;
    const int H = w.WorldHeight;
    switch (SpaceOf(w)) {
        case SpaceKind::Bounded:  // the position is not pulled back
            if (a.X > W || a.X < 0) a.DX = -a.DX;
            if (a.Y > H || a.Y < 0) a.DY = -a.DY;
            if (w.Stereo3D && (a.Z > H || a.Z < 0)) a.DZ = -a.DZ;
            break;
        case SpaceKind::Toroidal:  // the overshoot is dropped
            if (a.X > W) a.X = 0;
            if (a.X < 0) a.X = W;
            if (a.Y > H) a.Y = 0;
            if (a.Y < 0) a.Y = H;
            if (w.Stereo3D) {
                if (a.Z > H) a.Z = 0;
                if (a.Z < 0) a.Z = H;
            }
            break;
        case SpaceKind::EvolveRandom:
        case SpaceKind::EvolveClockwise:
        case SpaceKind::EvolveLaunchVelocity: {
            if (!(a.X < 0 || a.X > W || a.Y < 0 || a.Y > H)) break;
            ++w.EvolvedCount;
            if (SpaceOf(w) == SpaceKind::EvolveRandom) {
                a.X = Random(w, W) - 1;
                a.Y = Random(w, H) - 1;
                a.PrevX = a.X;
                a.PrevY = a.Y;
                a.DY = (Random(w, 1000) - 500) * 0.005L;
                a.DX = (Random(w, 1000) - 500) * 0.005L;
            } else if (SpaceOf(w) == SpaceKind::EvolveClockwise) {
                ReenterBelowCentre(w, a);
                // In whole numbers, so the still case is a plain 0 rather than -0.
                const int steps = static_cast<int>((Random(w, 1000) - 500) * 0.005L);
                a.DX = -std::abs(steps);
            } else {
                ReenterBelowCentre(w, a);
                a.DX = -w.LaunchVelocity;
            }
            break;
        }
        default:  // Infinite: agents may leave for good
            break;
    }
}

// Adds the velocity and applies the edge behaviour; no drawing.
void Advance(World& w, Agent& a) {
    a.X += a.DX;
    a.Y += a.DY;
    if (w.Stereo3D) a.Z += a.DZ;
    ApplySpaceMode(w, a);
}

// The reals of the record, PrevX to PrevSpacing, lie one after another at its
// start; a turn is checked and undone over that block.
constexpr int LeadingReals = 10;
static_assert(std::is_standard_layout_v<Agent> && offsetof(Agent, PrevX) == 0 &&
              offsetof(Agent, PrevSpacing) == (LeadingReals - 1) * sizeof(Real));

// Non-finite 80-bit reals have all fifteen exponent bits set; testing those
// bits is far cheaper than arithmetic on the x87 stack.
bool LeadingRealsFinite(const unsigned char* bytes) {
    if constexpr (std::numeric_limits<Real>::digits == 64 && std::endian::native == std::endian::little) {
        bool finite = true;
        for (int k = 0; k < LeadingReals; ++k) {
            std::uint16_t top;
            std::memcpy(&top, bytes + k * sizeof(Real) + 8, sizeof top);
            finite &= (top & 0x7FFF) != 0x7FFF;
        }
        return finite;
    } else {
        for (int k = 0; k < LeadingReals; ++k) {
            Real r;
            std::memcpy(&r, bytes + k * sizeof(Real), sizeof r);
            if (!std::isfinite(r)) return false;
        }
        return true;
    }
}

bool IsFinite(const Agent& a) {
    return LeadingRealsFinite(reinterpret_cast<const unsigned char*>(&a)) & std::isfinite(a.Headway) &
           std::isfinite(a.PrevHeadway);
}

// What one agent's turn may change: its position, velocity, gaps, colour and
// next-agent index, the steering registers and the evolved count. A turn that
// would leave the agent infinite or NaN (a sum, a pull or a move past the
// range of the reals) is undone: the agent is skipped for this step, and
// nothing of the turn reaches the agents after it. An agent that came in
// non-finite from outside the step is thus never moved, and never spreads.
struct Turn {
    unsigned char reals[LeadingReals * sizeof(Real)];
    double headway, prevHeadway;
    TColor color;
    std::int32_t nnr;
    double steerSumX, steerSumY, blendX, blendY, nearestDistance;
    std::int32_t neighbourCount, nearestIndex, evolvedCount;

    Turn(const World& w, const Agent& a)
        : headway(a.Headway),
          prevHeadway(a.PrevHeadway),
          color(a.Color),
          nnr(a.NNR),
          steerSumX(w.SteerSumX),
          steerSumY(w.SteerSumY),
          blendX(w.BlendX),
          blendY(w.BlendY),
          nearestDistance(w.NearestDistance),
          neighbourCount(w.NeighbourCount),
          nearestIndex(w.NearestIndex),
          evolvedCount(w.EvolvedCount) {
        std::memcpy(reals, &a, sizeof reals);
    }

    void Undo(World& w, Agent& a) const {
        std::memcpy(static_cast<void*>(&a), reals, sizeof reals);
        a.Headway = headway;
        a.PrevHeadway = prevHeadway;
        a.Color = color;
        a.NNR = nnr;
        w.SteerSumX = steerSumX;
        w.SteerSumY = steerSumY;
        w.BlendX = blendX;
        w.BlendY = blendY;
        w.NearestDistance = nearestDistance;
        w.NeighbourCount = neighbourCount;
        w.NearestIndex = nearestIndex;
        w.EvolvedCount = evolvedCount;
    }
};

}  // namespace

void ApplyObstacles(const World& w, Agent& a) {
    for (const ObstacleRect& s : w.Obstacles) {
        if (!s.Visible) continue;
        const Real L = s.Left, R = s.Left + s.Width, T = s.Top, B = s.Top + s.Height;
        const Real xl = a.X - L, xr = a.X - R, yt = a.Y - T, yb = a.Y - B;
        if (((0 < xl && xl < 10) || (-10 < xr && xr < 0)) && T < a.Y && a.Y < B) a.DX = -a.DX;
        if (((0 < yt && yt < 10) || (-10 < yb && yb < 0)) && L < a.X && a.X < R) a.DY = -a.DY;
    }
}

void MoveAgent(World& w, Drawer& d, Agent& a) {
    Advance(w, a);
    d.DrawAgent(w, a);
    a.PrevX = a.X;
    a.PrevY = a.Y;
}

void StepWorld(World& w, Drawer& d) {
    w.IterationCount = WrapIncrement(w.IterationCount);
    w.ColorClock = WrapIncrement(w.ColorClock);
    w.MaxNeighbourCount = 0;
    const bool presents = w.IterationCount % w.RenderInterval == 0;
    d.SetPenWidth(w.PenWidth);
    d.BeginStep(presents);

    {
        // The mirror lives only while agents move in this loop; every move updates it.
        struct ScanScope {
            World& w;
            explicit ScanScope(World& world) : w(world) {
                if (!w.ReferenceScan && ScansNeighbours(RuleOf(w))) BeginNeighbourScans(w);
            }
            ~ScanScope() { EndNeighbourScans(w); }
        } scans(w);

        const int count = ActiveCount(w);
        for (w.CurrentAgent = 0; w.CurrentAgent < count; ++w.CurrentAgent) {
            const int i = w.CurrentAgent;
            Agent& a = w.Agents[i];
            if (w.NeighbourCount > w.MaxNeighbourCount) w.MaxNeighbourCount = w.NeighbourCount;
            if (!w.TrailsOn) d.EraseAgent(w, a);
            const Turn before(w, a);
            ApplyRule(w, d, i);
            if (w.ObstaclesOn) ApplyObstacles(w, a);
            Advance(w, a);
            if (!IsFinite(a)) before.Undo(w, a);
            d.DrawAgent(w, a);
            a.PrevX = a.X;
            a.PrevY = a.Y;
            MirrorAgent(w, i);
        }
    }

    d.RaiseObstacles();
    if (presents) d.PresentStep(w);
    d.EndStep(w);
    d.Sleep(w.StepDelayMs);
}

void RunLoop(World& w, Drawer& d, const std::function<bool()>& dispatch) {
    w.Stopped = false;
    while (!w.Stopped) {
        if (!dispatch()) {
            w.Stopped = true;
            return;
        }
        w.IterationCount = WrapIncrement(w.IterationCount);
        StepWorld(w, d);
    }
}

}  // namespace swarm
