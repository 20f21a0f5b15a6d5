/*
 * Drives the real main window through its startup layout, its run loop commands, closing, the
 * pop-up menu, dragging the control panel, errors thrown by handlers, saving the picture and the
 * pacing of display repaints. Every test builds on the Shell fixture, which counts steps by the
 * world's colour clock and schedules actions with single-shot timers on the form. Clicking Run
 * enters a loop that returns only once the run ends, so each test schedules its timed actions
 * before it presses Run; those actions then fire from inside the running loop, as a user's clicks
 * would. Tests that try several cases call SetUp() again for each, so every case starts from a
 * fresh window.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "comma_locale.h"
#include "core/drawer.h"
#include "file_conditions.h"
#include "form_fixture.h"
#include "ui/Unit1.h"
#include "ui/panel_scroll.h"
#include "ui/probe_format.h"

using namespace swarm;
using swarm::testing::CommaLocale;
using swarm::testing::FileSizeLimit;
using swarm::testing::FormControlsTest;
using swarm::testing::LockedFolder;

namespace {

// Steps() reads the colour clock rather than IterationCount because the two do not move together:
// a Reset zeroes IterationCount mid-run, and during a run IterationCount rises by two per step, as
// the reset test checks.
struct Shell : FormControlsTest {
    /// Steps run so far: every StepWorld advances the colour clock by one.
    int Steps() { return w().ColorClock; }

    /// Runs `action` from the event dispatch of a running loop, `ms` after `start` is clicked.
    void After(int ms, std::function<void()> action) { QTimer::singleShot(ms, form.get(), std::move(action)); }
};

using StartUp = Shell;
using RunLoopCommands = Shell;
using Closing = Shell;
using PopupMenu = Shell;
using PanelDrag = Shell;
using HandlerErrors = Shell;
using ImageSave = Shell;
using DisplayGroup = Shell;
using DisplayRepaints = Shell;

}  // namespace

// The window takes the whole geometry of its screen, with no frame, and the world is made at
// exactly that size, so every expected place is derived from W and H; a 1920×1080 monitor gives
// the cursor and the sun at x 960 and the last repulsor at (1900, 1060).
TEST_F(StartUp, CoversItsMonitorAndPlacesTheWorld) {
    const QRect monitor = form->screen()->geometry();
    const int W = monitor.width(), H = monitor.height();
    EXPECT_EQ(form->geometry(), monitor);
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w().WorldWidth, W);
    EXPECT_EQ(w().WorldHeight, H);
    EXPECT_EQ(w().CursorX, W / 2);
    EXPECT_EQ(w().CursorY, H / 2);
    EXPECT_EQ(w().SunX, W / 2);
    EXPECT_EQ(w().Repulsors[3], (Point{W - 20, H - 20}));
    EXPECT_EQ(form->PaintBox1->geometry(), QRect(0, 0, W, H));
    EXPECT_EQ(form->drawer().Buffer().Image().size(), QSize(W, H));
    EXPECT_EQ(form->drawer().Buffer().Image().format(), QImage::Format_RGB32);
    // The measure radius can reach half the display's height, the distance from the middle row to
    // the top or bottom edge.
    EXPECT_EQ(form->Visualization.TrackBarMeasureRadius->Max(), H / 2);
    EXPECT_EQ(form->Visualization.TrackBarMeasureRadius->Position(), 0);

    // Seeded, stopped, counters at zero; the show presented the picture.
    EXPECT_TRUE(w().Stopped);
    EXPECT_EQ(w().IterationCount, 0);
    EXPECT_EQ(form->TimeSpace.EditIterations->Text(), QStringLiteral("0"));
    EXPECT_EQ(form->TimeSpace.EditEvolvedNewAgents->Text(), QStringLiteral("0"));
    EXPECT_FALSE(form->drawer().IsBlank());
    const QImage& picture = form->drawer().Buffer().Image();
    int lit = 0;
    // Sampling every other row and column is enough to find seeded agents; any pixel that is not
    // pure black counts as lit.
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2) lit += picture.pixel(x, y) != qRgb(0, 0, 0);
    }
    EXPECT_GT(lit, 0) << "the seeded agents are drawn";

    // The panel floats over the display at its designed place and colour, at its
    // designed size where the screen holds it, else cut to the screen (it scrolls).
    const auto cut = [](int designed, int start, int end) {
        return start + designed <= end ? designed : end - start - PanelScroll::kMargin;
    };
    EXPECT_EQ(form->GroupBoxControls->geometry(), QRect(24, 32, cut(960, 24, W), cut(910, 32, H)));
    EXPECT_EQ(form->GroupBoxControls->palette().color(QPalette::Window), QColor(0x4B, 0x5E, 0x65));
    EXPECT_TRUE(form->GroupBoxControls->title().endsWith(QStringLiteral(
        "On this control: MouseDown to drag.  On display: RightClick for PopUp, WheelClick to hide or show "
        "this control.")));
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::black));
}

TEST_F(StartUp, PanelGroupsHaveTheirCaptionsPlacesAndColours) {
    struct Case {
        TGroupBox* box;
        const char* title;
        QRect geometry;
    };
    // Geometries are in the panel's coordinates, since each group's parent is GroupBoxControls,
    // checked in the loop below.
    const Case cases[] = {
        {form->TimeSpace.GroupBox11, " World  Time && Space ", {13, 25, 295, 330}},
        {form->Visualization.GroupBox1, " Agent Visualization ", {320, 25, 624, 330}},
        {form->AgentSettings.GroupBox8, " Agent Settings ", {14, 370, 930, 420}},
        {form->TrackProbe.GroupBox7, " Track && Probe Agent (shift-wheel-click)", {17, 800, 754, 87}},
        {form->Files.GroupBox5, " Agents ", {777, 800, 81, 87}},
        {form->Files.GroupBox4, " Image ", {864, 800, 80, 87}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.box->title(), QString::fromLatin1(c.title));
        EXPECT_EQ(c.box->geometry(), c.geometry) << c.title;
        EXPECT_EQ(c.box->parentWidget(), form->GroupBoxControls) << c.title;
        EXPECT_EQ(c.box->palette().color(QPalette::Window), QColor(0x74, 0x8D, 0x98)) << c.title;
    }
    EXPECT_EQ(form->TimeSpace.RadioGroupRenderInterval->Items(),
              (QStringList{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("1k")}));
    EXPECT_EQ(form->TimeSpace.RadioGroupRenderInterval->title(), QStringLiteral(" Render Interval "));
    EXPECT_EQ(form->TimeSpace.RadioGroupClearScreenTimer->title(), QStringLiteral(" Clear Interval (seconds) "));
    EXPECT_EQ(form->TimeSpace.ButtonRun->font().pixelSize(), 13);
    EXPECT_TRUE(form->TimeSpace.ButtonRun->font().bold());
}

// The menu's object names do not match their captions: Exit1 carries "Run", Run1 "Step" and Step1
// "Stop", as the pop-up menu test checks, so the menu cases are Run then Stop and Run then Step,
// like the button cases.
TEST_F(RunLoopCommands, AStopOrStepDuringARunEndsItAfterTheLoopsOwnStep) {
    struct Case {
        const char* what;
        std::function<void(TForm1&)> start;
        std::function<void(TForm1&)> end;
        int stepsAfterEnd;
        int iterationsAfterEnd;
    };
    // Each picker is a captureless lambda converted to a function pointer; the returned closure
    // clicks whichever widget the picker returns from the form it is given.
    const auto click = [](QWidget* (*pick)(TForm1&)) {
        return [pick](TForm1& f) { QTest::mouseClick(pick(f), Qt::LeftButton); };
    };
    // Stop lets the loop finish its own step, one more step in all; Step adds its own on top, two
    // in all. The iteration counts expected after the end are one more than the step counts.
    const Case cases[] = {
        {"Run button, Stop button", click([](TForm1& f) -> QWidget* { return f.TimeSpace.ButtonRun; }),
         click([](TForm1& f) -> QWidget* { return f.TimeSpace.ButtonStop; }), 1, 2},
        {"Run button, Step button", click([](TForm1& f) -> QWidget* { return f.TimeSpace.ButtonRun; }),
         click([](TForm1& f) -> QWidget* { return f.TimeSpace.ButtonStep; }), 2, 3},
        {"menu Run, menu Stop", [](TForm1& f) { f.Exit1->trigger(); }, [](TForm1& f) { f.Step1->trigger(); }, 1, 2},
        {"menu Run, menu Step", [](TForm1& f) { f.Exit1->trigger(); }, [](TForm1& f) { f.Run1->trigger(); }, 2, 3},
    };
    for (const Case& c : cases) {
        int stepsAtEnd = -1;
        int iterationsAtEnd = -1;
        // The end action is scheduled before start runs, since start does not return until the
        // loop has ended; 30 ms in, it fires from the loop's own event dispatch.
        After(30, [&] {
            EXPECT_FALSE(w().Stopped) << c.what;
            stepsAtEnd = Steps();
            iterationsAtEnd = w().IterationCount;
            c.end(*form);
        });
        const int stepsBefore = Steps();
        c.start(*form);  // returns once the loop has ended
        ASSERT_GE(stepsAtEnd, 0) << c.what;
        // Proves the loop really ran before the end arrived, so the counts after it are measured
        // from a running world.
        EXPECT_GT(stepsAtEnd, stepsBefore) << c.what << ": the loop stepped before the end";
        EXPECT_EQ(Steps() - stepsAtEnd, c.stepsAfterEnd) << c.what;
        EXPECT_EQ(w().IterationCount - iterationsAtEnd, c.iterationsAfterEnd) << c.what;
        EXPECT_TRUE(w().Stopped) << c.what;
        // The counter box shows the final count in the same grouped form the drawer writes.
        EXPECT_EQ(form->TimeSpace.EditIterations->Text(), QString::fromStdString(FormatCount(w().IterationCount)))
            << c.what;
    }
}

// The first timer presses Run from inside the running loop, starting a nested loop; its Click
// returns only when that inner loop ends, so innerReturned and stepsAfterInner are set after the
// stop.
TEST_F(RunLoopCommands, RunTwiceNestsALoopAndOneStopEndsBoth) {
    int stepsAtStop = -1;
    bool innerReturned = false;
    int stepsAfterInner = -1;
    After(20, [&] {
        Click(form->TimeSpace.ButtonRun);  // the nested loop
        innerReturned = true;
        stepsAfterInner = Steps();
    });
    // Fires at 60 ms from the inner loop's dispatch; one Stop must end both loops.
    After(60, [&] {
        stepsAtStop = Steps();
        Click(form->TimeSpace.ButtonStop);
    });
    Click(form->TimeSpace.ButtonRun);
    EXPECT_TRUE(innerReturned);
    ASSERT_GE(stepsAtStop, 0);
    // The inner loop takes one more step after the Stop, then the outer loop one of its own: two
    // in all.
    EXPECT_EQ(stepsAfterInner - stepsAtStop, 1) << "the inner loop ends after one more step";
    EXPECT_EQ(Steps() - stepsAtStop, 2) << "then the outer loop after one of its own";
    EXPECT_TRUE(w().Stopped);
}

// Each press reschedules itself with a zero-delay timer before clicking Run, so the next press
// fires from whatever loop that click started; past the nesting bound a press must not open a
// deeper loop.
TEST_F(RunLoopCommands, ThousandsOfRunPressesDuringARunNestOnlyToTheBound) {
    // Each press comes from the dispatch of the innermost loop, as a user's would.
    int presses = 0;
    int deepest = 0;
    std::function<void()> press = [&] {
        deepest = std::max(deepest, form->RunDepth());
        // The 3000th press stops instead of rescheduling, which ends every nested loop and lets
        // the outermost Click below return.
        if (++presses == 3000) {
            Click(form->TimeSpace.ButtonStop);
            return;
        }
        QTimer::singleShot(0, form.get(), press);
        form->TimeSpace.ButtonRun->click();
    };
    After(0, press);
    Click(form->TimeSpace.ButtonRun);
    EXPECT_EQ(presses, 3000);
    // The depth reached equals the bound exactly: nesting went that deep and no deeper.
    EXPECT_EQ(deepest, TForm1::kMaxRunNesting);
    // Every loop has unwound once the outermost Run returns.
    EXPECT_EQ(form->RunDepth(), 0);
    EXPECT_TRUE(w().Stopped);

    // The program still runs and stops normally afterwards.
    const int before = Steps();
    After(20, [&] { Click(form->TimeSpace.ButtonStop); });
    Click(form->TimeSpace.ButtonRun);
    EXPECT_GT(Steps(), before);
    EXPECT_TRUE(w().Stopped);
}

// A Stop while stopped must not step; each Step from rest adds exactly one step and one iteration.
TEST_F(RunLoopCommands, StopWhileStoppedChangesNothingAndStepStepsOnce) {
    Click(form->TimeSpace.ButtonStop);
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(w().IterationCount, 0);
    Click(form->TimeSpace.ButtonStep);
    Click(form->TimeSpace.ButtonStep);
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(w().IterationCount, 2);
    EXPECT_EQ(form->TimeSpace.EditIterations->Text(), QStringLiteral("2"));
}

TEST_F(RunLoopCommands, CountersShowThousandsSeparators) {
    // Set one below the shown value, so the Step click brings the count to 1,234,567 and refreshes
    // both boxes; the evolved count is shown as set.
    w().IterationCount = 1234566;
    w().EvolvedCount = 12345;
    Click(form->TimeSpace.ButtonStep);
    EXPECT_EQ(form->TimeSpace.EditIterations->Text(), QStringLiteral("1,234,567"));
    EXPECT_EQ(form->TimeSpace.EditEvolvedNewAgents->Text(), QStringLiteral("12,345"));
}

// The thousands are grouped as the user's locale groups them: "7.145" in
// German, beside a probe that writes "0,287" (they used to show "7,145").
TEST_F(RunLoopCommands, CountersGroupThousandsAsTheUsersLocaleDoes) {
    // The comma locale stays in force for the rest of the test; 7144 plus the Step's one iteration
    // is shown grouped with a dot, while the probe's fraction takes the comma.
    const CommaLocale comma;
    w().IterationCount = 7144;
    w().EvolvedCount = 1234567;
    Click(form->TimeSpace.ButtonStep);
    EXPECT_EQ(form->TimeSpace.EditIterations->Text(), QStringLiteral("7.145"));
    EXPECT_EQ(form->TimeSpace.EditEvolvedNewAgents->Text(), QStringLiteral("1.234.567"));
    EXPECT_EQ(FloatToStr(0.287L), QStringLiteral("0,287"));

    // Leaving "Evolve Ran" zeroes the evolved count, written the same way.
    Pick(form->TimeSpace.RadioGroupSpace, 3);
    // Set between the two picks, so the zero shown can only come from leaving item 3.
    w().EvolvedCount = 4321;
    Pick(form->TimeSpace.RadioGroupSpace, 0);
    EXPECT_EQ(form->TimeSpace.EditEvolvedNewAgents->Text(), QStringLiteral("0"));
}

// Reset is clicked 30 ms into a run, from the loop's dispatch; it must zero the iteration count
// and move focus, yet the run goes on until the Stop at 80 ms.
TEST_F(RunLoopCommands, ResetWhileRunningReseedsAndTheRunGoesOn) {
    int stepsAtReset = -1;
    int iterationsAfterReset = -1;
    QWidget* focusAfterReset = nullptr;
    After(30, [&] {
        Click(form->TimeSpace.ButtonReset);
        stepsAtReset = Steps();
        iterationsAfterReset = w().IterationCount;
        focusAfterReset = QApplication::focusWidget();
    });
    After(80, [&] { Click(form->TimeSpace.ButtonStop); });
    Click(form->TimeSpace.ButtonRun);
    ASSERT_GE(stepsAtReset, 0);
    EXPECT_EQ(iterationsAfterReset, 0);
    EXPECT_GT(Steps(), stepsAtReset + 1) << "the run went on after the reset";
    // After the reset each step of the run adds two iterations, so the count is twice the steps
    // taken since.
    EXPECT_EQ(w().IterationCount, 2 * (Steps() - stepsAtReset));
    EXPECT_EQ(focusAfterReset, form->TimeSpace.EditFocus);
    // Its narrow box shows the start of "Focus", also once focused.
    EXPECT_EQ(form->TimeSpace.EditFocus->Text(), QStringLiteral("Focus"));
    // The cursor stays at the start, so the narrow box shows the beginning of its text.
    EXPECT_EQ(form->TimeSpace.EditFocus->cursorPosition(), 0);
}

TEST_F(StartUp, EditsShowTheStartOfATextSetByTheProgram) {
    EXPECT_EQ(form->TimeSpace.EditFocus->cursorPosition(), 0);
    // Both the constructor and SetText must leave the cursor at the start of the text.
    TEdit edit(QStringLiteral("a long text in a narrow box"));
    EXPECT_EQ(edit.cursorPosition(), 0);
    edit.SetText(QStringLiteral("another long text"));
    EXPECT_EQ(edit.cursorPosition(), 0);
}

// Unlike a Stop, a close must end the loops with no further step, and the drawer must already be
// released when the close returns.
TEST_F(Closing, ClosingWhileRunningEndsTheLoopWithNoStepAfterTheRelease) {
    struct Case {
        const char* what;
        std::function<void(TForm1&)> close;
    };
    const Case cases[] = {
        {"Close panel", [](TForm1& f) { QTest::mouseClick(f.TimeSpace.Panel1, Qt::LeftButton); }},
        {"menu Exit", [](TForm1& f) { f.Exit2->trigger(); }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh window, since the one before was closed.
        SetUp();
        int stepsAtClose = -1;
        bool releasedAtClose = false;
        // A second loop nested inside the first must end as well.
        After(20, [&] { Click(form->TimeSpace.ButtonRun); });
        After(60, [&] {
            c.close(*form);
            releasedAtClose = form->drawer().IsReleased();
            stepsAtClose = Steps();
        });
        Click(form->TimeSpace.ButtonRun);
        ASSERT_GE(stepsAtClose, 0) << c.what;
        EXPECT_TRUE(releasedAtClose) << c.what;
        EXPECT_EQ(Steps(), stepsAtClose) << c.what;
        EXPECT_TRUE(form->Closing()) << c.what;
        EXPECT_FALSE(form->isVisible()) << c.what;

        // Commands that still arrive do not step or draw.
        form->TimeSpace.ButtonStepClick();
        form->Exit1Click();
        form->TimeSpace.ButtonResetClick();
        form->ClearScreen1Click();
        EXPECT_EQ(Steps(), stepsAtClose) << c.what;
        EXPECT_TRUE(form->drawer().Buffer().Image().isNull()) << c.what;
    }
}

// The menu holds 21 entries: nine designed items (0–8), a separator, five set-up items (10–14), a
// separator, Record Video and Measures, a separator, then Full Screen and About.
TEST_F(PopupMenu, ItemsInOrderWithNamesAndCaptions) {
    const QList<QAction*> items = form->PopupMenu1->actions();
    // The designed items, then the set-up items after a separator, then the recording's and the measures',
    // then the window's own.
    ASSERT_EQ(items.size(), 21);
    EXPECT_TRUE(items[9]->isSeparator());
    const char* const setupNames[] = {"OpenSetup1", "SaveSetup1", "Examples1", "CopySetup1", "PasteSetup1"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(items[10 + i]->objectName(), QString::fromLatin1(setupNames[i])) << i;
    EXPECT_EQ(items[12]->menu(), form->Examples1);
    EXPECT_TRUE(items[15]->isSeparator());
    EXPECT_EQ(items[16], form->RecordVideo1);
    EXPECT_EQ(items[16]->objectName(), QStringLiteral("RecordVideo1"));
    EXPECT_EQ(items[16]->text(), QStringLiteral("Record Video…"));
    EXPECT_EQ(items[17], form->Measures1);
    EXPECT_EQ(items[17]->text(), QStringLiteral("Measures…"));
    EXPECT_TRUE(items[18]->isSeparator());
    EXPECT_EQ(items[19], form->FullScreen1);
    EXPECT_EQ(items[19]->text(), QStringLiteral("Full Screen"));
    EXPECT_EQ(items[20], form->About1);
    EXPECT_EQ(items[20]->text(), QStringLiteral("About Swarmlab"));
    // Item 0 has an empty name and an empty caption yet is no separator; the other designed items'
    // captions do not follow their names, as Exit1 shows "Run".
    const char* const names[] = {"",      "Exit1",     "Run1",       "Step1", "Reset1", "ClearScreen1",
                                 "Exit2", "Controls1", "MidiOutput1"};
    const char* const captions[] = {"",     "Run",      "Step",       "Stop", "Reset", "Clear Screen",
                                    "Exit", "Controls", "MIDI Output"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(items[i]->objectName(), QString::fromLatin1(names[i])) << i;
        EXPECT_EQ(items[i]->text(), QString::fromLatin1(captions[i])) << i;
        EXPECT_FALSE(items[i]->isSeparator()) << i;
    }
    EXPECT_EQ(items[7]->menu(), form->Controls1);
    EXPECT_EQ(items[8]->menu(), form->Musicians.MidiOutput1);
    const QList<QAction*> sub = form->Controls1->actions();
    ASSERT_EQ(sub.size(), 2);
    EXPECT_EQ(sub[0], form->Hidden1);
    EXPECT_EQ(sub[1], form->Visible1);
    EXPECT_EQ(form->Hidden1->text(), QStringLiteral("Hidden"));
    EXPECT_EQ(form->Visible1->text(), QStringLiteral("Visible"));
    // Controls1 opens on Visible1, and neither of its two items shows a check mark.
    EXPECT_EQ(form->Controls1->defaultAction(), form->Visible1);
    EXPECT_FALSE(form->Hidden1->isChecked() || form->Visible1->isChecked());
    EXPECT_FALSE(form->Hidden1->isCheckable() || form->Visible1->isCheckable());
}

// Each case names its menu item by a pointer to a TForm1 member, applied to the form at trigger
// time, because SetUp makes a fresh form for every case.
TEST_F(PopupMenu, ItemsDoWhatTheySay) {
    struct Case {
        const char* what;
        QAction* TForm1::*item;
        std::function<void(Shell&)> check;
    };
    const Case cases[] = {
        {"Step", &TForm1::Run1, [](Shell& s) { EXPECT_EQ(s.Steps(), 3); }},
        {"Stop", &TForm1::Step1,
         [](Shell& s) {
             EXPECT_TRUE(s.w().Stopped);
             EXPECT_EQ(s.Steps(), 2);
         }},
        {"Reset", &TForm1::Reset1,
         [](Shell& s) {
             EXPECT_EQ(s.w().IterationCount, 0);
             EXPECT_TRUE(s.form->drawer().IsBlank()) << "the window repaints; the display shows black";
         }},
        {"Clear Screen", &TForm1::ClearScreen1,
         [](Shell& s) {
             EXPECT_FALSE(s.form->drawer().IsBlank());
             EXPECT_EQ(s.form->drawer().Picture(), s.form->drawer().Buffer().Image());
         }},
        {"Hidden", &TForm1::Hidden1, [](Shell& s) { EXPECT_FALSE(s.form->GroupBoxControls->isVisible()); }},
        {"Visible", &TForm1::Visible1, [](Shell& s) { EXPECT_TRUE(s.form->GroupBoxControls->isVisible()); }},
    };
    for (const Case& c : cases) {
        SetUp();
        // Two steps first, so each item's effect is measured against two steps: "Step" (Run1) must
        // give 3, "Stop" (Step1) must leave 2.
        Click(form->TimeSpace.ButtonStep);
        Click(form->TimeSpace.ButtonStep);
        // The panel starts visible for every item but Visible1, which starts hidden, so Hidden and
        // Visible each have a change to make.
        form->GroupBoxControls->setVisible(c.item != &TForm1::Visible1);
        ((*form).*(c.item))->trigger();
        SCOPED_TRACE(c.what);
        c.check(*this);
    }
}

// Right clicks on the display and on the panel's bare surface both open the menu with its corner
// exactly under the click, in global coordinates.
TEST_F(PopupMenu, OpensAtTheRightClickOnTheDisplayAndOnThePanel) {
    struct Case {
        const char* what;
        std::function<QWidget*(TForm1&)> target;
        QPoint at;
    };
    // Near the top left, where the menu opens unmoved; the panel covers most of a small screen.
    const Case cases[] = {
        {"display", [](TForm1& f) -> QWidget* { return f.PaintBox1; }, {10, 200}},
        {"panel surface", [](TForm1& f) -> QWidget* { return f.GroupBoxControls; }, {5, 200}},
    };
    for (const Case& c : cases) {
        QWidget* target = c.target(*form);
        QTest::mouseClick(target, Qt::RightButton, {}, c.at);
        EXPECT_TRUE(form->PopupMenu1->isVisible()) << c.what;
        EXPECT_EQ(form->PopupMenu1->pos(), target->mapToGlobal(c.at)) << c.what;
        form->PopupMenu1->hide();
    }
    // A left click opens nothing.
    QTest::mouseClick(form->PaintBox1, Qt::LeftButton, {}, {10, 200});
    EXPECT_FALSE(form->PopupMenu1->isVisible());
}

// The panel is dragged with either button held, follows the pointer exactly, and is not kept
// inside the window; a right button drag opens the pop-up on release.
TEST_F(PanelDrag, ThePanelFollowsThePointerWhileAButtonIsHeld) {
    struct Case {
        const char* what;
        Qt::MouseButton button;
        QPoint grab;  // in the panel
        QPoint moveBy;
        bool popupAfter;
    };
    const Case cases[] = {
        {"left button", Qt::LeftButton, {5, 400}, {100, 50}, false},
        {"off the window, not clamped", Qt::LeftButton, {5, 400}, {-400, -300}, false},
        {"right button, then the pop-up", Qt::RightButton, {8, 362}, {30, -20}, true},
    };
    for (const Case& c : cases) {
        SetUp();
        QWidget* panel = form->GroupBoxControls;
        const QPoint start = panel->pos();
        const QPoint grabInForm = start + c.grab;
        // The pressed widget keeps the mouse: moves and the release go to the panel,
        // in its own coordinates as they are when each event arrives.
        const auto inPanel = [&](QPoint formPos) { return panel->mapFrom(form.get(), formPos); };
        QTest::mousePress(panel, c.button, {}, c.grab);
        EXPECT_TRUE(form->PanelDragging) << c.what;
        QTest::mouseMove(panel, inPanel(grabInForm + c.moveBy / 2));
        EXPECT_EQ(panel->pos(), start + c.moveBy / 2) << c.what;
        QTest::mouseMove(panel, inPanel(grabInForm + c.moveBy));
        EXPECT_EQ(panel->pos(), start + c.moveBy) << c.what;
        // Released where the last move ended; the panel must stay where that move put it.
        QTest::mouseRelease(panel, c.button, {}, inPanel(grabInForm + c.moveBy));
        EXPECT_FALSE(form->PanelDragging) << c.what;
        EXPECT_EQ(form->PopupMenu1->isVisible(), c.popupAfter) << c.what;
        form->PopupMenu1->hide();
        // A move with no button held does not drag.
        const QPoint later = inPanel(grabInForm + c.moveBy + QPoint(10, 10));
        // The move is built by hand with no button in its state and sent straight to the panel; it
        // must leave the panel where the drag left it.
        QMouseEvent move(QEvent::MouseMove, later, panel->mapToGlobal(later), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(panel, &move);
        EXPECT_EQ(panel->pos(), start + c.moveBy) << c.what;
    }
}

// A press on a group inside the panel, not on the panel's own surface, must not start a drag,
// however far the pointer moves afterwards.
TEST_F(PanelDrag, PressesOnAGroupInsideThePanelDoNotDrag) {
    const QPoint start = form->GroupBoxControls->pos();
    QTest::mousePress(form->AgentSettings.GroupBox8, Qt::LeftButton, {}, {400, 100});
    EXPECT_FALSE(form->PanelDragging);
    QTest::mouseMove(form->AgentSettings.GroupBox8, {450, 150});
    QTest::mouseRelease(form->AgentSettings.GroupBox8, Qt::LeftButton, {}, {450, 150});
    EXPECT_EQ(form->GroupBoxControls->pos(), start);
}

TEST_F(HandlerErrors, AnExceptionShowsTheErrorBoxAndTheProgramGoesOn) {
    // The button's handler is replaced by one that throws; the error box must show the exception's
    // message as it stands.
    form->TimeSpace.ButtonClear->OnClick = [] { throw std::runtime_error("'' is not a valid integer value"); };
    Click(form->TimeSpace.ButtonClear);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0], QStringLiteral("'' is not a valid integer value"));
    // After the box the program keeps working: a Step still steps once.
    Click(form->TimeSpace.ButtonStep);
    EXPECT_EQ(Steps(), 1);
}

// An exception thrown by a click inside a running loop shows one box, and the run keeps stepping
// until the Stop at 70 ms.
TEST_F(HandlerErrors, AnExceptionDuringARunShowsTheBoxAndTheRunGoesOn) {
    form->TimeSpace.ButtonClear->OnClick = [] { throw std::runtime_error("boom"); };
    int stepsAtError = -1;
    After(20, [&] {
        Click(form->TimeSpace.ButtonClear);
        stepsAtError = Steps();
    });
    After(70, [&] { Click(form->TimeSpace.ButtonStop); });
    Click(form->TimeSpace.ButtonRun);
    EXPECT_EQ(dialogs.errors, (std::vector<QString>{QStringLiteral("boom")}));
    ASSERT_GE(stepsAtError, 0);
    // More than one step after the error: the run went on, rather than ending as a Stop would.
    EXPECT_GT(Steps(), stepsAtError + 1);
}

// Saving the picture asks for a bitmap name, then writes the file, does nothing on a cancel, or
// reports a failure with the path and a reason.
TEST_F(ImageSave, SavesTheBackBufferOrReportsWhyNot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* what;
        std::optional<QString> answer;
        bool wantFile;
        bool wantError;
    };
    const Case cases[] = {
        {"chosen file", dir.filePath(QStringLiteral("world.bmp")), true, false},
        {"cancelled", std::nullopt, false, false},
        {"folder that does not exist", dir.filePath(QStringLiteral("missing/world.bmp")), false, true},
    };
    for (const Case& c : cases) {
        SetUp();
        dialogs.errors.clear();
        dialogs.saveAsked.clear();
        dialogs.saveAnswer = c.answer;
        // One step gives the buffer a picture; saving must not step again.
        Click(form->TimeSpace.ButtonStep);
        const int iterations = w().IterationCount;
        Click(form->Files.ButtonSaveImage);

        ASSERT_EQ(dialogs.saveAsked.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.saveAsked[0].DefaultExt, QStringLiteral(".bmp"));
        EXPECT_EQ(dialogs.saveAsked[0].Filter, QStringLiteral("Bitmaps|*.bmp"));
        EXPECT_TRUE(dialogs.saveAsked[0].OverwritePrompt);
        EXPECT_EQ(w().IterationCount, iterations) << c.what;
        // A cancelled dialog has no file to check and must show no box.
        if (!c.answer) {
            EXPECT_TRUE(dialogs.errors.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(QFile::exists(*c.answer), c.wantFile) << c.what;
        if (c.wantFile) {
            QImage saved(*c.answer, "BMP");
            EXPECT_EQ(saved.size(), QSize(w().WorldWidth, w().WorldHeight)) << c.what;
            // The file holds the back buffer, not the displayed picture, so lines drawn only on
            // the display, such as the measure lines, are not in it.
            EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), form->drawer().Buffer().Image()) << c.what;
        }
        ASSERT_EQ(dialogs.errors.size(), c.wantError ? 1u : 0u) << c.what;
        if (c.wantError) {
            EXPECT_TRUE(dialogs.errors[0].contains(*c.answer)) << dialogs.errors[0].toStdString();
            // Twelve characters more than the path require the message to hold a reason beyond the
            // name.
            EXPECT_GT(dialogs.errors[0].size(), c.answer->size() + 12) << "a reason follows the name";
        }
    }
}

TEST_F(DisplayGroup, RenderIntervalItemsSetTheInterval) {
    const int want[] = {1, 10, 100, 1000};
    // The items are clicked in an order where each click changes the value, so every item is seen
    // setting its own interval.
    for (int item : {3, 1, 2, 0}) {
        QTest::mouseClick(form->TimeSpace.RadioGroupRenderInterval->Button(item), Qt::LeftButton);
        EXPECT_EQ(w().RenderInterval, want[item]) << item;
    }
}

TEST_F(DisplayGroup, ClearIntervalItemsDriveTheClearingTimer) {
    const int want[] = {0, 3000, 10000, 60000};
    // Item 0 turns the timer off; the order ends there, after a running timer, so the stop itself
    // is checked.
    for (int item : {1, 3, 2, 0}) {
        QTest::mouseClick(form->TimeSpace.RadioGroupClearScreenTimer->Button(item), Qt::LeftButton);
        EXPECT_EQ(form->TimeSpace.TimerClearScreen->isActive(), item != 0) << item;
        if (item != 0) {
            EXPECT_EQ(form->TimeSpace.TimerClearScreen->interval(), want[item]) << item;
        }
    }
}

// Trails keep each step's drawing, so five steps leave the buffer different from a single drawing
// of the agents; every clearing must replace that with one fresh drawing, presented.
TEST_F(DisplayGroup, ClearingWipesTrailsAndPresents) {
    w().TrailsOn = true;
    for (int i = 0; i < 5; ++i) Click(form->TimeSpace.ButtonStep);
    const QImage withTrails = form->drawer().Buffer().Image();
    struct Case {
        const char* what;
        std::function<void(TForm1&)> clear;
    };
    const Case cases[] = {
        {"Clear Now", [](TForm1& f) { QTest::mouseClick(f.TimeSpace.ButtonClear, Qt::LeftButton); }},
        {"Render Now", [](TForm1& f) { QTest::mouseClick(f.TimeSpace.ButtonRenderNow, Qt::LeftButton); }},
        {"clearing timer tick", [](TForm1& f) { f.TimeSpace.TimerClearScreenTimer(); }},
    };
    for (const Case& c : cases) {
        // Five more steps each time, so every case starts from a buffer full of trails.
        for (int i = 0; i < 5; ++i) Click(form->TimeSpace.ButtonStep);
        ASSERT_NE(form->drawer().Buffer().Image(), withTrails);
        c.clear(*form);
        // A fresh picture: every agent drawn once, at its present place.
        QImage fresh = form->drawer().Buffer().Image();
        // Drawing every agent again at its place over the cleared buffer changes nothing only if
        // the buffer already held exactly that drawing.
        RenderAll(w(), form->drawer());
        EXPECT_EQ(fresh, form->drawer().Buffer().Image()) << c.what;
        EXPECT_EQ(form->drawer().Picture(), fresh) << c.what;
    }
}

TEST_F(DisplayGroup, MeasureRadiusLinesShowOnTheDisplayOnly) {
    const int r = 100;
    form->Visualization.TrackBarMeasureRadius->SetPosition(r);
    EXPECT_EQ(w().MeasureRadius, r);
    EXPECT_EQ(form->Visualization.EditMeasureRadius->Text(), QStringLiteral("100"));
    // Three agents, reset in, so almost nothing in the buffer falls on the measure rows.
    w().PopulationSize = 3;  // few agents, so the lines are not crossed
    Click(form->TimeSpace.ButtonReset);
    Click(form->TimeSpace.ButtonStep);
    const int h = w().WorldHeight / 2;
    const QImage& picture = form->drawer().Picture();
    const QImage& buffer = form->drawer().Buffer().Image();
    // On the rows r above and below the middle, the displayed picture is white across the whole
    // width, while the buffer holds under 100 white pixels there: the lines are drawn on the
    // display only.
    for (int y : {h + r, h - r}) {
        int onDisplay = 0, inBuffer = 0;
        for (int x = 0; x < w().WorldWidth; ++x) {
            onDisplay += picture.pixel(x, y) == qRgb(255, 255, 255);
            inBuffer += buffer.pixel(x, y) == qRgb(255, 255, 255);
        }
        EXPECT_EQ(onDisplay, w().WorldWidth) << y;
        EXPECT_LT(inBuffer, 100) << y;
    }

    // Past the maximum clamps to half the world's height.
    form->Visualization.TrackBarMeasureRadius->SetPosition(100000);
    EXPECT_EQ(w().MeasureRadius, h);
}

// The display as painted on the screen: the last presentation, measure lines
// included, whether or not steps have drawn since.
TEST_F(DisplayGroup, TheDisplayShowsTheLastPresentationAtIntervalsOneAndTen) {
    form->Visualization.TrackBarMeasureRadius->SetPosition(50);
    // Item 0 is interval 1, item 1 interval 10; at 10, most of the 23 steps do not present, and
    // the screen must keep showing the last presentation meanwhile.
    for (const int item : {0, 1}) {
        QTest::mouseClick(form->TimeSpace.RadioGroupRenderInterval->Button(item), Qt::LeftButton);
        const int interval = w().RenderInterval;
        QTest::mouseClick(form->TimeSpace.ButtonRenderNow, Qt::LeftButton);
        // A deep copy, so the expected image is the buffer as it stood at this presentation.
        QImage presented = form->drawer().Buffer().Image().copy();
        for (int i = 0; i < 23; ++i) {
            Click(form->TimeSpace.ButtonStep);
            // A step whose count is a multiple of the interval presents: the expected image
            // becomes the buffer with the two measure lines, 50 rows either side of the middle,
            // painted white on top.
            if (w().IterationCount % interval == 0) {
                presented = form->drawer().Buffer().Image().copy();
                const int h = w().WorldHeight / 2;
                for (const int y : {h + 50, h - 50}) {
                    for (int x = 0; x < presented.width(); ++x) presented.setPixel(x, y, qRgb(255, 255, 255));
                }
            }
            // The widget's own grab is what would appear on screen; any step that shows anything
            // but the last presentation fails here.
            const QImage shown = form->PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shown, presented) << "interval " << interval << ", step " << w().IterationCount;
        }
    }
}

// However the clock stands when a presentation asks for a repaint (just
// painted, exactly one frame ago, long ago, past the frame between two reads,
// running backwards), a paint follows, and later requests are still served.
TEST_F(DisplayRepaints, EveryPresentationIsFollowedByAPaint) {
    // SinceLastPaint is replaced by a test clock reporting how long since the last paint; the
    // cases sit around the frame length, with one that reads just inside a frame first and well
    // past it on the next read.
    TPaintBox& display = *form->PaintBox1;
    const qint64 frame = display.FrameMs();
    int reads = 0;
    const struct Case {
        const char* what;
        std::function<qint64()> clock;
    } cases[] = {
        {"just painted", [] { return qint64{0}; }},
        {"one frame less a millisecond", [frame] { return frame - 1; }},
        {"exactly one frame", [frame] { return frame; }},
        {"late", [frame] { return frame + 1; }},
        {"very late", [] { return qint64{1} << 40; }},
        {"late by the second read", [frame, &reads] { return ++reads % 2 == 1 ? frame - 1 : frame + 20; }},
        {"clock going backwards", [] { return qint64{-1000}; }},
    };
    for (const Case& c : cases) {
        display.SinceLastPaint = c.clock;
        // Three rounds per clock, so a request served once must not leave later requests unserved.
        for (int round = 0; round < 3; ++round) {
            const long long before = display.PaintCount();
            Click(form->TimeSpace.ButtonStep);
            EXPECT_TRUE(QTest::qWaitFor([&] { return display.PaintCount() > before; }, 2000))
                << c.what << ", round " << round;
        }
    }
    // The original symptom: a radio button clicked while stopped no longer repainted.
    display.SinceLastPaint = nullptr;
    const long long before = display.PaintCount();
    QTest::mouseClick(form->Visualization.RadioGroupColor->Button(3), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return display.PaintCount() > before; }, 2000));
}

// A run presents at every step, the display repaints at most once a frame: a
// burst of presentations with no time passing gives a single paint.
TEST_F(DisplayRepaints, ABurstOfPresentationsGivesOnePaint) {
    TPaintBox& display = *form->PaintBox1;
    // Waiting lets paints already pending finish, so the count below covers only the burst.
    QTest::qWait(50);
    // The clock reports a paint just done, so no time passes across the burst.
    display.SinceLastPaint = [] { return qint64{0}; };
    const long long before = display.PaintCount();
    for (int i = 0; i < 20; ++i) form->drawer().PresentStep(w());
    EXPECT_TRUE(QTest::qWaitFor([&] { return display.PaintCount() > before; }, 2000));
    // Two frames later still exactly one paint more: the twenty presentations were merged into it.
    QTest::qWait(2 * display.FrameMs());
    EXPECT_EQ(display.PaintCount(), before + 1);
}

// The counter boxes take each presentation's count at once but repaint with
// the display, at most once a frame: through a burst of presentations they
// hold their repaints, and the display's paced repaint lets them show the last.
TEST_F(DisplayRepaints, CounterBoxesRepaintWithTheDisplay) {
    // The boxes' texts must follow every presentation at once, while their updates stay off until
    // the display's paced paint turns them back on.
    TPaintBox& display = *form->PaintBox1;
    QTest::qWait(50);
    display.SinceLastPaint = [] { return qint64{0}; };
    const long long before = display.PaintCount();
    for (int i = 0; i < 20; ++i) {
        ++w().IterationCount;
        form->drawer().PresentStep(w());
        ASSERT_EQ(form->TimeSpace.EditIterations->Text(),
                  QString::fromStdString(form->drawer().CountText(w().IterationCount)));
    }
    EXPECT_FALSE(form->TimeSpace.EditIterations->updatesEnabled());
    EXPECT_FALSE(form->TimeSpace.EditEvolvedNewAgents->updatesEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return display.PaintCount() > before; }, 2000));
    EXPECT_TRUE(form->TimeSpace.EditIterations->updatesEnabled());
    EXPECT_TRUE(form->TimeSpace.EditEvolvedNewAgents->updatesEnabled());
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // The filter returns false, so counting leaves the widget's painting untouched.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// While the world runs at render interval "1", the counter boxes still paint,
// a frame at a time. (They once painted nothing at all: the paint asked for at
// the display's repaint was dropped when the next step turned updates off.)
TEST_F(DisplayRepaints, CounterBoxesPaintWhileTheWorldRuns) {
    // A run of about 600 ms at render interval 1; both counter boxes must paint at least three
    // times while it goes on, not only after it stops.
    w().PopulationSize = 50;
    QTest::qWait(50);
    PaintCounter iterations(form->TimeSpace.EditIterations);
    PaintCounter evolved(form->TimeSpace.EditEvolvedNewAgents);
    int paintedWhileRunning = -1, evolvedWhileRunning = -1;
    After(600, [&] {
        paintedWhileRunning = iterations.paints;
        evolvedWhileRunning = evolved.paints;
        form->TimeSpace.ButtonStop->click();
    });
    Click(form->TimeSpace.ButtonRun);
    // A count still at −1 means the timer never fired, so the stop never came.
    ASSERT_GE(paintedWhileRunning, 0) << "the run did not stop";
    EXPECT_GE(paintedWhileRunning, 3);
    EXPECT_GE(evolvedWhileRunning, 3);
}

// While a run presents at every step, the display's paints keep to one per
// monitor frame: a request made between the paced update and its paint must not
// bring a second paint into the same frame. Bounded by the time the run took,
// so a slow machine cannot make it fail.
TEST_F(DisplayRepaints, ARunningWorldRepaintsAtMostOncePerFrame) {
    // The bound is the run's measured time in frames plus three: were a frame 16 ms and the run
    // 410 ms long, at most 25 + 3 = 28 paints would pass.
    TPaintBox& display = *form->PaintBox1;
    w().PopulationSize = 50;
    QTest::qWait(50);
    const long long before = display.PaintCount();
    QElapsedTimer clock;
    clock.start();
    After(400, [this] { form->TimeSpace.ButtonStop->click(); });
    Click(form->TimeSpace.ButtonRun);
    const qint64 elapsed = clock.elapsed();
    const long long paints = display.PaintCount() - before;
    EXPECT_GE(paints, 1);
    // One paint per frame, plus the window's own repaint when Run is pressed.
    EXPECT_LE(paints, elapsed / display.FrameMs() + 3) << elapsed << " ms, " << Steps() << " steps";
}

// The disk is full (a file size limit stands in for it) and the picture is to
// replace an existing file, in an ordinary folder and in one that takes no new
// files: the old file stays byte for byte and the box says so. (In the second
// case the picture used to be written straight into the file, cut off where
// the disk ran out.) With room, the folder that takes no new files still gets
// the picture, in place.
TEST_F(ImageSave, AFullDiskKeepsTheOldPictureByteForByte) {
    // An existing 8192-byte file is to be replaced while a file size limit of 12288 bytes stops a
    // bitmap of the display's size being written whole.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("existing.bmp"));
    std::string old(8192, '\0');
    // A changing byte pattern, so any partial overwrite shows as a difference.
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i * 13 + i / 89);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(old.data(), static_cast<qint64>(old.size())), static_cast<qint64>(old.size()));
    }
    // Reads the file afresh for each comparison, or returns a marker that cannot equal the old
    // bytes.
    const auto contents = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<unreadable>");
    };
    dialogs.saveAnswer = path;
    // One step gives the buffer a picture to save; every save below targets the existing file.
    Click(form->TimeSpace.ButtonStep);

    // The ordinary folder runs first, so a file system that cannot lock a folder skips only the
    // second pass.
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "a folder that takes no new files" : "an ordinary folder");
        std::optional<LockedFolder> lock;
        if (locked) {
            lock.emplace(dir.path());
            if (!lock->Locked()) GTEST_SKIP() << "this file system cannot lock a folder";
        }
        dialogs.errors.clear();
        {
            // The limit lasts only for this save; the scope ends it before the file is read back.
            FileSizeLimit limit(12288);
            ASSERT_TRUE(limit.Set());
            Click(form->Files.ButtonSaveImage);
        }
        ASSERT_EQ(dialogs.errors.size(), 1u);
        EXPECT_TRUE(dialogs.errors[0].contains(path)) << dialogs.errors[0].toStdString();
        EXPECT_TRUE(dialogs.errors[0].endsWith(QStringLiteral("The old file is unchanged.")))
            << dialogs.errors[0].toStdString();
        EXPECT_EQ(contents(), old);
        // Only the old file remains in the folder: the failed save left no other file behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("existing.bmp")});

        // Without the limit, the locked folder still takes the picture, written into the existing
        // file, and it matches the back buffer.
        if (locked) {
            dialogs.errors.clear();
            Click(form->Files.ButtonSaveImage);
            EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors[0].toStdString();
            const QImage saved(path, "BMP");
            EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), form->drawer().Buffer().Image());
        }
    }
}
