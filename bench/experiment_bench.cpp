// A 24-run sweep of 2,000 steps at 700 agents: runs a second on one and on two
// worker threads, and the same runs as bare steps, to show what the sweep's
// machinery (set-up, measures, rows, journal, results) costs; then one run
// against its bare steps, by processor time. Each group is registered
// interleaved, several times over, so a shared machine's slow spells fall on
// all of them; compare the best of each. --benchmark_filter=OneRun runs the
// quick comparison alone.

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/step.h"
#include "experiment/design.h"
#include "experiment/sweep.h"

using namespace swarm;

namespace {

const ExperimentDesign& BenchDesign() {
    static const std::unique_ptr<ExperimentDesign> design = [] {
        auto d = std::make_unique<ExperimentDesign>();
        const std::string text = R"({"format": "swarmlab-experiment", "version": 1,
            "base": {"setup": ")" SWARM_EXAMPLES R"(/01-murmuration.swarm"},
            "vary": [{"setting": "population", "values": [700]}, {"setting": "sightRadius", "values": [40, 80, 120]}],
            "repetitions": 8, "steps": 2000, "measureEvery": 100, "seed": 1})";
        std::string error;
        if (!ReadDesign(text, QDir::tempPath(), *d, error)) throw std::runtime_error(error);
        return d;
    }();
    return *design;
}

void BM_Sweep(benchmark::State& state) {
    const ExperimentDesign& design = BenchDesign();
    QTemporaryDir dir;
    for (auto _ : state) {
        SweepOptions options;
        options.Out = dir.filePath(QStringLiteral("results.csv"));
        options.Jobs = static_cast<int>(state.range(0));
        QFile::remove(JournalPath(options.Out));
        std::ostringstream err;
        if (RunSweep(design, options, err) != 0) state.SkipWithError(err.str().c_str());
    }
    state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * design.Runs()),
                                                      benchmark::Counter::kIsRate);
}

// The same worlds stepped the same number of times, with nothing else.
void BM_BareSteps(benchmark::State& state) {
    const ExperimentDesign& design = BenchDesign();
    for (auto _ : state) {
        for (long long r = 0; r < design.Runs(); ++r) {
            state.PauseTiming();
            std::unique_ptr<World> world = RunStartWorld(design, r);
            state.ResumeTiming();
            for (int s = 0; s < design.Steps; ++s) StepHeadless(*world);
            benchmark::DoNotOptimize(world->Agents[0].X);
        }
    }
    state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * design.Runs()),
                                                      benchmark::Counter::kIsRate);
}

// One run through the machinery (its world made, 21 samples measured and
// written as rows) against the same run's bare steps.
void BM_OneRun(benchmark::State& state) {
    const ExperimentDesign& design = BenchDesign();
    for (auto _ : state) benchmark::DoNotOptimize(RunRows(design, 5).size());
}

void BM_OneRunBareSteps(benchmark::State& state) {
    const ExperimentDesign& design = BenchDesign();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<World> world = RunStartWorld(design, 5);
        state.ResumeTiming();
        for (int s = 0; s < design.Steps; ++s) StepHeadless(*world);
        benchmark::DoNotOptimize(world->Agents[0].X);
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int round = 0; round < 3; ++round) {
        benchmark::RegisterBenchmark("BM_Sweep/jobs:1", BM_Sweep)
            ->Arg(1)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_Sweep/jobs:2", BM_Sweep)
            ->Arg(2)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_BareSteps", BM_BareSteps)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    }
    for (int round = 0; round < 5; ++round) {
        benchmark::RegisterBenchmark("BM_OneRun", BM_OneRun)->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_OneRunBareSteps", BM_OneRunBareSteps)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
