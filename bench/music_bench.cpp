// What the music costs the user-interface thread: building the main window
// with the built-in synthesiser against building it with an output that does
// nothing (the synthesiser starts on its own thread, so the two should match),
// and one tick of the musicians. Runs headless: QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>

#include "music/fluid_synth_output.h"
#include "music/musicians.h"
#include "ui/Unit1.h"

using namespace swarm;

namespace {

struct NoDevices : MidiDevices {
    std::vector<MidiDevice> List() override { return {{BuiltInSynthesizerId, BuiltInSynthesizerName}}; }
    std::unique_ptr<MidiOutput> Open(int, const std::string&, MidiStatusChanged) override {
        return SilentMidiOutput({MidiState::Ready, {}});
    }
};

void BM_ConstructWindow(benchmark::State& state) {
    NoDevices none;
    MidiDevices* previous = SetMidiDevices(state.range(0) == 0 ? &none : nullptr);
    for (auto _ : state) {
        auto form = std::make_unique<TForm1>();
        state.PauseTiming();
        form.reset();  // waits for the synthesiser's start, untimed
        state.ResumeTiming();
    }
    SetMidiDevices(previous);
}
BENCHMARK(BM_ConstructWindow)->ArgName("builtin_synth")->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_MusicTick(benchmark::State& state) {
    World w;
    Music m;
    FluidSynthOptions offline;
    offline.AudioDrivers.clear();
    m.MidiOut = std::make_unique<FluidSynthOutput>(offline);
    static_cast<FluidSynthOutput&>(*m.MidiOut).WaitUntilStarted();
    m.Message.Data2 = NoteVelocity;
    int i = 0;
    for (auto _ : state) {
        SetAgentHeading(w.Agents[0], (i++ % 628) / 100.0 - 3.14);
        w.Agents[0].DX += 1;
        TimerSoundTick(w, m, [](const std::string& line) { benchmark::DoNotOptimize(line.data()); });
    }
}
BENCHMARK(BM_MusicTick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
