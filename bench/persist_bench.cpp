// Time to write and to read (and check) a population file of 300 and 700 agents.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/population.h"
#include "core/random.h"
#include "persist/population_text.h"

using namespace swarm;

namespace {

// Builds a 1920 x 1080 world with a fixed seed, so every run, and each size, formats the same
// agents.
std::unique_ptr<World> Seeded(int agents) {
    auto w = std::make_unique<World>();
    NullDrawer d;
    PlaceWorldGeometry(*w, 1920, 1080);
    Randomize(*w, 12345);
    w->PopulationSize = agents;
    ResetPopulation(*w, d);
    return w;
}

}  // namespace

static void BM_FormatPopulation(benchmark::State& state) {
    // The world is built outside the loop, so only formatting is timed.
    const auto w = Seeded(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(FormatPopulation(*w));
}
BENCHMARK(BM_FormatPopulation)->ArgName("agents")->Arg(300)->Arg(700);

static void BM_ReadPopulation(benchmark::State& state) {
    // The text is formatted once, before timing, from a world used only for this; the loop times
    // reading and checking alone.
    const std::string text = FormatPopulation(*Seeded(static_cast<int>(state.range(0))));
    auto file = std::make_unique<PopulationText>();
    PopulationTextError error;
    for (auto _ : state) {
        // A failed read stops this benchmark with the reader's message.
        if (!ReadPopulation(text, {}, *file, error)) state.SkipWithError(error.Message().c_str());
        benchmark::ClobberMemory();
    }
    // Each iteration reads the whole text, so the reported rate is bytes read per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadPopulation)->ArgName("agents")->Arg(300)->Arg(700);

BENCHMARK_MAIN();
