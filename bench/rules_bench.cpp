// One step of every rule at 700 agents, with the neighbour scans through the
// position mirror and through the whole table. Both runs take the same number
// of steps from the same seed, and the scans agree to the bit, so they walk the
// same trajectory; the table at the end sets the two times side by side.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

#include "core/population.h"
#include "core/random.h"
#include "core/rules.h"
#include "core/step.h"

using namespace swarm;

namespace {

constexpr int Agents = 700;
constexpr int Steps = 150;

void Prepare(World& w, int rule, bool reference) {
    NullDrawer d;
    PlaceWorldGeometry(w, 1920, 1080);
    Randomize(w, 20240611);
    w.PopulationSize = Agents;
    w.Rule = rule;
    w.ReferenceScan = reference;
    // The settings the rule selector's presets give these rules.
    const RuleKind kind = RuleOf(w);
    if (UsesGravitation(kind)) w.Gravitation = 1000;
    if (IsOrbitRule(kind)) w.SpaceMode = ToInt(SpaceKind::EvolveRandom);
    if (kind == RuleKind::FallToEarth) w.SpaceMode = ToInt(SpaceKind::Bounded);
    ResetPopulation(w, d);
    for (int i = 0; i < Agents; ++i) w.Agents[i].SeekTarget = (i + 1) % Agents;
    if (HasPlanets(kind)) PlacePlanets(w);
}

void BM_RuleStep(benchmark::State& state) {
    const int rule = static_cast<int>(state.range(0));
    const bool reference = state.range(1) != 0;
    auto w = std::make_unique<World>();
    NullDrawer d;
    Prepare(*w, rule, reference);
    for (auto _ : state) {
        StepWorld(*w, d);
        benchmark::ClobberMemory();
    }
    state.counters["rule"] = rule;
    state.counters["reference"] = reference ? 1 : 0;
}

void RuleArgs(benchmark::internal::Benchmark* b) {
    for (int rule = 0; rule < RuleCount; ++rule) {
        b->Args({rule, 0});
        b->Args({rule, 1});
    }
}

BENCHMARK(BM_RuleStep)
    ->ArgNames({"rule", "reference"})
    ->Apply(RuleArgs)
    ->Iterations(Steps)
    ->Unit(benchmark::kMicrosecond);

// The console report, then one line per rule: fast, reference, and their ratio.
class SideBySide : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // One figure per rule and kind: the run itself, or with repetitions their median.
        const bool repeated = runs.size() > 1;
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (repeated ? run.aggregate_name != "median" : !run.aggregate_name.empty()) continue;
            const auto rule = static_cast<int>(run.counters.at("rule").value);
            const bool reference = run.counters.at("reference").value != 0;
            (reference ? reference_ : fast_)[rule] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nStep time at %d agents, microseconds per step\n", Agents);
        std::printf("%4s %12s %12s %8s\n", "rule", "fast", "reference", "ratio");
        for (const auto& [rule, fast] : fast_) {
            const auto ref = reference_.find(rule);
            if (ref == reference_.end()) continue;
            std::printf("%4d %12.1f %12.1f %8.2f\n", rule, fast, ref->second, fast / ref->second);
        }
    }

private:
    std::map<int, double> fast_, reference_;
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
