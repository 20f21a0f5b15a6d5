#pragma once

// An example is a recipe, not a snapshot: its settings, a seed, and what is
// done to the fresh world before it runs. The world is made when the example
// opens, at the size of the display it opens on, so an example fits any screen.
// A set-up saved from it is an ordinary set-up, exact as ever.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands.h"
#include "core/world.h"
#include "persist/setup.h"

namespace swarm {

inline constexpr const char* ExampleFormatName = "swarmlab-example";
/// The newest recipe version this program reads and the one it writes.
inline constexpr int ExampleVersion = 1;

/// One thing done to the freshly seeded world, in the recipe's order.
struct ExampleStep {
    enum class Kind {
        FixCursor,           ///< the cursor point fixed at (X, Y)
        Obstacle,            ///< the next obstacle's top-left corner at (X, Y)
        Launch,              ///< the launch `From`
        FormRightLane,       ///< everyone onto the centre line, heading right
        SetDirection,        ///< the direction reset at `Value` (× 0.0001 rad)
        SetVelocity,         ///< the velocity reset at `Value` (× 0.001 px a step)
        ColorAll,            ///< agent i takes Colors[i mod size]
        Follow139Hierarchy,  ///< agent i seeks (i - 1) / 3
        FollowNext,          ///< agent i seeks i + 1, the last agent 0
        SeekTarget,          ///< agent `Agent` seeks agent `Value`; seeking itself, it goes straight on
        Ring                 ///< everyone round a circle in index order, each behind the next
    };
    Kind What = Kind::FixCursor;
    double X = 0.5, Y = 0.5;  ///< fractions of the world's width and height, 0..1
    /// Ring: the radius, a fraction of the world's smaller side, 0..0.5.
    double Radius = 0.35;
    Launch From = Launch::Radius;
    /// SetDirection, SetVelocity: the panel's value; Ring: the speed along the
    /// circle, × 0.001 px a step, clockwise on the screen; SeekTarget: the target.
    int Value = 0;
    int Agent = 0;  ///< SeekTarget: the agent whose target is set
    std::vector<TColor> Colors;
    friend bool operator==(const ExampleStep&, const ExampleStep&) = default;
};

struct ExampleRecipe {
    /// The name, the description and every setting; the world in it holds
    /// settings only (a missing setting has its default).
    std::unique_ptr<Setup> Settings = NewSetup();
    std::uint64_t Seed = 1;
    std::vector<ExampleStep> Start;
    /// Steps taken before the example is shown, 0..100000.
    int WarmUp = 0;
};

/// The recipe's text, UTF-8, lines ended by "\n": the set-up's head and
/// settings, then the seed, the start and the warm-up.
std::string FormatExampleRecipe(const ExampleRecipe& r);

/// True when the text is a recipe rather than a set-up (its "format").
bool LooksLikeExampleRecipe(std::string_view text);

/// Reads and checks the whole text, with the set-up's limits and messages.
bool ReadExampleRecipe(std::string_view text, ExampleRecipe& out, SetupError& error);

/// The example's world made at width × height: seeded, placed for the size,
/// populated, the start carried out, warmed up. The same recipe and size give
/// the same set-up, bit for bit.
std::unique_ptr<Setup> MakeExampleSetup(const ExampleRecipe& r, int width, int height);

}  // namespace swarm
