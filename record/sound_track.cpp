/*
 * Queues MIDI words stamped with sample numbers from any thread, then renders them in order into
 * two channel buffers. Render takes the queue under the lock. It renders the synthesiser up to
 * each message that is due, plays the message at that sample, and continues to `end`.
 */
#include "record/sound_track.h"

#include <algorithm>
#include <cmath>

namespace swarm {

SoundTrack::SoundTrack(std::vector<std::string> soundFonts, double sampleRate) : sampleRate_(sampleRate) {
    FluidSynthOptions options;
    options.SoundFonts = std::move(soundFonts);
    options.AudioDrivers.clear();
    options.SampleRate = sampleRate;
    synth_ = std::make_unique<FluidSynthOutput>(std::move(options));
}

bool SoundTrack::Loaded() const {
    return started_ || synth_->Status().State != MidiState::Starting;
}

void SoundTrack::Add(double seconds, std::uint32_t word) {
    // Negative times clamp to sample 0. At 44100 Hz, a message at 0.5 s is due at sample 22050.
    const long long sample = std::llround(std::max(0.0, seconds) * sampleRate_);
    std::lock_guard lock(mutex_);
    waiting_.push_back({sample, word});
}

void SoundTrack::Render(long long end, std::vector<float>& left, std::vector<float>& right) {
    left.clear();
    right.clear();
    if (end <= rendered_) return;
    if (!started_) {
        // Only the first call that has samples to produce waits for the start. Without a sound
        // font, later calls still advance rendered_, but they leave the buffers silent and skip
        // the messages.
        sounds_ = synth_->WaitUntilStarted().State == MidiState::Ready;
        started_ = true;
    }
    {
        std::lock_guard lock(mutex_);
        taken_.erase(taken_.begin(), taken_.begin() + static_cast<std::ptrdiff_t>(next_));
        next_ = 0;
        taken_.insert(taken_.end(), waiting_.begin(), waiting_.end());
        waiting_.clear();
    }
    const std::size_t count = static_cast<std::size_t>(end - rendered_);
    left.resize(count, 0.0f);
    right.resize(count, 0.0f);
    while (rendered_ < end) {
        // A message from before what is already rendered plays at once.
        while (next_ < taken_.size() && taken_[next_].Sample <= rendered_) {
            if (sounds_) synth_->ShortMsg(taken_[next_].Word);
            ++next_;
        }
        long long upTo = end;
        if (next_ < taken_.size()) upTo = std::min(upTo, taken_[next_].Sample);
        // This is the offset from this call's first sample. With rendered_ 1000, end 1500 and a
        // message at 1200, 200 samples go in at offset 0, the message plays, and the rest start at
        // offset 200.
        const std::size_t at = static_cast<std::size_t>(rendered_ - (end - static_cast<long long>(count)));
        if (sounds_) synth_->Render(left.data() + at, right.data() + at, static_cast<int>(upTo - rendered_));
        rendered_ = upTo;
    }
}

}  // namespace swarm
