#pragma once

// MIDI devices that record every word sent to them, for the musician tests.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "music/midi_output.h"

namespace swarm::testing {

/// The words the musicians send: a program change or a note on, on the first
/// channel, with 100 as the second data byte.
constexpr std::uint32_t ProgramChange(int program) {
    return 0x00640000u | static_cast<std::uint32_t>(program) << 8 | 0xC0u;
}
constexpr std::uint32_t NoteOn(int note) {
    return 0x00640000u | static_cast<std::uint32_t>(note) << 8 | 0x90u;
}

struct RecordingMidi : MidiDevices {
    struct Sent {
        int Device;
        std::uint32_t Word;
    };
    std::vector<MidiDevice> ports;  ///< listed after the built-in synthesiser
    MidiStatus statusOnOpen{MidiState::Ready, {}};
    std::vector<std::pair<int, std::string>> opened;
    int closed = 0;
    int streamsOpen = 0;  ///< outputs active now: their audio stream would be open
    std::vector<Sent> sent;
    MidiStatusChanged lastChanged;

    /// The words sent so far, to any device.
    std::vector<std::uint32_t> Words() const {
        std::vector<std::uint32_t> out;
        for (const Sent& s : sent) out.push_back(s.Word);
        return out;
    }

    std::vector<MidiDevice> List() override {
        std::vector<MidiDevice> all{{BuiltInSynthesizerId, BuiltInSynthesizerName}};
        all.insert(all.end(), ports.begin(), ports.end());
        return all;
    }

    std::unique_ptr<MidiOutput> Open(int id, const std::string& name, MidiStatusChanged changed) override {
        opened.emplace_back(id, name);
        lastChanged = std::move(changed);
        return std::make_unique<Output>(*this, id);
    }

private:
    struct Output : MidiOutput {
        Output(RecordingMidi& r, int id) : r_(r), id_(id) {}
        ~Output() override {
            ++r_.closed;
            if (active_) --r_.streamsOpen;
        }
        void ShortMsg(std::uint32_t word) override { r_.sent.push_back({id_, word}); }
        MidiStatus Status() const override { return r_.statusOnOpen; }
        void SetActive(bool active) override {
            if (active != active_) r_.streamsOpen += active ? 1 : -1;
            active_ = active;
        }
        RecordingMidi& r_;
        int id_;
        bool active_ = false;
    };
};

}  // namespace swarm::testing
