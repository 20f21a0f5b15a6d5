// Writing and reading the set-up text of a world of 700 stepped agents.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/drawer.h"
#include "core/population.h"
#include "core/random.h"
#include "core/step.h"
#include "persist/setup.h"

namespace {

using namespace swarm;

// Builds the world the benchmarks share: seed 7 at 1920 by 1080 with 700 agents, reset and then
// stepped 50 times, so the set-up text holds a population that has moved on from its reset state.
std::unique_ptr<Setup> SteppedSetup() {
    auto s = NewSetup();
    NullDrawer d;
    Randomize(s->world, 7);
    PlaceWorldGeometry(s->world, 1920, 1080);
    s->world.PopulationSize = 700;
    ResetPopulation(s->world, d);
    for (int k = 0; k < 50; ++k) StepWorld(s->world, d);
    return s;
}

void BM_FormatSetup700(benchmark::State& state) {
    const auto s = SteppedSetup();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = FormatSetup(*s);
        // Only the last text's length is kept; it becomes the bytes counter after the loop.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FormatSetup700)->Unit(benchmark::kMillisecond);

void BM_ReadSetup700(benchmark::State& state) {
    // The text is formatted once outside the loop and every iteration reads it into the same out,
    // so only ReadSetup is timed.
    const std::string text = FormatSetup(*SteppedSetup());
    auto out = NewSetup();
    for (auto _ : state) {
        SetupError error;
        benchmark::DoNotOptimize(ReadSetup(text, *out, error));
    }
}
BENCHMARK(BM_ReadSetup700)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
