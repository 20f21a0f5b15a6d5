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
    state.counters["ns_per_agent"] = benchmark::Counter(static_cast<double>(state.iterations()) * w->PopulationSize,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepWorld)->ArgNames({"agents", "rule"})->Args({100, 0})->Args({300, 0})->Args({700, 0})->Args({700, 7});

// Rule 7 in the Infinite space with every other agent flung out near 1e160,
// where the squared gaps overflow: those turns are undone and skipped every
// step, and the step must cost no more than an ordinary one.
static void BM_StepWorldFarFlung(benchmark::State& state) {
    auto w = std::make_unique<World>();
    NullDrawer d;
    PlaceWorldGeometry(*w, 1920, 1080);
    Randomize(*w, 12345);
    w->PopulationSize = 700;
    w->Rule = 7;
    w->SpaceMode = 2;
    ResetPopulation(*w, d);
    for (int i = 0; i < 700; ++i) w->Agents[i].SeekTarget = (i + 1) % 700;
    for (int i = 0; i < 700; i += 2) {
        w->Agents[i].X *= 1e157L;
        w->Agents[i].Y *= -1e157L;
    }
    for (auto _ : state) {
        StepWorld(*w, d);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_agent"] = benchmark::Counter(static_cast<double>(state.iterations()) * w->PopulationSize,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepWorldFarFlung);

BENCHMARK_MAIN();
