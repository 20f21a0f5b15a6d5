/*
 * Runs the FluidSynth synthesiser behind the MidiOutput interface on a thread of its own. The
 * constructor starts that thread in Run. Start finds the first readable sound font, builds the
 * settings and the synth, and loads the font. Finish then publishes the status and wakes
 * WaitUntilStarted. The same thread then sleeps on streamWake_ and opens or closes the audio
 * driver whenever the wish set by SetActive differs from what it last acted on. ShortMsg and
 * Render touch the synth only after ready_ is set. status_, finished_ and soundFont_ are guarded
 * by mutex_, and the stream wishes by streamMutex_.
 */
#include "music/fluid_synth_output.h"

#include <fstream>
#include <utility>

#include <fluidsynth.h>

#include "music/quiet_libraries.h"

namespace swarm {

std::vector<std::string> StandardSoundFonts() {
    return {
        "/usr/share/sounds/sf2/default-GM.sf2",        "/usr/share/sounds/sf2/default-GM.sf3",
        "/usr/share/sounds/sf3/default-GM.sf3",        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf3/MuseScore_General.sf3", "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/soundfonts/default.sf2",           "/usr/share/soundfonts/FluidR3_GM.sf2",
        "/usr/local/share/soundfonts/default.sf2",     "/opt/homebrew/share/soundfonts/default.sf2",
    };
}

std::vector<std::string> StandardAudioDrivers() {
    return {"pipewire", "pulseaudio", "alsa", "sdl2", "oss"};
}

// Probes each path by opening it for reading and skips any that fails, so the order of the
// candidates is the order of preference. An empty list, or no readable file, gives an empty
// string, which Start reports as having no sound font.
std::string FindSoundFont(const std::vector<std::string>& candidates) {
    for (const std::string& path : candidates) {
        if (std::ifstream(path, std::ios::binary).good()) return path;
    }
    return {};
}

FluidSynthOutput::FluidSynthOutput(FluidSynthOptions options, MidiStatusChanged changed)
    : options_(std::move(options)), changed_(std::move(changed)) {
    // The thread starts in the body, so every member already exists when Run reads options_ and
    // changed_.
    starter_ = std::thread([this] { Run(); });
}

FluidSynthOutput::~FluidSynthOutput() {
    {
        // closing_ is set under streamMutex_, so the Run loop cannot miss the wake between testing
        // its predicate and going to sleep.
        std::lock_guard lock(streamMutex_);
        closing_ = true;
    }
    streamWake_.notify_all();
    ready_ = false;
    // The thread is joined before the FluidSynth objects are deleted, because it may still be
    // using them. Deletion then runs driver, synth, settings: the reverse of the order they were
    // created in.
    if (starter_.joinable()) starter_.join();
    if (driver_ != nullptr) delete_fluid_audio_driver(driver_);
    if (synth_ != nullptr) delete_fluid_synth(synth_);
    if (settings_ != nullptr) delete_fluid_settings(settings_);
}

void FluidSynthOutput::Start() {
    QuietAudioLibraries();
    const std::string font = FindSoundFont(options_.SoundFonts);
    if (font.empty()) return Finish(MidiState::NoSound, "No sound: no sound font");

    settings_ = new_fluid_settings();
    if (settings_ == nullptr) return Finish(MidiState::NoSound, "No sound: the synthesiser did not start");
    // These settings must be in place before new_fluid_synth reads settings_. For example, 128
    // frames at 44100 Hz is about 2.9 ms per period.
    fluid_settings_setnum(settings_, "synth.sample-rate", options_.SampleRate);
    fluid_settings_setint(settings_, "audio.period-size", options_.PeriodSize);
    fluid_settings_setint(settings_, "audio.periods", options_.Periods);
    if (!options_.AudioFileName.empty())
        fluid_settings_setstr(settings_, "audio.file.name", options_.AudioFileName.c_str());
    synth_ = new_fluid_synth(settings_);
    if (synth_ == nullptr) return Finish(MidiState::NoSound, "No sound: the synthesiser did not start");

    // During destruction the slow font load is skipped; Run then sees ready_ still false and ends.
    if (closing_) return;
    // The third argument asks FluidSynth to reset the presets, so the channels pick up the
    // programs of the font just loaded.
    if (fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED) {
        return Finish(MidiState::NoSound, "No sound: the sound font does not load");
    }
    {
        std::lock_guard lock(mutex_);
        soundFont_ = font;
    }
    // ready_ is set before Finish, so by the time WaitUntilStarted returns Ready, ShortMsg and
    // Render already accept work.
    ready_ = true;
    Finish(MidiState::Ready, {});
}

void FluidSynthOutput::Run() {
    Start();
    // With no drivers listed the synthesiser stays offline: the thread ends here and Render is the
    // only way to read its signal.
    if (!ready_ || options_.AudioDrivers.empty()) return;
    std::unique_lock lock(streamMutex_);
    for (;;) {
        // Only the latest wish counts, so several SetActive calls between wakes collapse into one
        // action. For example, true then false before the thread wakes leaves streamWanted_ equal
        // to streamApplied_, and nothing happens.
        streamWake_.wait(lock, [this] { return closing_ || streamWanted_ != streamApplied_; });
        if (closing_) return;
        streamApplied_ = streamWanted_;
        const bool open = streamApplied_;
        // The lock is dropped while the driver opens or closes, which can be slow with a sound
        // server, so SetActive never waits on it.
        lock.unlock();
        if (open) {
            OpenStream();
        } else {
            CloseStream();
        }
        lock.lock();
    }
}

void FluidSynthOutput::SetActive(bool active) {
    {
        std::lock_guard lock(streamMutex_);
        streamWanted_ = active;
    }
    streamWake_.notify_all();
}

void FluidSynthOutput::OpenStream() {
    if (driver_ != nullptr) return;
    // Keeps the first driver that creates, in the listed order; a name the settings reject is
    // skipped.
    for (const std::string& name : options_.AudioDrivers) {
        if (closing_) return;
        if (fluid_settings_setstr(settings_, "audio.driver", name.c_str()) != FLUID_OK) continue;
        driver_ = new_fluid_audio_driver(settings_, synth_);
        if (driver_ != nullptr) break;
    }
    if (driver_ == nullptr) return SetStatus(MidiState::NoSound, "No sound: no audio device");
    streamOpen_ = true;
    // A stream that opens after an earlier "no audio device" puts the status back to Ready.
    if (Status().State != MidiState::Ready) SetStatus(MidiState::Ready, {});
}

void FluidSynthOutput::CloseStream() {
    if (driver_ == nullptr) return;
    delete_fluid_audio_driver(driver_);
    driver_ = nullptr;
    streamOpen_ = false;
    // Notes still sounding would sound on when the stream opens again.
    fluid_synth_all_sounds_off(synth_, -1);
}

void FluidSynthOutput::SetStatus(MidiState state, std::string reason) {
    {
        std::lock_guard lock(mutex_);
        status_ = {state, std::move(reason)};
    }
    // Changes made once closing_ is set are stored but not reported.
    if (changed_ && !closing_) changed_();
}

// Like SetStatus, but it also sets finished_ after the callback has run, so WaitUntilStarted
// returns only once the change has been reported.
void FluidSynthOutput::Finish(MidiState state, std::string reason) {
    {
        std::lock_guard lock(mutex_);
        status_ = {state, std::move(reason)};
    }
    if (changed_ && !closing_) changed_();
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    started_.notify_all();
}

void FluidSynthOutput::ShortMsg(std::uint32_t word) {
    // The acquire load pairs with the store in Start, so the synth with its font loaded is seen
    // before it is used.
    if (!ready_.load(std::memory_order_acquire)) return;
    const ShortMessage m = Decode(word);
    // The low nibble is the channel, the high nibble the type, and the data bytes are cut to 7
    // bits. For example, word 0x00643C90 gives a note on, channel 0, key 60, velocity 100.
    const int channel = m.Status & 0x0F;
    const int d1 = m.Data1 & 0x7F;
    const int d2 = m.Data2 & 0x7F;
    switch (m.Status & 0xF0) {
        case 0x80: fluid_synth_noteoff(synth_, channel, d1); break;
        case 0x90: fluid_synth_noteon(synth_, channel, d1, d2); break;  // velocity 0 is a note off
        case 0xA0: fluid_synth_key_pressure(synth_, channel, d1, d2); break;
        case 0xB0: fluid_synth_cc(synth_, channel, d1, d2); break;
        case 0xC0: fluid_synth_program_change(synth_, channel, d1); break;
        case 0xD0: fluid_synth_channel_pressure(synth_, channel, d1); break;
        // Pitch bend joins the two 7-bit bytes with the low byte first: d1 0 and d2 64 give 8192,
        // the centre.
        case 0xE0: fluid_synth_pitch_bend(synth_, channel, d1 | (d2 << 7)); break;
        case 0xF0:
            // Of the system messages, only 0xFF, system reset, has any effect.
            if (m.Status == 0xFF) fluid_synth_system_reset(synth_);
            break;
        default: break;  // a data byte where the status belongs: not a message
    }
}

MidiStatus FluidSynthOutput::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

MidiStatus FluidSynthOutput::WaitUntilStarted() const {
    std::unique_lock lock(mutex_);
    started_.wait(lock, [this] { return finished_; });
    return status_;
}

bool FluidSynthOutput::Render(float* left, float* right, int frames) {
    // Refused while an audio driver's stream is open, since the driver is then the one reading the
    // synth.
    if (!ready_.load(std::memory_order_acquire) || streamOpen_.load()) return false;
    // Both channels are written from offset 0 with a stride of 1, so left and right must each hold
    // at least `frames` floats.
    return fluid_synth_write_float(synth_, frames, left, 0, 1, right, 0, 1) == FLUID_OK;
}

std::string FluidSynthOutput::SoundFont() const {
    std::lock_guard lock(mutex_);
    return soundFont_;
}

}  // namespace swarm
