#include "persist/example_recipe.h"

#include <algorithm>
#include <cmath>

#include "core/drawer.h"
#include "core/modes.h"
#include "core/perception.h"
#include "core/population.h"
#include "core/random.h"
#include "core/rules.h"
#include "core/step.h"

namespace swarm {

namespace {

int At(double fraction, int size) {
    return static_cast<int>(std::lround(fraction * size));
}

// A ring road: agent i + 1 just ahead of agent i, the last just behind agent 0,
// all at one speed along the circle. Each agent's gap to the next is known from
// the start, so the rules that follow the gap begin from a steady road.
void FormRing(const ExampleStep& step, World& w, Drawer& d) {
    constexpr Real Pi = 3.141592653589793238462643383279502884L;
    const int n = ActiveCount(w);
    if (n == 0) return;
    const Real cx = At(step.X, w.WorldWidth), cy = At(step.Y, w.WorldHeight);
    const Real radius = step.Radius * std::min(w.WorldWidth, w.WorldHeight);
    const Real speed = step.Value * 0.001L;
    for (int i = 0; i < n; ++i) {
        Agent& a = w.Agents[static_cast<std::size_t>(i)];
        const Real theta = 2 * Pi * i / n;
        a.X = cx + radius * std::cos(theta);
        a.Y = cy + radius * std::sin(theta);
        a.PrevX = a.X;
        a.PrevY = a.Y;
        a.DX = -speed * std::sin(theta);
        a.DY = speed * std::cos(theta);
    }
    for (int i = 0; i < n; ++i) {
        Agent& a = w.Agents[static_cast<std::size_t>(i)];
        const double gap = AgentDistance(w, i, WrapIndex(w, i + 1));
        a.Spacing = a.PrevSpacing = gap;
        a.Headway = a.PrevHeadway = gap;
    }
    RenderAll(w, d);
}

void Carry(const ExampleStep& step, World& w, Drawer& d) {
    switch (step.What) {
        case ExampleStep::Kind::FixCursor:
            w.CursorFixed = true;
            w.CursorX = At(step.X, w.WorldWidth);
            w.CursorY = At(step.Y, w.WorldHeight);
            break;
        case ExampleStep::Kind::Obstacle: {
            // As ctrl-clicks place them: the next of the three, round again after a fourth.
            w.ObstacleClickCount %= 4;
            if (w.ObstacleClickCount < 3) {
                ObstacleRect& o = w.Obstacles[static_cast<std::size_t>(w.ObstacleClickCount)];
                o.Left = At(step.X, w.WorldWidth);
                o.Top = At(step.Y, w.WorldHeight);
                o.Visible = true;
            } else {
                for (ObstacleRect& o : w.Obstacles) o.Visible = false;
            }
            ++w.ObstacleClickCount;
            break;
        }
        case ExampleStep::Kind::Launch: LaunchAgents(w, d, step.From); break;
        case ExampleStep::Kind::FormRightLane: FormRightLane(w, d); break;
        case ExampleStep::Kind::SetDirection: SetDirection(w, step.Value); break;
        case ExampleStep::Kind::SetVelocity: SetVelocity(w, step.Value); break;
        case ExampleStep::Kind::ColorAll:
            for (int i = 0; i < MaxAgents; ++i) {
                w.Agents[static_cast<std::size_t>(i)].Color =
                    step.Colors[static_cast<std::size_t>(i) % step.Colors.size()];
            }
            break;
        case ExampleStep::Kind::Follow139Hierarchy: Follow139Hierarchy(w); break;
        case ExampleStep::Kind::FollowNext: FollowNext(w); break;
        case ExampleStep::Kind::SeekTarget:
            w.Agents[static_cast<std::size_t>(step.Agent)].SeekTarget = step.Value;
            break;
        case ExampleStep::Kind::Ring: FormRing(step, w, d); break;
    }
}

}  // namespace

std::unique_ptr<Setup> MakeExampleSetup(const ExampleRecipe& r, int width, int height) {
    auto s = std::make_unique<Setup>(*r.Settings);
    World& w = s->world;
    HeadlessDrawer d;
    Randomize(w, r.Seed);
    PlaceWorldGeometry(w, width, height);
    // What the panel's handlers derive from the settings as they move.
    w.MeasureRadius = std::min(w.MeasureRadius, height);
    w.Gravitation = static_cast<Real>(w.Independence);
    SetLaunchVelocityMilli(w, w.LaunchVelocityMilli);
    w.Stereo3D = ColorModeOf(w) == ColorKind::StereoAnaglyph;
    ResetPopulation(w, d);
    // After the seeding, as choosing the rule does: the planets take agents 0 and 1.
    if (HasPlanets(RuleOf(w))) PlacePlanets(w);
    for (const ExampleStep& step : r.Start) Carry(step, w, d);
    for (int k = 0; k < r.WarmUp; ++k) StepWorld(w, d);
    return s;
}

}  // namespace swarm
