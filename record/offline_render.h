#pragma once

// Off-line rendering, without a window: the world run a given number of steps
// from a set-up or a population file (or as the window opens), one frame every K steps,
// with the musicians' timers on the video's clock, written as a video.
//
//   swarmlab --render OUT.mp4 --steps N [--frame-every K] [--fps F] [FILE]
//            [--measures FILE.csv [--measure-every K]]
//
// With --measures it also writes the swarm's measures at step 0 and after
// every K steps (default 1), as `swarmlab measure` does (offline_measure.h).
//
// Everything that can be refused is refused before the first step: no frame
// to write, an output that is an input or no video file name, a size the
// encoder does not take, a size or seed given with a set-up, an output that is
// not a regular file or cannot be created.

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

#include "core/world.h"
#include "music/fluid_synth_output.h"
#include "render/screen_drawer.h"

namespace swarm {

struct OfflineRenderOptions {
    QString Output;       ///< the video file
    long long Steps = 0;  ///< world steps to run, at least 1
    int FrameEvery = 1;   ///< one frame after every K steps
    int Fps = 30;         ///< frames a second of video
    QString Input;        ///< set-up or population file; empty: the world as the window opens
    int Width = 1920;     ///< the world's size in pixels
    int Height = 1080;
    bool SizeGiven = false;      ///< the size was asked for (refused with a set-up, which keeps its own)
    std::uint64_t Seed = 1;      ///< the random source's seed: same inputs, same frames
    bool SeedGiven = false;      ///< the seed was asked for (refused with a set-up)
    bool Music = false;          ///< the musicians play (as " Music " "Y")
    int NotesPerSecond = 0;      ///< the sound timer's rate, 1..6; 0: the set-up's, else 6
    bool ForceFallback = false;  ///< MPEG-4 Part 2 in place of H.264
    QString Measures;            ///< the measures' CSV file; empty: none
    int MeasureEvery = 1;        ///< a row of measures after every K steps
    bool Progress = true;        ///< progress lines on the error stream
    const char* Preset = "veryfast";
    std::vector<std::string> SoundFonts = StandardSoundFonts();
    /// When set and true, the render stops at the next step: the file is not
    /// written and a file of that name stays as it was.
    const std::atomic<bool>* Interrupted = nullptr;
    /// Sees every MIDI message the musicians send, with its video time in seconds.
    std::function<void(double seconds, std::uint32_t word)> OnMessage;
};

/// The command line's render options, or why they are wrong.
struct RenderArguments {
    std::optional<OfflineRenderOptions> Options;  ///< none on an error or for --help
    QString Error;                                ///< one line; empty when fine
    bool Help = false;                            ///< --help (or -h) among them
};

/// Reads the arguments after the program name ("--render" among them).
RenderArguments ParseRenderArguments(const QStringList& arguments);
/// The usage text, lines ended by "\n".
QString RenderUsage();

/// Why a render cannot start, and the exit status that says so: 2 for what
/// the user asked (no frame, a size or seed with a set-up, a size the encoder
/// does not take, the output is an input), 1 for an output that cannot be
/// written. ExitCode 0: it can start.
struct RenderRefusal {
    int ExitCode = 0;
    QString Why;  ///< one line
};
/// A set-up keeps its own size and random state: a size or seed given with
/// one is refused (2). An example's recipe takes both. Reads the input, and leaves it as it was.
RenderRefusal CheckOfflineScene(const OfflineRenderOptions& options);

/// True when the two names lead to one file that exists (a link, another path, a hard link).
bool SameExistingFile(const QString& a, const QString& b);

/// Checks what can be checked before anything runs; reads the input, and
/// leaves every file as it was.
RenderRefusal CheckOfflineRender(const OfflineRenderOptions& options);

/// The renderer's drawer: the back buffer without a display, which never
/// pauses (a set-up's step delay is for watching the window).
class OfflineDrawer final : public BufferedDrawer {
public:
    void Sleep(int) override {}
};

/// What the renderer starts from: the world and the musicians' settings a
/// file gives.
struct OfflineScene {
    std::unique_ptr<World> world = std::make_unique<World>();
    bool MusicOn = false;
    int SoundIntervalMs = 1000 / 6;
};

/// The world as the window opens at the options' size and seed, then the
/// file opened into it as the " Agents " Open command does. False with `error`.
bool LoadOfflineScene(const OfflineRenderOptions& options, OfflineScene& scene, BufferedDrawer& drawer, QString& error);

/// Runs and writes the video; progress and a closing summary on `err`.
/// 0 on success; otherwise a one-line reason on `err` and 1, or 2 for a
/// render refused before it starts (CheckOfflineRender).
int RunOfflineRender(const OfflineRenderOptions& options, std::ostream& err);

/// The whole "--render" mode, `arguments` with the program's name first:
/// --help gives the usage on `out` and 0; bad arguments the reason, the usage
/// and 2; an interrupt (Ctrl+C, SIGTERM) stops it with 1, leaving no file behind.
int OfflineRenderMain(const QStringList& arguments, std::ostream& out, std::ostream& err);

}  // namespace swarm
