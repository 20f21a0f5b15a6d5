#include "record/offline_render.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <vector>

#include "core/drawer.h"
#include "core/population.h"
#include "core/random.h"
#include "core/step.h"
#include "music/musicians.h"
#include "persist/population_file.h"
#include "persist/world_file.h"
#include "record/live_recorder.h"
#include "record/sound_track.h"
#include "record/video_writer.h"

namespace swarm {

namespace {

constexpr int kLargestSide = 16384;

std::optional<long long> WholeNumber(const QString& text, long long min, long long max) {
    bool ok = false;
    const long long n = text.toLongLong(&ok);
    if (!ok || n < min || n > max) return std::nullopt;
    return n;
}

std::string Local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

}  // namespace

QStringList CommandLineArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

bool WantsOfflineRender(const QStringList& arguments) {
    for (const QString& a : arguments) {
        if (a == QLatin1String("--render") || a.startsWith(QLatin1String("--render="))) return true;
    }
    return false;
}

QString RenderUsage() {
    return QStringLiteral(
        "Usage: swarmlab --render OUT.mp4 --steps N [--frame-every K] [--fps F] [FILE]\n"
        "Runs the world N steps without a window and writes one video frame every K steps.\n"
        "  --render OUT.mp4    the video file to write (H.264 and AAC in MP4)\n"
        "  --steps N           world steps to run (at least 1)\n"
        "  --frame-every K     one frame after every K steps (default 1)\n"
        "  --fps F             frames a second of video (default 30)\n"
        "  --size WxH          the world's size in pixels (default 1920x1080; a set-up keeps its own)\n"
        "  --seed S            the random seed (default 1): the same inputs give the same frames\n"
        "  --music             the musicians play; their notes are the sound track\n"
        "  --notes-per-second R  the musicians' rate, 1 to 6 (default: the set-up's, else 6)\n"
        "  --mpeg4             encode MPEG-4 Part 2 instead of H.264\n"
        "  FILE                a set-up (.swarm) or a population file to start from\n");
}

RenderArguments ParseRenderArguments(const QStringList& arguments) {
    RenderArguments result;
    OfflineRenderOptions o;
    bool haveOutput = false, haveSteps = false;
    const auto fail = [&result](const QString& why) {
        result.Error = why;
        return result;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        QString value;
        bool inlineValue = false;
        if (name.startsWith(QLatin1String("--"))) {
            const qsizetype eq = name.indexOf(u'=');
            if (eq > 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
                inlineValue = true;
            }
        }
        const auto takeValue = [&]() -> bool {
            if (inlineValue) return true;
            if (i + 1 >= arguments.size()) return false;
            value = arguments[++i];
            return true;
        };
        const auto noValue = [&] { return !inlineValue; };
        if (name == QLatin1String("--render")) {
            if (!takeValue() || value.isEmpty()) return fail(QStringLiteral("--render needs an output file"));
            o.Output = value;
            haveOutput = true;
        } else if (name == QLatin1String("--steps")) {
            if (!takeValue()) return fail(QStringLiteral("--steps needs a number"));
            const auto n = WholeNumber(value, 1, 1'000'000'000'000LL);
            if (!n) return fail(QStringLiteral("--steps: \"%1\" is not a whole number of at least 1").arg(value));
            o.Steps = *n;
            haveSteps = true;
        } else if (name == QLatin1String("--frame-every")) {
            if (!takeValue()) return fail(QStringLiteral("--frame-every needs a number"));
            const auto n = WholeNumber(value, 1, 1'000'000'000);
            if (!n) return fail(QStringLiteral("--frame-every: \"%1\" is not a whole number of at least 1").arg(value));
            o.FrameEvery = static_cast<int>(*n);
        } else if (name == QLatin1String("--fps")) {
            if (!takeValue()) return fail(QStringLiteral("--fps needs a number"));
            const auto n = WholeNumber(value, 1, 240);
            if (!n) return fail(QStringLiteral("--fps: \"%1\" is not a whole number from 1 to 240").arg(value));
            o.Fps = static_cast<int>(*n);
        } else if (name == QLatin1String("--size")) {
            if (!takeValue()) return fail(QStringLiteral("--size needs WIDTHxHEIGHT"));
            const QStringList sides = value.toLower().split(u'x');
            const auto w = sides.size() == 2 ? WholeNumber(sides[0], 1, kLargestSide) : std::nullopt;
            const auto h = sides.size() == 2 ? WholeNumber(sides[1], 1, kLargestSide) : std::nullopt;
            if (!w || !h)
                return fail(QStringLiteral("--size: \"%1\" is not WIDTHxHEIGHT, each from 1 to %2")
                                .arg(value)
                                .arg(kLargestSide));
            o.Width = static_cast<int>(*w);
            o.Height = static_cast<int>(*h);
        } else if (name == QLatin1String("--seed")) {
            if (!takeValue()) return fail(QStringLiteral("--seed needs a number"));
            bool ok = false;
            const qulonglong seed = value.toULongLong(&ok);
            if (!ok) return fail(QStringLiteral("--seed: \"%1\" is not a whole number").arg(value));
            o.Seed = seed;
        } else if (name == QLatin1String("--notes-per-second")) {
            if (!takeValue()) return fail(QStringLiteral("--notes-per-second needs a number"));
            const auto n = WholeNumber(value, 1, 6);
            if (!n)
                return fail(QStringLiteral("--notes-per-second: \"%1\" is not a whole number from 1 to 6").arg(value));
            o.NotesPerSecond = static_cast<int>(*n);
        } else if (name == QLatin1String("--music") && noValue()) {
            o.Music = true;
        } else if (name == QLatin1String("--mpeg4") && noValue()) {
            o.ForceFallback = true;
        } else if (name.startsWith(u'-') && name != QLatin1String("-")) {
            return fail(QStringLiteral("unknown option \"%1\"").arg(arguments[i]));
        } else {
            if (!o.Input.isEmpty())
                return fail(QStringLiteral("only one FILE can be given (\"%1\" and \"%2\")").arg(o.Input, name));
            o.Input = name;
        }
    }
    if (!haveOutput) return fail(QStringLiteral("--render OUT.mp4 is missing"));
    if (!haveSteps) return fail(QStringLiteral("--steps N is missing"));
    result.Options = std::move(o);
    return result;
}

bool LoadOfflineScene(const OfflineRenderOptions& options, OfflineScene& scene, BufferedDrawer& drawer,
                      QString& error) {
    // As the window opens: seeded, placed for its size, populated, drawn.
    World& w = *scene.world;
    Randomize(w, options.Seed);
    PlaceWorldGeometry(w, options.Width, options.Height);
    drawer.Resize(w.WorldWidth, w.WorldHeight);
    ResetPopulation(w, drawer);
    RenderAll(w, drawer);
    scene.MusicOn = options.Music;
    scene.SoundIntervalMs = 1000 / std::clamp(options.NotesPerSecond > 0 ? options.NotesPerSecond : 6, 1, 6);
    if (options.Input.isEmpty()) return true;

    // The population bar of a window that is not there: moving it re-seeds as its handler does.
    int barPosition = w.PopulationSize;
    const PopulationBar bar{MinPopulation, MaxPopulation, [&barPosition] { return barPosition; },
                            [&](int size) {
                                const int position = std::clamp(size, MinPopulation, MaxPopulation);
                                if (position == barPosition) return;
                                barPosition = position;
                                w.PreviousPopulation = w.PopulationSize;
                                w.PopulationSize = position;
                                if (w.PopulationSize < w.PreviousPopulation) drawer.RefreshDisplay();
                                ResetPopulation(w, drawer);
                            }};
    WorldFile file;
    const FileResult read = ReadWorldFile(options.Input, AgentsHeldByBar(bar), file);
    if (!read) {
        error = read.Error;
        return false;
    }

    // A set-up replaces the whole world, its size and settings included, as
    // Open Set-up does; its music plays unless the command line adds to it.
    if (file.setup) {
        const Setup& s = *file.setup;
        StoreSetupWorld(w, s);
        drawer.Resize(w.WorldWidth, w.WorldHeight);
        drawer.SetPenWidth(w.PenWidth);
        scene.MusicOn = options.Music || w.MusicOn;
        const int notes = options.NotesPerSecond > 0 ? options.NotesPerSecond : s.Panel.NotesPerSecond;
        scene.SoundIntervalMs = 1000 / std::clamp(notes, 1, 6);
        RenderAll(w, drawer);
        return true;
    }

    // A population file as " Agents " Open takes it: redrawn, applied, one step, redrawn.
    RenderAll(w, drawer);
    ApplyPopulation(w, *file.population, bar);
    StepWorld(w, drawer);
    RenderAll(w, drawer);
    return true;
}

int RunOfflineRender(const OfflineRenderOptions& options, std::ostream& err) {
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    const auto fail = [&err](const QString& why) {
        err << "swarmlab: " << Local(why) << std::endl;
        return 1;
    };
    if (options.Steps < 1 || options.FrameEvery < 1 || options.Fps < 1)
        return fail(QStringLiteral("nothing to render"));

    OfflineScene scene;
    BufferedDrawer drawer;
    QString error;
    if (!LoadOfflineScene(options, scene, drawer, error)) return fail(error);
    World& w = *scene.world;

    VideoWriter writer;
    if (!writer.Open({.Path = options.Output,
                      .Width = w.WorldWidth,
                      .Height = w.WorldHeight,
                      .Fps = options.Fps,
                      .ForceFallback = options.ForceFallback,
                      .Preset = options.Preset})) {
        return fail(writer.Error());
    }
    if (writer.UsesFallback() && !options.ForceFallback) {
        err << "swarmlab: this FFmpeg has no H.264 encoder (libx264); encoding MPEG-4 Part 2 instead" << std::endl;
    }

    // The musicians, on the video's clock: their messages go to the sound track alone.
    SoundTrack sound(options.SoundFonts, VideoWriter::SampleRate);
    Music music;
    music.Message.Data2 = NoteVelocity;  // as opening an output sets it
    double videoTime = 0;
    music.Tap = [&](std::uint32_t word) {
        sound.Add(videoTime, word);
        if (options.OnMessage) options.OnMessage(videoTime, word);
    };
    SendProgramChange(music, w.Instrument1);
    w.MusicOn = scene.MusicOn;
    long long ticks = 0;  // sound-timer ticks so far; tick n is due at n intervals

    std::vector<float> left, right;
    const long long frames = options.Steps / options.FrameEvery;
    auto lastReport = began;
    for (long long step = 1; step <= options.Steps; ++step) {
        if (options.Interrupted != nullptr && options.Interrupted->load()) {
            if (options.Progress) err << "\n";
            return fail(QStringLiteral("interrupted after %1 of %2 steps; %3 was not written")
                            .arg(step - 1)
                            .arg(options.Steps)
                            .arg(options.Output));
        }
        StepWorld(w, drawer);
        // The picture after this step stands at this time of the video.
        videoTime = (static_cast<double>(step) / options.FrameEvery - 1.0) / options.Fps;
        if (scene.MusicOn) {
            while (static_cast<double>(ticks + 1) * scene.SoundIntervalMs / 1000.0 <= videoTime) {
                ++ticks;
                const double at = videoTime;
                videoTime = static_cast<double>(ticks) * scene.SoundIntervalMs / 1000.0;
                TimerSoundTick(w, music, {});
                videoTime = at;
            }
        }
        if (step % options.FrameEvery == 0) {
            const long long frame = writer.FramesWritten();
            sound.Render(frame * VideoWriter::SampleRate / options.Fps, left, right);
            if (!writer.WriteSound(left.data(), right.data(), static_cast<int>(left.size())) ||
                !writer.WriteFrame(drawer.Buffer().Image())) {
                if (options.Progress) err << "\n";
                return fail(writer.Error());
            }
        }
        const auto now = Clock::now();
        if (options.Progress && now - lastReport >= std::chrono::milliseconds(500)) {
            lastReport = now;
            const double seconds = std::chrono::duration<double>(now - began).count();
            const double rate = step / std::max(seconds, 1e-9);
            const double remaining = (options.Steps - step) / std::max(rate, 1e-9);
            char line[160];
            std::snprintf(line, sizeof line, "\rRendering: %3d%%, %.0f steps/s, %s left   ",
                          static_cast<int>(100 * step / options.Steps), rate,
                          Local(FormatRecordingTime(remaining)).c_str());
            err << line << std::flush;
        }
    }
    sound.Render(writer.FramesWritten() * VideoWriter::SampleRate / options.Fps, left, right);
    if (!writer.WriteSound(left.data(), right.data(), static_cast<int>(left.size())) || !writer.Finish()) {
        if (options.Progress) err << "\n";
        return fail(writer.Error());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    char line[400];
    std::snprintf(line, sizeof line, "%sWrote %s: %s frames (%s at %d fps, %s), %s steps in %.1f s\n",
                  options.Progress ? "\r" : "", Local(options.Output).c_str(), Local(FormatFrameCount(frames)).c_str(),
                  Local(FormatRecordingTime(static_cast<double>(frames) / options.Fps)).c_str(), options.Fps,
                  writer.UsesFallback() ? "MPEG-4 Part 2" : "H.264", Local(FormatFrameCount(options.Steps)).c_str(),
                  seconds);
    err << line << std::flush;
    return 0;
}

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void Interrupt(int) {
    interrupted.store(true);
}

}  // namespace

int OfflineRenderMain(const QStringList& arguments, std::ostream& err) {
    RenderArguments parsed = ParseRenderArguments(arguments);
    if (!parsed.Options) {
        err << "swarmlab: " << Local(parsed.Error) << "\n" << Local(RenderUsage()) << std::flush;
        return 2;
    }
    // Ctrl+C or a SIGTERM ends the render cleanly: the temporary file is removed.
    struct sigaction action {};
    action.sa_handler = Interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    parsed.Options->Interrupted = &interrupted;
    return RunOfflineRender(*parsed.Options, err);
}

}  // namespace swarm
