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

// The size-10 triangle pass at each level of the fast rasteriser, side by
// side in one run, with pens 1 to 4; a level the processor lacks is skipped.
static void BM_LevelPass(benchmark::State& state) {
    const auto level = static_cast<fast_raster::CpuLevel>(state.range(1));
    if (level > fast_raster::ProcessorLevel()) {
        state.SkipWithError("the processor lacks this level");
        return;
    }
    const fast_raster::CpuLevel before = fast_raster::ActiveLevel();
    fast_raster::UseLevel(level);
    BufferedDrawer d;
    d.Resize(kWidth, kHeight);
    auto w = SeededWorld(d, 700, 0);
    w->AgentSize = 10;
    d.SetPenWidth(static_cast<int>(state.range(0)));
    for (int i = 0; i < 700; ++i) d.DrawAgent(*w, w->Agents[i]);
    for (auto _ : state) {
        for (int i = 0; i < 700; ++i) {
            d.EraseAgent(*w, w->Agents[i]);
            d.DrawAgent(*w, w->Agents[i]);
        }
        benchmark::ClobberMemory();
    }
    fast_raster::UseLevel(before);
    PerAgent(state, 700);
    state.counters["pen"] = static_cast<double>(state.range(0));
    state.counters["level"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_LevelPass)
    ->ArgNames({"pen", "level"})
    ->ArgsProduct({{1, 2, 3, 4}, {2, 1, 0}})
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
            if (run.counters.count("level")) {
                levels_[{static_cast<int>(run.counters.at("level").value),
                         static_cast<int>(run.counters.at("pen").value)}] = run.GetAdjustedCPUTime();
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
        PrintLevels();
    }

private:
    using Key = std::tuple<int, int, int>;

    // The floor of the one-pixel size-10 triangle's pass: the agents' own
    // arithmetic (the pass less the canvas calls alone) and the pixels alone.
    // Zero when a part is missing from the run.
    double TriangleFloor() const {
        const Key pass{0, 1, 10}, raster{5, 1, 10};
        if (pixels_ <= 0 || !fast_.count(pass) || !fast_.count(raster)) return 0;
        return fast_.at(pass) - fast_.at(raster) + pixels_;
    }

    // The size-10 triangle's pass at each level: pen 1 against the floor,
    // pens 2 to 4 against the reference.
    void PrintLevels() const {
        const double floor = TriangleFloor();
        if (floor > 0) {
            const Key pass{0, 1, 10}, raster{5, 1, 10};
            std::printf(
                "\nTriangle 10, pen 1, microseconds of CPU time: the agents' own arithmetic %.1f + the pixels "
                "alone %.1f = the floor %.1f\n",
                fast_.at(pass) - fast_.at(raster), pixels_, floor);
        }
        if (levels_.empty()) return;
        std::printf(
            "\nTriangle 10 pass by level, microseconds of CPU time (pen 1 against the floor, pens 2 to 4 "
            "against the reference)\n");
        std::printf("%-7s %8s %7s", "level", "pen 1", "/floor");
        for (int pen = 2; pen <= 4; ++pen) std::printf(" %7s%d %6s", "pen ", pen, "/ref");
        std::printf("\n");
        for (int level = 2; level >= 0; --level) {
            if (!levels_.count({level, 1})) continue;
            const double one = levels_.at({level, 1});
            std::printf("%-7s %8.1f %7.2f", fast_raster::LevelName(static_cast<fast_raster::CpuLevel>(level)), one,
                        floor > 0 ? one / floor : 0.0);
            for (int pen = 2; pen <= 4; ++pen) {
                const auto it = levels_.find({level, pen});
                const auto ref = reference_.find({0, pen, 10});
                const double t = it == levels_.end() ? 0 : it->second;
                std::printf(" %8.1f %6.2f", t, ref == reference_.end() || t == 0 ? 0.0 : t / ref->second);
            }
            std::printf("\n");
        }
    }

    std::map<Key, double> fast_, reference_;
    double pixels_ = 0;
    std::map<std::pair<int, int>, double> levels_;  // (level, pen)
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("drawing level", fast_raster::ActiveLevelName());
    SideBySide reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
