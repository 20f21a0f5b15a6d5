// Time of one step with a drawer that does nothing, per step and per agent.

#include <benchmark/benchmark.h>

#include <memory>

#include "core/population.h"
#include "core/random.h"
#include "core/step.h"

using namespace swarm;

static void BM_StepWorld(benchmark::State& state) {
    auto w = std::make_unique<World>();
    NullDrawer d;
    PlaceWorldGeometry(*w, 1920, 1080);
    Randomize(*w, 12345);
    w->PopulationSize = static_cast<int>(state.range(0));
    w->Rule = static_cast<int>(state.range(1));
    ResetPopulation(*w, d);
    for (auto _ : state) {
        StepWorld(*w, d);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_agent"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * w->PopulationSize,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepWorld)->ArgNames({"agents", "rule"})->Args({100, 0})->Args({300, 0})->Args({700, 0});

BENCHMARK_MAIN();
