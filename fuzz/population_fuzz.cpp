// libFuzzer target for the population file's reader. Any input must either be
// refused with a line (or as a whole, for its encoding) and a reason, or give
// values within their ranges that land inside the agent table and are written
// and read back unchanged. A crash, a hang, a sanitizer report or a broken
// promise below is a defect.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/world.h"
#include "persist/population_text.h"

namespace {

using namespace swarm;

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

bool Finite(const StoredAgent& a) {
    return std::isfinite(a.X) && std::isfinite(a.Y) && std::isfinite(a.DX) && std::isfinite(a.DY);
}

int LinesIn(std::string_view text) {
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++lines;
    }
    return lines;
}

// The population bar's rule at a given position: a size it moves to is
// clamped to 3..700, a size it does not move to is taken as it is.
AgentsHeldBy BarAt(int position) {
    return [position](int size) {
        const int moved = size < MinPopulation ? MinPopulation : (size > MaxPopulation ? MaxPopulation : size);
        return moved != position ? moved : size;
    };
}

void Check(std::string_view text, const AgentsHeldBy& held) {
    static auto file = std::make_unique<PopulationText>();
    PopulationTextError error;
    if (!ReadPopulation(text, held, *file, error)) {
        // Line 0: the whole file is refused, for its encoding.
        Require(error.Line == 0 ? error.What.ends_with("text; save it as plain text")
                                : error.Line >= 1 && error.Line <= LinesIn(text));
        Require(!error.What.empty());
        return;
    }
    Require(file->PopulationSize >= 1 && file->PopulationSize <= MaxAgents);
    Require(file->Rule >= 0 && file->Rule < RuleCount);
    Require(file->AgentsHeld >= 1 && file->AgentsHeld <= MaxAgents);
    for (Real b : file->Bodies) Require(std::isfinite(b));
    for (int i = 0; i < MaxAgents; ++i) {
        if (!file->Filled[i]) continue;
        Require(i < file->AgentsHeld && i < file->PopulationSize);
        Require(Finite(file->Agents[i]));
    }

    // On the heap, so a store past the table's end is seen by the sanitizer.
    static auto w = std::make_unique<World>();
    static auto w2 = std::make_unique<World>();
    static auto again = std::make_unique<PopulationText>();
    w->Agents = {};
    StorePopulationHeader(*w, *file);
    StoreAgentLines(*w, *file);
    const std::string written = FormatPopulation(*w);

    Require(ReadPopulation(written, {}, *again, error));
    StorePopulationHeader(*w2, *again);
    StoreAgentLines(*w2, *again);
    Require(FormatPopulation(*w2) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check(text, {});
    Check(text, BarAt(300));
    Check(text, BarAt(MaxPopulation));
    return 0;
}
