// The recorder's speed, side by side in one run:
//   encode   frames a second through the colour conversion and the encoder at
//            1920 x 1080, for libx264's "ultrafast" and "veryfast" presets and
//            the MPEG-4 Part 2 fallback, on pictures of a running world
//   window   the real main window at render interval "1" (700 agents, rule 2)
//            for a few seconds: without a recording; recording with the world
//            first (the encoder below the world's priority, frames repeated
//            when it falls behind); recording with the video first (the world
//            waits for the encoder). For each: steps a second, the frames in
//            the file, how many of them repeat a picture, and how much of the
//            time the world waited
//   stop     how long "Stop Recording" holds the window's thread after about
//            ten seconds of recording a running world at 1920 x 1080, with notes
// Needs a display of 1920 x 1080: scripts/bench.sh runs it under xvfb-run.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include "core/drawer.h"
#include "core/population.h"
#include "core/random.h"
#include "core/step.h"
#include "record/live_recorder.h"
#include "record/video_writer.h"
#include "render/screen_drawer.h"
#include "ui/Unit1.h"
#include "ui/dialogs.h"

using namespace swarm;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kPictures = 90;
constexpr double kWindowSeconds = 4;
constexpr double kStopSeconds = 10;

const char* const kEncoders[] = {"x264 ultrafast", "x264 veryfast", "mpeg4"};

std::map<int, double> encodeRates;      // encoder -> frames a second
std::map<int, double> encodeCpuRates;   // encoder -> frames a CPU second (all threads)
std::map<int, double> encodeKilobytes;  // encoder -> size of the file written
const char* const kWindowModes[] = {"not recording", "world first", "video first"};
std::map<int, double> windowRates;  // mode -> steps a second
std::map<int, RecordingSummary> windowRecordings;
struct StopFigures {
    double blockedMs = 0, finishedMs = 0;
    QString report;
};
std::optional<StopFigures> stopFigures;

// A world of the display's size, 700 agents under rule 2, seeded and drawn into `d`.
std::unique_ptr<World> RunningWorld(BufferedDrawer& d) {
    auto w = std::make_unique<World>();
    Randomize(*w, 20240611);
    PlaceWorldGeometry(*w, kWidth, kHeight);
    w->PopulationSize = 700;
    w->Rule = 2;
    d.Resize(kWidth, kHeight);
    ResetPopulation(*w, d);
    return w;
}

// Pictures of that world running.
const std::vector<QImage>& Pictures() {
    static std::vector<QImage> pictures;
    if (!pictures.empty()) return pictures;
    BufferedDrawer d;
    const std::unique_ptr<World> w = RunningWorld(d);
    for (int i = 0; i < kPictures; ++i) {
        StepWorld(*w, d);
        pictures.push_back(d.Buffer().Image().copy());
    }
    return pictures;
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_Encode(benchmark::State& state) {
    const int encoder = static_cast<int>(state.range(0));
    const std::vector<QImage>& pictures = Pictures();
    QTemporaryDir dir;
    long long frames = 0;
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        VideoWriter writer;
        VideoWriterOptions o;
        o.Path = dir.filePath(QStringLiteral("bench.mp4"));
        o.Width = kWidth;
        o.Height = kHeight;
        o.Sound = false;
        o.ForceFallback = encoder == 2;
        o.Preset = encoder == 1 ? "veryfast" : "ultrafast";
        const auto t0 = std::chrono::steady_clock::now();
        if (!writer.Open(o)) {
            state.SkipWithError(writer.Error().toStdString().c_str());
            return;
        }
        for (const QImage& p : pictures) writer.WriteFrame(p);
        if (!writer.Finish()) {
            state.SkipWithError(writer.Error().toStdString().c_str());
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += ProcessCpuSeconds() - cpu0;
        frames += writer.FramesWritten();
        encodeKilobytes[encoder] = static_cast<double>(QFileInfo(o.Path).size()) / 1000;
    }
    state.counters["frames_per_second"] = frames / seconds;
    state.counters["frames_per_cpu_second"] = frames / cpu;
    encodeRates[encoder] = std::max(encodeRates[encoder], frames / seconds);
    encodeCpuRates[encoder] = std::max(encodeCpuRates[encoder], frames / cpu);
}

// The save dialog answered with a file in a temporary folder; nothing else is asked.
struct PathDialogs : Dialogs {
    QString path;
    std::optional<QString> SaveFileName(QWidget*, const FileDialogOptions&) override { return path; }
    std::optional<QString> OpenFileName(QWidget*, const FileDialogOptions&) override { return std::nullopt; }
    std::optional<TColor> PickColor(QWidget*, TColor) override { return std::nullopt; }
    void ShowError(QWidget*, const QString& message) override {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
};

void BM_Window(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const bool recording = mode != 0;
    QTemporaryDir dir;
    PathDialogs dialogs;
    dialogs.path = dir.filePath(QStringLiteral("live.mp4"));
    auto form = std::make_unique<TForm1>(&dialogs);
    form->show();
    for (int i = 0; i < 200 && !(form->windowHandle() && form->windowHandle()->isExposed()); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    World& w = form->world();
    Randomize(w, 20240611);
    w.PopulationSize = 700;
    form->AgentSettings.RadioGroupRules->SetItemIndex(2);
    form->AgentSettings.RadioGroupRulesClick();
    form->TimeSpace.ButtonReset->click();
    form->SetRecordingVideoFirst(mode == 2);
    if (recording) form->RecordVideo1->trigger();

    long long steps = 0;
    double seconds = 0;
    for (auto _ : state) {
        QTimer::singleShot(static_cast<int>(kWindowSeconds * 1000), form.get(),
                           [&] { form->TimeSpace.ButtonStop->click(); });
        const int before = w.ColorClock;
        const auto t0 = std::chrono::steady_clock::now();
        form->TimeSpace.ButtonRun->click();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        steps += w.ColorClock - before;
    }
    if (recording) {
        form->RecordVideo1->trigger();
        for (int i = 0; i < 12000 && form->IsFinishingRecording(); ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const RecordingSummary& s = form->LastRecordingSummary();
        windowRecordings[mode] = s;
        state.counters["frames"] = static_cast<double>(s.Frames);
        state.counters["repeated"] = static_cast<double>(s.Frames - s.Pictures);
        state.counters["held_share"] = s.Seconds > 0 ? s.HeldSeconds / s.Seconds : 0;
    }
    state.counters["steps_per_second"] = steps / seconds;
    windowRates[mode] = steps / seconds;
    form.reset();
}

// Ten seconds of a running world recorded as the window records it (the world
// steps as fast as it can, a note every tenth of a second), then the stop.
void BM_Stop(benchmark::State& state) {
    QTemporaryDir dir;
    StopFigures figures;
    for (auto _ : state) {
        BufferedDrawer d;
        const std::unique_ptr<World> w = RunningWorld(d);
        LiveRecorder recorder;
        LiveRecordingOptions o;
        o.Path = dir.filePath(QStringLiteral("stop.mp4"));
        o.Width = kWidth;
        o.Height = kHeight;
        QString error;
        if (!recorder.Start(o, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        double nextNote = 0;
        int note = 0;
        while (recorder.Elapsed() < kStopSeconds) {
            StepWorld(*w, d);
            recorder.Capture(d.Buffer().Image());
            if (recorder.Elapsed() >= nextNote) {
                recorder.Tap(0x00640090u | ((60u + note++ % 24) << 8));
                nextNote += 0.1;
            }
        }
        // What "Stop Recording" does on the window's thread; the worker finishes the file behind it.
        std::promise<void> finished;
        const auto t0 = std::chrono::steady_clock::now();
        recorder.RequestStop([&finished] { finished.set_value(); });
        figures.blockedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        finished.get_future().wait();
        figures.finishedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const RecordingSummary s = recorder.Stop();
        figures.report = s.Ok ? s.Text() : s.Error;
    }
    state.counters["stop_blocks_ms"] = figures.blockedMs;
    state.counters["finished_after_ms"] = figures.finishedMs;
    stopFigures = figures;
}

class SpeedTable : public benchmark::ConsoleReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nEncoding at %dx%d, %d pictures of a running world (700 agents, rule 2)\n", kWidth, kHeight,
                    kPictures);
        std::printf("%-16s %14s %18s %10s\n", "encoder", "frames/s", "frames/CPU s", "file kB");
        for (const auto& [e, rate] : encodeRates) {
            std::printf("%-16s %14.1f %18.1f %10.0f\n", kEncoders[e], rate, encodeCpuRates[e], encodeKilobytes[e]);
        }
        std::printf("\nThe window at \"1\" (700 agents, rule 2), %.0f s each\n", kWindowSeconds);
        std::printf("%-14s %9s %8s %9s %10s %12s\n", "", "steps/s", "frames", "repeated", "repeated%", "world waited");
        for (const auto& [mode, rate] : windowRates) {
            std::printf("%-14s %9.1f", kWindowModes[mode], rate);
            if (windowRecordings.count(mode)) {
                const RecordingSummary& s = windowRecordings[mode];
                const long long repeated = s.Frames - s.Pictures;
                std::printf(" %8lld %9lld %9.0f%% %11.0f%%", s.Frames, repeated,
                            s.Frames > 0 ? 100.0 * static_cast<double>(repeated) / static_cast<double>(s.Frames) : 0,
                            s.Seconds > 0 ? 100 * s.HeldSeconds / s.Seconds : 0);
            }
            std::printf("\n");
        }
        for (const auto& [mode, s] : windowRecordings) {
            std::printf("%s: %s\n", kWindowModes[mode], s.Text().toLocal8Bit().constData());
        }
        if (stopFigures) {
            std::printf("\nStopping after %.0f s of recording at %dx%d (700 agents, rule 2, notes)\n", kStopSeconds,
                        kWidth, kHeight);
            std::printf("%18s %22s\n", "window blocked ms", "file finished after ms");
            std::printf("%18.3f %22.1f\n", stopFigures->blockedMs, stopFigures->finishedMs);
            std::printf("%s\n", stopFigures->report.toLocal8Bit().constData());
        }
    }
};

}  // namespace

BENCHMARK(BM_Encode)->ArgName("encoder")->DenseRange(0, 2)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Window)->ArgName("mode")->DenseRange(0, 2)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stop)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SpeedTable reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
