#pragma once

namespace swarm {

/// Keeps FluidSynth and the ALSA library from writing to the console; what
/// went wrong reaches the user as the output's status line instead. Once per
/// process, before the first synthesiser or port is opened.
void QuietAudioLibraries();

}  // namespace swarm
