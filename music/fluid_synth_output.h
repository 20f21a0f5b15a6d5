#pragma once

// The built-in synthesiser: FluidSynth with a General MIDI sound font. It
// starts on a thread of its own (the sound font takes about a second to load)
// and drops every message until it is ready. The audio stream is open only
// while the output is active (music on): an open stream costs the audio
// threads and the sound server CPU time even in silence. The same thread
// opens and closes it, so that a slow sound server never holds the window.
// Without audio drivers it runs offline and its signal is read with Render,
// which is how it is tested.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "music/midi_output.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;

namespace swarm {

/// The sound fonts tried in order: Debian's default GM font, its sf3 form, then
/// the other usual places.
std::vector<std::string> StandardSoundFonts();
/// The audio drivers tried in order: PipeWire, PulseAudio (PipeWire desktops
/// serve it too), ALSA, then SDL and OSS.
std::vector<std::string> StandardAudioDrivers();
/// The first of the candidates that is a readable file; empty if none.
std::string FindSoundFont(const std::vector<std::string>& candidates);

struct FluidSynthOptions {
    std::vector<std::string> SoundFonts = StandardSoundFonts();
    /// Empty: no audio device; the signal is read with Render.
    std::vector<std::string> AudioDrivers = StandardAudioDrivers();
    double SampleRate = 44100;
    /// A period of 128 frames is about 3 ms: a note sounds at its tick.
    int PeriodSize = 128;
    int Periods = 3;
    /// Where FluidSynth's "file" driver writes, when that driver is listed.
    std::string AudioFileName;
};

class FluidSynthOutput final : public MidiOutput {
public:
    explicit FluidSynthOutput(FluidSynthOptions options = {}, MidiStatusChanged changed = {});
    ~FluidSynthOutput() override;
    FluidSynthOutput(const FluidSynthOutput&) = delete;
    FluidSynthOutput& operator=(const FluidSynthOutput&) = delete;

    void ShortMsg(std::uint32_t word) override;
    MidiStatus Status() const override;
    /// Opens the audio stream (on the synthesiser's thread, once it is ready) or closes it.
    void SetActive(bool active) override;
    /// The audio stream is open now.
    bool StreamOpen() const { return streamOpen_.load(); }

    /// Waits until the start has finished, one way or the other, and the
    /// change has been reported.
    MidiStatus WaitUntilStarted() const;
    /// Offline only: writes the next `frames` samples of each channel. False
    /// while there is no synthesiser or when an audio driver plays it.
    bool Render(float* left, float* right, int frames);
    double SampleRate() const { return options_.SampleRate; }
    /// The sound font in use, once ready.
    std::string SoundFont() const;

private:
    void Run();
    void Start();
    void Finish(MidiState state, std::string reason);
    void SetStatus(MidiState state, std::string reason);
    void OpenStream();
    void CloseStream();

    FluidSynthOptions options_;
    MidiStatusChanged changed_;
    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    _fluid_audio_driver_t* driver_ = nullptr;
    std::atomic<bool> ready_{false};
    std::atomic<bool> closing_{false};
    std::atomic<bool> streamOpen_{false};
    std::mutex streamMutex_;
    std::condition_variable streamWake_;
    bool streamWanted_ = false;   ///< as last asked, under streamMutex_
    bool streamApplied_ = false;  ///< as last acted on, under streamMutex_
    mutable std::mutex mutex_;
    mutable std::condition_variable started_;
    MidiStatus status_;
    bool finished_ = false;  ///< the start is over and its status reported
    std::string soundFont_;
    std::thread starter_;
};

}  // namespace swarm
