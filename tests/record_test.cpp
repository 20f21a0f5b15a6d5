// The recorder without a window: the video writer, the off-line renderer and
// its command line, the live recorder's queue. Every file is decoded back
// with libavformat.

#include <gtest/gtest.h>

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/step.h"
#include "example_setups.h"
#include "file_rules.h"
#include "music/musicians.h"
#include "persist/safe_file.h"
#include "persist/world_file.h"
#include "record/live_recorder.h"
#include "record/offline_render.h"
#include "record/video_writer.h"
#include "video_decoder.h"

using namespace swarm;
using swarm::testing::DecodedVideo;
using swarm::testing::DecodeVideo;
using swarm::testing::Psnr;

namespace {

// Builds a path from the test data folder named by SWARM_TEST_DATA at build time and a plain file
// name, which is read as Latin-1.
QString DataFile(const char* name) {
    return QStringLiteral(SWARM_TEST_DATA "/") + QString::fromLatin1(name);
}

// Reads a whole file. An unreadable file gives the marker bytes "<unreadable>", so it cannot match
// any expected contents, an empty file included.
QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

/// The files in a folder, hidden ones included (the temporary files are hidden).
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Render options for a short 320x240 render with progress turned off, so the error stream holds
// only reasons and the summary. Every other option keeps its default.
OfflineRenderOptions SmallRender(const QString& out, long long steps) {
    OfflineRenderOptions o;
    o.Output = out;
    o.Steps = steps;
    o.Width = 320;
    o.Height = 240;
    o.Progress = false;
    return o;
}

// Live-recording options with the path and size set and every other field left at its default.
LiveRecordingOptions Recording(const QString& path, int width, int height) {
    LiveRecordingOptions o;
    o.Path = path;
    o.Width = width;
    o.Height = height;
    return o;
}

/// Captures as the window does: while the encoder has no room, the world (and
/// the test's clock with it) waits and captures again.
void CaptureWaiting(LiveRecorder& recorder, const QImage& picture) {
    // Waits at most 60 seconds, trying again every millisecond. It returns without a word on
    // giving up; the callers find out from the frame counts they check afterwards.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!recorder.Capture(picture) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

/// While it lives, every block the heap hands out or takes back is filled with
/// `byte`: memory read before anything wrote it then holds other values than
/// the zeros of a fresh process, as after another recording in the same one.
class DirtyHeap {
public:
    // M_PERTURB is a glibc malloc setting that affects the whole process. Setting it back to 0
    // turns it off. Copying is deleted, so only one object can switch it off.
    explicit DirtyHeap(int byte) { mallopt(M_PERTURB, byte); }
    ~DirtyHeap() { mallopt(M_PERTURB, 0); }
    DirtyHeap(const DirtyHeap&) = delete;
    DirtyHeap& operator=(const DirtyHeap&) = delete;
};

/// The first frame two videos decode differently, or -1.
long long FirstDifferentFrame(const QString& a, const QString& b) {
    // A difference in frame count also counts: with 20 frames against 19, frame 19 is reported.
    const DecodedVideo va = DecodeVideo(a), vb = DecodeVideo(b);
    for (std::size_t k = 0; k < std::max(va.Frames.size(), vb.Frames.size()); ++k) {
        if (k >= va.Frames.size() || k >= vb.Frames.size() || va.Frames[k] != vb.Frames[k])
            return static_cast<long long>(k);
    }
    return -1;
}

/// The pictures the Save Image button would export after each frame's step.
std::vector<QImage> ExportedPictures(const OfflineRenderOptions& o) {
    // Loads the scene and steps the world the same way the render does, keeping a picture every
    // FrameEvery steps. With 45 steps and K of 3, it keeps the pictures after steps 3, 6, …, 45,
    // which is 15 pictures.
    OfflineScene scene;
    BufferedDrawer drawer;
    QString error;
    // EXPECT rather than ASSERT is used here because gtest's ASSERT macros can only be used in
    // functions that return void.
    EXPECT_TRUE(LoadOfflineScene(o, scene, drawer, error)) << error.toStdString();
    std::vector<QImage> pictures;
    for (long long step = 1; step <= o.Steps; ++step) {
        StepWorld(*scene.world, drawer);
        // copy() gives each kept picture its own pixels, apart from the drawer's buffer that later
        // steps draw into again.
        if (step % o.FrameEvery == 0) pictures.push_back(drawer.Buffer().Image().copy());
    }
    return pictures;
}

// One render to check: a data file or none, the step count, K, the size, and whether the MPEG-4
// fallback is forced.
struct OfflineCase {
    const char* name;
    const char* file;  // a population file, or none
    long long steps;
    int frameEvery;
    int width, height;
    bool fallback;
};

// Lets gtest name a failing parameter by its case name rather than by its bytes.
void PrintTo(const OfflineCase& c, std::ostream* os) {
    *os << c.name;
}

class OfflineFrames : public ::testing::TestWithParam<OfflineCase> {};

// Frame k is the picture exported after step k·K, whatever the encoder.
TEST_P(OfflineFrames, EachFrameIsThePictureExportedAfterItsStep) {
    const OfflineCase& c = GetParam();
    QTemporaryDir dir;
    OfflineRenderOptions o = SmallRender(dir.filePath("out.mp4"), c.steps);
    if (c.file != nullptr) o.Input = DataFile(c.file);
    o.FrameEvery = c.frameEvery;
    o.Width = c.width;
    o.Height = c.height;
    o.ForceFallback = c.fallback;
    std::ostringstream err;
    ASSERT_EQ(RunOfflineRender(o, err), 0) << err.str();

    const DecodedVideo v = DecodeVideo(o.Output);
    ASSERT_TRUE(v.Ok) << v.Error;
    // H.264 is expected unless the fallback is forced, in which case MPEG-4 is expected.
    EXPECT_EQ(v.VideoCodec, c.fallback ? "mpeg4" : "h264");
    EXPECT_EQ(v.AudioCodec, "aac");
    EXPECT_EQ(v.SampleRate, 44100);
    EXPECT_EQ(v.Channels, 2);
    EXPECT_NEAR(v.Fps, 30, 0.01);
    // An odd side is padded to even with black.
    EXPECT_EQ(v.Width, (c.width + 1) & ~1);
    EXPECT_EQ(v.Height, (c.height + 1) & ~1);
    const std::vector<QImage> expected = ExportedPictures(o);
    ASSERT_EQ(v.Frames.size(), expected.size());
    // The frame count is steps divided by K: 90 for 90 steps every step, and 15 for 45 steps every
    // third step.
    ASSERT_EQ(static_cast<long long>(expected.size()), c.steps / c.frameEvery);
    // The worst PSNR starts high so that the first real frame replaces it.
    double worst = 99;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        // Measured after the same colour conversion: 4:2:0 alone costs saturated one-pixel detail more.
        worst = std::min(worst, Psnr(swarm::testing::ThroughYuv420(expected[k]), v.Frames[k]));
    }
    // Every frame must reach 40 dB against its own step's picture.
    EXPECT_GE(worst, 40.0);
    // The frames differ from one another: each is its own step's picture, not a neighbour's.
    EXPECT_LT(Psnr(swarm::testing::ThroughYuv420(expected[0]), v.Frames.back()), worst);
}

// Five cases: a full HD render, two population files, every third step, an odd size, and the
// forced MPEG-4 fallback. Each test is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Render, OfflineFrames,
    ::testing::Values(OfflineCase{"NinetySteps", nullptr, 90, 1, 1920, 1080, false},
                      OfflineCase{"PopulationFile", "population_rule2.txt", 30, 1, 320, 240, false},
                      OfflineCase{"EveryThirdStep", "population_rule19.txt", 45, 3, 320, 240, false},
                      OfflineCase{"OddSize", "population_rule2.txt", 20, 1, 321, 241, false},
                      OfflineCase{"Mpeg4Fallback", nullptr, 30, 1, 960, 540, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The same file byte for byte: in one process, whatever the heap held from the
// render before, and from the program run on its own.
TEST(OfflineRender, SameInputsGiveTheSameFrames) {
    QTemporaryDir dir;
    const OfflineRenderOptions a = SmallRender(dir.filePath("a.mp4"), 20);
    std::ostringstream err;
    ASSERT_EQ(RunOfflineRender(a, err), 0) << err.str();
    const QByteArray first = Contents(a.Output);
    // Two fill bytes that differ, so any value read before it was written would change between the
    // two runs and make the files differ.
    for (const int byte : {0x5a, 0xa5}) {
        const OfflineRenderOptions b = SmallRender(dir.filePath(QStringLiteral("b%1.mp4").arg(byte)), 20);
        {
            const DirtyHeap dirty(byte);
            ASSERT_EQ(RunOfflineRender(b, err), 0) << err.str();
        }
        // gtest evaluates the streamed message only when the check fails, so the two videos are
        // decoded only to report a difference.
        EXPECT_TRUE(Contents(b.Output) == first)
            << "heap filled with " << byte << ": frame " << FirstDifferentFrame(a.Output, b.Output) << " differs";
    }

    QProcess program;
    const QString alone = dir.filePath("alone.mp4");
    // The program run on its own with the same arguments must give the same bytes as the render
    // made in this process.
    program.start(QStringLiteral(SWARMLAB_PROGRAM), {"--render", alone, "--steps", "20", "--size", "320x240"});
    ASSERT_TRUE(program.waitForFinished(60000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(Contents(alone) == first) << "frame " << FirstDifferentFrame(a.Output, alone) << " differs";
}

// One writer setup to repeat: the preset name to pass and whether the fallback is forced.
struct RepeatCase {
    const char* name;
    const char* preset;
    bool fallback;
};

void PrintTo(const RepeatCase& c, std::ostream* os) {
    *os << c.name;
}

class WriterRepeats : public ::testing::TestWithParam<RepeatCase> {};

// The writer gives the same file for the same pictures and sound, whatever
// the heap held before (the off-line renderer's and the live recorder's
// presets, and the MPEG-4 fallback).
TEST_P(WriterRepeats, SamePicturesGiveTheSameFileWhateverTheHeapHeld) {
    QTemporaryDir dir;
    // Only the pictures are needed here; ExportedPictures never writes the path it is given.
    const std::vector<QImage> pictures = ExportedPictures(SmallRender(dir.filePath("unused.mp4"), 20));
    // One frame's worth of sound at 30 frames a second: a sine of amplitude 0.25 that advances
    // 0.05 radians per sample.
    const std::vector<float> tone = [] {
        std::vector<float> t(VideoWriter::SampleRate / 30);
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = 0.25f * static_cast<float>(std::sin(0.05 * i));
        return t;
    }();
    // Writes one frame's sound, then its picture, for every picture, and finishes the file. The
    // same samples go to the left and right channels.
    const auto write = [&](const QString& path) {
        VideoWriter writer;
        EXPECT_TRUE(writer.Open({.Path = path,
                                 .Width = 320,
                                 .Height = 240,
                                 .ForceFallback = GetParam().fallback,
                                 .Preset = GetParam().preset}))
            << writer.Error().toStdString();
        for (const QImage& picture : pictures) {
            EXPECT_TRUE(writer.WriteSound(tone.data(), tone.data(), static_cast<int>(tone.size())));
            EXPECT_TRUE(writer.WriteFrame(picture));
        }
        EXPECT_TRUE(writer.Finish()) << writer.Error().toStdString();
        return Contents(path);
    };
    const QByteArray first = write(dir.filePath("first.mp4"));
    for (const int byte : {0x5a, 0xa5}) {
        const QString path = dir.filePath(QStringLiteral("%1.mp4").arg(byte));
        // The dirty heap stays in force for the whole write, from Open to Finish.
        const DirtyHeap dirty(byte);
        EXPECT_TRUE(write(path) == first) << "heap filled with " << byte;
    }
}

// Each preset comes from the default options of the mode that uses it, so the test follows
// whatever those defaults are.
INSTANTIATE_TEST_SUITE_P(Presets, WriterRepeats,
                         ::testing::Values(RepeatCase{"OfflineRender", OfflineRenderOptions{}.Preset, false},
                                           RepeatCase{"LiveRecording", LiveRecordingOptions{}.Preset, false},
                                           RepeatCase{"Mpeg4Fallback", OfflineRenderOptions{}.Preset, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With progress turned on, the summary must name the file, the frames, the length and the steps.
// 12 frames at 30 fps is 0.4 s, which is shown as 0:00.
TEST(OfflineRender, ProgressAndSummaryGoToTheErrorStream) {
    QTemporaryDir dir;
    OfflineRenderOptions o = SmallRender(dir.filePath("out.mp4"), 12);
    o.Progress = true;
    std::ostringstream err;
    ASSERT_EQ(RunOfflineRender(o, err), 0);
    EXPECT_NE(err.str().find("Wrote " + o.Output.toStdString() + ": 12 frames (0:00 at 30 fps, H.264), 12 steps"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("out.mp4")});
}

// The musicians' strongest note in the first seconds is one they played then.
TEST(OfflineRender, MusicIsTheSoundTrack) {
    // 90 steps at 30 fps make 3 seconds of video, with the musicians asked for 3 notes a second.
    QTemporaryDir dir;
    OfflineRenderOptions o = SmallRender(dir.filePath("music.mp4"), 90);
    o.Music = true;
    o.NotesPerSecond = 3;
    std::vector<std::pair<double, int>> notes;  // video time, MIDI note
    // Each message comes with its video time. Only note-on messages are kept, recognised by the
    // status's high four bits, with Data1 taken as the note.
    o.OnMessage = [&notes](double seconds, std::uint32_t word) {
        const ShortMessage m = Decode(word);
        if ((m.Status & 0xF0) == NoteOnStatus) notes.emplace_back(seconds, m.Data1);
    };
    std::ostringstream err;
    ASSERT_EQ(RunOfflineRender(o, err), 0) << err.str();
    ASSERT_FALSE(notes.empty());
    // The notes fall on the sound timer's ticks of video time, a third of a second apart.
    for (const auto& [t, note] : notes) EXPECT_NEAR(std::fmod(t + 1e-9, 0.333), 0, 0.01) << t;

    const DecodedVideo v = DecodeVideo(o.Output, false);
    ASSERT_TRUE(v.Ok);
    EXPECT_EQ(v.Frames.size(), 90u);
    // At least 2 seconds of samples, so that the one-second window after the first note has sound
    // to look at.
    ASSERT_GE(v.Left.size(), 44100u * 2);
    const double first = notes.front().first;
    std::vector<int> played;
    for (const auto& [t, note] : notes) {
        // Only the notes played within a second of the first one count as candidates for the
        // strongest frequency.
        if (t <= first + 1.0) played.push_back(note);
    }
    // A second from the first note; AAC's priming delay is a few milliseconds.
    const auto from = static_cast<std::size_t>(first * 44100);
    // The strongest frequency between 40 and 4000 Hz, in the one-second window that starts at the
    // first note.
    const double f = swarm::testing::StrongestFrequency(v.Left, 44100, from, from + 44100, 40, 4000);
    double nearest = 99;
    for (int note : played) {
        // The distance in semitones from the note's pitch, taking note 69 as 440 Hz. For example,
        // 466 Hz against note 69 gives 12·log2(466/440), which is about 1.0.
        const double semitones = std::abs(12 * std::log2(f / (440 * std::pow(2.0, (note - 69) / 12.0))));
        nearest = std::min(nearest, semitones);
    }
    // The loudest sample is used only in the failure message.
    float loudest = 0;
    for (float x : v.Left) loudest = std::max(loudest, std::abs(x));
    EXPECT_LE(nearest, 1.0) << "strongest " << f << " Hz, first note at " << first << " s, loudest " << loudest;
}

// Without music, 30 frames must still carry about a second of sound, at least 0.9 s of it, with
// every sample on both channels under 1e-4.
TEST(OfflineRender, WithoutMusicTheSoundTrackIsSilent) {
    QTemporaryDir dir;
    const OfflineRenderOptions o = SmallRender(dir.filePath("quiet.mp4"), 30);
    std::ostringstream err;
    ASSERT_EQ(RunOfflineRender(o, err), 0) << err.str();
    const DecodedVideo v = DecodeVideo(o.Output, false);
    ASSERT_GE(v.Left.size(), 44100u * 9 / 10);
    float loudest = 0;
    for (std::size_t i = 0; i < v.Left.size(); ++i)
        loudest = std::max({loudest, std::abs(v.Left[i]), std::abs(v.Right[i])});
    EXPECT_LT(loudest, 1e-4f);
}

// A set-up opens as Open Set-up does: its own world, size and music, whatever --size says.
TEST(OfflineRender, ASetUpGivesItsWorldSizeAndMusic) {
    QTemporaryDir dir;
    OfflineRenderOptions o = SmallRender(dir.filePath("duet.mp4"), 30);
    o.Input = dir.filePath("duet.swarm");
    ASSERT_TRUE(swarm::testing::WriteExampleSetup(QStringLiteral(SWARM_EXAMPLES "/15-duet.swarm"), o.Input));

    // The set-up as the window would open it, for comparison with what the off-line scene loads.
    auto saved = std::make_unique<World>();
    ASSERT_TRUE(LoadWorldFile(o.Input, *saved)) << "the example opens";
    ASSERT_TRUE(saved->MusicOn);
    OfflineScene scene;
    BufferedDrawer drawer;
    QString error;
    ASSERT_TRUE(LoadOfflineScene(o, scene, drawer, error)) << error.toStdString();
    const World& w = *scene.world;
    EXPECT_EQ(w.WorldWidth, saved->WorldWidth);
    EXPECT_EQ(w.WorldHeight, saved->WorldHeight);
    EXPECT_EQ(w.IterationCount, saved->IterationCount);
    ASSERT_EQ(w.PopulationSize, saved->PopulationSize);
    for (int i = 0; i < w.PopulationSize; ++i) {
        // The 10 bytes from X and the 10 bytes from DY of each agent must match byte for byte, not
        // just within a tolerance.
        EXPECT_EQ(std::memcmp(&w.Agents[i].X, &saved->Agents[i].X, 10), 0) << "agent " << i;
        EXPECT_EQ(std::memcmp(&w.Agents[i].DY, &saved->Agents[i].DY, 10), 0) << "agent " << i;
    }
    EXPECT_TRUE(scene.MusicOn);

    std::ostringstream err;
    ASSERT_EQ(RunOfflineRender(o, err), 0) << err.str();
    const DecodedVideo v = DecodeVideo(o.Output);
    ASSERT_TRUE(v.Ok) << v.Error;
    // The video takes the world's size from the set-up, not the 320x240 that SmallRender asks for.
    EXPECT_EQ(v.Width, saved->WorldWidth);
    EXPECT_EQ(v.Height, saved->WorldHeight);
    const std::vector<QImage> expected = ExportedPictures(o);
    ASSERT_EQ(v.Frames.size(), expected.size());
    // Frames 0, 7, 14, 21 and 28 are compared with the exported pictures.
    for (std::size_t k = 0; k < expected.size(); k += 7) {
        EXPECT_GE(Psnr(swarm::testing::ThroughYuv420(expected[k]), v.Frames[k]), 40.0) << "frame " << k;
    }
    float loudest = 0;
    for (float sample : v.Left) loudest = std::max(loudest, std::abs(sample));
    // Some sample above 0.01 shows that the set-up's music reached the sound track.
    EXPECT_GT(loudest, 0.01f) << "the set-up's musicians play";
}

// A write that fails part way (here the process's file size limit): a reason,
// no temporary file, and the file of that name as it was.
TEST(OfflineRender, FailedWriteLeavesTheOldFileAndNoTemporary) {
    QTemporaryDir dir;
    const QString out = dir.filePath("old.mp4");
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the old video");
    }
    OfflineRenderOptions o = SmallRender(out, 120);
    o.Width = 1280;
    o.Height = 720;
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG ("File too large") instead of
    // the process being killed by the signal.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    // A 200 KiB soft limit, which 120 frames at 1280x720 are expected to exceed.
    tight.rlim_cur = 200 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    std::ostringstream err;
    const int status = RunOfflineRender(o, err);
    // The old limit is put back right after the render and before the checks, so the rest of the
    // test program writes without the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("Cannot write " + out.toStdString() + ": File too large"), std::string::npos) << err.str();
    EXPECT_EQ(Contents(out), QByteArray("the old video"));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("old.mp4")});
}

TEST(OfflineRender, MissingFolderOrBadFileIsAOneLineReason) {
    QTemporaryDir dir;
    std::ostringstream err;
    // A missing folder is reported with status 1 and a single exact line.
    EXPECT_EQ(RunOfflineRender(SmallRender(dir.filePath("gone/out.mp4"), 3), err), 1);
    EXPECT_EQ(err.str(),
              "swarmlab: Cannot create " + dir.filePath("gone/out.mp4").toStdString() + ": No such folder\n");

    QFile bad(dir.filePath("bad.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a population file");
    bad.close();
    OfflineRenderOptions o = SmallRender(dir.filePath("out.mp4"), 3);
    o.Input = bad.fileName();
    std::ostringstream err2;
    EXPECT_EQ(RunOfflineRender(o, err2), 1);
    const std::string reason = err2.str();
    EXPECT_EQ(reason.rfind("swarmlab: Cannot open " + bad.fileName().toStdString(), 0), 0u) << reason;
    EXPECT_EQ(std::count(reason.begin(), reason.end(), '\n'), 1) << reason;
    // Only the bad input remains; no output and no temporary file were left.
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("bad.txt")});
}

// One command line and the exact reason it must give, or a null reason if it must be accepted.
struct ArgumentsCase {
    const char* name;
    QStringList arguments;
    const char* error;  // null: accepted
};

void PrintTo(const ArgumentsCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderArgumentsTable : public ::testing::TestWithParam<ArgumentsCase> {};

// A parse gives either options or an error text, never both, and the error text must match the
// case exactly.
TEST_P(RenderArgumentsTable, ParsesOrSaysWhy) {
    const ArgumentsCase& c = GetParam();
    const RenderArguments parsed = ParseRenderArguments(c.arguments);
    if (c.error == nullptr) {
        EXPECT_TRUE(parsed.Options.has_value()) << parsed.Error.toStdString();
    } else {
        EXPECT_FALSE(parsed.Options.has_value());
        EXPECT_EQ(parsed.Error.toStdString(), c.error);
    }
}

// The cases cover the "--option=value" form, a missing value and an empty file name, an upper-case
// extension, and the frame rule: 5 steps every 10th step gives no frame, while 10 steps every 10th
// step gives one. They also cover the ranges for fps and size, an unknown option and two input
// files.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, RenderArgumentsTable,
    ::testing::Values(
        ArgumentsCase{"Minimal", {"--render", "a.mp4", "--steps", "5"}, nullptr},
        ArgumentsCase{"Everything",
                      {"--render=a.mp4", "--steps=5", "--frame-every", "2", "--fps", "25", "--size", "640x480",
                       "--seed", "7", "--music", "--notes-per-second", "2", "--mpeg4", "pop.txt"},
                      nullptr},
        ArgumentsCase{"NoSteps", {"--render", "a.mp4"}, "--steps N is missing"},
        ArgumentsCase{"NoOutput", {"--render"}, "Missing value after '--render'."},
        ArgumentsCase{"EmptyOutput", {"--render=", "--steps", "5"}, "--render needs an output file"},
        ArgumentsCase{"UpperCaseExtension", {"--render", "A.MP4", "--steps", "5"}, nullptr},
        ArgumentsCase{"ASetUpAsOutput",
                      {"--render", "my.swarm", "--steps", "5"},
                      "--render: \"my.swarm\" is not a video file name: it must end in .mp4"},
        ArgumentsCase{"NoExtension",
                      {"--render", "video", "--steps", "5", "pop.txt"},
                      "--render: \"video\" is not a video file name: it must end in .mp4"},
        ArgumentsCase{"NoFrame",
                      {"--render", "a.mp4", "--steps", "5", "--frame-every", "10"},
                      "--steps 5 with --frame-every 10 gives no frame: run at least 10 steps"},
        ArgumentsCase{"OneFrame", {"--render", "a.mp4", "--steps", "10", "--frame-every", "10"}, nullptr},
        ArgumentsCase{
            "ZeroSteps", {"--render", "a.mp4", "--steps", "0"}, "--steps: \"0\" is not a whole number of at least 1"},
        ArgumentsCase{"WordSteps",
                      {"--render", "a.mp4", "--steps", "many"},
                      "--steps: \"many\" is not a whole number of at least 1"},
        ArgumentsCase{"ZeroFrameEvery",
                      {"--render", "a.mp4", "--steps", "3", "--frame-every", "0"},
                      "--frame-every: \"0\" is not a whole number of at least 1"},
        ArgumentsCase{"FastFps",
                      {"--render", "a.mp4", "--steps", "3", "--fps", "1000"},
                      "--fps: \"1000\" is not a whole number from 1 to 240"},
        ArgumentsCase{"BadSize",
                      {"--render", "a.mp4", "--steps", "3", "--size", "640"},
                      "--size: \"640\" is not WIDTHxHEIGHT, each from 1 to 16384"},
        ArgumentsCase{"Unknown", {"--render", "a.mp4", "--steps", "3", "--fast"}, "Unknown option 'fast'."},
        ArgumentsCase{"TwoFiles",
                      {"--render", "a.mp4", "--steps", "3", "x.txt", "y.txt"},
                      "only one FILE can be given (\"x.txt\" and \"y.txt\")"}),
    [](const auto& info) { return std::string(info.param.name); });

// --help or -h anywhere among the arguments asks for help, and then no options are returned.
TEST(RenderArguments, HelpWhereverItStandsAndWhatWasGiven) {
    for (const QStringList& arguments : {QStringList{"--render", "--help"}, QStringList{"--render", "a.mp4", "-h"},
                                         QStringList{"--help", "--render"}}) {
        const RenderArguments parsed = ParseRenderArguments(arguments);
        EXPECT_TRUE(parsed.Help) << arguments.join(' ').toStdString();
        EXPECT_FALSE(parsed.Options.has_value());
    }
    const RenderArguments plain = ParseRenderArguments({"--render", "a.mp4", "--steps", "5", "pop.txt"});
    ASSERT_TRUE(plain.Options.has_value());
    // SizeGiven and SeedGiven record whether --size and --seed were typed, as opposed to their
    // defaults. Other checks depend on this, since a set-up refuses both.
    EXPECT_FALSE(plain.Options->SizeGiven);
    EXPECT_FALSE(plain.Options->SeedGiven);
    const RenderArguments given = ParseRenderArguments(
        {"--render", "a.mp4", "--steps", "5", "--size", "64x48", "--seed", "3", "pop.txt"});
    ASSERT_TRUE(given.Options.has_value());
    EXPECT_TRUE(given.Options->SizeGiven);
    EXPECT_TRUE(given.Options->SeedGiven);
    EXPECT_TRUE(
        RenderUsage().startsWith(QStringLiteral("Usage: swarmlab --render OUT.mp4 --steps N [options] [FILE]\n")));
    // The usage must mention every optional flag.
    for (const char* option :
         {"--frame-every", "--fps", "--size", "--seed", "--music", "--notes-per-second", "--mpeg4"})
        EXPECT_TRUE(RenderUsage().contains(QLatin1String(option))) << option;
}

// The video writer keeps every rule the saves keep.
TEST(VideoWriterFiles, FollowTheRulesOfEverySave) {
    // The writer's callback succeeds only if the two 64x48 frames it writes without sound decode
    // back as two frames; on failure it reports the writer's own reason.
    swarm::testing::ExpectFileRules(QStringLiteral(".mp4"), [](const QString& path, QString& error) {
        VideoWriter writer;
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const bool ok = writer.Open({.Path = path, .Width = 64, .Height = 48, .Sound = false}) &&
                        writer.WriteFrame(picture) && writer.WriteFrame(picture) && writer.Finish();
        error = writer.Error();
        return ok && DecodeVideo(path, false).Frames.size() == 2;
    });
}

// An example's recipe is made at the size asked for, with its own seed or the one given.
TEST(OfflineRender, ARecipeIsMadeAtTheSizeAndSeedGiven) {
    QTemporaryDir dir;
    OfflineRenderOptions o = SmallRender(dir.filePath("stars.mp4"), 5);
    o.Input = QStringLiteral(SWARM_EXAMPLES "/04-starburst.swarm");
    o.SizeGiven = true;
    // Why is streamed only when the exit code is not 0.
    EXPECT_EQ(CheckOfflineScene(o).ExitCode, 0) << CheckOfflineScene(o).Why.toStdString();
    const auto load = [&](const OfflineRenderOptions& options) {
        OfflineScene scene;
        BufferedDrawer drawer;
        QString error;
        EXPECT_TRUE(LoadOfflineScene(options, scene, drawer, error)) << error.toStdString();
        // The world is moved out so that it outlives the scene, which is destroyed when the lambda
        // returns.
        return std::move(scene.world);
    };
    const auto first = load(o);
    EXPECT_EQ(first->WorldWidth, 320);
    EXPECT_EQ(first->WorldHeight, 240);
    // The recipe fixes the cursor point at (0.72, 0.5) of the world, whatever its size.
    EXPECT_TRUE(first->CursorFixed);
    // 0.72 of 320 is 230.4, which gives 230, and 0.5 of 240 gives 120.
    EXPECT_EQ(first->CursorX, 230);
    EXPECT_EQ(first->CursorY, 120);
    const auto again = load(o);
    o.Seed = 7;
    o.SeedGiven = true;
    const auto reseeded = load(o);
    // The same counts agents that are identical when the seed is the same, and moved counts agents
    // that changed under seed 7. All agents must match, and more than half must move.
    int same = 0, moved = 0;
    for (int i = 0; i < first->PopulationSize; ++i) {
        same += std::memcmp(&first->Agents[i].X, &again->Agents[i].X, 10) == 0;
        moved += std::memcmp(&first->Agents[i].X, &reseeded->Agents[i].X, 10) != 0;
    }
    EXPECT_EQ(same, first->PopulationSize) << "the same recipe, size and seed make the same world";
    EXPECT_GT(moved, first->PopulationSize / 2) << "another seed makes another world";
}

// What --render refuses, before anything runs: the old file stays as it was
// and nothing else appears beside it.
TEST(OfflineRender, RefusesBeforeAnythingRuns) {
    QTemporaryDir dir;
    const QString population = dir.filePath("pop.mp4");  // a population file, whatever its name
    ASSERT_TRUE(QFile::copy(DataFile("population_rule2.txt"), population));
    const QString setup = dir.filePath("world.swarm");
    ASSERT_TRUE(swarm::testing::WriteExampleSetup(QStringLiteral(SWARM_EXAMPLES "/01-murmuration.swarm"), setup));
    const QString old = dir.filePath("old.mp4");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an older video");
    }
    // A relative symbolic link, resolved inside the folder, and a hard link that shares the
    // population file's inode. Both must be recognised as the input.
    ASSERT_EQ(::symlink("pop.mp4", QFile::encodeName(dir.filePath("link.mp4")).constData()), 0);
    ASSERT_EQ(
        ::link(QFile::encodeName(population).constData(), QFile::encodeName(dir.filePath("hard.mp4")).constData()), 0);
    // A named pipe and a link to a character device are targets that exist but are not regular
    // files.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.mp4")).constData(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(dir.filePath("null.mp4")).constData()), 0);
    // The folder's listing before any refusal, links and pipe included, to compare with the
    // listing afterwards.
    const QStringList before = swarm::testing::EntriesOf(dir.path());
    const QByteArray populationBytes = Contents(population), setupBytes = Contents(setup);

    struct Case {
        const char* what;
        const char* output;
        QString input;
        long long steps;
        int frameEvery;
        bool size, seed;
        int width;
        int status;
        const char* says;
    };
    // Refusals about the inputs and options give status 2. Targets that cannot be written give
    // status 1.
    const Case cases[] = {
        {"the output is the input", "pop.mp4", population, 5, 1, false, false, 320, 2, "is the input file"},
        {"a link to the input", "link.mp4", population, 5, 1, false, false, 320, 2, "is the input file"},
        {"a hard link to the input", "hard.mp4", population, 5, 1, false, false, 320, 2, "is the input file"},
        {"no frame", "old.mp4", {}, 5, 10, false, false, 320, 2, "nothing to render"},
        {"a size with a set-up", "old.mp4", setup, 5, 1, true, false, 320, 2, "keeps its own size and random state"},
        {"a seed with a set-up", "old.mp4", setup, 5, 1, false, true, 320, 2, "keeps its own size and random state"},
        {"a size the encoder does not take",
         "old.mp4",
         {},
         5,
         1,
         true,
         false,
         16384,
         2,
         "does not take pictures of 16384 x 16384"},
        {"a named pipe", "pipe.mp4", {}, 5, 1, false, false, 320, 1, "a named pipe is not a regular file"},
        {"a link to a device", "null.mp4", {}, 5, 1, false, false, 320, 1, "a character device is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OfflineRenderOptions o = SmallRender(dir.filePath(QString::fromLatin1(c.output)), c.steps);
        o.Input = c.input;
        o.FrameEvery = c.frameEvery;
        // One number sets both sides, so the encoder case asks for 16384 x 16384.
        o.Width = o.Height = c.width;
        o.SizeGiven = c.size;
        o.SeedGiven = c.seed;
        std::ostringstream err;
        EXPECT_EQ(RunOfflineRender(o, err), c.status);
        const std::string said = err.str();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        // Every reason must fit on exactly one line.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    EXPECT_EQ(Contents(population), populationBytes);
    EXPECT_EQ(Contents(setup), setupBytes);
    EXPECT_EQ(Contents(old), QByteArray("an older video"));
    // No entry was added, removed or replaced by any of the refusals.
    EXPECT_EQ(swarm::testing::EntriesOf(dir.path()), before);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(dir.filePath("pipe.mp4")).constData(), &info), 0);
    // pipe.mp4 must still be a FIFO and not have been replaced by a regular file.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // A population file takes the size and the seed.
    OfflineRenderOptions o = SmallRender(dir.filePath("sized.mp4"), 3);
    o.Input = population;
    o.Width = 200;
    o.Height = 150;
    o.SizeGiven = o.SeedGiven = true;
    o.Seed = 9;
    std::ostringstream err;
    // 3 steps every step make 3 frames, at the 200x150 asked for.
    ASSERT_EQ(RunOfflineRender(o, err), 0) << err.str();
    const DecodedVideo v = DecodeVideo(o.Output, false);
    EXPECT_EQ(v.Width, 200);
    EXPECT_EQ(v.Height, 150);
    EXPECT_EQ(v.Frames.size(), 3u);
}

// Off-line nothing waits: a set-up's step delay is for watching the window.
// A pause shows as the thread giving up the processor (a voluntary context
// switch), whatever else the machine is doing: the old renderer made 100 for
// 100 steps of 50 ms.
TEST(OfflineRender, NeverSleepsTheSetUpsStepDelay) {
    QTemporaryDir dir;
    ASSERT_TRUE(swarm::testing::WriteExampleSetup(QStringLiteral(SWARM_EXAMPLES "/01-murmuration.swarm"),
                                                  dir.filePath("fast.swarm")));
    QString text = QString::fromUtf8(Contents(dir.filePath("fast.swarm")));
    // Sets the set-up's stepDelay to 50 ms by editing its text, then checks that the loaded world
    // reads it back as 50.
    const QRegularExpression delay(QStringLiteral("\"stepDelay\": \\d+,"));
    ASSERT_TRUE(text.contains(delay));
    text.replace(delay, QStringLiteral("\"stepDelay\": 50,"));
    const QString setup = dir.filePath("slow.swarm");
    {
        QFile f(setup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    auto saved = std::make_unique<World>();
    ASSERT_TRUE(LoadWorldFile(setup, *saved));
    ASSERT_EQ(saved->StepDelayMs, 50);

    OfflineRenderOptions o = SmallRender(dir.filePath("slow.mp4"), 100);
    o.Input = setup;
    // One frame for 100 steps keeps the encoding small, so the context switches counted come
    // mostly from stepping.
    o.FrameEvery = 100;
    const auto pauses = [] {
        rusage usage{};
        // RUSAGE_THREAD counts only the calling thread's voluntary context switches, and the
        // render runs on that thread.
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_nvcsw;
    };
    std::ostringstream err;
    const long before = pauses();
    ASSERT_EQ(RunOfflineRender(o, err), 0) << err.str();
    // Sleeping 50 ms each step would give about 100 switches; under 30 means the render did not
    // wait.
    EXPECT_LT(pauses() - before, 30) << "the 100 steps paused for their 50 ms each";
    EXPECT_EQ(DecodeVideo(o.Output, false).Frames.size(), 1u);
}

// The program itself: no display needed, usage and 2 for bad arguments.
TEST(RenderCommand, RunsWithoutADisplayAndRefusesBadArguments) {
    QTemporaryDir dir;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(env);

    const QString out = dir.filePath("cli.mp4");
    program.start(QStringLiteral(SWARMLAB_PROGRAM),
                  {"--render", out, "--steps", "6", "--size", "200x150", DataFile("population_rule2.txt")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    // 6 steps every step make 6 frames.
    EXPECT_EQ(DecodeVideo(out, false).Frames.size(), 6u);

    // A negative step count is refused with status 2, the reason first, then the usage.
    program.start(QStringLiteral(SWARMLAB_PROGRAM), {"--render", out, "--steps", "-3"});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(err.startsWith(
        QStringLiteral("swarmlab: --steps: \"-3\" is not a whole number of at least 1\nUsage: swarmlab --render")))
        << err.toStdString();
}

// Ctrl+C or a SIGTERM in the middle of a render stops it cleanly: a one-line
// reason, status 1, no temporary file, and the file of that name as it was.
TEST(RenderCommand, AnInterruptLeavesNoFileBehind) {
    // Each signal runs in a folder of its own with an older file under the output's name.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        QTemporaryDir dir;
        const QString out = dir.filePath("long.mp4");
        {
            QFile old(out);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("an older video");
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        program.setProcessEnvironment(env);
        // 100000000 steps, so the render cannot finish before the signal arrives.
        program.start(QStringLiteral(SWARMLAB_PROGRAM), {"--render", out, "--steps", "100000000", "--size", "200x150"});
        ASSERT_TRUE(program.waitForStarted(10000));
        // Under way once it reports progress (its first line comes after half a second).
        QByteArray err;
        // Waits up to 600 × 100 ms, 60 seconds, for the first progress line.
        for (int i = 0; i < 600 && !err.contains("Rendering:"); ++i) {
            program.waitForReadyRead(100);
            err += program.readAllStandardError();
        }
        ASSERT_TRUE(err.contains("Rendering:")) << err.toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        ASSERT_TRUE(program.waitForFinished(60000));
        err += program.readAllStandardError();
        // A normal exit with code 1 means the program handled the signal and returned, rather than
        // being ended by it.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_TRUE(err.contains("swarmlab: interrupted after ")) << err.toStdString();
        EXPECT_EQ(Contents(out), QByteArray("an older video"));
        EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("long.mp4")});
    }
}

TEST(RenderCommand, HelpAndRefusalsWithTheUsage) {
    QTemporaryDir dir;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(env);
    // Help after --render goes to standard output with status 0.
    program.start(QStringLiteral(SWARMLAB_PROGRAM), {"--render", "--help"});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardOutput().startsWith("Usage: swarmlab --render OUT.mp4 --steps N"));

    // The input forgotten: the set-up named as the output is left alone.
    const QString setup = dir.filePath("my.swarm");
    ASSERT_TRUE(swarm::testing::WriteExampleSetup(QStringLiteral(SWARM_EXAMPLES "/01-murmuration.swarm"), setup));
    const QByteArray setupBytes = Contents(setup);
    program.start(QStringLiteral(SWARMLAB_PROGRAM), {"--render", setup, "--steps", "5"});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 2);
    QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("is not a video file name"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("\nUsage: swarmlab --render"))) << err.toStdString();

    // Refused once the files are looked at: the reason, then the usage.
    program.start(QStringLiteral(SWARMLAB_PROGRAM),
                  {"--render", dir.filePath("out.mp4"), "--steps", "5", "--size", "100x100", setup});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 2);
    err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(err.startsWith(QStringLiteral("swarmlab: %1 is a set-up, which keeps its own size").arg(setup)))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("\nUsage: swarmlab --render"))) << err.toStdString();
    EXPECT_EQ(Contents(setup), setupBytes);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("my.swarm")});
}

// Killed outright (SIGKILL: no handler runs), the render leaves nothing where
// the file system has anonymous files.
TEST(RenderCommand, AKilledRenderLeavesNoTemporaryFile) {
    QTemporaryDir dir;
    {
        // An empty TemporaryPath is taken to mean the writer uses a file without a name. The probe
        // is never committed and ends with its block.
        SafeFileWriter probe;
        ASSERT_TRUE(probe.Open(dir.filePath("probe.mp4")));
        if (!probe.TemporaryPath().isEmpty()) GTEST_SKIP() << "this file system has no anonymous files";
    }
    const QString out = dir.filePath("long.mp4");
    {
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older video");
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    program.setProcessEnvironment(env);
    // A render that cannot finish, killed once it reports progress, so it dies part way with its
    // output open.
    program.start(QStringLiteral(SWARMLAB_PROGRAM), {"--render", out, "--steps", "100000000", "--size", "200x150"});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray err;
    for (int i = 0; i < 600 && !err.contains("Rendering:"); ++i) {
        program.waitForReadyRead(100);
        err += program.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("Rendering:")) << err.toStdString();
    // SIGKILL cannot be caught, so only a file without a name can leave nothing behind.
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGKILL), 0);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(Contents(out), QByteArray("an older video"));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("long.mp4")});
}

// The live recorder's clock decides the frames: one per 1/30 s however often
// it is asked. Far faster than the encoder, the world either waits for it
// (every frame a new picture) or, with the world first, frames are repeated.
TEST(LiveRecorder, FramesFollowTheClockAndTheWorldWaitsOrFramesRepeat) {
    for (const bool videoFirst : {true, false}) {
        SCOPED_TRACE(videoFirst ? "video first" : "world first");
        QTemporaryDir dir;
        double now = 0;
        // The recorder reads time from the test's variable now, so the test decides when each
        // frame is due.
        LiveRecorder recorder([&now] { return now; });
        LiveRecordingOptions o = Recording(dir.filePath("live.mp4"), 1280, 720);
        // A queue of two frames, so the encoder falls behind at once with 1280x720 pictures.
        o.QueueFrames = 2;
        o.VideoFirst = videoFirst;
        QString error;
        ASSERT_TRUE(recorder.Start(o, error)) << error.toStdString();
        QImage picture(o.Width, o.Height, QImage::Format_RGB32);
        picture.fill(Qt::black);
        // Asked three times within the first frame's time: one frame.
        for (int i = 0; i < 3; ++i) recorder.Capture(picture);
        // 120 frames' time in a moment, a new picture each.
        for (int i = 1; i <= 120; ++i) {
            now = i / 30.0;
            // The hue moves 47 degrees each time, so consecutive pictures always differ.
            picture.fill(QColor::fromHsv(i * 47 % 360, 255, 255));
            CaptureWaiting(recorder, picture);
        }
        // Asked again ten frames late: the world first repeats the picture; the
        // video first gives it one frame and skips the missed time.
        now = 130 / 30.0;
        picture.fill(Qt::white);
        CaptureWaiting(recorder, picture);
        const RecordingSummary s = recorder.Stop();
        ASSERT_TRUE(s.Ok) << s.Error.toStdString();
        if (videoFirst) {
            // 122 is frame 0, the 120 new pictures and the late one. Frames 121 to 129 were
            // skipped, which is 9/30 s late. The world's speed is (130 − 9)/130, about 93 %, and
            // 130/30 is about 4.3 s, shown as 0:04.
            EXPECT_EQ(s.Frames, 122);
            EXPECT_EQ(s.Repeated, 0);
            EXPECT_EQ(s.Pictures, 122);
            EXPECT_NEAR(s.LateSeconds, 9 / 30.0, 1e-9);
            EXPECT_EQ(s.Text(), QStringLiteral("Recorded 0:04, 122 frames; the world ran at 93 % speed so that every "
                                               "frame is new"));
        } else {
            // With the world first, every due frame from 0 to 130 is written, 131 in all, and the
            // gaps are filled with repeats.
            EXPECT_EQ(s.Frames, 131);
            EXPECT_GT(s.Repeated, 0);
            EXPECT_EQ(s.Text(), QStringLiteral("Recorded 0:04, 131 frames, %1 repeated because the encoder fell behind")
                                    .arg(s.Repeated));
        }
        const DecodedVideo v = DecodeVideo(o.Path, false);
        ASSERT_EQ(static_cast<long long>(v.Frames.size()), s.Frames);
        if (videoFirst) {
            const DecodedVideo pictures = DecodeVideo(o.Path);
            // Each frame from 2 on is compared with the one before it; a PSNR under 30 dB means
            // the two differ.
            for (std::size_t k = 2; k < pictures.Frames.size(); ++k) {
                EXPECT_LT(Psnr(pictures.Frames[k - 1], pictures.Frames[k]), 30)
                    << "frame " << k << " repeats the one before";
            }
        }
    }
}

// While the encoder has no room the world is held: the frame due is refused,
// the clock and the sound's time stand still, and the wait is in the summary.
// Once the encoder takes a frame the recorder says so, and the clock goes on.
TEST(LiveRecorder, WhileTheEncoderIsBehindTheClockStandsStill) {
    QTemporaryDir dir;
    double now = 0;
    LiveRecorder recorder([&now] { return now; });
    LiveRecordingOptions o = Recording(dir.filePath("held.mp4"), 160, 120);
    o.QueueFrames = 2;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> reached = 0, rooms = 0;
    // The encoder thread stops at its first frame until it is released, or for 10 seconds at most.
    // Room is counted each time the recorder reports space.
    o.BeforeFrame = [&reached, released] {
        ++reached;
        released.wait_for(std::chrono::seconds(10));
    };
    o.Room = [&rooms] { ++rooms; };
    QString error;
    ASSERT_TRUE(recorder.Start(o, error)) << error.toStdString();
    QImage picture(o.Width, o.Height, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // Frame 0 is taken at time 0.
    ASSERT_TRUE(recorder.Capture(picture));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits until the encoder thread has reached frame 0 and is blocked there.
    while (reached == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(reached, 1);
    // Frame 0 in the encoder's hands, 1 and 2 queued: 3 is refused.
    int taken = 1;
    for (; taken < 10; ++taken) {
        now = (taken + 0.5) / 30;  // inside the frame, clear of rounding
        if (!recorder.Capture(picture)) break;
    }
    EXPECT_EQ(taken, 3);
    EXPECT_TRUE(recorder.HoldsWorld());
    EXPECT_TRUE(recorder.Holding());
    // The clock stops at the refused frame's time, 3.5/30 s.
    EXPECT_DOUBLE_EQ(recorder.Elapsed(), 3.5 / 30);
    // Two seconds pass on the test clock while the world is held; Elapsed must not move.
    now += 2;
    EXPECT_TRUE(recorder.HoldsWorld());
    EXPECT_FALSE(recorder.Capture(picture));
    EXPECT_DOUBLE_EQ(recorder.Elapsed(), 3.5 / 30) << "the clock went on while the world was held";
    EXPECT_TRUE(recorder.HeldWithin(0.5));

    // Releases the encoder, then waits for the hold to end.
    release.set_value();
    while (recorder.HoldsWorld() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(recorder.HoldsWorld());
    EXPECT_GE(rooms, 1);
    EXPECT_NEAR(recorder.Elapsed(), 3.5 / 30, 1e-9);
    // Frames 3 to 30 follow, with the test clock moved on by the 2 held seconds.
    for (int i = 3; i <= 30; ++i) {
        now = 2 + (i + 0.5) / 30;
        CaptureWaiting(recorder, picture);
    }
    now = 3;
    const RecordingSummary s = recorder.Stop();
    ASSERT_TRUE(s.Ok) << s.Error.toStdString();
    // 31 frames (0 to 30) over 3 seconds, 2 of them held. The speed is (3 − 2)/3, about 33 %.
    EXPECT_EQ(s.Frames, 31);
    EXPECT_EQ(s.Repeated, 0);
    EXPECT_NEAR(s.HeldSeconds, 2, 1e-9);
    EXPECT_NEAR(s.Seconds, 3, 1e-9);
    EXPECT_NEAR(s.LateSeconds, 0, 1e-9);
    EXPECT_EQ(s.Text(), QStringLiteral("Recorded 0:01, 31 frames; the world ran at 33 % speed so that every frame is "
                                       "new (it waited 2.0 s for the encoder)"));
}

// A picture of another size than the video is scaled into the frame, its
// shape kept, centred between black bands.
TEST(LiveRecorder, PicturesOfAnotherSizeFitTheFrame) {
    struct Case {
        QSize picture;
        // The expected rectangles follow from scaling with the shape kept. For 200x50 the scale is
        // 0.5, giving 100x25, with a top edge of (100 − 25)/2 = 37.5, which gives 38.
        QRect inside;  // where the picture lands in a 100 x 100 frame
    } cases[] = {
        {{200, 50}, {0, 38, 100, 25}},   // wider: bands above and below
        {{50, 100}, {25, 0, 50, 100}},   // taller: bands left and right
        {{30, 30}, {0, 0, 100, 100}},    // smaller, same shape: enlarged
        {{100, 100}, {0, 0, 100, 100}},  // the frame's size: as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.picture.width()).arg(c.picture.height()).toStdString());
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QImage frame = FitPicture(picture, 100, 100);
        ASSERT_EQ(frame.size(), QSize(100, 100));
        for (int y = 0; y < 100; y += 3) {
            for (int x = 0; x < 100; x += 3) {
                // The edge pixels, one inside and one outside the rectangle, may be blended by the
                // scaling, so they are not checked. Every third pixel is sampled.
                const QRect inner = c.inside.adjusted(1, 1, -1, -1), outer = c.inside.adjusted(-1, -1, 1, 1);
                if (inner.contains(x, y)) {
                    ASSERT_EQ(frame.pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
                } else if (!outer.contains(x, y)) {
                    ASSERT_EQ(frame.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
                }
            }
        }
    }
    // An empty picture gives an all-black frame.
    EXPECT_EQ(FitPicture(QImage(), 8, 6).pixel(3, 3), qRgb(0, 0, 0));
}

// A note tapped at once, while the recorder's synthesiser still loads its sound
// font, sounds in the file at its time.
TEST(LiveRecorder, NotesTappedWhileTheSynthesiserLoadsAreKept) {
    QTemporaryDir dir;
    double now = 0;
    LiveRecorder recorder([&now] { return now; });
    LiveRecordingOptions o = Recording(dir.filePath("note.mp4"), 64, 48);
    QString error;
    ASSERT_TRUE(recorder.Start(o, error)) << error.toStdString();
    recorder.Tap(0x00000BC0u | (4u << 8));   // program change: electric piano
    recorder.Tap(0x00640090u | (69u << 8));  // note on: A4, 440 Hz
    QImage picture(o.Width, o.Height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    for (int i = 0; i <= 30; ++i) {
        now = i / 30.0;
        CaptureWaiting(recorder, picture);
    }
    const RecordingSummary s = recorder.Stop();
    ASSERT_TRUE(s.Ok) << s.Error.toStdString();
    const DecodedVideo v = DecodeVideo(o.Path, false);
    ASSERT_GE(v.Left.size(), 44100u * 9 / 10);
    // The strongest frequency between 100 and 2000 Hz in the first half second, 22050 samples,
    // must lie within a semitone of 440 Hz.
    const double f = swarm::testing::StrongestFrequency(v.Left, 44100, 0, 22050, 100, 2000);
    EXPECT_NEAR(12 * std::log2(f / 440), 0, 1) << f << " Hz";
}

// The sound is rendered and encoded beside the frames while recording, up to
// the last written frame's start, not all at once when the recording stops.
TEST(LiveRecorder, SoundKeepsPaceWithTheFramesWhileRecording) {
    QTemporaryDir dir;
    double now = 0;
    LiveRecorder recorder([&now] { return now; });
    LiveRecordingOptions o = Recording(dir.filePath("pace.mp4"), 64, 48);
    QString error;
    ASSERT_TRUE(recorder.Start(o, error)) << error.toStdString();
    recorder.Tap(0x00640090u | (69u << 8));  // note on: A4
    QImage picture(o.Width, o.Height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    // A frame at a time, each written before the next; the sound waits while
    // the sound font loads (seconds on a busy machine), then catches up and
    // keeps pace.
    constexpr long long kPerFrame = 44100 / 30;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    long long frame = 0;
    for (; std::chrono::steady_clock::now() < giveUp; ++frame) {
        now = (static_cast<double>(frame) + 0.5) / 30;  // inside the frame, clear of rounding
        recorder.Capture(picture);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Waits, up to 30 seconds, until this frame is written, so frames go in one at a time.
        while (recorder.FramesWritten() <= frame && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(recorder.FramesWritten(), frame + 1);
        // From frame 60 on, the loop stops once the sound written reaches the start of the latest
        // frame, frame × 1470 samples.
        if (frame >= 60 && recorder.SamplesWritten() == frame * kPerFrame) break;
    }
    EXPECT_TRUE(recorder.Recording());
    EXPECT_EQ(recorder.SamplesWritten(), frame * kPerFrame) << "frame " << frame;
    const RecordingSummary s = recorder.Stop();
    ASSERT_TRUE(s.Ok) << s.Error.toStdString();
    const DecodedVideo v = DecodeVideo(o.Path, false);
    ASSERT_TRUE(v.Ok) << v.Error;
    // The decoded sound covers all the frames written, give or take 2048 samples.
    EXPECT_NEAR(static_cast<double>(v.Left.size()), static_cast<double>((frame + 1) * kPerFrame), 2048);
    const double f = swarm::testing::StrongestFrequency(v.Left, 44100, 0, 22050, 100, 2000);
    EXPECT_NEAR(12 * std::log2(f / 440), 0, 1) << f << " Hz";
}

// RequestStop returns at once; the worker finishes the file behind it and
// says so on its own thread.
TEST(LiveRecorder, RequestStopReturnsAtOnceAndTheFileIsFinishedBehind) {
    QTemporaryDir dir;
    double now = 0;
    LiveRecorder recorder([&now] { return now; });
    LiveRecordingOptions o = Recording(dir.filePath("behind.mp4"), 320, 240);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // A stop that waited for the worker would wait ten seconds here, then find the file finished.
    o.BeforeFinish = [released] { released.wait_for(std::chrono::seconds(10)); };
    QString error;
    ASSERT_TRUE(recorder.Start(o, error)) << error.toStdString();
    QImage picture(o.Width, o.Height, QImage::Format_RGB32);
    for (int i = 0; i <= 30; ++i) {
        now = i / 30.0;
        picture.fill(QColor::fromHsv(i * 10 % 360, 255, 255));
        CaptureWaiting(recorder, picture);
    }
    std::promise<std::thread::id> finishedOn;
    // The callback records the thread it runs on.
    recorder.RequestStop([&finishedOn] { finishedOn.set_value(std::this_thread::get_id()); });
    EXPECT_FALSE(recorder.Recording());
    EXPECT_TRUE(recorder.Finishing());
    // The file appears only once the worker finishes it.
    EXPECT_FALSE(QFile::exists(o.Path));
    // A capture after the stop adds nothing: the count stays at 31, frames 0 to 30.
    recorder.Capture(picture);  // too late: not in the file
    release.set_value();
    std::future<std::thread::id> finished = finishedOn.get_future();
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // The callback ran on the worker's thread, not on the test's.
    EXPECT_NE(finished.get(), std::this_thread::get_id());
    const RecordingSummary s = recorder.Stop();
    EXPECT_FALSE(recorder.Finishing());
    ASSERT_TRUE(s.Ok) << s.Error.toStdString();
    EXPECT_EQ(s.Frames, 31);
    EXPECT_EQ(DecodeVideo(o.Path, false).Frames.size(), 31u);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("behind.mp4")});
}

// Whatever state it is left in, the recorder's end finishes the file and
// leaves no thread behind; a new start waits for the last file first.
TEST(LiveRecorder, DestroyedOrRestartedWhileFinishingFinishesTheFile) {
    QTemporaryDir dir;
    double now = 0;
    LiveRecordingOptions o;
    o.Width = 160;
    o.Height = 120;
    QImage picture(o.Width, o.Height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QString error;
    {
        LiveRecorder recorder([&now] { return now; });
        o.Path = dir.filePath("first.mp4");
        ASSERT_TRUE(recorder.Start(o, error)) << error.toStdString();
        for (int i = 0; i < 10; ++i) {
            now = i / 30.0;
            CaptureWaiting(recorder, picture);
        }
        recorder.RequestStop();
        o.Path = dir.filePath("second.mp4");
        now = 0;
        // A new start while the first file is still finishing. first.mp4 is complete with its 10
        // frames by the time Start returns.
        ASSERT_TRUE(recorder.Start(o, error)) << error.toStdString();
        EXPECT_EQ(DecodeVideo(dir.filePath("first.mp4"), false).Frames.size(), 10u);
        for (int i = 0; i < 20; ++i) {
            now = i / 30.0;
            CaptureWaiting(recorder, picture);
        }
        // Stopped and then destroyed at the end of the block; the destructor must finish
        // second.mp4 with all 20 frames.
        recorder.RequestStop();
    }
    EXPECT_EQ(DecodeVideo(dir.filePath("second.mp4"), false).Frames.size(), 20u);
    // Only the two videos are left.
    EXPECT_EQ(Entries(dir.path()), (QStringList{QStringLiteral("first.mp4"), QStringLiteral("second.mp4")}));
}

TEST(RecordingSummary, Text) {
    RecordingSummary s;
    s.Frames = 2490;
    s.Repeated = 12;
    // 2490 frames at 30 fps is 83 s, shown as 1:23, and the count is written with a thousands
    // separator.
    EXPECT_EQ(s.Text(), QStringLiteral("Recorded 1:23, 2,490 frames, 12 repeated because the encoder fell behind"));
    s.Repeated = 0;
    EXPECT_EQ(s.Text(), QStringLiteral("Recorded 1:23, 2,490 frames"));
    struct Row {
        double held, late;
        const char* text;
    } rows[] = {
        {41, 0,
         "Recorded 1:23, 2,490 frames; the world ran at 67 % speed so that every frame is new (it waited 41 s "
         "for the encoder)"},
        {0, 41, "Recorded 1:23, 2,490 frames; the world ran at 67 % speed so that every frame is new"},
        {0.5, 0.5, "Recorded 1:23, 2,490 frames"},  // under one per cent: not worth a word
        {1, 30, "Recorded 1:23, 2,490 frames; the world ran at 75 % speed so that every frame is new"},
    };
    // Against 124 seconds, 41 s held or late gives 83/124, about 67 %. 0.5 + 0.5 is 1 s, under one
    // per cent, so it is not mentioned. 1 + 30 is 31 s, giving 93/124, which is 75 %.
    s.Seconds = 124;
    for (const Row& r : rows) {
        s.HeldSeconds = r.held;
        s.LateSeconds = r.late;
        EXPECT_EQ(s.Text(), QString::fromUtf8(r.text)) << r.held << " " << r.late;
    }
}

}  // namespace
