/*
 * Tests how musicians pick notes, build MIDI words and format memo lines as pure functions, then
 * drives TimerSoundTick on a World with a RecordingMidi output. Head gives an agent a velocity of
 * length 2 along a heading, so the chosen note depends on direction alone. The Tick fixture opens
 * the recording output before each test. Each Run clears what was sent and logged before it ticks,
 * so every check covers exactly one tick. Music keeps each player's previous note between ticks,
 * which is why a repeated key stays silent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "music/musicians.h"
#include "recording_midi.h"

using namespace swarm;
using swarm::testing::NoteOn;
using swarm::testing::ProgramChange;
using swarm::testing::RecordingMidi;

namespace {

// Sets the velocity to length 2 along a heading in radians; a NaN heading means a still agent, so
// both components are zeroed instead of pointed.
void Head(Agent& a, double heading) {
    if (std::isnan(heading)) {
        a.DX = a.DY = 0;
        return;
    }
    a.DX = static_cast<Real>(std::cos(heading)) * 2;
    a.DY = static_cast<Real>(std::sin(heading)) * 2;
}

const double kStill = std::nan("");

// The expected notes are 35 plus the remainder times 47 over the divisor, truncated toward zero: 6
// rem 7 is 6, and 6*47/7 is about 40.3, giving 75; -14 rem 628 gives about -1.05, truncated to -1,
// giving 34.
TEST(NoteOf, RemainderScaledToFortySevenKeysFrom35) {
    struct Case {
        int a, b, note;
    } cases[] = {
        {0, 7, 35},     {6, 7, 75},     {3, 7, 55},     {7, 7, 35},   {-3, 7, 15},
        {300, 628, 57}, {-14, 628, 34}, {614, 628, 80}, {0, 628, 35}, {5, 0, 35},  // b = 0 counts as 1
    };
    for (const Case& c : cases) EXPECT_EQ(NoteOf(c.a, c.b), c.note) << c.a << " rem " << c.b;
}

TEST(MusicianNote, HeadingsInBothKeyModes) {
    const double pi = std::numbers::pi;
    struct Case {
        const char* what;
        double heading;
        int sevenKeys, fortySevenKeys;
    } cases[] = {
        {"still", kStill, 55, 57},
        {"pi, moving left", pi, 75, 80},
        {"-pi/2, moving up", -pi / 2, 41, 45},
        {"pi/2, moving down", pi / 2, 61, 69},
    };
    for (const Case& c : cases) {
        Agent a;
        Head(a, c.heading);
        EXPECT_EQ(MusicianNote(a, 0), c.sevenKeys) << c.what;
        EXPECT_EQ(MusicianNote(a, 1), c.fortySevenKeys) << c.what;
    }
}

// Sweeps headings from -3.142 to 3.142 in steps of 0.001; every one of the 47 notes from 34 to 80
// must occur, and no note outside them.
TEST(MusicianNote, FortySevenKeysCoverNotes34To80) {
    std::vector<bool> seen(128, false);
    Agent a;
    for (int i = -3142; i <= 3142; ++i) {
        Head(a, i / 1000.0);
        const int n = MusicianNote(a, 1);
        ASSERT_GE(n, 34);
        ASSERT_LE(n, 80);
        seen[static_cast<std::size_t>(n)] = true;
    }
    for (int n = 34; n <= 80; ++n) EXPECT_TRUE(seen[static_cast<std::size_t>(n)]) << n;
}

// Each word packs the MIDI bytes lowest first: 0x00643790 is status 0x90, then 0x37 (55), then
// 0x64; 0x00640AC0 is status 0xC0, then 0x0A (10), then 0x64.
TEST(MidiMessage, WordsAreLittleEndianStatusFirst) {
    RecordingMidi midi;
    Music m;
    MidiOutOpen(m, midi);
    SendProgramChange(m, 10);
    SendNoteOn(m, 55);
    EXPECT_EQ(midi.Words(), (std::vector<std::uint32_t>{0x00640AC0, 0x00643790}));
    ASSERT_EQ(midi.opened.size(), 1u);
    EXPECT_EQ(midi.opened[0].first, 0);  // the built-in synthesiser
}

// A note sent before MidiOutOpen or after MidiOutClose must reach no device.
TEST(MidiMessage, NothingIsSentBeforeOpeningOrAfterClosing) {
    RecordingMidi midi;
    Music m;
    SendNoteOn(m, 60);
    MidiOutOpen(m, midi);
    MidiOutClose(m);
    SendNoteOn(m, 60);
    EXPECT_TRUE(midi.sent.empty());
    EXPECT_EQ(midi.closed, 1);
}

// The heading is printed with up to 15 significant digits; it stays in fixed notation down to
// 0.0001 and switches to a bare capital exponent below that, as in 1E-5.
TEST(MemoLine, TagNoteAndHeadingInGeneralFormat) {
    const double pi = std::numbers::pi;
    struct Case {
        int musician, note;
        Real heading;
        const char* line;
    } cases[] = {
        {0, 57, 0, "0   57   0"},
        {15, 80, pi, "15   80   3.14159265358979"},
        {3, 45, -pi / 2, "3   45   -1.5707963267949"},
        {7, 57, 0.5L, "7   57   0.5"},
        {7, 57, 0.0001L, "7   57   0.0001"},
        {7, 57, 0.00001L, "7   57   1E-5"},
        {7, 57, -2.5e-7L, "7   57   -2.5E-7"},
    };
    for (const Case& c : cases) EXPECT_EQ(MemoLine(c.musician, c.note, c.heading), c.line);
}

// Two musicians, agents 0 and 15, on a recording output that is already open.
struct Tick : ::testing::Test {
    World w;
    RecordingMidi midi;
    Music m;
    std::vector<std::string> memo;

    void SetUp() override { MidiOutOpen(m, midi); }

    void Run() {
        midi.sent.clear();
        memo.clear();
        TimerSoundTick(w, m, [this](const std::string& line) { memo.push_back(line); });
    }
    Agent& Player1() { return w.Agents[0]; }
    Agent& Player2() { return w.Agents[15]; }
};

// The default instruments are 10 for player one and 4 for player two; in forty-seven key mode the
// still agent gets 57 and heading pi gets 80, and both become the previous notes.
TEST_F(Tick, FirstTickStrikesBothPlayersEachAfterItsProgramChange) {
    Head(Player1(), kStill);
    Head(Player2(), std::numbers::pi);
    Run();
    EXPECT_EQ(midi.Words(), (std::vector<std::uint32_t>{ProgramChange(10), NoteOn(57), ProgramChange(4), NoteOn(80)}));
    ASSERT_EQ(memo.size(), 2u);
    EXPECT_EQ(memo[0], "0   57   0");
    EXPECT_EQ(memo[1].rfind("15   80   3.14159", 0), 0u) << memo[1];
    EXPECT_EQ(m.PreviousNote1, 57);
    EXPECT_EQ(m.PreviousNote2, 80);
}

// The second Run repeats both keys, so neither player sends anything.
TEST_F(Tick, SameNoteTwiceSendsAndLogsNothing) {
    Head(Player1(), 0.3);
    Head(Player2(), -0.3);
    Run();
    Run();
    EXPECT_TRUE(midi.sent.empty());
    EXPECT_TRUE(memo.empty());

    // Only the player whose key changed is struck.
    Head(Player2(), std::numbers::pi / 2);
    Run();
    EXPECT_EQ(midi.Words(), (std::vector<std::uint32_t>{ProgramChange(4), NoteOn(69)}));
    ASSERT_EQ(memo.size(), 1u);
    EXPECT_EQ(memo[0].rfind("15   69   ", 0), 0u) << memo[0];
}

TEST_F(Tick, SevenKeys) {
    w.KeysMode = 0;
    Head(Player1(), -std::numbers::pi / 2);
    Head(Player2(), kStill);
    Run();
    EXPECT_EQ(midi.Words(), (std::vector<std::uint32_t>{ProgramChange(10), NoteOn(41), ProgramChange(4), NoteOn(55)}));
}

// Player two still gets a note each tick, but the tick never sends it, logs it or records it as
// the previous note.
TEST_F(Tick, OnePlayerLeavesPlayerTwoSilentAndItsPreviousNoteAlone) {
    w.TwoPlayers = false;
    Head(Player1(), kStill);
    for (double heading : {0.0, 1.0, 2.0, -1.0}) {
        Head(Player2(), heading);
        Run();
        for (const auto& s : midi.sent) EXPECT_NE(s.Word, ProgramChange(4));
        for (const std::string& line : memo) EXPECT_NE(line.rfind("15 ", 0), 0u) << line;
    }
    EXPECT_EQ(m.PreviousNote2, 0);
    EXPECT_EQ(m.Note2, MusicianNote(Player2(), 1));  // computed all the same
}

TEST_F(Tick, NewInstrumentWaitsForThePlayersNextNote) {
    Head(Player1(), kStill);
    Head(Player2(), kStill);
    Run();
    w.Instrument1 = 121;
    Run();
    EXPECT_TRUE(midi.sent.empty());
    Head(Player1(), std::numbers::pi);
    Run();
    EXPECT_EQ(midi.Words(), (std::vector<std::uint32_t>{ProgramChange(121), NoteOn(80)}));
}

// Run clears the record first, so only the second tick is checked; in that tick player two repeats
// its key from the first tick and stays silent, so any word sent would come from the invalid
// musician.
TEST_F(Tick, MusicianOutsideTheTablePlaysNothing) {
    w.Musician1 = MaxAgents;
    Run();
    w.Musician1 = -1;
    Run();
    EXPECT_TRUE(midi.sent.empty());
}

}  // namespace
