// Steps per second of the running program, side by side in one run, for 700
// and 1000 agents under rules 0, 2 and 18 on the display's world:
//   bare     StepWorld alone, nothing drawn
//   drawn    StepWorld drawing into the back buffer, nothing presented
//   "1"      the real main window running, every step presented
//   "1k"     the window at render interval "1k"
//   "1" copy the window with every presentation copying the whole picture
//            (the reference way of presenting)
// Every column starts from the same population (the rule picked on the panel,
// with its preset) and takes the same number of steps. Needs a display of
// 1920 x 1080: scripts/bench.sh runs it under xvfb-run.
//
// Wall-clock rates suffer from whatever else the machine runs, so the tables
// also give the rates per CPU second: this process's, and that plus the X
// server's for the window columns (found by the display number), since
// presenting costs there too. With repetitions (scripts/bench.sh runs three,
// interleaved), each cell is the best of them.

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include "core/drawer.h"
#include "core/random.h"
#include "core/step.h"
#include "render/raster.h"
#include "render/screen_drawer.h"
#include "ui/Unit1.h"

using namespace swarm;

namespace {

constexpr int kSteps = 400;

enum Column { Bare, Drawn, Every, Thousand, EveryCopying, ColumnCount };
const char* const kColumnNames[] = {"bare", "drawn", "\"1\"", "\"1k\"", "\"1\" copy"};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The X server of our display: the Xvfb whose command line names the display.
long FindXServer() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] != ':') return 0;
    const std::string number = std::string(display).substr(0, std::string(display).find('.'));
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    long found = 0;
    while (const dirent* e = readdir(proc)) {
        const long pid = std::strtol(e->d_name, nullptr, 10);
        if (pid <= 0) continue;
        std::ifstream f("/proc/" + std::string(e->d_name) + "/cmdline", std::ios::binary);
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(f, arg, '\0')) args.push_back(arg);
        if (args.size() < 2 || args[0].find("Xvfb") == std::string::npos) continue;
        for (const std::string& a : args) {
            if (a == number) found = pid;
        }
    }
    closedir(proc);
    return found;
}

double XServerCpuSeconds(long pid) {
    if (pid <= 0) return 0;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long xServer = 0;

// One window per (agents, rule): the rule presets change other settings, so
// every row starts from a fresh form.
std::unique_ptr<TForm1> form;
std::unique_ptr<World> start;
int formAgents = -1, formRule = -1;

void Prepare(int agents, int rule) {
    if (form && formAgents == agents && formRule == rule) return;
    form.reset();
    form = std::make_unique<TForm1>();
    form->show();
    for (int i = 0; i < 200 && !(form->windowHandle() && form->windowHandle()->isExposed()); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    World& w = form->world();
    Randomize(w, 20240611);
    w.PopulationSize = agents;
    form->AgentSettings.RadioGroupRules->SetItemIndex(rule);
    form->AgentSettings.RadioGroupRulesClick();
    form->TimeSpace.ButtonReset->click();
    start = std::make_unique<World>(w);
    formAgents = agents;
    formRule = rule;
}

struct Result {
    double wallRate = 0, cpuRate = 0, ownCpuRate = 0;
};
std::map<std::tuple<int, int, int>, Result> results;  // (agents, rule, column)

void Record(benchmark::State& state, int agents, int rule, Column column, long long steps, double cpu, double ownCpu) {
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["own_cpu_seconds"] = ownCpu;
    state.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["cpu_seconds"] = cpu;
    state.counters["agents"] = agents;
    state.counters["rule"] = rule;
    state.counters["column"] = column;
}

void BM_BareStep(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0)), rule = static_cast<int>(state.range(1));
    Prepare(agents, rule);
    auto w = std::make_unique<World>(*start);
    NullDrawer d;
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        StepWorld(*w, d);
        benchmark::ClobberMemory();
    }
    const double cpu = ProcessCpuSeconds() - cpu0;
    Record(state, agents, rule, Bare, state.iterations(), cpu, cpu);
}

void DrawnStep(benchmark::State& state, int agents, int rule) {
    Prepare(agents, rule);
    auto w = std::make_unique<World>(*start);
    w->RenderInterval = 1 << 30;  // drawn, never presented
    BufferedDrawer d;
    d.Resize(w->WorldWidth, w->WorldHeight);
    RenderAll(*w, d);
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        StepWorld(*w, d);
        benchmark::ClobberMemory();
    }
    const double cpu = ProcessCpuSeconds() - cpu0;
    Record(state, agents, rule, Drawn, state.iterations(), cpu, cpu);
}

void BM_DrawnStep(benchmark::State& state) {
    DrawnStep(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

void Window(benchmark::State& state, int agents, int rule, Column column) {
    Prepare(agents, rule);
    World& w = form->world();
    w = *start;
    form->TimeSpace.RadioGroupRenderInterval->SetItemIndex(column == Thousand ? 3 : 0);
    form->TimeSpace.RadioGroupRenderIntervalClick();
    form->drawer().SetCopyEachPresentation(column == EveryCopying);
    form->TimeSpace.ButtonRenderNow->click();
    QApplication::processEvents(QEventLoop::AllEvents);

    long long steps = 0;
    const long long paints0 = form->PaintBox1->PaintCount();
    const double own0 = ProcessCpuSeconds();
    const double x0 = XServerCpuSeconds(xServer);
    for (auto _ : state) {
        const int target = w.ColorClock + kSteps;
        // Fires at every event dispatch of the run loop and stops it at the target.
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (w.ColorClock >= target) form->TimeSpace.ButtonStop->click();
        });
        watch.start();
        const int before = w.ColorClock;
        form->TimeSpace.ButtonRun->click();
        steps += w.ColorClock - before;
    }
    const double own = ProcessCpuSeconds() - own0;
    const double x = XServerCpuSeconds(xServer) - x0;
    form->drawer().SetCopyEachPresentation(false);
    Record(state, agents, rule, column, steps, own + x, own);
    state.counters["display_paints"] = static_cast<double>(form->PaintBox1->PaintCount() - paints0);
    state.counters["frame_ms"] = form->PaintBox1->FrameMs();
}

void BM_Window(benchmark::State& state) {
    Window(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
           static_cast<Column>(state.range(2)));
}

// The drawn step and the window at "1", 700 agents under rule 2, at each level
// of the fast rasteriser the processor has (range 0), side by side.
constexpr int kLevelAgents = 700, kLevelRule = 2;
std::map<std::pair<int, int>, Result> levelResults;  // (level, column)

template <class Run>
void AtLevel(benchmark::State& state, Run run) {
    const auto level = static_cast<fast_raster::CpuLevel>(state.range(0));
    if (level > fast_raster::ProcessorLevel()) {
        state.SkipWithError("the processor lacks this level");
        return;
    }
    const fast_raster::CpuLevel before = fast_raster::ActiveLevel();
    fast_raster::UseLevel(level);
    run();
    fast_raster::UseLevel(before);
    state.counters["level"] = static_cast<double>(state.range(0));
}

void BM_DrawnStepAtLevel(benchmark::State& state) {
    AtLevel(state, [&] { DrawnStep(state, kLevelAgents, kLevelRule); });
}

void BM_WindowAtLevel(benchmark::State& state) {
    AtLevel(state, [&] { Window(state, kLevelAgents, kLevelRule, Every); });
}

void Rows(benchmark::internal::Benchmark* b, const std::vector<std::vector<int64_t>>& extra) {
    for (int agents : {700, 1000}) {
        for (int rule : {0, 2, 18}) {
            for (const auto& e : extra) {
                std::vector<int64_t> args{agents, rule};
                args.insert(args.end(), e.begin(), e.end());
                b->Args(args);
            }
        }
    }
}

// The console report, then the table.
class SpeedTable : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || !run.aggregate_name.empty()) continue;
            const auto at = [&](const char* name) { return run.counters.at(name).value; };
            const double steps = at("steps");
            const double wall = run.GetAdjustedRealTime() * static_cast<double>(run.iterations) /
                                benchmark::GetTimeUnitMultiplier(run.time_unit);
            Result& r = run.counters.count("level")
                            ? levelResults[{static_cast<int>(at("level")), static_cast<int>(at("column"))}]
                            : results[{static_cast<int>(at("agents")), static_cast<int>(at("rule")),
                                       static_cast<int>(at("column"))}];
            // With repetitions, the best of them.
            const auto best = [](double& cell, double seconds, double n) {
                if (seconds > 0) cell = std::max(cell, n / seconds);
            };
            best(r.wallRate, wall, steps);
            best(r.cpuRate, at("cpu_seconds"), steps);
            best(r.ownCpuRate, at("own_cpu_seconds"), steps);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        Print("Steps per second (wall clock)", &Result::wallRate);
        Print("Steps per CPU second of this process", &Result::ownCpuRate);
        if (xServer > 0) Print("Steps per CPU second of this process and the X server", &Result::cpuRate);
        PrintLevels();
    }

private:
    // Wall clock as in the tables above; beside it the rates per CPU second of
    // this process ("1" also with the X server's), which a busy machine
    // disturbs less.
    static void PrintLevels() {
        if (levelResults.empty()) return;
        std::printf(
            "\nBy level of the fast rasteriser, %d agents, rule %d, steps per second: wall clock | per CPU "
            "second | \"1\" with the X server's CPU\n",
            kLevelAgents, kLevelRule);
        std::printf("%-7s %8s %8s %7s | %8s %8s %7s | %8s %7s\n", "level", "drawn", "\"1\"", "1/drawn", "drawn",
                    "\"1\"", "1/drawn", "\"1\"+X", "1/drawn");
        for (int level = 2; level >= 0; --level) {
            const auto drawn = levelResults.find({level, Drawn}), every = levelResults.find({level, Every});
            if (drawn == levelResults.end() || every == levelResults.end()) continue;
            const Result &d = drawn->second, &e = every->second;
            const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
            std::printf("%-7s %8.1f %8.1f %7.2f | %8.1f %8.1f %7.2f | %8.1f %7.2f\n",
                        fast_raster::LevelName(static_cast<fast_raster::CpuLevel>(level)), d.wallRate, e.wallRate,
                        ratio(e.wallRate, d.wallRate), d.ownCpuRate, e.ownCpuRate, ratio(e.ownCpuRate, d.ownCpuRate),
                        e.cpuRate, ratio(e.cpuRate, d.ownCpuRate));
        }
    }
    static void Print(const char* title, double Result::*rate) {
        std::printf("\n%s, %d steps each\n", title, kSteps);
        std::printf("%6s %4s", "agents", "rule");
        for (const char* name : kColumnNames) std::printf(" %9s", name);
        std::printf(" %9s %9s %9s %9s\n", "1/bare", "1k/bare", "1k/drawn", "1/1copy");
        for (int agents : {700, 1000}) {
            for (int rule : {0, 2, 18}) {
                double v[ColumnCount] = {};
                for (int c = 0; c < ColumnCount; ++c) {
                    const auto it = results.find({agents, rule, c});
                    v[c] = it == results.end() ? 0 : it->second.*rate;
                }
                std::printf("%6d %4d", agents, rule);
                for (double x : v) std::printf(" %9.1f", x);
                const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
                std::printf(" %9.2f %9.2f %9.2f %9.2f\n", ratio(v[Every], v[Bare]), ratio(v[Thousand], v[Bare]),
                            ratio(v[Thousand], v[Drawn]), ratio(v[Every], v[EveryCopying]));
            }
        }
    }
};

}  // namespace

BENCHMARK(BM_BareStep)
    ->ArgNames({"agents", "rule"})
    ->Apply([](benchmark::internal::Benchmark* b) { Rows(b, {{}}); })
    ->Iterations(kSteps)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawnStep)
    ->ArgNames({"agents", "rule"})
    ->Apply([](benchmark::internal::Benchmark* b) { Rows(b, {{}}); })
    ->Iterations(kSteps)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Window)
    ->ArgNames({"agents", "rule", "column"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        Rows(b, {{Every}, {Thousand}, {EveryCopying}});
    })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_DrawnStepAtLevel)->ArgName("level")->DenseRange(0, 2)->Iterations(kSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowAtLevel)
    ->ArgName("level")
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    xServer = FindXServer();
    benchmark::AddCustomContext("drawing level", fast_raster::ActiveLevelName());
    SpeedTable reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    form.reset();
    return 0;
}
