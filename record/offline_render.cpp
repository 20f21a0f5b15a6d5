/*
 * Implements the --render command and the scene loading that "measure" shares.
 * ParseRenderArguments fills OfflineRenderOptions, CheckOfflineRender refuses combinations that
 * give nothing or would overwrite an input, and probes both outputs. LoadOfflineScene builds the
 * world as the window would, from a seed, a size and an optional recipe, set-up or population
 * file. RunOfflineRender steps the world, writes one frame every K steps, and renders the sound
 * track up to each frame's start before writing it. Music ticks run on the video's clock and go to
 * a SoundTrack, not a device. Statuses are 0 for done, 1 for file problems and 2 for inputs that
 * cannot go together; OfflineRenderMain adds the usage after a 2.
 */
#include "record/offline_render.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <vector>

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include "core/drawer.h"
#include "core/measures.h"
#include "core/population.h"
#include "core/random.h"
#include "core/step.h"
#include "music/musicians.h"

#include "persist/measures_csv.h"
#include "persist/population_file.h"
#include "persist/safe_file.h"
#include "persist/setup.h"
#include "persist/world_file.h"
#include "record/command_values.h"
#include "record/live_recorder.h"
#include "record/sound_track.h"
#include "record/video_writer.h"

namespace swarm {

namespace {

// Holds every render option and registers them all on the parser, so parsing and RenderUsage share
// one list.
struct RenderOptionNames {
    QCommandLineOption Help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this help and exits.")};
    QCommandLineOption Render{QStringLiteral("render"),
                              QStringLiteral("The video file to write (H.264 and AAC in MP4)."),
                              QStringLiteral("OUT.mp4")};
    QCommandLineOption Steps{QStringLiteral("steps"), QStringLiteral("World steps to run (at least 1)."),
                             QStringLiteral("N")};
    QCommandLineOption FrameEvery{QStringLiteral("frame-every"),
                                  QStringLiteral("One frame after every K steps (default 1; at most N)."),
                                  QStringLiteral("K")};
    QCommandLineOption Fps{QStringLiteral("fps"), QStringLiteral("Frames a second of video (default 30)."),
                           QStringLiteral("F")};
    QCommandLineOption Size{
        QStringLiteral("size"),
        QStringLiteral("The world's size in pixels (default 1920x1080; not with a set-up, which keeps its own)."),
        QStringLiteral("WxH")};
    QCommandLineOption Seed{QStringLiteral("seed"),
                            QStringLiteral("The random seed (default 1; not with a set-up, which keeps its own "
                                           "random state): the same inputs give the same frames."),
                            QStringLiteral("S")};
    QCommandLineOption Music{QStringLiteral("music"),
                             QStringLiteral("The musicians play; their notes are the sound track.")};
    QCommandLineOption NotesPerSecond{QStringLiteral("notes-per-second"),
                                      QStringLiteral("The musicians' rate, 1 to 6 (default: the set-up's, else 6)."),
                                      QStringLiteral("R")};
    QCommandLineOption Mpeg4{QStringLiteral("mpeg4"), QStringLiteral("Encodes MPEG-4 Part 2 instead of H.264.")};
    QCommandLineOption Measures{
        QStringLiteral("measures"),
        QStringLiteral("Also writes the swarm's measures as CSV: step 0, then after every K steps."),
        QStringLiteral("FILE.csv")};
    QCommandLineOption MeasureEvery{QStringLiteral("measure-every"),
                                    QStringLiteral("A row of measures after every K steps (default 1)."),
                                    QStringLiteral("K")};

    explicit RenderOptionNames(QCommandLineParser& parser) {
        // Lets "-render" mean "--render" rather than a bundle of single-letter options.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(
            QStringLiteral("Runs the world N steps without a window and writes one video frame every K steps."));
        for (const QCommandLineOption* o : {&Help, &Render, &Steps, &FrameEvery, &Fps, &Size, &Seed, &Music,
                                            &NotesPerSecond, &Mpeg4, &Measures, &MeasureEvery})
            parser.addOption(*o);
        parser.addPositionalArgument(QStringLiteral("FILE"),
                                     QStringLiteral("A set-up (.swarm) or a population file to start from."),
                                     QStringLiteral("[FILE]"));
    }
};

// Replaces the first line of the help text generated by the parser.
const QString kRenderSynopsis = QStringLiteral("Usage: swarmlab --render OUT.mp4 --steps N [options] [FILE]");

// An option that takes a value swallows the next argument, "--help" too.
bool AsksForHelp(const QStringList& arguments) {
    for (const QString& a : arguments) {
        if (a == QLatin1String("--")) return false;
        if (a == QLatin1String("--help") || a == QLatin1String("-help") || a == QLatin1String("-h")) return true;
    }
    return false;
}

// The suffix is lowered, so ".MP4" passes. A name without a suffix is refused before the list is
// consulted.
bool IsVideoFileName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return !suffix.isEmpty() && VideoFileExtensions().contains(suffix);
}

}  // namespace

// Builds a throwaway parser with the same options. Its help from the first newline on keeps the
// option list while the synopsis replaces the usage line.
QString RenderUsage() {
    QCommandLineParser parser;
    const RenderOptionNames names(parser);
    const QString text = parser.helpText();
    return kRenderSynopsis + text.mid(text.indexOf(u'\n'));
}

// Checks run in a fixed order and the first failure is returned with Options empty. Options that
// are not given keep the defaults of OfflineRenderOptions.
RenderArguments ParseRenderArguments(const QStringList& arguments) {
    RenderArguments result;
    const auto fail = [&result](const QString& why) {
        result.Error = why;
        return result;
    };
    if (AsksForHelp(arguments)) {
        result.Help = true;
        return result;
    }
    QCommandLineParser parser;
    const RenderOptionNames names(parser);
    // A program name goes in front because the parser takes the first word as the program.
    if (!parser.parse(QStringList{QStringLiteral("swarmlab")} + arguments)) return fail(parser.errorText());

    OfflineRenderOptions o;
    if (!parser.isSet(names.Render)) return fail(QStringLiteral("--render OUT.mp4 is missing"));
    o.Output = parser.value(names.Render);
    if (o.Output.isEmpty()) return fail(QStringLiteral("--render needs an output file"));
    // The name is checked before anything is opened. The reason lists every accepted extension,
    // joined with " or .".
    if (!IsVideoFileName(o.Output))
        return fail(QStringLiteral("--render: \"%1\" is not a video file name: it must end in .%2")
                        .arg(o.Output, VideoFileExtensions().join(QStringLiteral(" or ."))));
    if (!parser.isSet(names.Steps)) return fail(QStringLiteral("--steps N is missing"));
    const QString steps = parser.value(names.Steps);
    // Steps are accepted from 1 to 10^12, and --frame-every from 1 to 10^9 so that it fits the
    // int.
    const auto n = WholeNumber(steps, 1, 1'000'000'000'000LL);
    if (!n) return fail(QStringLiteral("--steps: \"%1\" is not a whole number of at least 1").arg(steps));
    o.Steps = *n;
    if (parser.isSet(names.FrameEvery)) {
        const QString value = parser.value(names.FrameEvery);
        const auto k = WholeNumber(value, 1, 1'000'000'000);
        if (!k) return fail(QStringLiteral("--frame-every: \"%1\" is not a whole number of at least 1").arg(value));
        o.FrameEvery = static_cast<int>(*k);
    }
    // With fewer steps than K no step is a multiple of K. For example, --steps 5 --frame-every 10
    // would write an empty video.
    if (o.Steps < o.FrameEvery)
        return fail(QStringLiteral("--steps %1 with --frame-every %2 gives no frame: run at least %2 steps")
                        .arg(o.Steps)
                        .arg(o.FrameEvery));
    if (parser.isSet(names.Fps)) {
        const QString value = parser.value(names.Fps);
        // Frame rates are accepted from 1 to 240.
        const auto f = WholeNumber(value, 1, 240);
        if (!f) return fail(QStringLiteral("--fps: \"%1\" is not a whole number from 1 to 240").arg(value));
        o.Fps = static_cast<int>(*f);
    }
    if (parser.isSet(names.Size)) {
        const QString value = parser.value(names.Size);
        QString error;
        if (!ReadWorldSize(value, o.Width, o.Height, error)) return fail(error);
        o.SizeGiven = true;
    }
    if (parser.isSet(names.Seed)) {
        const QString value = parser.value(names.Seed);
        QString error;
        if (!ReadSeed(value, o.Seed, error)) return fail(error);
        o.SeedGiven = true;
    }
    if (parser.isSet(names.NotesPerSecond)) {
        const QString value = parser.value(names.NotesPerSecond);
        const auto r = WholeNumber(value, 1, 6);
        if (!r) return fail(QStringLiteral("--notes-per-second: \"%1\" is not a whole number from 1 to 6").arg(value));
        // 0 in NotesPerSecond means not given; LoadOfflineScene then takes the set-up's rate or 6.
        o.NotesPerSecond = static_cast<int>(*r);
    }
    if (parser.isSet(names.Measures)) {
        o.Measures = parser.value(names.Measures);
        if (o.Measures.isEmpty()) return fail(QStringLiteral("--measures needs an output file"));
    }
    // --measures is read above regardless of its place on the command line. A bad value is
    // reported before a missing --measures.
    if (parser.isSet(names.MeasureEvery)) {
        const QString value = parser.value(names.MeasureEvery);
        const auto k = WholeNumber(value, 1, 1'000'000'000);
        if (!k) return fail(QStringLiteral("--measure-every: \"%1\" is not a whole number of at least 1").arg(value));
        if (o.Measures.isEmpty()) return fail(QStringLiteral("--measure-every goes with --measures FILE.csv"));
        o.MeasureEvery = static_cast<int>(*k);
    }
    // Both are plain flags: present or not.
    o.Music = parser.isSet(names.Music);
    o.ForceFallback = parser.isSet(names.Mpeg4);
    const QStringList files = parser.positionalArguments();
    // At most one positional FILE; both are named in the error.
    if (files.size() > 1)
        return fail(QStringLiteral("only one FILE can be given (\"%1\" and \"%2\")").arg(files[0], files[1]));
    if (!files.isEmpty()) o.Input = files.first();
    result.Options = std::move(o);
    return result;
}

// The input is read only when a size or seed came with it. A file that cannot be read, or is not a
// set-up, passes here and is reported when the scene loads.
RenderRefusal CheckOfflineScene(const OfflineRenderOptions& options) {
    // A set-up keeps its own size and random state: a size or seed given with one would be ignored.
    if (!options.Input.isEmpty() && (options.SizeGiven || options.SeedGiven)) {
        std::string text;
        // An example's recipe is made at the size and with the seed given.
        if (ReadWholeFile(options.Input, LargestWorldFile, QStringLiteral("too large"), text) && LooksLikeSetup(text) &&
            !LooksLikeExampleRecipe(text)) {
            return {2, QStringLiteral("%1 is a set-up, which keeps its own size and random state: "
                                      "--size and --seed go with a population file or none")
                           .arg(options.Input)};
        }
    }
    return {};
}

// Both files must exist, since stat must succeed, so a new output never matches. Matching device
// and inode catches symbolic links, other paths and hard links alike.
bool SameExistingFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Repeats the parser's bounds for callers that build options directly. Then come the scene
// conflict, the picture size (which depends on whether the fallback is forced), the overwrite
// checks, and last the probes, which alone give status 1.
RenderRefusal CheckOfflineRender(const OfflineRenderOptions& options) {
    if (options.Steps < 1 || options.FrameEvery < 1 || options.Fps < 1 || options.Steps < options.FrameEvery)
        return {2, QStringLiteral("nothing to render: %1 steps with a frame every %2 give no frame")
                       .arg(options.Steps)
                       .arg(options.FrameEvery)};
    if (options.MeasureEvery < 1)
        return {2, QStringLiteral("--measure-every %1: a row needs at least 1 step").arg(options.MeasureEvery)};
    if (const RenderRefusal scene = CheckOfflineScene(options); scene.ExitCode != 0) return scene;
    if (const QString refusal = PictureSizeRefusal(options.Width, options.Height, options.ForceFallback);
        !refusal.isEmpty()) {
        return {2, QStringLiteral("--size %1x%2: %3").arg(options.Width).arg(options.Height).arg(refusal)};
    }

    // Never over an input, however it is named (a link, another path, a hard link).
    if (!options.Input.isEmpty() && SameExistingFile(options.Output, options.Input)) {
        return {2, QStringLiteral("%1 is the input file %2: the render would write over it")
                       .arg(options.Output, options.Input)};
    }
    if (!options.Measures.isEmpty()) {
        if (!options.Input.isEmpty() && SameExistingFile(options.Measures, options.Input)) {
            return {2, QStringLiteral("%1 is the input file %2: the measures would write over it")
                           .arg(options.Measures, options.Input)};
        }
        // Plain string equality catches the case where neither file exists yet, which
        // SameExistingFile cannot, since it needs both to exist.
        if (options.Measures == options.Output || SameExistingFile(options.Measures, options.Output)) {
            return {2, QStringLiteral("--measures %1 is the video file too").arg(options.Measures)};
        }
    }
    // What the writer will refuse (a pipe, a device, a missing folder), refused now.
    SafeFileWriter probe;
    // Each probe is opened only to see whether the writer would accept the path, and goes out of
    // scope unused.
    if (const FileResult opened = probe.Open(options.Output); !opened) return {1, opened.Error};
    if (!options.Measures.isEmpty()) {
        SafeFileWriter measures;
        if (const FileResult opened = measures.Open(options.Measures); !opened) return {1, opened.Error};
    }
    return {};
}

// Seeds, places and populates the default world first, so a population file lands on the window's
// starting world. A set-up then replaces it. A false return leaves `error` set from the file
// reader.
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
    // The interval is 1000 ms divided by the rate, in whole ms: 6 notes a second gives 166 ms and
    // 1 gives 1000. A rate of 0 (not given) means 6.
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
    // The code below takes a recipe, then a set-up, and otherwise a population.
    const FileResult read = ReadWorldFile(options.Input, AgentsHeldByBar(bar), file);
    if (!read) {
        error = read.Error;
        return false;
    }

    // A recipe is made at the size asked for, with the seed given or its own.
    if (file.recipe) {
        // Without --seed the recipe keeps its own seed; the size is always the one given or the
        // default.
        if (options.SeedGiven) file.recipe->Seed = options.Seed;
        file.setup = MakeExampleSetup(*file.recipe, options.Width, options.Height);
    }
    // A set-up replaces the whole world, its size and settings included, as
    // Open Set-up does; its music plays unless the command line adds to it.
    if (file.setup) {
        const Setup& s = *file.setup;
        StoreSetupWorld(w, s);
        // The drawer follows the set-up's size and pen, and the video is later opened at this
        // size, so the set-up's size wins.
        drawer.Resize(w.WorldWidth, w.WorldHeight);
        drawer.SetPenWidth(w.PenWidth);
        // Music plays if either the command line or the set-up turns it on. A rate given on the
        // command line beats the set-up panel's.
        scene.MusicOn = options.Music || w.MusicOn;
        const int notes = options.NotesPerSecond > 0 ? options.NotesPerSecond : s.Panel.NotesPerSecond;
        scene.SoundIntervalMs = 1000 / std::clamp(notes, 1, 6);
        RenderAll(w, drawer);
        return true;
    }

    // A population file as " Agents " Open takes it: redrawn, applied, one step, redrawn.
    RenderAll(w, drawer);
    ApplyPopulation(w, *file.population, bar);
    // This step belongs to the loading, so the run's step 1 is the next one.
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
    // A refusal keeps its own status of 1 or 2; failures from here on are always 1.
    if (const RenderRefusal refused = CheckOfflineRender(options); refused.ExitCode != 0) {
        err << "swarmlab: " << Local(refused.Why) << std::endl;
        return refused.ExitCode;
    }

    OfflineScene scene;
    OfflineDrawer drawer;
    QString error;
    if (!LoadOfflineScene(options, scene, drawer, error)) return fail(error);
    World& w = *scene.world;

    // The measures go to their file as the run goes, whole or not at all.
    MeasuresCsvFile measures;
    MeasureScratch scratch;
    const bool measuring = !options.Measures.isEmpty();
    if (measuring) {
        if (const FileResult opened = measures.Open(options.Measures); !opened) return fail(opened.Error);
        // Row 0 is the loaded world, before any step of the run.
        measures.Append(0, MeasureSwarm(w, scratch));
    }

    VideoWriter writer;
    // The size comes from the loaded world, not the options, so a set-up's own size is the video's
    // size.
    if (!writer.Open({.Path = options.Output,
                      .Width = w.WorldWidth,
                      .Height = w.WorldHeight,
                      .Fps = options.Fps,
                      .ForceFallback = options.ForceFallback,
                      .Preset = options.Preset})) {
        return fail(writer.Error());
    }
    // Warns only when the fallback was not asked for with --mpeg4.
    if (writer.UsesFallback() && !options.ForceFallback) {
        err << "swarmlab: this FFmpeg has no H.264 encoder (libx264); encoding MPEG-4 Part 2 instead" << std::endl;
    }

    // The musicians, on the video's clock: their messages go to the sound track alone.
    SoundTrack sound(options.SoundFonts, VideoWriter::SampleRate);
    Music music;
    music.Message.Data2 = NoteVelocity;  // as opening an output sets it
    double videoTime = 0;
    // Tap reads videoTime when called, so the tick loop below sets it to each tick's due time
    // around TimerSoundTick. OnMessage sees the same time.
    music.Tap = [&](std::uint32_t word) {
        sound.Add(videoTime, word);
        if (options.OnMessage) options.OnMessage(videoTime, word);
    };
    SendProgramChange(music, w.Instrument1);
    w.MusicOn = scene.MusicOn;
    // Ticks counts the sound-timer ticks that have fired so far.
    long long ticks = 0;  // sound-timer ticks so far; tick n is due at n intervals

    std::vector<float> left, right;
    // Used only in the summary. For example, 100 steps with K 3 give 33 frames, at steps 3 to 99.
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
        if (measuring && step % options.MeasureEvery == 0) measures.Append(step, MeasureSwarm(w, scratch));
        // The picture after this step stands at this time of the video.
        videoTime = (static_cast<double>(step) / options.FrameEvery - 1.0) / options.Fps;
        if (scene.MusicOn) {
            // Every tick due by this time fires in order, each at its own due time. With a 166 ms
            // interval and videoTime 0.5 s, ticks at 0.166, 0.332 and 0.498 fire.
            while (static_cast<double>(ticks + 1) * scene.SoundIntervalMs / 1000.0 <= videoTime) {
                ++ticks;
                const double at = videoTime;
                videoTime = static_cast<double>(ticks) * scene.SoundIntervalMs / 1000.0;
                TimerSoundTick(w, music, {});
                // videoTime is restored after each tick, so the loop condition and the frame use
                // the step's own time.
                videoTime = at;
            }
        }
        if (step % options.FrameEvery == 0) {
            const long long frame = writer.FramesWritten();
            // The sound goes up to this frame's start, with the frame index taken from the writer
            // before the frame is written. This matches the live recorder.
            sound.Render(frame * VideoWriter::SampleRate / options.Fps, left, right);
            if (!writer.WriteSound(left.data(), right.data(), static_cast<int>(left.size())) ||
                !writer.WriteFrame(drawer.Buffer().Image())) {
                if (options.Progress) err << "\n";
                return fail(writer.Error());
            }
        }
        const auto now = Clock::now();
        // A progress line at most every 500 ms; "\r" overwrites the previous one. The max calls
        // keep the first report from dividing by zero.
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
    // The sound's tail goes up to the end of the last frame, so every message tapped is in the
    // file.
    sound.Render(writer.FramesWritten() * VideoWriter::SampleRate / options.Fps, left, right);
    if (!writer.WriteSound(left.data(), right.data(), static_cast<int>(left.size())) || !writer.Finish()) {
        if (options.Progress) err << "\n";
        return fail(writer.Error());
    }
    // Measures are committed only after the video has finished, so a failure here names the video
    // that was still written.
    if (measuring) {
        if (const FileResult committed = measures.Commit(); !committed) {
            if (options.Progress) err << "\n";
            return fail(committed.Error + QStringLiteral(" (the video %1 was written)").arg(options.Output));
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    char line[400];
    // The leading "\r" overwrites the last progress line when one was shown.
    std::snprintf(line, sizeof line, "%sWrote %s: %s frames (%s at %d fps, %s), %s steps in %.1f s\n",
                  options.Progress ? "\r" : "", Local(options.Output).c_str(), Local(FormatFrameCount(frames)).c_str(),
                  Local(FormatRecordingTime(static_cast<double>(frames) / options.Fps)).c_str(), options.Fps,
                  writer.UsesFallback() ? "MPEG-4 Part 2" : "H.264", Local(FormatFrameCount(options.Steps)).c_str(),
                  seconds);
    err << line << std::flush;
    return 0;
}

int OfflineRenderMain(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    // Drops the first word, the program's name, and parses the rest.
    RenderArguments parsed = ParseRenderArguments(arguments.mid(1));
    if (parsed.Help) {
        out << Local(RenderUsage()) << std::flush;
        return 0;
    }
    // Parse errors print the reason and the usage with status 2, before any interrupt handler is
    // installed.
    if (!parsed.Options) {
        err << "swarmlab: " << Local(parsed.Error) << "\n" << Local(RenderUsage()) << std::flush;
        return 2;
    }
    // Ctrl+C or a SIGTERM ends the render cleanly: the temporary file is removed.
    parsed.Options->Interrupted = CatchInterrupts();
    const int status = RunOfflineRender(*parsed.Options, err);
    // Refused before it ran: the usage follows the reason.
    if (status == 2) err << Local(RenderUsage()) << std::flush;
    return status;
}

}  // namespace swarm
