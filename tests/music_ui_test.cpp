// The music group and the MIDI Output menu on the real main window, playing
// into recording devices.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numbers>
#include <thread>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include "core/random.h"
#include "form_fixture.h"
#include "recording_midi.h"
#include "ui/Unit1.h"

using namespace swarm;
using swarm::testing::FormControlsTest;
using swarm::testing::NoteOn;
using swarm::testing::ProgramChange;
using swarm::testing::RecordingMidi;

namespace {

// Installs a RecordingMidi as the program's MIDI devices for each window, so every open, send,
// close and stream change the window makes is recorded.
struct MusicPanel : FormControlsTest {
    RecordingMidi midi;
    MidiDevices* previous = nullptr;

    // The window opens a MIDI device as it opens: the recording devices go in first.
    void SetUp() override {
        // SetMidiDevices returns the devices it replaces, which TearDown puts back.
        previous = SetMidiDevices(&midi);
        OpenForm();
    }
    void TearDown() override {
        // The window is destroyed first, so it closes its output on the recording devices before
        // the previous ones come back.
        form.reset();
        SetMidiDevices(previous);
    }
    /// Points the two musicians, agents 0 and 15, at the given headings.
    void Head(double h1, double h2) {
        SetAgentHeading(w().Agents[0], h1);
        SetAgentHeading(w().Agents[15], h2);
    }
    // The header line counts as the first entry.
    QStringList MemoLines() const { return form->Musicians.MemoProbe->toPlainText().split(QLatin1Char('\n')); }
    QList<QAction*> MidiMenuItems() {
        // The items are read only after the menu has been popped up and events processed; the menu
        // is then hidden again.
        form->Musicians.MidiOutput1->popup(QPoint(10, 10));
        QApplication::processEvents();
        QList<QAction*> items = form->Musicians.MidiOutput1->actions();
        form->Musicians.MidiOutput1->hide();
        return items;
    }
};

// The window opens the built-in synthesiser and sends only player one's program change, 10; an
// empty status label means the output reported no problem.
TEST_F(MusicPanel, OpeningSelectsPlayerOnesInstrumentOnTheBuiltInSynthesiser) {
    ASSERT_EQ(midi.opened.size(), 1u);
    EXPECT_EQ(midi.opened[0].first, BuiltInSynthesizerId);
    EXPECT_EQ(midi.Words(), (std::vector<std::uint32_t>{0x00640AC0}));
    EXPECT_EQ(form->Musicians.LabelMidiStatus->text(), QString());
}

TEST_F(MusicPanel, GroupAndDefaults) {
    TGroupBox* g = form->Musicians.GroupBox2;
    EXPECT_EQ(g->parentWidget(), form->AgentSettings.GroupBox8);
    EXPECT_EQ(g->title(),
              QStringLiteral(" Assign Agents as Musicians (shift-left-click).  They will be colored white.  "));
    EXPECT_EQ(g->geometry(), QRect(314, 282, 608, 132));

    struct Row {
        TRadioGroup* group;
        const char* caption;
        QStringList items;
        int index;
    } rows[] = {
        {form->Musicians.RadioGroupSound, " Music ", {"N", "Y"}, 0},
        {form->Musicians.RadioGroupVoices, " Players ", {"1", "2"}, 1},
        {form->Musicians.RadioGroupKeyboard, " Keys ", {"7", "47"}, 1},
        {form->Musicians.RadioGroupBeatsPerSecond, " Notes per Second ", {"1", "2", "3", "4", "5", "6"}, 5},
        {form->Musicians.RadioGroupInstrument1, " Player 1 Instrument ", {"Mbox", "Glock", "Rhodes", "Breath"}, 1},
        {form->Musicians.RadioGroupInstrument2, " Player 2 Instrument ", {"Mbox", "Glock", "Rhodes", "Breath"}, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.caption);
        EXPECT_EQ(r.group->parentWidget(), g);
        EXPECT_EQ(r.group->title(), QString::fromLatin1(r.caption));
        EXPECT_EQ(r.group->Items(), r.items);
        EXPECT_EQ(r.group->ItemIndex(), r.index);
        EXPECT_EQ(r.group->palette().color(QPalette::Window), ToQColor(0x4A4537));
        // A row's geometry is relative to the group box, so it is moved by the group box's
        // position before being compared with the group box's own geometry.
        EXPECT_TRUE(g->geometry().contains(r.group->geometry().translated(g->pos())));
    }
    // The memo starts with only its header line, in a fixed-width font, with a vertical scroll bar
    // that is always shown.
    EXPECT_EQ(form->Musicians.MemoProbe->toPlainText(), QStringLiteral("Tag Note Direction"));
    EXPECT_EQ(form->Musicians.MemoProbe->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(form->Musicians.MemoProbe->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The settings keep their own starting values where the controls show others.
    EXPECT_FALSE(w().MusicOn);
    EXPECT_TRUE(w().TwoPlayers);
    EXPECT_EQ(w().KeysMode, 1);
    EXPECT_EQ(w().Instrument1, 10);
    EXPECT_EQ(w().Instrument2, 4);
    EXPECT_EQ(form->Musicians.TimerSound->interval(), 200);
    // Neither timer runs until music is switched on.
    EXPECT_FALSE(form->Musicians.TimerSound->isActive());
    EXPECT_EQ(form->TimerBeatsPerSecond->interval(), 17000);
    EXPECT_FALSE(form->TimerBeatsPerSecond->isActive());
}

TEST_F(MusicPanel, MusicOnPlaysAndLogsOffAndOnAgainKeepsThePreviousNotes) {
    // In forty-seven key mode, heading pi gives note 80 for player one and -pi/2 gives note 45 for
    // player two.
    Head(std::numbers::pi, -std::numbers::pi / 2);
    Pick(form->Musicians.RadioGroupSound, 1);
    EXPECT_TRUE(w().MusicOn);
    EXPECT_TRUE(form->Musicians.TimerSound->isActive());

    midi.sent.clear();
    // Calling the timer slot directly plays one tick without waiting 200 ms.
    form->Musicians.TimerSoundTimer();
    EXPECT_EQ(midi.Words(), (std::vector<std::uint32_t>{ProgramChange(10), NoteOn(80), ProgramChange(4), NoteOn(45)}));
    const QStringList lines = MemoLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Tag Note Direction"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("0   80   3.14159"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("15   45   -1.57079"))) << lines[2].toStdString();

    Pick(form->Musicians.RadioGroupSound, 0);
    EXPECT_FALSE(w().MusicOn);
    EXPECT_FALSE(form->Musicians.TimerSound->isActive());
    Pick(form->Musicians.RadioGroupSound, 1);
    // Music is back on with the same headings, so both previous notes repeat and no word or line
    // is added.
    midi.sent.clear();
    form->Musicians.TimerSoundTimer();
    EXPECT_TRUE(midi.sent.empty());
    EXPECT_EQ(MemoLines().size(), 3);
}

// A long unattended run must not grow the memo without end: the oldest lines go.
TEST_F(MusicPanel, MemoKeepsTheLatestTenThousandLines) {
    Pick(form->Musicians.RadioGroupSound, 1);
    // The headings alternate, so the players' keys change from tick to tick; 5100 ticks then log
    // more than the 10000 lines kept, and the header is dropped along with the oldest notes.
    for (int tick = 0; tick < 5100; ++tick) {
        if (tick % 2 == 0) {
            Head(std::numbers::pi, -std::numbers::pi / 2);
        } else {
            Head(0, std::numbers::pi / 2);
        }
        form->Musicians.TimerSoundTimer();
    }
    EXPECT_EQ(form->Musicians.MemoProbe->blockCount(), 10000);
    const QStringList lines = MemoLines();
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("15   "))) << lines.last().toStdString();
    EXPECT_NE(lines.first(), QStringLiteral("Tag Note Direction"));
}

TEST_F(MusicPanel, ControlsSetPlayersKeysInstrumentsAndRate) {
    Head(0, std::numbers::pi / 2);
    // One player and seven keys are picked before the tick below, so that tick uses them.
    Pick(form->Musicians.RadioGroupVoices, 0);
    EXPECT_FALSE(w().TwoPlayers);
    Pick(form->Musicians.RadioGroupKeyboard, 0);
    EXPECT_EQ(w().KeysMode, 0);

    // Cleared so that any word sent by the instrument picks would show up.
    midi.sent.clear();
    // Instrument items map to programs: item 3 is 121 and item 0 is 10.
    Pick(form->Musicians.RadioGroupInstrument1, 3);
    EXPECT_EQ(w().Instrument1, 121);
    Pick(form->Musicians.RadioGroupInstrument2, 0);
    EXPECT_EQ(w().Instrument2, 10);
    EXPECT_TRUE(midi.sent.empty()) << "a new instrument sends nothing by itself";

    form->Musicians.TimerSoundTimer();  // one player, seven keys: heading 0 is note 55
    EXPECT_EQ(midi.Words(), (std::vector<std::uint32_t>{ProgramChange(121), NoteOn(55)}));

    // The interval is 1000 ms divided by the number of notes, in whole milliseconds: six notes
    // give 166.
    const int intervals[] = {1000, 500, 333, 250, 200, 166};
    for (int i = 0; i < 6; ++i) {
        Pick(form->Musicians.RadioGroupBeatsPerSecond, i);
        EXPECT_EQ(form->Musicians.TimerSound->interval(), intervals[i]) << "item " << i;
    }
}

TEST_F(MusicPanel, MusiciansAreFilledWhiteWhileMusicIsOn) {
    // Redraws from scratch and reads the pixel at agent 0's centroid, masking off the alpha byte
    // so only the colour is compared.
    const auto fillOfAgent0 = [this] {
        form->ClearScreen1->trigger();
        const Agent& a = w().Agents[0];
        // The triangle's centroid lies a third of the way from its base to its nose.
        const int x = static_cast<int>((a.Triangle[0].x + a.Triangle[1].x + a.Triangle[2].x) / 3);
        const int y = static_cast<int>((a.Triangle[0].y + a.Triangle[1].y + a.Triangle[2].y) / 3);
        return form->drawer().Buffer().Image().pixel(x, y) & 0xFFFFFFu;
    };
    w().ColorMode = 6;  // a colour mode that never gives white
    // Agent 0 in the middle of the picture, the others drawn well away from
    // it, so that no outline, later figure or erase lies on its centroid: a
    // redraw erases each agent's figure where it was last drawn, so one
    // redraw first moves the figures there.
    for (int i = 0; i < ActiveCount(w()); ++i) {
        Agent& a = w().Agents[i];
        a.X = a.PrevX = i == 0 ? w().WorldWidth / 2 : 30;
        a.Y = a.PrevY = i == 0 ? w().WorldHeight / 2 : 30;
        a.DX = 2;
        a.DY = 0;
    }
    form->ClearScreen1->trigger();
    // Turning music on must repaint agent 0 white, and turning it off must give it back a fill
    // from the colour mode.
    Pick(form->Musicians.RadioGroupSound, 1);
    EXPECT_EQ(fillOfAgent0(), 0xFFFFFFu);
    Pick(form->Musicians.RadioGroupSound, 0);
    EXPECT_NE(fillOfAgent0(), 0xFFFFFFu);
}

TEST_F(MusicPanel, NoteRateTimerTogglesMusicOrPicksOneToFiveNotes) {
    // A fixed seed makes the 300 timer firings repeat the same choices on every run.
    Randomize(w(), 12345);
    int toggles = 0;
    for (int i = 0; i < 300; ++i) {
        const int soundBefore = form->Musicians.RadioGroupSound->ItemIndex();
        const int beatsBefore = form->Musicians.RadioGroupBeatsPerSecond->ItemIndex();
        // Each firing either flips music on or off and leaves the rate alone, or picks a rate of
        // one to five notes, items 0 to 4.
        form->TimerBeatsPerSecondTimer();
        if (form->Musicians.RadioGroupSound->ItemIndex() != soundBefore) {
            ++toggles;
            EXPECT_EQ(w().MusicOn, form->Musicians.RadioGroupSound->ItemIndex() == 1);
            EXPECT_EQ(form->Musicians.RadioGroupBeatsPerSecond->ItemIndex(), beatsBefore);
        } else {
            EXPECT_LT(form->Musicians.RadioGroupBeatsPerSecond->ItemIndex(), 5) << "six notes are never chosen here";
        }
    }
    EXPECT_GT(toggles, 0);
    // The sound timer must follow the last rate chosen: item i gives 1000/(i+1) ms.
    EXPECT_EQ(form->Musicians.TimerSound->interval(),
              1000 / (form->Musicians.RadioGroupBeatsPerSecond->ItemIndex() + 1));
}

TEST_F(MusicPanel, MidiOutputMenuListsDevicesAndSwitchesOutput) {
    // Ports 1 and 2 appear after the built-in synthesiser in the menu, which checks the current
    // output.
    midi.ports = {{1, "Synth A"}, {2, "Synth B"}};
    QList<QAction*> items = MidiMenuItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Built-in synthesiser"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Synth A"));
    EXPECT_EQ(items[2]->text(), QStringLiteral("Synth B"));
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[2]->isChecked());

    // Choosing a port closes the current output and opens the port by id and name.
    items[2]->trigger();
    EXPECT_EQ(midi.closed, 1);
    ASSERT_EQ(midi.opened.size(), 2u);
    EXPECT_EQ(midi.opened[1], (std::pair<int, std::string>{2, "Synth B"}));

    midi.sent.clear();
    Head(0, 0);
    form->Musicians.TimerSoundTimer();
    ASSERT_FALSE(midi.sent.empty());
    // Every word of the tick must go to device 2.
    for (const auto& s : midi.sent) EXPECT_EQ(s.Device, 2);

    items = MidiMenuItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[2]->isChecked());
    items[0]->trigger();
    // Choosing the first item again opens the built-in synthesiser anew.
    EXPECT_EQ(midi.opened.back().first, BuiltInSynthesizerId);
}

TEST_F(MusicPanel, NoSoundIsShownInOneLineAndTheWorldRunsOn) {
    // Outputs opened from here on report NoSound, so the window is rebuilt to receive this status
    // when it opens.
    midi.statusOnOpen = {MidiState::NoSound, "No sound: no audio device"};
    OpenForm();
    EXPECT_EQ(form->Musicians.LabelMidiStatus->text(), QStringLiteral("No sound: no audio device"));
    Pick(form->Musicians.RadioGroupSound, 1);
    form->Musicians.TimerSoundTimer();
    form->TimeSpace.ButtonStep->click();
    // Ticking the music and stepping the world on the silent output must raise no error dialog.
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(MusicPanel, StatusReportedFromAnotherThreadReachesTheLabel) {
    // The window must have given the opened output a change callback.
    ASSERT_TRUE(midi.lastChanged);
    midi.statusOnOpen = {MidiState::NoSound, "No sound: no sound font"};
    // The callback runs to completion on another thread; the label changes only once the main
    // thread processes its queued events.
    std::thread([&] { midi.lastChanged(); }).join();
    EXPECT_EQ(form->Musicians.LabelMidiStatus->text(), QString());  // not written from that thread
    QApplication::processEvents();
    EXPECT_EQ(form->Musicians.LabelMidiStatus->text(), QStringLiteral("No sound: no sound font"));
}

// The output's audio stream is open only while music is on: not at the
// window's opening, not after music stops, and on the new output when the
// output changes while music plays.
TEST_F(MusicPanel, AudioStreamIsOpenOnlyWhileMusicIsOn) {
    EXPECT_EQ(midi.streamsOpen, 0) << "open before music starts";
    Pick(form->Musicians.RadioGroupSound, 1);
    EXPECT_EQ(midi.streamsOpen, 1);
    Pick(form->Musicians.RadioGroupSound, 0);
    EXPECT_EQ(midi.streamsOpen, 0) << "still open after music stops";
    Pick(form->Musicians.RadioGroupSound, 1);
    EXPECT_EQ(midi.streamsOpen, 1);

    midi.ports = {{1, "Synth A"}};
    MidiMenuItems()[1]->trigger();
    EXPECT_EQ(midi.opened.size(), 2u);
    EXPECT_EQ(midi.streamsOpen, 1) << "the new output plays";
    Pick(form->Musicians.RadioGroupSound, 0);
    EXPECT_EQ(midi.streamsOpen, 0);
    MidiMenuItems()[0]->trigger();
    EXPECT_EQ(midi.streamsOpen, 0) << "opened with music off";

    Pick(form->Musicians.RadioGroupSound, 1);
    form->TimeSpace.Panel1->OnClick();  // closes the window
    EXPECT_EQ(midi.streamsOpen, 0);
}

TEST_F(MusicPanel, ClosingTheWindowClosesTheOutput) {
    Pick(form->Musicians.RadioGroupSound, 1);
    // Closing the window must close the output once and stop the sound timer, so a later tick
    // sends nothing.
    form->TimeSpace.Panel1->OnClick();
    EXPECT_EQ(midi.closed, 1);
    EXPECT_FALSE(form->Musicians.TimerSound->isActive());
    midi.sent.clear();
    form->Musicians.TimerSoundTimer();
    EXPECT_TRUE(midi.sent.empty());
}

}  // namespace

// Each memo line stays one line on screen, however narrow the memo (the header
// and every note used to wrap onto two); a wider line scrolls sideways.
TEST_F(MusicPanel, MemoLinesDoNotWrap) {
    // Two logged notes plus the header give at least three lines to measure.
    Head(std::numbers::pi, -std::numbers::pi / 2);
    Pick(form->Musicians.RadioGroupSound, 1);
    form->Musicians.TimerSoundTimer();
    QPlainTextEdit* memo = form->Musicians.MemoProbe;
    // Processing events lets the memo lay itself out and size its viewport before any widths are
    // compared.
    QApplication::processEvents();
    ASSERT_GE(MemoLines().size(), 3);
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QTextDocument* doc = memo->document();
    int widest = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        doc->documentLayout()->blockBoundingRect(b);  // lays the block out
        ASSERT_NE(b.layout(), nullptr);
        EXPECT_EQ(b.layout()->lineCount(), 1) << b.text().toStdString();
        // Tracks the widest line in pixels, to show that at least one line is wider than the
        // viewport.
        widest = std::max(widest, memo->fontMetrics().horizontalAdvance(b.text()));
    }
    ASSERT_GT(widest, memo->viewport()->width()) << "a line wider than the memo";
    EXPECT_GT(memo->horizontalScrollBar()->maximum(), 0) << "reachable by scrolling";
}
