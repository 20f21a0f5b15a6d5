#pragma once

// The two musicians: at every tick of the sound timer each musician's heading
// picks a note of a 7-key or 47-key scale; a note that differs from the one of
// the tick before is struck on channel 1, preceded by its player's instrument.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/world.h"
#include "music/midi_output.h"

namespace swarm {

/// The instruments a player can choose, in the order of the panel's items:
/// Music Box, Glockenspiel, Electric Piano 1, Breath Noise.
inline constexpr int InstrumentPrograms[4] = {10, 9, 4, 121};

inline constexpr std::uint8_t ProgramChangeStatus = 0xC0;
inline constexpr std::uint8_t NoteOnStatus = 0x90;
inline constexpr std::uint8_t NoteVelocity = 100;

/// The buffer every message is sent from: status, data 1, data 2 and a zero.
struct MidiMessage {
    std::uint8_t Status = 0, Data1 = 0, Data2 = 0, Zero = 0;
    /// Read as one little-endian word: status in the low byte.
    std::uint32_t Word() const {
        return static_cast<std::uint32_t>(Status) | static_cast<std::uint32_t>(Data1) << 8 |
               static_cast<std::uint32_t>(Data2) << 16 | static_cast<std::uint32_t>(Zero) << 24;
    }
};

/// The musicians' output and the notes they last played.
struct Music {
    int MidiDeviceId = BuiltInSynthesizerId;
    std::string MidiDeviceName = BuiltInSynthesizerName;
    std::unique_ptr<MidiOutput> MidiOut;  ///< none until opened
    MidiMessage Message;
    int Note1 = 0, Note2 = 0;
    int PreviousNote1 = 0, PreviousNote2 = 0;
    /// Also gets every word sent, output open or not (a recording's sound track).
    std::function<void(std::uint32_t word)> Tap;
};

/// (a rem b) * 47 / b + 35, truncating; b = 0 counts as 1.
int NoteOf(int a, int b);

/// The note an agent's heading plays: KeysMode 0 has 7 keys, 1 has 47.
int MusicianNote(const Agent& a, int keysMode);

/// Opens device MidiDeviceId (MidiDeviceName checks a port is still the one
/// chosen) and sets the message's data 2 to the velocity. Never fails: a
/// device without sound takes the messages and drops them.
void MidiOutOpen(Music& m, MidiDevices& devices, MidiStatusChanged changed = {});
/// Sends the message buffer as one word to the output, if one is open, and to the tap.
void MidiOutShortMsg(Music& m);
void MidiOutClose(Music& m);

void SendProgramChange(Music& m, int program);
void SendNoteOn(Music& m, int note);

/// The memo line of a struck note: tag, note and heading, three spaces apart.
std::string MemoLine(int musician, int note, Real heading);
/// The memo's first line.
inline constexpr const char* MemoHeader = "Tag Note Direction";

/// One tick of the sound timer; `log` receives a memo line per struck note.
void TimerSoundTick(const World& w, Music& m, const std::function<void(const std::string&)>& log);

}  // namespace swarm
