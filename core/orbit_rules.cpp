/*
 * Applies the orbital rules to one agent per call, and places the two planets. For the
 * gravitational rules, PullOf gives an inverse-square pull from a body (the cursor, a repulsor, a
 * sun, a planet or the ground) and Attract subtracts it from the agent's velocity, so the agent
 * accelerates toward the body. The sun rules also repaint their bodies through the Drawer on every
 * call. Rule 15 goes through the perception blend and steer instead. PlacePlanets sets agents 0
 * and 1, which the Mars and Jupiter rules then treat as bodies.
 */
#include <cmath>
#include <cstdint>

#include "core/colors.h"
#include "core/perception.h"
#include "core/rules.h"

namespace swarm {

namespace {

struct Pull {
    Real x = 0, y = 0;
};

Pull operator+(Pull a, Pull b) {
    return {a.x + b.x, a.y + b.y};
}

// Cubes go through the standard power function on the double distance, like
// the squares; an extended product would round some cubes the other way.
double Cube(double r) {
    return std::pow(r, 3.0);
}

// k × G / r³ × (x − Bx, y − By): magnitude k × G / r², from the body to the agent.
Pull PullOf(const World& w, const Agent& a, Real bx, Real by, Real k) {
    const double dx = static_cast<double>(bx - a.X);
    const double dy = static_cast<double>(by - a.Y);
    const double r = std::sqrt(static_cast<double>(static_cast<Real>(dx * dx) + static_cast<Real>(dy * dy)));
    const double r3 = Cube(r);
    // An agent on the body (or so close that r³ is no longer a positive double)
    // would divide by zero: that body does not pull it this step.
    if (!(r3 > 0)) return {};
    // Worked example: with k 1 and Gravitation 100, an agent 10 px right of the body gives r³
    // 1000, f 0.1 and a pull of (1, 0). Attract then lowers DX by 1, toward the body.
    const Real f = k * w.Gravitation / r3;
    return {f * (a.X - bx), f * (a.Y - by)};
}

void Attract(Agent& a, Pull p) {
    a.DX = a.DX - p.x;
    a.DY = a.DY - p.y;
}

// Truncates toward zero and saturates beyond the int range; a NaN fails the first test and becomes
// INT32_MIN.
int TruncToInt(Real v) {
    if (!(v > -2147483648.0L)) return INT32_MIN;
    if (!(v < 2147483648.0L)) return INT32_MAX;
    return static_cast<int>(v);
}

void PaintBody(Drawer& d, TColor color, Real x, Real y, int half) {
    // The disc's bounding box runs from half below to half above the centre on each axis.
    d.PaintDisc(color, TruncToInt(x - half), TruncToInt(y - half), TruncToInt(x + half), TruncToInt(y + half));
}

void PaintSun(Drawer& d, const Agent& sun) {
    PaintBody(d, clYellow, sun.X, sun.Y, 10);
}

void PaintSystem(const World& w, Drawer& d) {
    PaintSun(d, w.SystemSun);
    const float clock = static_cast<float>(w.IterationCount);
    const TColor mars = SpectrumColor(clock, static_cast<float>(w.ColorRange), 5);
    PaintBody(d, mars, w.Agents[0].X, w.Agents[0].Y, 2);
    // Jupiter's colour uses a range 2.7 times Mars's, with the same clock.
    const Real jupiterRange = w.ColorRange * static_cast<Real>(2.7);
    const TColor jupiter = SpectrumColor(clock, static_cast<float>(jupiterRange), 2);
    PaintBody(d, jupiter, w.Agents[1].X, w.Agents[1].Y, 2);
}

void OrbitSystem(World& w, Drawer& d, int i, Real marsFactor, Real jupiterFactor) {
    Agent& a = w.Agents[i];
    const Agent& sun = w.SystemSun;
    // The planets feel only the sun. Every other agent also feels both planets, weighted by the
    // rule's factors.
    if (i == 0 || i == 1) {
        Attract(a, PullOf(w, a, sun.X, sun.Y, 1));
    } else {
        const Agent& mars = w.Agents[0];
        const Agent& jupiter = w.Agents[1];
        Attract(a, PullOf(w, a, sun.X, sun.Y, 1) + PullOf(w, a, mars.X, mars.Y, marsFactor) +
                       PullOf(w, a, jupiter.X, jupiter.Y, jupiterFactor));
    }
    PaintSystem(w, d);
}

void SeekRadiusFromCursor(World& w, int i) {
    const Agent& a = w.Agents[i];
    // Inside the sight radius the offset points away from the cursor, and outside it points toward
    // the cursor, which holds the agent near that circle. A count of 1 makes BlendVelocity weigh
    // the offset as one neighbour against Independence.
    if (CursorDistance(w, i) < w.SightRadius) {
        w.SteerSumX = static_cast<double>(a.X - w.CursorX);
        w.SteerSumY = static_cast<double>(a.Y - w.CursorY);
    } else {
        w.SteerSumX = static_cast<double>(w.CursorX - a.X);
        w.SteerSumY = static_cast<double>(w.CursorY - a.Y);
    }
    w.NeighbourCount = 1;
    BlendVelocity(w);
    SteerAgent(w);
}

void FallToEarth(World& w, Agent& a) {
    const int ground = w.WorldHeight;
    // Only agents more than 10 px above the bottom edge are pulled. For example, with a height of
    // 500 and Y 400, h is 100 and DY grows by Gravitation / 10⁴, downward.
    if (!(a.Y < ground - 10)) return;
    const double dh = static_cast<double>(ground - a.Y);
    const double h = std::sqrt(dh * dh);
    a.DY = a.DY - w.Gravitation / Cube(h) * (a.Y - ground);
}

}  // namespace

void ApplyOrbitRule(World& w, Drawer& d, int i) {
    Agent& a = w.Agents[i];
    switch (RuleOf(w)) {
        case RuleKind::SeekCursorRadius: SeekRadiusFromCursor(w, i); break;
        case RuleKind::OrbitCursor: Attract(a, PullOf(w, a, w.CursorX, w.CursorY, 1)); break;
        case RuleKind::OrbitRepulsors: {
            // The sum is added rather than subtracted, so the four repulsors and the sun point
            // push the agent away.
            constexpr Real k = 0.1;
            const auto& r = w.Repulsors;
            const Pull sum = PullOf(w, a, r[0].x, r[0].y, k) + PullOf(w, a, r[1].x, r[1].y, k) +
                             PullOf(w, a, r[2].x, r[2].y, k) + PullOf(w, a, r[3].x, r[3].y, k) +
                             PullOf(w, a, w.SunX, w.SunY, k);
            a.DX = a.DX + sum.x;
            a.DY = a.DY + sum.y;
            break;
        }
        case RuleKind::OrbitOneSun:
            Attract(a, PullOf(w, a, w.OneSun.X, w.OneSun.Y, 1));
            PaintSun(d, w.OneSun);
            break;
        case RuleKind::OrbitTwoSuns:
            Attract(a, PullOf(w, a, w.TwinSunB.X, w.TwinSunB.Y, 1) + PullOf(w, a, w.TwinSunA.X, w.TwinSunA.Y, 1));
            PaintSun(d, w.TwinSunA);
            PaintSun(d, w.TwinSunB);
            break;
        case RuleKind::OrbitSunMarsJupiterHeavy:
            OrbitSystem(w, d, i, static_cast<Real>(0.1), static_cast<Real>(0.3));
            break;
        case RuleKind::OrbitSunMarsJupiterLight: OrbitSystem(w, d, i, 3.226836276e-7L, 0.0007195616107787L); break;
        case RuleKind::FallToEarth: FallToEarth(w, a); break;
        default: break;
    }
}

namespace {

// A planet starts straight below the sun, moving left.
void PlacePlanet(const World& w, Agent& planet, double depthFactor, double dx) {
    planet.X = w.SunX;
    planet.Y = w.SunY + 50 + w.SunY * static_cast<Real>(depthFactor);
    // The previous position matches the start, so the first move begins at the planet itself.
    planet.PrevX = planet.X;
    planet.PrevY = planet.Y;
    planet.DX = static_cast<Real>(dx);
    planet.DY = 0;
}

}  // namespace

void PlacePlanets(World& w) {
    // With SunY 350, Mars starts at Y 447.5 and Jupiter at Y 640.5.
    PlacePlanet(w, w.Agents[0], 0.1357142857142857, -2.844);  // Mars
    PlacePlanet(w, w.Agents[1], 0.6871428571428572, -1.54);   // Jupiter
}

}  // namespace swarm
