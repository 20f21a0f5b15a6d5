#include "persist/example_recipe.h"

#include <algorithm>
#include <cmath>

#include "core/drawer.h"
#include "core/modes.h"
#include "core/population.h"
#include "core/random.h"
#include "core/rules.h"
#include "core/step.h"

namespace swarm {

namespace {

int At(double fraction, int size) {
    return static_cast<int>(std::lround(fraction * size));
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
    }
}

}  // namespace

std::unique_ptr<Setup> MakeExampleSetup(const ExampleRecipe& r, int width, int height) {
    auto s = std::make_unique<Setup>(*r.Settings);
    World& w = s->world;
    NullDrawer d;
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
