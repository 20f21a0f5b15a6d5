#include "music/rtmidi_output.h"

#include <filesystem>
#include <mutex>

#include <rtmidi/RtMidi.h>

#include "music/quiet_libraries.h"

namespace swarm {

namespace {

constexpr const char* kClientName = "Swarmlab";

// On Linux the ports are the ALSA sequencer's (PipeWire serves it too); asking
// JACK as well would only make its library print when no JACK server runs.
#if defined(__linux__)
constexpr RtMidi::Api kApi = RtMidi::LINUX_ALSA;
#else
constexpr RtMidi::Api kApi = RtMidi::UNSPECIFIED;
#endif

// After opening, RtMidi reports trouble through this instead of throwing or printing.
void IgnoreError(RtMidiError::Type, const std::string&, void*) {
}

/// True where a MIDI system can exist; without the ALSA sequencer device
/// RtMidi would only fail, and the ALSA library would print why each time.
bool MidiSystemPresent() {
#if defined(__linux__)
    std::error_code error;
    return std::filesystem::exists("/dev/snd/seq", error);
#else
    return true;
#endif
}

std::unique_ptr<RtMidiOut> NewClient() {
    if (!MidiSystemPresent()) return nullptr;
    QuietAudioLibraries();
    try {
        auto out = std::make_unique<RtMidiOut>(kApi, kClientName);
        out->setErrorCallback(IgnoreError, nullptr);
        return out;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

class RtMidiPortOutput final : public MidiOutput {
public:
    explicit RtMidiPortOutput(std::unique_ptr<RtMidiOut> out) : out_(std::move(out)) {}
    ~RtMidiPortOutput() override {
        try {
            out_->closePort();
        } catch (const RtMidiError&) {}
    }

    void ShortMsg(std::uint32_t word) override {
        const ShortMessage m = Decode(word);
        const unsigned char bytes[3] = {m.Status, m.Data1, m.Data2};
        try {
            out_->sendMessage(bytes, MessageLength(m.Status));
        } catch (const RtMidiError&) {}
    }
    MidiStatus Status() const override { return {MidiState::Ready, {}}; }

private:
    /// How many bytes of the word a message of this status carries.
    static std::size_t MessageLength(std::uint8_t status) {
        switch (status & 0xF0) {
            case 0xC0:
            case 0xD0: return 2;
            case 0xF0: return status >= 0xF8 || status == 0xF6 ? 1 : (status == 0xF1 || status == 0xF3 ? 2 : 3);
            default: return 3;
        }
    }
    std::unique_ptr<RtMidiOut> out_;
};

}  // namespace

std::vector<std::string> MidiPortNames() {
    std::vector<std::string> names;
    const std::unique_ptr<RtMidiOut> out = NewClient();
    if (!out) return names;
    try {
        const unsigned count = out->getPortCount();
        for (unsigned i = 0; i < count; ++i) names.push_back(out->getPortName(i));
    } catch (const RtMidiError&) {}
    return names;
}

std::unique_ptr<MidiOutput> OpenMidiPort(int index, const std::string& name) {
    std::unique_ptr<RtMidiOut> out = NewClient();
    if (!out) return SilentMidiOutput({MidiState::NoSound, "No sound: no MIDI system"});
    try {
        const int count = static_cast<int>(out->getPortCount());
        int port = -1;
        if (index >= 0 && index < count && (name.empty() || out->getPortName(static_cast<unsigned>(index)) == name)) {
            port = index;
        } else if (!name.empty()) {
            for (int i = 0; i < count && port < 0; ++i) {
                if (out->getPortName(static_cast<unsigned>(i)) == name) port = i;
            }
        }
        if (port < 0) return SilentMidiOutput({MidiState::NoSound, "No sound: the MIDI port is gone"});
        out->openPort(static_cast<unsigned>(port), kClientName);
        if (!out->isPortOpen()) return SilentMidiOutput({MidiState::NoSound, "No sound: the MIDI port does not open"});
    } catch (const RtMidiError&) {
        return SilentMidiOutput({MidiState::NoSound, "No sound: the MIDI port does not open"});
    }
    return std::make_unique<RtMidiPortOutput>(std::move(out));
}

}  // namespace swarm
