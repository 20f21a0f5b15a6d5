#pragma once

// Off-line rendering, without a window: the world run a given number of steps
// from a set-up or a population file (or as the window opens), one frame every K steps,
// with the musicians' timers on the video's clock, written as a video.
//
//   swarmlab --render OUT.mp4 --steps N [--frame-every K] [--fps F] [FILE]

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
    std::uint64_t Seed = 1;      ///< the random source's seed: same inputs, same frames
    bool Music = false;          ///< the musicians play (as " Music " "Y")
    int NotesPerSecond = 0;      ///< the sound timer's rate, 1..6; 0: the set-up's, else 6
    bool ForceFallback = false;  ///< MPEG-4 Part 2 in place of H.264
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
    std::optional<OfflineRenderOptions> Options;  ///< none when not asked to render, or on an error
    QString Error;                                ///< one line; empty when fine
};

/// The arguments after the program name, before any Q*Application exists.
QStringList CommandLineArguments(int argc, char** argv);
/// True when the arguments ask for an off-line render ("--render" among them).
bool WantsOfflineRender(const QStringList& arguments);
/// Reads the arguments after the program name.
RenderArguments ParseRenderArguments(const QStringList& arguments);
/// The usage text, lines ended by "\n".
QString RenderUsage();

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
/// 0 on success, 1 with a one-line reason on `err` otherwise.
int RunOfflineRender(const OfflineRenderOptions& options, std::ostream& err);

/// The whole "--render" command: bad arguments give the usage and 2; an
/// interrupt (Ctrl+C, SIGTERM) stops it with 1, leaving no file behind.
int OfflineRenderMain(const QStringList& arguments, std::ostream& err);

}  // namespace swarm
