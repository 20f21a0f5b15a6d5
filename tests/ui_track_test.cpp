/*
 * Exercises the form's track-and-probe group: where its controls sit and what they show, and how
 * an agent is chosen for tracking by slider, by the nudge panels or by a typed index. It also
 * covers how the Track No/Yes radio group and resets hide or show the other agents, and how a
 * shift-middle-click writes an agent's fields into fourteen read-only edits. The Track fixture
 * opens the form for each test and adds three helpers: one clicks at an agent's place, one lists
 * the table entries not marked NotDrawn, and one counts lit pixels of the drawer's back buffer.
 * Tests compare these with the world's state read through w(). The ProbeFormat test checks
 * FloatToStr's text for reals on its own, without a form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <QLocale>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "core/drawer.h"
#include "form_fixture.h"
#include "ui/Unit1.h"
#include "ui/probe_format.h"

using namespace swarm;
using swarm::testing::FormControlsTest;

namespace {

// One fixture serves three suites under different names, so results group by layout, tracking and
// probing while the setup and helpers stay shared.
struct Track : FormControlsTest {
    // ASSERT_NO_FATAL_FAILURE stops the test if opening the form failed. The error list is emptied
    // afterwards so later checks count only dialogs the test itself raised.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenForm());
        dialogs.errors.clear();
    }

    /// A shift-wheel-click on the display at the agent's place, the panel moved away.
    void Probe(int agent) {
        // The index is not range-checked here, so callers must pass an index inside the agent
        // table.
        const Agent& a = w().Agents[static_cast<size_t>(agent)];
        // The agent's real coordinates are truncated toward zero, so an agent at 123.9 is clicked
        // at pixel 123; tests put agents at whole or near-whole places.
        const QPoint at(static_cast<int>(a.X), static_cast<int>(a.Y));
        // Moving the group box to x = WorldWidth keeps it from covering the click point, which is
        // given in window coordinates.
        form->GroupBoxControls->move(w().WorldWidth, 0);
        QTest::mouseClick(form->windowHandle(), Qt::MiddleButton, Qt::ShiftModifier, at);
    }
    /// Agents that are not marked not drawn, over the whole table.
    std::vector<int> Drawn() {
        std::vector<int> out;
        // This walks all MaxAgents entries, not just PopulationSize, so marks on entries past the
        // population also count.
        for (int i = 0; i < MaxAgents; ++i) {
            if (!w().Agents[static_cast<size_t>(i)].NotDrawn) out.push_back(i);
        }
        return out;
    }
    /// Lit pixels of the back buffer.
    int Lit() {
        const QImage& img = form->drawer().Buffer().Image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            // Masking with 0xFFFFFF ignores the alpha byte: a pixel counts as lit when any of red,
            // green or blue is nonzero, so opaque black stays unlit.
            for (int x = 0; x < img.width(); ++x) n += (row[x] & 0xFFFFFF) != 0;
        }
        return n;
    }
};

using TrackLayout = Track;
using Tracking = Track;
using Probing = Track;

// Turns the test's UTF-8 literals into QString so they compare with widget texts.
QString Text(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// Pins the group box's layout: every control is a child of GroupBox7 with fixed positions and
// texts, and each probe edit starts empty and read-only with its own base colour.
TEST_F(TrackLayout, ControlsAtTheirPlacesWithTheirTextsAndColours) {
    TForm1& f = *form;
    QWidget* g = f.TrackProbe.GroupBox7;
    EXPECT_EQ(f.TrackProbe.RadioGroupTrack->parentWidget(), g);
    EXPECT_EQ(f.TrackProbe.RadioGroupTrack->title(), Text(" Track "));
    EXPECT_EQ(f.TrackProbe.RadioGroupTrack->Items(), (QStringList{Text("No"), Text("Yes")}));
    EXPECT_EQ(f.TrackProbe.RadioGroupTrack->ItemIndex(), 0);
    EXPECT_EQ(f.TrackProbe.RadioGroupTrack->pos(), QPoint(10, 18));
    EXPECT_EQ(f.TrackProbe.RadioGroupTrack->Button(0)->x(), f.TrackProbe.RadioGroupTrack->Button(1)->x())
        << "one column";
    EXPECT_EQ(f.TrackProbe.TrackBarTrackAgent->parentWidget(), g);
    EXPECT_EQ(f.TrackProbe.TrackBarTrackAgent->geometry().topLeft(), QPoint(72, 23));
    EXPECT_EQ(f.TrackProbe.TrackBarTrackAgent->width(), 251);
    EXPECT_EQ(f.TrackProbe.TrackBarTrackAgent->Min(), 0);
    // Positions 0 to 699 give 700 selectable agent indices, with a tick every 50.
    EXPECT_EQ(f.TrackProbe.TrackBarTrackAgent->Max(), 699);
    EXPECT_EQ(f.TrackProbe.TrackBarTrackAgent->Position(), 0);
    EXPECT_EQ(f.TrackProbe.TrackBarTrackAgent->Frequency(), 50);
    EXPECT_EQ(f.TrackProbe.PanelNudgeLeft->text(), Text("<<<"));
    EXPECT_EQ(f.TrackProbe.PanelNudgeRight->text(), Text(">>>"));
    EXPECT_EQ(f.TrackProbe.PanelNudgeLeft->pos(), QPoint(164, 54));
    EXPECT_EQ(f.TrackProbe.PanelNudgeRight->pos(), QPoint(249, 54));
    EXPECT_EQ(f.TrackProbe.PanelNudgeLeft->palette().color(QPalette::Window), ToQColor(0x4A4537));
    EXPECT_EQ(f.TrackProbe.EditAgentToTrack->pos(), QPoint(210, 54));
    EXPECT_EQ(f.TrackProbe.EditAgentToTrack->Text(), Text("0"));
    EXPECT_TRUE(f.TrackProbe.EditAgentToTrack->NumbersOnly());

    struct Probe {
        TEdit* edit;
        const char* label;
        TColor color;
    };
    const Probe probes[] = {
        {f.TrackProbe.EditWho, "Tag", 0xD6D7D8},    {f.TrackProbe.EditX, "X", 0xC0C0C0},
        {f.TrackProbe.EditY, "Y", 0xC0C0C0},        {f.TrackProbe.EditDX, "dX", 0xD6D7D8},
        {f.TrackProbe.EditDY, "dY", 0xD6D7D8},      {f.TrackProbe.EditDir, "Dir", 0xD6D7D8},
        {f.TrackProbe.EditVel, "Vel", 0xD6D7D8},    {f.TrackProbe.EditAlive, "Alive", 0xC0C0C0},
        {f.TrackProbe.EditNN, "nn", 0xC0C0C0},      {f.TrackProbe.EditNNR, "nnR", 0xC0C0C0},
        {f.TrackProbe.EditAge, "Age", 0xC0C0C0},    {f.TrackProbe.EditSex, "Sex", 0xC0C0C0},
        {f.TrackProbe.EditHunger, "Hun", 0xC0C0C0}, {f.TrackProbe.EditWealth, "Wth", 0xC0C0C0},
    };
    // The top-right corner of the track bar marks the left bound that every probe edit must lie to
    // the right of.
    const QPoint trackArea = f.TrackProbe.TrackBarTrackAgent->geometry().topRight();
    QPoint previous(-1, -1);
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.label);
        ASSERT_NE(p.edit, nullptr);
        EXPECT_EQ(p.edit->parentWidget(), g);
        EXPECT_TRUE(p.edit->Text().isEmpty());
        EXPECT_TRUE(p.edit->isReadOnly());
        EXPECT_EQ(p.edit->palette().color(QPalette::Base), ToQColor(p.color));
        EXPECT_TRUE(g->rect().contains(p.edit->geometry()));
        EXPECT_GT(p.edit->x(), trackArea.x());
        // Left to right, row by row.
        EXPECT_TRUE(p.edit->y() > previous.y() || (p.edit->y() == previous.y() && p.edit->x() > previous.x()));
        previous = p.edit->pos();
        // Its label sits right above it.
        QWidget* label = g->childAt(p.edit->pos() + QPoint(3, -6));
        ASSERT_NE(qobject_cast<TLabel*>(label), nullptr);
        EXPECT_EQ(static_cast<TLabel*>(label)->text(), Text(p.label));
    }
}

TEST_F(Tracking, TrackBarAtFiveWithTrackNoDrawsAgentFiveAloneUntilNoOrAReset) {
    // Each right nudge moves the bar by one, so five clicks from 0 reach 5. The test then expects
    // the world's TrackedAgent and the edit to follow the bar.
    for (int i = 0; i < 5; ++i) Click(form->TrackProbe.PanelNudgeRight);
    EXPECT_EQ(form->TrackProbe.TrackBarTrackAgent->Position(), 5);
    EXPECT_EQ(w().TrackedAgent, 5);
    EXPECT_EQ(form->TrackProbe.EditAgentToTrack->Text(), Text("5"));
    EXPECT_FALSE(w().TrackOn);
    EXPECT_EQ(Drawn(), std::vector<int>{5}) << "every record of the table but the tracked one";
    // The picture was rebuilt with agent 5 alone: drawing agent 5 alone into a clear buffer gives it again.
    const QImage alone = form->drawer().Buffer().Image();
    EXPECT_GT(Lit(), 0);
    EXPECT_EQ(form->drawer().Picture(), alone);

    // The others keep moving, unseen.
    const Real x9 = w().Agents[9].X;
    // One simulation step must still move hidden agents; only their drawing is suppressed, and
    // their NotDrawn marks stay as they were.
    Click(form->TimeSpace.ButtonStep);
    EXPECT_NE(w().Agents[9].X, x9);
    EXPECT_EQ(Drawn(), std::vector<int>{5});

    // "Yes" keeps them hidden; back to "No" shows them all.
    Pick(form->TrackProbe.RadioGroupTrack, 1);
    EXPECT_TRUE(w().TrackOn);
    EXPECT_EQ(Drawn(), std::vector<int>{5});
    const int litTracking = Lit();
    Pick(form->TrackProbe.RadioGroupTrack, 0);
    EXPECT_FALSE(w().TrackOn);
    EXPECT_EQ(Drawn().size(), static_cast<size_t>(MaxAgents));
    // With every agent shown, the buffer must light more than twenty times the pixels lit while
    // agent 5 stood alone; for example, 40 lit pixels alone require over 800 with all.
    EXPECT_GT(Lit(), 20 * litTracking) << "the picture was rebuilt with every agent";

    // A reset brings them back as well.
    form->TrackProbe.TrackBarTrackAgent->SetPosition(6);
    ASSERT_EQ(Drawn(), std::vector<int>{6});
    Click(form->TimeSpace.ButtonReset);
    // After a reset the count of drawn entries must equal the population size, which ties the
    // marks to the reset population rather than the whole table.
    EXPECT_EQ(static_cast<int>(Drawn().size()), w().PopulationSize);
}

TEST_F(Tracking, TrackYesThenAResetShowsAllOnceThenTheTrackedOneAlone) {
    // The tracked index is set before Track is switched to Yes, so the reset runs with tracking on
    // and agent 3 chosen.
    form->TrackProbe.TrackBarTrackAgent->SetPosition(3);
    Pick(form->TrackProbe.RadioGroupTrack, 1);
    Click(form->TimeSpace.ButtonReset);
    // The reset drew every agent once, then marked all but the tracked one.
    const int litAfterReset = Lit();
    EXPECT_GT(litAfterReset, 0);
    // Only indices below PopulationSize are checked; each must be hidden except index 3.
    for (int i = 0; i < w().PopulationSize; ++i) EXPECT_EQ(w().Agents[i].NotDrawn, i != 3) << i;
    Click(form->TimeSpace.ButtonClear);
    EXPECT_GT(Lit(), 0);
    // After clearing, only agent 3 redraws, so the lit count must fall below a twentieth of the
    // full picture drawn by the reset.
    EXPECT_LT(Lit() * 20, litAfterReset) << "only agent 3 is drawn now";
}

TEST_F(Tracking, TypingAnIndexMovesTheTrackBarAndClampsIt) {
    std::vector<int> positions;
    QObject::connect(form->TrackProbe.TrackBarTrackAgent, &QSlider::valueChanged,
                     [&](int v) { positions.push_back(v); });
    // Typing goes key by key, so the edit's text passes through "8", "80" and "800" and the bar
    // follows each value.
    TypeOver(form->TrackProbe.EditAgentToTrack, Text("800"));
    // Worked trace: 8 and 80 fit the range, and 800 is clamped to the bar's maximum 699, after
    // which the edit is rewritten to "699".
    EXPECT_EQ(positions, (std::vector<int>{8, 80, 699}));
    EXPECT_EQ(form->TrackProbe.EditAgentToTrack->Text(), Text("699"));
    EXPECT_EQ(w().TrackedAgent, 699);
    EXPECT_EQ(Drawn(), std::vector<int>{699});
    EXPECT_TRUE(dialogs.errors.empty());

    // Past the end again: the bar does not move, and the text shows where it stands.
    QTest::keyClick(form->TrackProbe.EditAgentToTrack, Qt::Key_End);
    // Appending 5 gives "6995", which clamps to 699 again; the bar does not change, and the edit's
    // text is restored to the bar's value.
    QTest::keyClicks(form->TrackProbe.EditAgentToTrack, Text("5"));
    EXPECT_EQ(form->TrackProbe.TrackBarTrackAgent->Position(), 699);
    EXPECT_EQ(form->TrackProbe.EditAgentToTrack->Text(), Text("699"));

    // Letters cannot be typed.
    QTest::keyClicks(form->TrackProbe.EditAgentToTrack, Text("x"));
    EXPECT_EQ(form->TrackProbe.EditAgentToTrack->Text(), Text("699"));
}

TEST_F(Tracking, AnEmptiedEditShowsTheErrorBoxAndNothingElseChanges) {
    form->TrackProbe.TrackBarTrackAgent->SetPosition(42);
    w().Agents[0].NotDrawn = false;  // a mark the handler would overwrite
    // Ctrl+A then Backspace empties the edit in two keystrokes, and the empty text is what raises
    // the error dialog.
    QTest::keyClick(form->TrackProbe.EditAgentToTrack, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->TrackProbe.EditAgentToTrack, Qt::Key_Backspace);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    // The expected message quotes the rejected text, which here is empty.
    EXPECT_EQ(dialogs.errors[0], Text("'' is not a valid integer value"));
    EXPECT_EQ(form->TrackProbe.TrackBarTrackAgent->Position(), 42);
    EXPECT_EQ(w().TrackedAgent, 42);
    EXPECT_EQ(form->TrackProbe.EditAgentToTrack->Text(), QString());
    // Agent 0 stayed drawn, which shows that the failed parse left the NotDrawn marks untouched.
    EXPECT_FALSE(w().Agents[0].NotDrawn);
    // Typing into the emptied edit works again right away, so the error leaves no blocked state
    // behind.
    QTest::keyClicks(form->TrackProbe.EditAgentToTrack, Text("7"));
    EXPECT_EQ(w().TrackedAgent, 7);
}

TEST_F(Tracking, NudgesStepOneAndStopAtTheEnds) {
    // At 0 a left nudge cannot go lower. The test expects no change to be reported, so no agent is
    // marked hidden.
    Click(form->TrackProbe.PanelNudgeLeft);
    EXPECT_EQ(form->TrackProbe.TrackBarTrackAgent->Position(), 0);
    EXPECT_EQ(Drawn().size(), static_cast<size_t>(MaxAgents)) << "at 0 nothing happens";
    // Right, right, left: 0 to 1 to 2 to 1, which shows each nudge moves exactly one step.
    Click(form->TrackProbe.PanelNudgeRight);
    Click(form->TrackProbe.PanelNudgeRight);
    Click(form->TrackProbe.PanelNudgeLeft);
    EXPECT_EQ(form->TrackProbe.TrackBarTrackAgent->Position(), 1);
    EXPECT_EQ(form->TrackProbe.EditAgentToTrack->Text(), Text("1"));
    // Positioned at the top end, a right nudge must leave the bar at 699.
    form->TrackProbe.TrackBarTrackAgent->SetPosition(699);
    Click(form->TrackProbe.PanelNudgeRight);
    EXPECT_EQ(form->TrackProbe.TrackBarTrackAgent->Position(), 699);
    // Past the population: no agent has that index, none is drawn, no error.
    EXPECT_EQ(Drawn(), std::vector<int>{699});
    Click(form->TimeSpace.ButtonClear);
    EXPECT_EQ(Lit(), 0);
    EXPECT_TRUE(dialogs.errors.empty());
}

// Probing agent 7 must fill all fourteen edits in a fixed order, each in its own format, and leave
// them as a snapshot until the next probe.
TEST_F(Probing, WritesTheFourteenEditsInOrderWithTheirFormats) {
    Agent& a = w().Agents[7];
    a.X = 123.456789012345678L;
    a.Y = 0.000001L;
    a.DX = -0.25L;
    a.DY = 1.5L;
    a.Alive = 1;
    a.Age = 12;
    a.Sex = 2;
    a.Hunger = -3;
    a.Wealth = 40000;
    a.NNR = 8;
    a.Tag = 7;
    // Nothing else near the press.
    for (int i = 0; i < w().PopulationSize; ++i) {
        // Both X and PrevX are moved far off so that no other agent, at its current or previous
        // place, lies under the click.
        if (i != 7) w().Agents[i].X = w().Agents[i].PrevX = 100000;
    }
    // Y is set to about 200 so the truncated click point (123, 200) falls inside the display,
    // whereas the earlier Y of 0.000001 would put it on the top edge.
    a.X = 123.456789012345678L;
    a.Y = 200.000001L;
    TForm1& f = *form;
    std::vector<QString> order;
    const std::pair<TEdit*, const char*> edits[] = {
        {f.TrackProbe.EditWho, "Who"}, {f.TrackProbe.EditDX, "DX"},         {f.TrackProbe.EditDY, "DY"},
        {f.TrackProbe.EditDir, "Dir"}, {f.TrackProbe.EditVel, "Vel"},       {f.TrackProbe.EditX, "X"},
        {f.TrackProbe.EditY, "Y"},     {f.TrackProbe.EditAlive, "Alive"},   {f.TrackProbe.EditAge, "Age"},
        {f.TrackProbe.EditSex, "Sex"}, {f.TrackProbe.EditHunger, "Hunger"}, {f.TrackProbe.EditWealth, "Wealth"},
        {f.TrackProbe.EditNN, "NN"},   {f.TrackProbe.EditNNR, "NNR"},
    };
    for (const auto& [edit, name] : edits) {
        // The name is captured by value so each handler keeps its own label. The order vector
        // fills in the order the edits' texts actually change.
        QObject::connect(edit, &QLineEdit::textChanged, [&order, n = name] { order.push_back(Text(n)); });
    }
    Probe(7);
    std::vector<QString> want;
    for (const auto& e : edits) want.push_back(Text(e.second));
    EXPECT_EQ(order, want);
    // Reals are written with the locale's decimal point, so expected texts are built with '.' and
    // rewritten to match the running locale.
    const QChar point = QLocale().decimalPoint().front();
    const auto real = [&](const char* s) { return Text(s).replace(u'.', point); };
    EXPECT_EQ(f.TrackProbe.EditWho->Text(), Text("7"));
    // 123.456789012345678 rounds to 15 significant digits, giving 123.456789012346.
    EXPECT_EQ(f.TrackProbe.EditX->Text(), real("123.456789012346"));
    EXPECT_EQ(f.TrackProbe.EditY->Text(), real("200.000001"));
    EXPECT_EQ(f.TrackProbe.EditDX->Text(), real("-0.25"));
    EXPECT_EQ(f.TrackProbe.EditDY->Text(), real("1.5"));
    // The direction is atan2(DY, DX), which is atan2(1.5, -0.25), and it is formatted by the same
    // FloatToStr.
    EXPECT_EQ(f.TrackProbe.EditDir->Text(), FloatToStr(std::atan2(1.5, -0.25)));
    EXPECT_EQ(f.TrackProbe.EditVel->Text(), FloatToStr(AgentSpeed(a)));
    EXPECT_EQ(f.TrackProbe.EditAlive->Text(), Text("1"));
    EXPECT_EQ(f.TrackProbe.EditAge->Text(), Text("12"));
    EXPECT_EQ(f.TrackProbe.EditSex->Text(), Text("2"));
    EXPECT_EQ(f.TrackProbe.EditHunger->Text(), Text("-3"));
    EXPECT_EQ(f.TrackProbe.EditWealth->Text(), Text("40000"));
    EXPECT_EQ(f.TrackProbe.EditNN->Text(), Text("0")) << "nothing writes NN";
    EXPECT_EQ(f.TrackProbe.EditNNR->Text(), Text("8"));
    EXPECT_EQ(f.TrackProbe.EditX->cursorPosition(), 0) << "shown from its start";

    // A snapshot: the edits keep it while the agent moves on.
    f.TrackProbe.RadioGroupTrack->SetItemIndex(1);
    QTest::mouseClick(f.TimeSpace.ButtonStep, Qt::LeftButton);
    EXPECT_EQ(f.TrackProbe.EditX->Text(), real("123.456789012346"));
    EXPECT_EQ(f.TrackProbe.TrackBarTrackAgent->Position(), 7);
    EXPECT_EQ(Drawn(), std::vector<int>{7});
}

TEST_F(Probing, AStillAgentShowsZeroDirectionAndSpeed) {
    for (int i = 0; i < w().PopulationSize; ++i) w().Agents[i].X = 100000;
    Agent& a = w().Agents[4];
    a.X = 300;
    a.Y = 200;
    a.DX = a.DY = 0;
    Probe(4);
    // With DX and DY both 0, atan2(0, 0) gives 0, so a still agent shows direction and speed as
    // plain "0".
    EXPECT_EQ(form->TrackProbe.EditDir->Text(), Text("0"));
    EXPECT_EQ(form->TrackProbe.EditVel->Text(), Text("0"));
    EXPECT_EQ(form->TrackProbe.EditDX->Text(), Text("0"));
    EXPECT_EQ(form->TrackProbe.EditX->Text(), Text("300"));
    EXPECT_EQ(form->TrackProbe.EditNN->Text(), Text("0"));
}

// Probing the agent already on the bar must only refill the edits, with no slider change and no
// rebuilt picture.
TEST_F(Probing, TheAgentAlreadyTrackedRewritesOnlyTheProbe) {
    for (int i = 0; i < w().PopulationSize; ++i) w().Agents[i].X = 100000;
    Agent& a = w().Agents[9];
    a.X = 300;
    a.Y = 200;
    form->TrackProbe.TrackBarTrackAgent->SetPosition(9);
    // Trails keep what is drawn: a rebuilt picture would lose them.
    w().TrailsOn = true;
    // Three steps with trails on leave marks in the buffer that only survive if the picture is not
    // redrawn from scratch.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(form->TimeSpace.ButtonStep, Qt::LeftButton);
    // The steps moved agent 9, so it is put back under the click point, and DX is set to 2 to show
    // the probe reads current values.
    a.X = 300;
    a.Y = 200;
    a.DX = 2;
    const QImage before = form->drawer().Buffer().Image();
    // The spy counts valueChanged emissions, and zero means the probe did not move the bar.
    QSignalSpy moved(form->TrackProbe.TrackBarTrackAgent, &QSlider::valueChanged);
    Probe(9);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(form->drawer().Buffer().Image(), before) << "no picture rebuilt";
    EXPECT_EQ(form->TrackProbe.EditWho->Text(), Text("9"));
    EXPECT_EQ(form->TrackProbe.EditX->Text(), Text("300"));
    EXPECT_EQ(form->TrackProbe.EditDX->Text(), Text("2"));
}

// FloatToStr writes at most 15 significant digits, with no trailing zeros and no '+' or leading
// zeros in exponents; the second argument is the decimal separator.
TEST(ProbeFormat, RealsInTheGeneralFormatWithFifteenDigits) {
    struct Case {
        long double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0L, "0"},
        {-0.0L, "0"},
        {1.5L, "1.5"},
        {-0.25L, "-0.25"},
        {1e-6L, "1E-6"},
        {1e15L, "1E15"},
        {1e16L, "1E16"},
        {123.456789012345678L, "123.456789012346"},
        {-1e-20L, "-1E-20"},
        {-2.5e-300L, "-2.5E-300"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {1e14L, "100000000000000"},
        {123456789012345.6L, "123456789012346"},
        {999999999999999.9L, "1E15"},
        {0.00001L, "0.00001"},
        {9.9999999999999999e-6L, "0.00001"},
        {9.99999999999999e-6L, "9.99999999999999E-6"},
        {0.0000099L, "9.9E-6"},
        {0.0001234L, "0.0001234"},
        {2.0L / 3.0L, "0.666666666666667"},
        {0.1L, "0.1"},
        {100.0L, "100"},
        {-7.0L, "-7"},
        {3.14159265358979323846L, "3.14159265358979"},
        {1e300L, "1E300"},
        {1.23456789e20L, "1.23456789E20"},
        {1e4000L, "INF"},
        {-1e4000L, "-INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value, u'.'), Text(c.text)) << c.text;
    EXPECT_EQ(FloatToStr(std::numeric_limits<long double>::quiet_NaN(), u'.'), Text("NAN"));

    // The locale's decimal separator.
    EXPECT_EQ(FloatToStr(1.5L, u','), Text("1,5"));
    EXPECT_EQ(FloatToStr(-1.5e-7L, u','), Text("-1,5E-7"));
    EXPECT_EQ(FloatToStr(12.0L, u','), Text("12"));
    // Without the separator argument, the current QLocale's decimal point is used.
    EXPECT_EQ(FloatToStr(0.5L), QStringLiteral("0") + QLocale().decimalPoint() + QStringLiteral("5"));
}

// Up to 15 significant digits do not fit the probe boxes; the whole value is
// the box's tooltip, renewed with every probe.
TEST_F(Probing, EveryProbeBoxShowsItsWholeTextAsItsTooltip) {
    TForm1& f = *form;
    const std::vector<TEdit*> edits = {f.TrackProbe.EditWho,    f.TrackProbe.EditX,     f.TrackProbe.EditY,
                                       f.TrackProbe.EditDX,     f.TrackProbe.EditDY,    f.TrackProbe.EditDir,
                                       f.TrackProbe.EditVel,    f.TrackProbe.EditAlive, f.TrackProbe.EditNN,
                                       f.TrackProbe.EditNNR,    f.TrackProbe.EditAge,   f.TrackProbe.EditSex,
                                       f.TrackProbe.EditHunger, f.TrackProbe.EditWealth};
    // Before any probe, every tooltip is empty.
    for (TEdit* e : edits) EXPECT_TRUE(e->toolTip().isEmpty()) << e->objectName().toStdString() << ": nothing probed";

    for (int i = 0; i < w().PopulationSize; ++i) w().Agents[i].X = 100000;
    for (const int agent : {7, 4}) {
        Agent& a = w().Agents[agent];
        // The fractions 1/3 and 1/7 never terminate, so X, Y and DY fill the full 15 digits and
        // the text outgrows the box.
        a.X = 300 + agent * 20 + 1.0L / 3;
        a.Y = 200.000001L + agent;
        a.DX = -0.123456789012345L * agent;
        a.DY = 1.0L / 7;
        Probe(agent);
        ASSERT_EQ(f.TrackProbe.EditWho->Text(), QString::number(agent));
        // Two probes in turn check that each tooltip is renewed to the newest text, not left over
        // from agent 7.
        for (TEdit* e : edits) EXPECT_EQ(e->toolTip(), e->Text()) << e->objectName().toStdString() << " of " << agent;
        EXPECT_GT(f.TrackProbe.EditX->fontMetrics().horizontalAdvance(f.TrackProbe.EditX->Text()),
                  f.TrackProbe.EditX->width())
            << "the box is too narrow for the value, so the tooltip is needed";
    }
}
