/*
 * Supplies this machine's MIDI devices: the built-in FluidSynth synthesiser at id 0 and the RtMidi
 * ports after it. A replaceable pointer lets another device set stand in for the system's. A
 * silent output gives messages nowhere to go and only reports the status it was given.
 */
#include "music/midi_output.h"

#include <utility>

#include "music/fluid_synth_output.h"
#include "music/rtmidi_output.h"

namespace swarm {

namespace {

class Silent final : public MidiOutput {
public:
    explicit Silent(MidiStatus status) : status_(std::move(status)) {}
    void ShortMsg(std::uint32_t) override {}
    MidiStatus Status() const override { return status_; }

private:
    MidiStatus status_;
};

class SystemDevices final : public MidiDevices {
public:
    std::vector<MidiDevice> List() override {
        std::vector<MidiDevice> devices{{BuiltInSynthesizerId, BuiltInSynthesizerName}};
        // Ports are numbered from 1 in the order MidiPortNames lists them, and Open subtracts the
        // same offset, so id 3 is port index 2.
        int id = BuiltInSynthesizerId + 1;
        for (std::string& name : MidiPortNames()) devices.push_back({id++, std::move(name)});
        return devices;
    }

    std::unique_ptr<MidiOutput> Open(int id, const std::string& name, MidiStatusChanged changed) override {
        if (id == BuiltInSynthesizerId)
            return std::make_unique<FluidSynthOutput>(FluidSynthOptions{}, std::move(changed));
        return OpenMidiPort(id - (BuiltInSynthesizerId + 1), name);
    }
};

MidiDevices* current = nullptr;

}  // namespace

MidiDevices& SystemMidiDevices() {
    static SystemDevices devices;
    return devices;
}

MidiDevices& CurrentMidiDevices() {
    return current != nullptr ? *current : SystemMidiDevices();
}

MidiDevices* SetMidiDevices(MidiDevices* devices) {
    // The previous set is read before the pointer is overwritten, so while no set has been
    // installed the system's set is returned rather than null.
    MidiDevices* previous = &CurrentMidiDevices();
    current = devices;
    return previous;
}

std::unique_ptr<MidiOutput> SilentMidiOutput(MidiStatus status) {
    return std::make_unique<Silent>(std::move(status));
}

}  // namespace swarm
