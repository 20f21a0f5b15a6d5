/*
 * Turns the two musicians' headings into MIDI notes at each sound tick. TimerSoundTick maps each
 * agent's heading through MusicianNote and NoteOf. When a note differs from the last one, it sends
 * a program change and then a note on through the shared Message buffer. MidiOutShortMsg passes
 * each word both to the open output and to the tap. MidiOutOpen sets the velocity in Data2 once,
 * and the later sends change only the status and data 1.
 */
#include "music/musicians.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace swarm {

namespace {

/// A real in the general format with up to 15 significant digits: trailing
/// zeros dropped, an exponent as "E-5" only below 1E-4 or from 1E15 on.
std::string GeneralText(Real value) {
    if (value == 0) return "0";
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.15Lg", value);
    std::string text = buffer;
    const std::size_t e = text.find('e');
    if (e == std::string::npos) return text;
    const std::string mantissa = text.substr(0, e);
    // The C exponent, such as "e-05", is parsed to an int and written back as "E-5"; for example,
    // 1.5e-05 becomes 1.5E-5.
    const int exponent = std::atoi(text.c_str() + e + 1);
    return mantissa + "E" + std::to_string(exponent);
}

int TruncToInt(Real v) {
    return static_cast<int>(v);  // toward zero
}

}  // namespace

int NoteOf(int a, int b) {
    if (b == 0) b = 1;
    // The remainder keeps the sign of a, so a negative a gives a note below 35. With b = 7: a = 5
    // gives 235/7 + 35 = 33 + 35 = 68, and a = -3 gives -141/7 + 35 = -20 + 35 = 15.
    const int r = a % b;  // the sign of a
    return (r * 47) / b + 35;
}

int MusicianNote(const Agent& a, int keysMode) {
    const Real h = AgentHeading(a);
    // For example, heading 1.0 gives trunc(4.14159) = 4, and NoteOf(4, 7) = 188/7 + 35 = 26 + 35 =
    // 61. In mode 1 the same heading gives 400 and NoteOf(400, 628) = 18800/628 + 35 = 29 + 35 =
    // 64.
    if (keysMode == 0) return NoteOf(TruncToInt(h + 3.14159L), 7);
    return NoteOf(TruncToInt((h + 3) * 100), 628);
}

void MidiOutOpen(Music& m, MidiDevices& devices, MidiStatusChanged changed) {
    // The built-in synthesiser is opened without a name, so the name check applies only to ports.
    m.MidiOut = devices.Open(m.MidiDeviceId, m.MidiDeviceId == BuiltInSynthesizerId ? std::string() : m.MidiDeviceName,
                             std::move(changed));
    m.Message.Data2 = NoteVelocity;
}

void MidiOutShortMsg(Music& m) {
    if (m.MidiOut) m.MidiOut->ShortMsg(m.Message.Word());
    if (m.Tap) m.Tap(m.Message.Word());
}

void MidiOutClose(Music& m) {
    m.MidiOut.reset();
}

void SendProgramChange(Music& m, int program) {
    m.Message.Status = ProgramChangeStatus;
    m.Message.Data1 = static_cast<std::uint8_t>(program);
    MidiOutShortMsg(m);
}

void SendNoteOn(Music& m, int note) {
    m.Message.Status = NoteOnStatus;
    m.Message.Data1 = static_cast<std::uint8_t>(note);
    MidiOutShortMsg(m);
}

std::string MemoLine(int musician, int note, Real heading) {
    return std::to_string(musician) + "   " + std::to_string(note) + "   " + GeneralText(heading);
}

void TimerSoundTick(const World& w, Music& m, const std::function<void(const std::string&)>& log) {
    // A musician index from outside the table plays nothing.
    const auto agent = [&w](int index) -> const Agent* {
        return index >= 0 && index < MaxAgents ? &w.Agents[static_cast<std::size_t>(index)] : nullptr;
    };
    const Agent* a1 = agent(w.Musician1);
    const Agent* a2 = agent(w.Musician2);
    if (a1 == nullptr || a2 == nullptr) return;

    const auto play = [&](int musician, const Agent& a, int note, int previous, int instrument) {
        // A repeated note is not struck again, yet the caller still records it as the previous
        // note.
        if (note == previous) return;
        if (log) log(MemoLine(musician, note, AgentHeading(a)));
        SendProgramChange(m, instrument);
        SendNoteOn(m, note);
    };
    m.Note1 = MusicianNote(*a1, w.KeysMode);
    m.Note2 = MusicianNote(*a2, w.KeysMode);
    play(w.Musician1, *a1, m.Note1, m.PreviousNote1, w.Instrument1);
    m.PreviousNote1 = m.Note1;
    // Note2 is computed even with one player, but PreviousNote2 moves only while two play.
    if (w.TwoPlayers) {
        play(w.Musician2, *a2, m.Note2, m.PreviousNote2, w.Instrument2);
        m.PreviousNote2 = m.Note2;
    }
}

}  // namespace swarm
