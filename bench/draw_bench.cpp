// What drawing and presenting cost beside the rules: full steps with the
// screen drawer and with a drawer that does nothing, the erase-and-draw pass
// alone (with the fast rasteriser and the reference one, set side by side at
// the end), and one presentation, on a 1920 x 1080 world.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "core/population.h"
#include "core/random.h"
#include "core/step.h"
#include "render/agent_drawing.h"
#include "render/raster.h"
#include "render/screen_drawer.h"

using namespace swarm;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr const char* kPassArgs[] = {"shape", "pen", "size", "reference"};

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

// The same with thin lines, the drawing reading each agent's position and
// velocity just after the step has moved it.
static void BM_StepThinLines(benchmark::State& state) {
    BufferedDrawer d;
    d.Resize(kWidth, kHeight);
    auto w = SeededWorld(d, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    w->ShapeMode = 3;
    for (auto _ : state) {
        StepWorld(*w, d);
        benchmark::ClobberMemory();
    }
    PerAgent(state, w->PopulationSize);
}
BENCHMARK(BM_StepThinLines)->ArgNames({"agents", "rule"})->Args({700, 0})->Args({700, 2});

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

// Erase and draw every agent once, by shape (3 is the anaglyph here, 4 the thin
// line), pen width and size, with the fast rasteriser and with the reference one.
static void BM_DrawPass(benchmark::State& state) {
    BufferedDrawer d;
    d.Resize(kWidth, kHeight);
    auto w = SeededWorld(d, 700, 0);
    const int shape = static_cast<int>(state.range(0));
    w->ShapeMode = shape == 3 ? 0 : shape == 4 ? 3 : shape;
    w->Stereo3D = shape == 3;
    w->AgentSize = static_cast<int>(state.range(2));
    d.SetPenWidth(static_cast<int>(state.range(1)));
    d.Buffer().SetReferenceRaster(state.range(3) != 0);
    for (int i = 0; i < 700; ++i) {
        Agent& a = w->Agents[i];
        a.Z = a.Y;
        a.PrevX = a.X - a.DX;  // the last move, for the thin line
        a.PrevY = a.Y - a.DY;
        d.DrawAgent(*w, a);
    }
    for (auto _ : state) {
        for (int i = 0; i < 700; ++i) {
            d.EraseAgent(*w, w->Agents[i]);
            d.DrawAgent(*w, w->Agents[i]);
        }
        benchmark::ClobberMemory();
    }
    PerAgent(state, 700);
    for (int i = 0; i < 4; ++i) state.counters[kPassArgs[i]] = static_cast<double>(state.range(i));
}
BENCHMARK(BM_DrawPass)
    ->ArgNames({kPassArgs[0], kPassArgs[1], kPassArgs[2], kPassArgs[3]})
    ->ArgsProduct({{0}, {1}, {10, 20}, {0, 1}})
    ->ArgsProduct({{1, 2, 3, 4}, {1}, {10}, {0, 1}})
    ->ArgsProduct({{2}, {1}, {20}, {0, 1}})
    ->ArgsProduct({{0, 2, 4}, {2, 3, 4}, {10}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The triangle pass with plain stores and, where the processor has them, with
// masked ones (the default there): the rows of a fill, and small triangles
// whole, fill and outline, row by row.
static void BM_TriangleRowStores(benchmark::State& state) {
    const bool masked = state.range(2) != 0;
    if (masked && !fast_raster::MaskedRunsSupported()) {
        state.SkipWithError("no masked stores on this processor");
        return;
    }
    fast_raster::UseMaskedRuns(masked);
    BufferedDrawer d;
    d.Resize(kWidth, kHeight);
    auto w = SeededWorld(d, 700, 0);
    w->AgentSize = static_cast<int>(state.range(0));
    d.SetPenWidth(static_cast<int>(state.range(1)));
    for (int i = 0; i < 700; ++i) d.DrawAgent(*w, w->Agents[i]);
    for (auto _ : state) {
        for (int i = 0; i < 700; ++i) {
            d.EraseAgent(*w, w->Agents[i]);
            d.DrawAgent(*w, w->Agents[i]);
        }
        benchmark::ClobberMemory();
    }
    fast_raster::UseMaskedRuns(true);
    PerAgent(state, 700);
    state.counters["size"] = static_cast<double>(state.range(0));
    state.counters["pen"] = static_cast<double>(state.range(1));
    state.counters["masked"] = masked;
}
BENCHMARK(BM_TriangleRowStores)
    ->ArgNames({"size", "pen", "masked"})
    ->ArgsProduct({{10, 20}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The rasteriser alone: the same 700 triangles (or squares) of the pass above
// erased and drawn again straight on the canvas, with the agents' own colours
// and a black outline, so the agent arithmetic the two passes share is left out.
static void BM_RasterPass(benchmark::State& state) {
    BufferedDrawer d;
    d.Resize(kWidth, kHeight);
    auto w = SeededWorld(d, 700, 0);
    const int shape = static_cast<int>(state.range(0));
    w->ShapeMode = shape;
    w->AgentSize = static_cast<int>(state.range(2));
    BackBuffer& canvas = d.Buffer();
    canvas.SetPenWidth(static_cast<int>(state.range(1)));
    canvas.SetReferenceRaster(state.range(3) != 0);
    std::vector<TColor> colors(700);
    for (int i = 0; i < 700; ++i) {
        d.DrawAgent(*w, w->Agents[i]);
        colors[static_cast<std::size_t>(i)] = w->CurrentColor;
    }
    const int corners = shape == 2 ? 4 : 3;
    for (auto _ : state) {
        for (int i = 0; i < 700; ++i) {
            const Agent& a = w->Agents[i];
            const Point* figure = shape == 2 ? a.Square : a.Triangle;
            canvas.SetPenColor(clBlack);
            canvas.SetBrushColor(clBlack);
            canvas.Polygon(figure, corners, a.Tag);
            canvas.SetBrushColor(colors[static_cast<std::size_t>(i)]);
            canvas.Polygon(figure, corners, a.Tag);
        }
        benchmark::ClobberMemory();
    }
    PerAgent(state, 700);
    // Shapes 5 and 7 in the table: the raster-only twins of 0 and 2.
    state.counters[kPassArgs[0]] = shape + 5;
    for (int i = 1; i < 4; ++i) state.counters[kPassArgs[i]] = static_cast<double>(state.range(i));
}
BENCHMARK(BM_RasterPass)
    ->ArgNames({kPassArgs[0], kPassArgs[1], kPassArgs[2], kPassArgs[3]})
    ->ArgsProduct({{0, 2}, {1}, {10, 20}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The pixels alone: the 700 triangles of the raster pass (size 10, pen 1) as
// the runs of pixels each covers, found beforehand from the reference's
// drawing of it on a blank picture, then erased and painted again run by run
// with plain stores. Whatever works a figure's pixels out, writing them costs
// at least this; the rest of a pass is that working out and the agents' own
// arithmetic.
static void BM_TrianglePixels(benchmark::State& state) {
    BufferedDrawer d;
    d.Resize(kWidth, kHeight);
    auto w = SeededWorld(d, 700, 0);
    w->AgentSize = 10;
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(kWidth) * kHeight, 0);
    const RasterTarget blank{bits.data(), kWidth, kWidth, kHeight};
    struct Run {
        std::size_t first;
        int count;
    };
    std::vector<Run> runs;
    std::vector<std::size_t> agentRuns{0};  // agent i's runs: agentRuns[i] .. agentRuns[i + 1] - 1
    std::vector<QRgb> colors;
    std::vector<double> crossings;
    for (int i = 0; i < 700; ++i) {
        Agent& a = w->Agents[i];
        d.DrawAgent(*w, a);
        colors.push_back(ToRgb32(w->CurrentColor));
        reference_raster::Polygon(blank, a.Triangle, 3, {0xFFFFFFFFu, 1, true, 0xFFFFFFFFu}, crossings);
        const PointBounds b = BoundsOf(a.Triangle, 3);
        for (int y = std::max(b.top - 1, 0); y <= std::min(b.bottom + 1, kHeight - 1); ++y) {
            std::uint32_t* row = blank.Row(y);
            for (int x = std::max(b.left - 1, 0); x <= std::min(b.right + 1, kWidth - 1); ++x) {
                if (row[x] == 0) continue;
                int last = x;
                while (last + 1 < kWidth && row[last + 1] != 0) ++last;
                runs.push_back({static_cast<std::size_t>(y) * kWidth + x, last - x + 1});
                std::fill(row + x, row + last + 1, 0u);
                x = last;
            }
        }
        agentRuns.push_back(runs.size());
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < 700; ++i) {
            for (std::size_t r = agentRuns[i]; r < agentRuns[i + 1]; ++r)
                std::fill_n(bits.data() + runs[r].first, runs[r].count, 0xFF000000u);
            for (std::size_t r = agentRuns[i]; r < agentRuns[i + 1]; ++r)
                std::fill_n(bits.data() + runs[r].first, runs[r].count, colors[i]);
        }
        benchmark::ClobberMemory();
    }
    PerAgent(state, 700);
    state.counters["pixels"] = 1;
}
BENCHMARK(BM_TrianglePixels)->Unit(benchmark::kMicrosecond);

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

namespace {

// The console report, then the draw passes side by side: fast, reference and
// their ratio, from CPU time, which a busy machine disturbs less than the clock
// (with --benchmark_repetitions, from the medians).
class SideBySide : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // One figure per pass: the run itself, or with repetitions their median.
            const bool repeated = runs.size() > 1;
            if (run.error_occurred) continue;
            if (repeated ? run.aggregate_name != "median" : !run.aggregate_name.empty()) continue;
            if (run.counters.count("pixels")) {
                pixels_ = run.GetAdjustedCPUTime();
                continue;
            }
            if (run.counters.count("masked")) {
                const std::pair<int, int> key{static_cast<int>(run.counters.at("size").value),
                                              static_cast<int>(run.counters.at("pen").value)};
                (run.counters.at("masked").value != 0 ? masked_ : plain_)[key] = run.GetAdjustedCPUTime();
                continue;
            }
            if (!run.counters.count("reference")) continue;
            const Key key{static_cast<int>(run.counters.at("shape").value),
                          static_cast<int>(run.counters.at("pen").value),
                          static_cast<int>(run.counters.at("size").value)};
            (run.counters.at("reference").value != 0 ? reference_ : fast_)[key] = run.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf(
            "\nDraw pass of 700 agents, erase and draw (raster rows: the canvas calls alone), microseconds of CPU "
            "time\n");
        std::printf("%-12s %4s %5s %10s %10s %7s\n", "figure", "pen", "size", "fast", "reference", "ratio");
        static const char* const names[] = {"triangle",  "var triangle", "square", "anaglyph",
                                            "thin line", "raster tri",   "",       "raster sq"};
        for (const auto& [key, fast] : fast_) {
            const auto ref = reference_.find(key);
            if (ref == reference_.end()) continue;
            const auto [shape, pen, size] = key;
            std::printf("%-12s %4d %5d %10.1f %10.1f %7.2f\n", names[shape], pen, size, fast, ref->second,
                        fast / ref->second);
        }
        PrintTriangleBudget();
        if (masked_.empty()) return;
        std::printf("\nTriangle pass by plain and by masked stores, microseconds of CPU time\n");
        std::printf("%5s %4s %10s %10s %7s\n", "size", "pen", "plain", "masked", "ratio");
        for (const auto& [key, masked] : masked_) {
            const auto plain = plain_.find(key);
            if (plain == plain_.end()) continue;
            std::printf("%5d %4d %10.1f %10.1f %7.2f\n", key.first, key.second, plain->second, masked,
                        masked / plain->second);
        }
    }

private:
    using Key = std::tuple<int, int, int>;

    // Where the one-pixel size-10 triangle's pass goes, against a pass of 0.30
    // of the reference's: the agents' own arithmetic (the pass less the canvas
    // calls alone), the pixels alone, and what that leaves for working out
    // each of the 1,400 figures (700 erased, 700 drawn).
    void PrintTriangleBudget() const {
        const Key pass{0, 1, 10}, raster{5, 1, 10};
        if (pixels_ <= 0 || !fast_.count(pass) || !reference_.count(pass) || !fast_.count(raster)) return;
        const double goal = 0.30 * reference_.at(pass);
        const double agents = fast_.at(pass) - fast_.at(raster);
        const double left = goal - agents - pixels_;
        std::printf("\nTriangle 10, pen 1, microseconds of CPU time: 0.30 of the reference pass %.1f; the agents'\n"
                    "own arithmetic %.1f; the pixels alone %.1f; left to work out 1,400 figures %.1f (%.1f ns each)\n",
                    goal, agents, pixels_, left, left * 1000 / 1400);
    }

    std::map<Key, double> fast_, reference_;
    double pixels_ = 0;
    std::map<std::pair<int, int>, double> plain_, masked_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SideBySide reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
