// What drawing and presenting cost beside the rules: full steps with the
// screen drawer and with a drawer that does nothing, the erase-and-draw pass
// alone, and one presentation, on a 1920 x 1080 world.

#include <benchmark/benchmark.h>

#include <memory>

#include "core/population.h"
#include "core/random.h"
#include "core/step.h"
#include "render/agent_drawing.h"
#include "render/screen_drawer.h"

using namespace swarm;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

std::unique_ptr<World> SeededWorld(Drawer& d, int agents, int rule) {
    auto w = std::make_unique<World>();
    PlaceWorldGeometry(*w, kWidth, kHeight);
    Randomize(*w, 12345);
    w->PopulationSize = agents;
    w->Rule = rule;
    ResetPopulation(*w, d);
    return w;
}

void PerAgent(benchmark::State& state, int agents) {
    state.counters["ns_per_agent"] = benchmark::Counter(static_cast<double>(state.iterations()) * agents,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// A step as the running program does it: erase, rule, move, draw, present every step.
static void BM_StepDrawn(benchmark::State& state) {
    BufferedDrawer d;
    d.Resize(kWidth, kHeight);
    auto w = SeededWorld(d, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        StepWorld(*w, d);
        benchmark::ClobberMemory();
    }
    PerAgent(state, w->PopulationSize);
}
BENCHMARK(BM_StepDrawn)->ArgNames({"agents", "rule"})->Args({700, 0})->Args({700, 2});

// The same steps with nothing drawn: the difference is the drawing's share.
static void BM_StepHeadless(benchmark::State& state) {
    NullDrawer d;
    auto w = SeededWorld(d, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        StepWorld(*w, d);
        benchmark::ClobberMemory();
    }
    PerAgent(state, w->PopulationSize);
}
BENCHMARK(BM_StepHeadless)->ArgNames({"agents", "rule"})->Args({700, 0})->Args({700, 2});

// Erase and draw every agent once, by shape (3 is the anaglyph here) and pen width.
static void BM_DrawPass(benchmark::State& state) {
    BufferedDrawer d;
    d.Resize(kWidth, kHeight);
    auto w = SeededWorld(d, 700, 0);
    const int shape = static_cast<int>(state.range(0));
    w->ShapeMode = shape == 3 ? 0 : shape;
    w->Stereo3D = shape == 3;
    d.SetPenWidth(static_cast<int>(state.range(1)));
    for (int i = 0; i < 700; ++i) {
        w->Agents[i].Z = w->Agents[i].Y;
        d.DrawAgent(*w, w->Agents[i]);
    }
    for (auto _ : state) {
        for (int i = 0; i < 700; ++i) {
            d.EraseAgent(*w, w->Agents[i]);
            d.DrawAgent(*w, w->Agents[i]);
        }
        benchmark::ClobberMemory();
    }
    PerAgent(state, 700);
}
BENCHMARK(BM_DrawPass)
    ->ArgNames({"shape", "pen"})
    ->Args({0, 1})
    ->Args({0, 4})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({2, 4})
    ->Args({3, 1});

// What presenting adds to a step at render interval 1: one figure drawn in a
// step that presents, then the presentation with the measure-radius lines and
// the counters. The reference way copies the whole picture at every presentation.
static void BM_PresentStep(benchmark::State& state) {
    BufferedDrawer d;
    d.SetCopyEachPresentation(state.range(0) != 0);
    d.Resize(kWidth, kHeight);
    auto w = SeededWorld(d, 700, 0);
    w->MeasureRadius = 200;
    for (auto _ : state) {
        d.BeginStep(true);
        d.DrawAgent(*w, w->Agents[0]);
        d.PresentStep(*w);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_PresentStep)->ArgName("copy_each")->Arg(0)->Arg(1);

// The full redraw: clear, erase and draw all, present.
static void BM_RenderAll(benchmark::State& state) {
    BufferedDrawer d;
    d.Resize(kWidth, kHeight);
    auto w = SeededWorld(d, 700, 0);
    for (auto _ : state) {
        RenderAll(*w, d);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderAll);

BENCHMARK_MAIN();
