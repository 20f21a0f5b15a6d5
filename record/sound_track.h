#pragma once

// The recording's sound track: the musicians' MIDI messages, each with its
// time on the recording's clock, played into a FluidSynth of its own that has
// no audio device and is rendered sample by sample beside the frames. Its
// sound font loads while the first messages already arrive; none is lost.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "music/fluid_synth_output.h"

namespace swarm {

class SoundTrack {
public:
    explicit SoundTrack(std::vector<std::string> soundFonts = StandardSoundFonts(), double sampleRate = 44100);

    /// A message sent `seconds` after the recording began. Any thread.
    void Add(double seconds, std::uint32_t word);
    /// The samples from where the last call ended up to sample `end`, with
    /// every message due by then played at its own sample. Silence when the
    /// synthesiser cannot sound (no sound font).
    void Render(long long end, std::vector<float>& left, std::vector<float>& right);
    /// The synthesiser has finished starting (with its sound font or without
    /// sound): Render no longer waits.
    bool Loaded() const;
    /// Samples rendered so far.
    long long Rendered() const { return rendered_; }

private:
    struct Timed {
        long long Sample;
        std::uint32_t Word;
    };
    double sampleRate_;
    std::unique_ptr<FluidSynthOutput> synth_;
    bool started_ = false;
    bool sounds_ = false;
    std::mutex mutex_;
    std::vector<Timed> waiting_;  // in the order sent
    std::vector<Timed> taken_;
    std::size_t next_ = 0;
    long long rendered_ = 0;
};

}  // namespace swarm
