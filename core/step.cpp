#include "core/step.h"

#include <cmath>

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
    switch (w.SpaceMode) {
        case 0:  // Bounded: reverse the component; the position is not pulled back
            if (a.X > W || a.X < 0) a.DX = -a.DX;
            if (a.Y > H || a.Y < 0) a.DY = -a.DY;
            if (w.Stereo3D && (a.Z > H || a.Z < 0)) a.DZ = -a.DZ;
            break;
        case 1:  // Toroidal: the overshoot is dropped
            if (a.X > W) a.X = 0;
            if (a.X < 0) a.X = W;
            if (a.Y > H) a.Y = 0;
            if (a.Y < 0) a.Y = H;
            if (w.Stereo3D) {
                if (a.Z > H) a.Z = 0;
                if (a.Z < 0) a.Z = H;
            }
            break;
        case 3:
        case 4:
        case 5: {
            if (!(a.X < 0 || a.X > W || a.Y < 0 || a.Y > H)) break;
            ++w.EvolvedCount;
            if (w.SpaceMode == 3) {
                a.X = Random(w, W) - 1;
                a.Y = Random(w, H) - 1;
                a.PrevX = a.X;
                a.PrevY = a.Y;
                a.DY = (Random(w, 1000) - 500) * 0.005L;
                a.DX = (Random(w, 1000) - 500) * 0.005L;
            } else if (w.SpaceMode == 4) {
                ReenterBelowCentre(w, a);
                a.DX = -std::fabs(std::trunc((Random(w, 1000) - 500) * 0.005L));
            } else {
                ReenterBelowCentre(w, a);
                a.DX = -w.LaunchVelocity;
            }
            break;
        }
        default:  // 2 Infinite: agents may leave for good
            break;
    }
}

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
    a.X += a.DX;
    a.Y += a.DY;
    if (w.Stereo3D) a.Z += a.DZ;
    ApplySpaceMode(w, a);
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
                if (!w.ReferenceScan && ScansNeighbours(w.Rule)) BeginNeighbourScans(w);
            }
            ~ScanScope() { EndNeighbourScans(w); }
        } scans(w);

        const int count = ActiveCount(w);
        for (w.CurrentAgent = 0; w.CurrentAgent < count; ++w.CurrentAgent) {
            const int i = w.CurrentAgent;
            Agent& a = w.Agents[i];
            if (w.NeighbourCount > w.MaxNeighbourCount) w.MaxNeighbourCount = w.NeighbourCount;
            if (!w.TrailsOn) d.EraseAgent(w, a);
            ApplyRule(w, d, i);
            if (w.ObstaclesOn) ApplyObstacles(w, a);
            MoveAgent(w, d, a);
            MirrorAgent(w, i);
        }
    }

    d.RaiseObstacles();
    if (presents) d.PresentStep(w);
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
