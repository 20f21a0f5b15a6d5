// All the swarm's measures against the step they watch, side by side in one
// run: 700 agents under rule 2 on a 1920 x 1080 toroidal world, seeded as the
// window opens, at the start (a swarm) and after 1500 steps (a flock, where
// every agent has many others in sight). The table gives the measures' time
// as a share of the step's, beside it the time of the way they were worked
// out before (bench/measures_before.cpp) on the same worlds, and the time of
// the sines and cosines alone that the centre on the torus needs.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "core/drawer.h"
#include "core/measures.h"
#include "core/population.h"
#include "core/random.h"
#include "core/step.h"
#include "measures_before.h"

using namespace swarm;

namespace {

std::unique_ptr<World> Scene(int steps) {
    auto w = std::make_unique<World>();
    NullDrawer d;
    Randomize(*w, 20240611);
    PlaceWorldGeometry(*w, 1920, 1080);
    w->PopulationSize = 700;
    w->Rule = 2;
    ResetPopulation(*w, d);
    for (int i = 0; i < steps; ++i) StepWorld(*w, d);
    return w;
}

std::map<std::pair<int, int>, double> best;  // (steps before, 0 step / 1 measures / 2 before) -> fastest ns

void BM_Rule2Step(benchmark::State& state) {
    const int before = static_cast<int>(state.range(0));
    auto start = Scene(before);
    auto w = std::make_unique<World>(*start);
    NullDrawer d;
    int n = 0;
    for (auto _ : state) {
        // Every step from the same world, so both sides see the same agents.
        if (++n % 50 == 0) {
            state.PauseTiming();
            *w = *start;
            state.ResumeTiming();
        }
        StepWorld(*w, d);
        benchmark::ClobberMemory();
    }
}

void BM_AllMeasures(benchmark::State& state) {
    const int before = static_cast<int>(state.range(0));
    auto w = Scene(before);
    MeasureScratch scratch;
    SwarmMeasures m;
    for (auto _ : state) {
        m = MeasureSwarm(*w, scratch);
        benchmark::DoNotOptimize(m);
    }
    state.counters["polarization"] = m.Polarization;
    state.counters["mean_neighbours"] = m.MeanNeighbours;
}

void BM_AllMeasuresBefore(benchmark::State& state) {
    const int before = static_cast<int>(state.range(0));
    auto w = Scene(before);
    BeforeScratch scratch;
    SwarmMeasures m;
    for (auto _ : state) {
        m = MeasureSwarmBefore(*w, scratch);
        benchmark::DoNotOptimize(m);
    }
    state.counters["polarization"] = m.Polarization;
    state.counters["mean_neighbours"] = m.MeanNeighbours;
}

// A floor under the measures on the torus: the sine and cosine of every
// agent's two coordinates, which the circular mean of the centre sums and
// which stay the library's own so the centre keeps its bits.
void BM_CentreTrig(benchmark::State& state) {
    const int before = static_cast<int>(state.range(0));
    auto w = Scene(before);
    const int n = ActiveCount(*w);
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = static_cast<double>(w->Agents[i].X);
        y[i] = static_cast<double>(w->Agents[i].Y);
    }
    const double turnX = 2 * std::numbers::pi / w->WorldWidth, turnY = 2 * std::numbers::pi / w->WorldHeight;
    for (auto _ : state) {
        double cosX = 0, sinX = 0, cosY = 0, sinY = 0;
        for (int i = 0; i < n; ++i) {
            cosX += std::cos(x[i] * turnX);
            sinX += std::sin(x[i] * turnX);
            cosY += std::cos(y[i] * turnY);
            sinY += std::sin(y[i] * turnY);
        }
        benchmark::DoNotOptimize(cosX + sinX + cosY + sinY);
    }
}

class ShareTable : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || !run.aggregate_name.empty()) continue;
            const std::string& name = run.run_name.function_name;
            const int which = name == "BM_AllMeasures"         ? 1
                              : name == "BM_AllMeasuresBefore" ? 2
                              : name == "BM_CentreTrig"        ? 3
                                                               : 0;
            const int steps = std::stoi(run.run_name.args.substr(run.run_name.args.find(':') + 1));
            const double ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            auto [it, fresh] = best.try_emplace({steps, which}, ns);
            if (!fresh && ns < it->second) it->second = ns;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n700 agents, rule 2, 1920x1080 toroidal; fastest of the repetitions\n");
        std::printf("%12s %14s %14s %8s %14s %8s %14s %8s\n", "after steps", "rule-2 step us", "measures us", "share",
                    "before us", "share", "centre trig us", "share");
        const auto share = [](double part, double whole) { return whole > 0 ? 100 * part / whole : 0; };
        for (const int steps : {0, 1500}) {
            const double step = best[{steps, 0}], measures = best[{steps, 1}], before = best[{steps, 2}];
            const double trig = best[{steps, 3}];
            std::printf("%12d %14.1f %14.1f %7.1f%% %14.1f %7.1f%% %14.1f %7.1f%%\n", steps, step / 1e3, measures / 1e3,
                        share(measures, step), before / 1e3, share(before, step), trig / 1e3, share(trig, step));
        }
    }
};

}  // namespace

BENCHMARK(BM_Rule2Step)->ArgName("after")->Arg(0)->Arg(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllMeasures)->ArgName("after")->Arg(0)->Arg(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllMeasuresBefore)->ArgName("after")->Arg(0)->Arg(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CentreTrig)->ArgName("after")->Arg(0)->Arg(1500)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ShareTable reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
