// The real outputs: FluidSynth rendered offline with the installed sound font,
// and RtMidi as far as this machine has a MIDI system.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>
#include <thread>
#include <vector>

#include <rtmidi/RtMidi.h>

#include "music/fluid_synth_output.h"
#include "music/rtmidi_output.h"

using namespace swarm;

namespace {

// Iterative in-place radix-2 transform: it first reorders the entries by bit-reversed index, then
// merges butterflies of length 2, 4 and so on up to n, using the twiddle factor e^(-2*pi*i/len).
// The reordering assumes a power-of-two size, which the 16384-sample blocks have.
void Fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
                const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

/// The fundamental by the harmonic product spectrum of a Hann-windowed block.
double Fundamental(const std::vector<float>& signal, double sampleRate) {
    const std::size_t n = signal.size();
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The Hann window tapers both ends of the block to zero, so the cut edges don't smear
        // energy into neighbouring bins.
        const double hann = 0.5 -
                            0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
        a[i] = signal[i] * hann;
    }
    Fft(a);
    std::vector<double> magnitude(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) magnitude[i] = std::abs(a[i]);
    // Each bin spans sampleRate/n Hz; at 44100 Hz with 16384 samples that is about 2.69 Hz, so the
    // search covers bins 14 to 742.
    const double binHz = sampleRate / static_cast<double>(n);
    const auto lo = static_cast<std::size_t>(40 / binHz), hi = static_cast<std::size_t>(2000 / binHz);
    std::size_t best = lo;
    double bestValue = -1;
    // Multiplying the magnitudes at i, 2i and 3i favours a bin whose overtones are also strong, so
    // the fundamental wins over a single loud harmonic; 3i must stay below n/2, the number of
    // magnitudes kept.
    for (std::size_t i = lo; i < hi && 3 * i < n / 2; ++i) {
        const double hps = magnitude[i] * magnitude[2 * i] * magnitude[3 * i];
        if (hps > bestValue) bestValue = hps, best = i;
    }
    return static_cast<double>(best) * binHz;
}

double Rms(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(s.size()));
}

// Equal temperament with note 69 at 440 Hz: note 55 is 14 semitones lower, 440*2^(-14/12), about
// 196 Hz.
double NoteHz(int note) {
    return 440 * std::pow(2.0, (note - 69) / 12.0);
}

// With the audio drivers cleared, sound comes only from the test's own Render calls.
FluidSynthOptions Offline(std::vector<std::string> fonts = StandardSoundFonts()) {
    FluidSynthOptions o;
    o.SoundFonts = std::move(fonts);
    o.AudioDrivers.clear();
    return o;
}

struct Synth : ::testing::Test {
    void SetUp() override {
        if (FindSoundFont(StandardSoundFonts()).empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    }

    /// Renders `frames` samples of the left channel.
    static std::vector<float> Render(FluidSynthOutput& out, int frames) {
        // Render must be given both channels; only the left one is kept for analysis.
        std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
        EXPECT_TRUE(out.Render(left.data(), right.data(), frames));
        return left;
    }
};

TEST_F(Synth, ProgramChangeAndNoteOnSoundAtTheNotesPitch) {
    FluidSynthOutput out(Offline());
    const MidiStatus status = out.WaitUntilStarted();
    ASSERT_EQ(status.State, MidiState::Ready) << status.Reason;
    EXPECT_EQ(status.Reason, "");
    EXPECT_FALSE(out.SoundFont().empty());

    EXPECT_LT(Rms(Render(out, 4096)), 1e-6) << "silent before any note";

    struct Case {
        std::uint32_t program, note;  // the two words, as the musicians send them
        int pitch;
    } cases[] = {
        {0x00640AC0, 0x00643790, 55},  // Music Box, note 55
        {0x006404C0, 0x00644590, 69},  // Electric Piano 1, note 69
        {0x006400C1, 0x00643C91, 60},  // piano on channel 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        out.ShortMsg(c.program);
        out.ShortMsg(c.note);
        // The first 2048 frames hold the note's onset and are thrown away, so the pitch is
        // measured on the sustained part.
        const std::vector<float> attack = Render(out, 2048);
        const std::vector<float> tone = Render(out, 16384);
        EXPECT_GT(Rms(tone), 1e-3);
        const double f = Fundamental(tone, out.SampleRate());
        // The error in semitones is 12*log2 of the frequency ratio; it must be under one semitone,
        // whereas a fundamental picked an octave off would give 12.
        const double semitones = 12 * std::log2(f / NoteHz(c.pitch));
        EXPECT_LT(std::abs(semitones), 1.0) << "fundamental " << f << " Hz";
        out.ShortMsg(0xFF);  // system reset: every note stops
        // 44100 frames rendered after the reset let the released note fade out before the next
        // case starts.
        Render(out, 44100);
    }
}

// With only a nonexistent font path, starting must end in NoSound with exactly this reason,
// messages sent anyway must not fail, and Render must return false.
TEST(SynthWithout, SoundFontGivesNoSoundAndSendingIsHarmless) {
    FluidSynthOutput out(Offline({"/nonexistent/swarmlab/none.sf2"}));
    const MidiStatus status = out.WaitUntilStarted();
    EXPECT_EQ(status.State, MidiState::NoSound);
    EXPECT_EQ(status.Reason, "No sound: no sound font");
    out.ShortMsg(0x00640AC0);
    out.ShortMsg(0x00643790);
    float l[64], r[64];
    EXPECT_FALSE(out.Render(l, r, 64));
}

/// Waits up to ten seconds for `done`.
template <typename Done>
bool WaitFor(Done done) {
    // Polls every 2 ms and returns false once ten seconds pass without done becoming true.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The missing device is found when music starts: the stream is opened only then.
TEST(SynthWithout, AudioDeviceGivesNoSoundOnceMusicStarts) {
    if (FindSoundFont(StandardSoundFonts()).empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    FluidSynthOptions o;
    o.AudioDrivers = {"no-such-audio-driver"};
    // Atomic because the change callback may run on the output's own thread.
    std::atomic<int> changes = 0;
    {
        // The inner scope destroys the output before the count is read, so both callbacks must
        // have run by then.
        FluidSynthOutput out(o, [&] { ++changes; });
        EXPECT_EQ(out.WaitUntilStarted().State, MidiState::Ready);
        out.SetActive(true);
        ASSERT_TRUE(WaitFor([&] { return out.Status().State == MidiState::NoSound; }));
        EXPECT_EQ(out.Status().Reason, "No sound: no audio device");
        EXPECT_FALSE(out.StreamOpen());
        out.ShortMsg(0x00643790);
    }
    EXPECT_EQ(changes, 2);  // started, then no device; both before the output is gone
}

// FluidSynth's "file" driver stands for the audio device: a real stream,
// opened only while music is on, closed when it stops, and again.
TEST(SynthStream, OpenOnlyWhileMusicIsOn) {
    if (FindSoundFont(StandardSoundFonts()).empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    // The process id in the file name keeps parallel runs apart; the file is removed first, so its
    // existence later shows that a stream was really opened.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("swarmlab-stream-" + std::to_string(::getpid()) + ".wav");
    std::filesystem::remove(file);
    FluidSynthOptions o;
    o.AudioDrivers = {"file"};
    o.AudioFileName = file.string();
    {
        FluidSynthOutput out(o);
        ASSERT_EQ(out.WaitUntilStarted().State, MidiState::Ready);
        // A short pause gives a stream that opens on its own schedule time to appear before the
        // test checks that it is still closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(out.StreamOpen()) << "open before music starts";
        EXPECT_FALSE(std::filesystem::exists(file));
        // Two rounds check that the stream opens again after it has been closed.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            out.SetActive(true);
            EXPECT_TRUE(WaitFor([&] { return out.StreamOpen(); })) << "not opened when music starts";
            EXPECT_EQ(out.Status().State, MidiState::Ready);
            out.ShortMsg(0x00643790);
            float l[64], r[64];
            EXPECT_FALSE(out.Render(l, r, 64)) << "the stream plays it";
            out.SetActive(false);
            EXPECT_TRUE(WaitFor([&] { return !out.StreamOpen(); })) << "still open after music stops";
        }
        EXPECT_TRUE(std::filesystem::exists(file));
        out.SetActive(true);  // gone while open: closed with it
    }
    std::filesystem::remove(file);
}

// Destroys each output right after construction, while it may still be starting; three rounds give
// the race more than one chance to happen.
TEST(SynthWithout, ClosingWhileStartingWaitsForTheStart) {
    for (int i = 0; i < 3; ++i) {
        FluidSynthOutput out(Offline());
        out.ShortMsg(0x00643790);  // dropped or played, never a crash
    }
}

// The device list puts the built-in synthesiser first with id 0 and numbers the rest by position.
// Opening id 0 must give a FluidSynthOutput, and if that output reports NoSound its reason must
// start with "No sound: ".
TEST(SystemDevices, BuiltInSynthesiserFirstAndOpenedByIdZero) {
    MidiDevices& devices = SystemMidiDevices();
    const std::vector<MidiDevice> list = devices.List();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].Id, 0);
    EXPECT_EQ(list[0].Name, "Built-in synthesiser");
    for (std::size_t i = 1; i < list.size(); ++i) EXPECT_EQ(list[i].Id, static_cast<int>(i));

    const auto builtIn = devices.Open(0, {}, {});
    auto* synth = dynamic_cast<FluidSynthOutput*>(builtIn.get());
    ASSERT_NE(synth, nullptr);
    const MidiStatus status = synth->WaitUntilStarted();
    if (status.State == MidiState::NoSound) {
        EXPECT_EQ(status.Reason.rfind("No sound: ", 0), 0u) << status.Reason;
    }

    // An id and name that match no device still give an output object, in NoSound, rather than a
    // failure.
    const auto gone = devices.Open(4097, "Swarmlab test port that is not there", {});
    EXPECT_EQ(gone->Status().State, MidiState::NoSound);
}

bool HaveAlsaSequencer() {
    std::error_code e;
    // The error_code overload reports a failed check as false instead of throwing.
    return std::filesystem::exists("/dev/snd/seq", e);
}

// The result is checked only where there is no ALSA sequencer, and then the list must be empty;
// elsewhere the call just must not fail.
TEST(MidiPorts, ListingNeverFails) {
    const std::vector<std::string> names = MidiPortNames();
    if (!HaveAlsaSequencer()) {
        EXPECT_TRUE(names.empty());
    }
}

TEST(MidiPorts, PortThatVanishedGivesNoSound) {
    const auto out = OpenMidiPort(4096, "Swarmlab test port that is not there");
    EXPECT_EQ(out->Status().State, MidiState::NoSound);
    EXPECT_FALSE(out->Status().Reason.empty());
    // Sending to an output that never opened must not fail.
    out->ShortMsg(0x00643790);
}

TEST(MidiPorts, VirtualPortRoundTrip) {
    if (!HaveAlsaSequencer()) GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq) on this machine";
    RtMidiIn in(RtMidi::LINUX_ALSA, "Swarmlab test");
    in.openVirtualPort("Swarmlab test in");
    const std::vector<std::string> names = MidiPortNames();
    int index = -1;
    // Matched by substring, because the listed port name may contain more than the name given to
    // the virtual port.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].find("Swarmlab test in") != std::string::npos) index = static_cast<int>(i);
    }
    ASSERT_GE(index, 0);
    const auto out = OpenMidiPort(index, names[static_cast<std::size_t>(index)]);
    ASSERT_EQ(out->Status().State, MidiState::Ready);
    out->ShortMsg(0x00640AC0);
    out->ShortMsg(0x00643790);
    std::vector<std::vector<unsigned char>> got;
    // Polls up to 100 times, 10 ms apart, for the two messages the output sent.
    for (int tries = 0; tries < 100 && got.size() < 2; ++tries) {
        std::vector<unsigned char> m;
        in.getMessage(&m);
        if (!m.empty())
            got.push_back(m);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(got.size(), 2u);
    // The program change arrives as two bytes: the word's third byte, 0x64, is not part of that
    // message, unlike the third byte of the note-on.
    EXPECT_EQ(got[0], (std::vector<unsigned char>{0xC0, 0x0A}));
    EXPECT_EQ(got[1], (std::vector<unsigned char>{0x90, 0x37, 0x64}));
}

}  // namespace
