// libFuzzer target for the set-up reader and the examples' recipe reader. Any
// input must either be refused with a message, or give a set-up (or recipe)
// within its ranges whose text, read again, gives the same text. A crash, a hang, a sanitizer report
// or a broken promise below is a defect.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/world.h"
#include "persist/example_recipe.h"
#include "persist/setup.h"

namespace {

using namespace swarm;

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SetupError error;
    if (LooksLikeExampleRecipe(text)) {
        ExampleRecipe recipe, again;
        if (!ReadExampleRecipe(text, recipe, error)) {
            Require(!error.Message.empty());
            return 0;
        }
        for (const ExampleStep& step : recipe.Start) {
            Require(step.X >= 0 && step.X <= 1 && step.Y >= 0 && step.Y <= 1);
            Require(step.What != ExampleStep::Kind::ColorAll || !step.Colors.empty());
        }
        const std::string written = FormatExampleRecipe(recipe);
        Require(ReadExampleRecipe(written, again, error));
        Require(FormatExampleRecipe(again) == written);
        return 0;
    }
    static auto setup = NewSetup();
    static auto again = NewSetup();
    if (!ReadSetup(text, *setup, error)) {
        Require(!error.Message.empty());
        return 0;
    }
    const World& w = setup->world;
    Require(w.PopulationSize >= 1 && w.PopulationSize <= MaxAgents);
    Require(w.Rule >= 0 && w.Rule < RuleCount);
    Require(w.NearestIndex >= 0 && w.NearestIndex < MaxAgents);
    Require(w.PickedAgent >= 0 && w.PickedAgent < MaxAgents);
    for (const SetupSetting& s : SetupSettings()) {
        const int v = s.Get(*setup);
        if (s.Kind == SettingKind::Whole && s.Values.empty()) Require(v >= s.Min && v <= s.Max);
    }
    for (const Agent& a : w.Agents) {
        Require(std::isfinite(a.X) && std::isfinite(a.Y) && std::isfinite(a.DX) && std::isfinite(a.DY));
        for (const Point& p : a.Triangle) Require(p.x >= -(1 << 20) && p.x <= (1 << 20));
    }

    const std::string written = FormatSetup(*setup);
    Require(ReadSetup(written, *again, error));
    Require(FormatSetup(*again) == written);
    return 0;
}
