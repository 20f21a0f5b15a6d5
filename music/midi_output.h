#pragma once

// The MIDI output the musicians play through: open a device by its id, send
// MIDI 1.0 short messages, close. A short message is one 32-bit word: status
// in bits 0..7, data 1 in bits 8..15, data 2 in bits 16..23, bits 24..31 zero.
//
// Opening never fails outright: a device that cannot sound (no sound font, no
// audio device, no port) still gives an output, whose messages go nowhere and
// whose status says why in one short line.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace swarm {

/// What an output can do right now.
enum class MidiState {
    Starting,  ///< still getting ready; messages are dropped meanwhile
    Ready,     ///< messages sound
    NoSound,   ///< messages go nowhere for good; Reason says why
};

struct MidiStatus {
    MidiState State = MidiState::Starting;
    std::string Reason;  ///< one short line for the user while NoSound, else empty
};

/// Called when an output's status changes; may run on another thread.
using MidiStatusChanged = std::function<void()>;

class MidiOutput {
public:
    virtual ~MidiOutput() = default;  ///< closes the device
    /// Sends one short message; dropped unless the output is Ready.
    virtual void ShortMsg(std::uint32_t word) = 0;
    virtual MidiStatus Status() const = 0;
    /// Music is on (true) or off. An output that plays through an audio device
    /// holds its stream open only while music is on; the rest ignore it.
    virtual void SetActive(bool) {}
};

/// One output device a user can pick: the built-in synthesiser is id 0, the
/// MIDI ports follow from 1.
struct MidiDevice {
    int Id = 0;
    std::string Name;
};

inline constexpr int BuiltInSynthesizerId = 0;
inline constexpr const char* BuiltInSynthesizerName = "Built-in synthesiser";

class MidiDevices {
public:
    virtual ~MidiDevices() = default;
    /// The built-in synthesiser first, then every output port present now.
    virtual std::vector<MidiDevice> List() = 0;
    /// Opens device `id`. A port is opened only if it still carries `name`
    /// (an empty name skips that check); otherwise the output has no sound.
    virtual std::unique_ptr<MidiOutput> Open(int id, const std::string& name, MidiStatusChanged changed) = 0;
};

/// The devices of this machine: FluidSynth for id 0, RtMidi ports after it.
MidiDevices& SystemMidiDevices();

/// The devices the main window opens from; the system's unless replaced.
MidiDevices& CurrentMidiDevices();
/// Replaces them (null restores the system's); returns the previous ones.
MidiDevices* SetMidiDevices(MidiDevices* devices);

/// An output whose messages go nowhere, with the given status.
std::unique_ptr<MidiOutput> SilentMidiOutput(MidiStatus status);

/// Splits a short message word into its bytes.
struct ShortMessage {
    std::uint8_t Status = 0, Data1 = 0, Data2 = 0;
};
inline ShortMessage Decode(std::uint32_t word) {
    return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>((word >> 8) & 0xFF),
            static_cast<std::uint8_t>((word >> 16) & 0xFF)};
}

}  // namespace swarm
