#include "core/world.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace swarm {

namespace {

std::int32_t ToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

int WrapIndex(const WorldSettings& w, int i) {
    // A size outside the table would give a successor outside it, or divide by zero.
    const int n = ClampPopulation(w.PopulationSize);
    return (i + n) % n;
}

Real AgentSpeed(const Agent& a) {
    const double dx = static_cast<double>(a.DX);
    const double dy = static_cast<double>(a.DY);
    return std::sqrt(static_cast<Real>(dx * dx) + static_cast<Real>(dy * dy));
}

Real AgentHeading(const Agent& a) {
    const double dx = static_cast<double>(a.DX);
    const double dy = static_cast<double>(a.DY);
    // atan2(0, -0) would be pi; a still agent has heading 0 whatever the signs.
    if (dx == 0 && dy == 0) return 0;
    return std::atan2(dy, dx);
}

void SetAgentSpeed(Agent& a, Real s) {
    const double h = static_cast<double>(AgentHeading(a));
    a.DX = s * static_cast<Real>(std::cos(h));
    a.DY = s * static_cast<Real>(std::sin(h));
}

void SetAgentHeading(Agent& a, Real theta) {
    const Real v = AgentSpeed(a);
    const double t = static_cast<double>(theta);
    a.DX = v * static_cast<Real>(std::cos(t));
    a.DY = v * static_cast<Real>(std::sin(t));
}

void PlaceWorldGeometry(World& w, int width, int height) {
    w.WorldWidth = width;
    w.SunX = width / 2;
    w.CursorX = width / 2;
    w.WorldHeight = height;
    w.SunY = height / 2;
    w.CursorY = height / 2;

    // Sizes come from the monitor, but the API takes any int: the products and
    // differences are worked out in 64 bits, so no size can overflow them.
    const std::int64_t wide = width, high = height;
    const std::int32_t right = ToInt32(wide - 20), bottom = ToInt32(high - 20);
    w.Repulsors = {{{20, 20}, {right, 20}, {20, bottom}, {right, bottom}}};

    w.OneSun.X = width / 2;
    w.OneSun.Y = height / 2;
    w.TwinSunA.X = (2 * wide) / 5;
    w.TwinSunA.Y = height / 2;
    w.TwinSunB.X = (3 * wide) / 5;
    w.TwinSunB.Y = height / 2;
    w.SystemSun.X = width / 2;
    w.SystemSun.Y = height / 2;

    // The planets' reference positions on their orbits at the current step.
    const Real marsR = 0.11395L * height;
    const Real jupiterR = 0.3893L * height;
    const Real marsTheta = w.IterationCount * 0.004387889425186485L;
    const Real jupiterTheta = w.IterationCount * 0.0012843565373747752L;
    w.MarsBody.X = w.SystemSun.X + marsR * std::cos(static_cast<double>(marsTheta));
    w.MarsBody.Y = w.SystemSun.Y + marsR * std::sin(static_cast<double>(marsTheta));
    w.JupiterBody.X = w.SystemSun.X + jupiterR * std::cos(static_cast<double>(jupiterTheta));
    w.JupiterBody.Y = w.SystemSun.Y + jupiterR * std::sin(static_cast<double>(jupiterTheta));
}

int ClampPopulation(int n) {
    return std::clamp(n, 1, MaxAgents);
}

}  // namespace swarm
