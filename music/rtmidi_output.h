#pragma once

// External MIDI output ports through RtMidi (the ALSA sequencer on Linux).

#include <memory>
#include <string>
#include <vector>

#include "music/midi_output.h"

namespace swarm {

/// The names of the output ports present now; empty where there is no MIDI system.
std::vector<std::string> MidiPortNames();

/// Opens output port `index` if it still carries `name` (an empty name skips
/// the check), else the port that does. A port that is gone, or a machine
/// without a MIDI system, gives an output without sound.
std::unique_ptr<MidiOutput> OpenMidiPort(int index, const std::string& name);

}  // namespace swarm
