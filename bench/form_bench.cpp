// Steps per second of the running program: the real main window, 700 agents
// under rule 2, stepped through the window's own run loop with every event
// dispatch, presentation and repaint. Needs a display: on a machine without
// one, run it as  xvfb-run -s "-screen 0 1920x1080x24" build/bench/form_bench

#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include "ui/Unit1.h"

using namespace swarm;

namespace {

TForm1* form = nullptr;

void BM_RunningWindow(benchmark::State& state) {
    const int renderItem = static_cast<int>(state.range(0));
    const int stepsPerRun = 500;
    World& w = form->world();
    w.PopulationSize = 700;
    w.Rule = 2;
    form->RadioGroupRenderInterval->SetItemIndex(renderItem);
    form->ButtonReset->click();

    long long steps = 0;
    for (auto _ : state) {
        const int target = w.ColorClock + stepsPerRun;
        // Fires at every event dispatch of the run loop and stops it at the target.
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (w.ColorClock >= target) form->ButtonStop->click();
        });
        watch.start();
        const int before = w.ColorClock;
        form->ButtonRun->click();
        steps += w.ColorClock - before;
    }
    state.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["world"] = w.WorldWidth * 10000.0 + w.WorldHeight;
}
BENCHMARK(BM_RunningWindow)
    ->ArgName("render_item")
    ->Arg(0)   // "1": every step presented
    ->Arg(3)   // "1k"
    ->Iterations(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<TForm1>();
    form = window.get();
    form->show();
    for (int i = 0; i < 200 && !(form->windowHandle() && form->windowHandle()->isExposed()); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
