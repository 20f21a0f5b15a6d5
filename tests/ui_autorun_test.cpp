/*
 * Tests the form's auto run. The fixture opens the form with the drawer's pause turned into a
 * no-op. The tests then check each QTimer's name and interval, what one tick of each timer does to
 * its control and to the world setting behind it, and the Off/On radio group that starts either
 * the thirteen ordinary timers or the orbital one. Actions are queued with Soon before a Pick of
 * "On" or "Off", because those picks run the world and return only once it stops. Fire forces a
 * single tick through the event loop. Random draws are predicted by copying the world and drawing
 * from the copy, so the real world's random state is not advanced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "core/random.h"
#include "form_fixture.h"
#include "ui/Unit1.h"

using namespace swarm;
using swarm::testing::FormControlsTest;

namespace {

using TimerOf = QTimer* TForm1::*;

// Pairs a printable name with a pointer to a timer member, so a loop can reach each timer on the
// form and report it by name.
struct NamedTimer {
    const char* name;
    TimerOf timer;
};

// The thirteen timers that "On" starts, in the order it starts them.
const NamedTimer kAutoRunTimers[] = {
    {"TimerColor", &TForm1::TimerColor},
    {"TimerRules", &TForm1::TimerRules},
    {"TimerRadius", &TForm1::TimerRadius},
    {"TimerIndependence", &TForm1::TimerIndependence},
    {"TimerVariance", &TForm1::TimerVariance},
    {"TimerReset", &TForm1::TimerReset},
    {"TimerTrails", &TForm1::TimerTrails},
    {"TimerCursor", &TForm1::TimerCursor},
    {"TimerPopulation", &TForm1::TimerPopulation},
    {"TimerOneSecond", &TForm1::TimerOneSecond},
    {"TimerRefresh", &TForm1::TimerRefresh},
    {"TimerSize", &TForm1::TimerSize},
    {"TimerBeatsPerSecond", &TForm1::TimerBeatsPerSecond},
};

struct AutoRun : FormControlsTest {
    void SetUp() override {
        // A fatal failure while opening ends SetUp here instead of letting the test run without a
        // form.
        ASSERT_NO_FATAL_FAILURE(OpenForm());
        dialogs.errors.clear();
    }

    // Steps then run without sleeping; MissedTicksAreNotQueued puts a real sleep back for its own
    // timing.
    void BeforeShow() override {
        form->drawer().Pause = [](int) {};
    }

    /// Runs `action` from the event dispatch of the running loop.
    void Soon(std::function<void()> action) { QTimer::singleShot(0, form.get(), std::move(action)); }

    /// Lets `timer` tick once, through the event loop, whatever its interval;
    /// it is left enabled or disabled as it was.
    void Fire(QTimer* timer) {
        // The state is saved so that forcing one quick tick leaves the timer as it found it;
        // otherwise a 61123 ms cursor timer would stall the test.
        const bool wasActive = timer->isActive();
        const int interval = timer->interval();
        QSignalSpy ticks(timer, &QTimer::timeout);
        // start(1) also activates a stopped timer, which is why it is stopped again at the end if
        // it was off before.
        timer->start(1);
        // wait() runs the event loop for up to five seconds, so the tick's handler runs as it
        // would in normal use.
        ASSERT_TRUE(ticks.wait(5000));
        ASSERT_EQ(ticks.count(), 1);
        // Setting the interval of a running timer restarts it, so an enabled timer gets its full
        // interval again from here.
        timer->setInterval(interval);
        if (!wasActive) timer->stop();
    }

    // The order follows kAutoRunTimers, with TimerOrbits appended last, so a comparison with
    // AllThirteen() checks membership, order and that the orbital timer is off.
    std::vector<std::string> ActiveTimers() {
        std::vector<std::string> active;
        for (const NamedTimer& t : kAutoRunTimers) {
            if ((form.get()->*t.timer)->isActive()) active.push_back(t.name);
        }
        if (form->TimerOrbits->isActive()) active.push_back("TimerOrbits");
        return active;
    }

    // Holds the thirteen names in the order "On" starts them; TimerOrbits is not among them.
    std::vector<std::string> AllThirteen() {
        std::vector<std::string> all;
        for (const NamedTimer& t : kAutoRunTimers) all.push_back(t.name);
        return all;
    }
};

using AutoRunTimers = AutoRun;
using AutoRunSwitch = AutoRun;
using OrbitalAutoRun = AutoRun;

}  // namespace

// --- The timers

TEST_F(AutoRunTimers, IntervalsNamesAndAllDisabledAtStart) {
    // Covers all fourteen timers, the orbital one included, with each interval in milliseconds.
    const struct {
        TimerOf timer;
        const char* name;
        int interval;
    } cases[] = {
        {&TForm1::TimerColor, "TimerColor", 13173},
        {&TForm1::TimerRules, "TimerRules", 17429},
        {&TForm1::TimerRadius, "TimerRadius", 21987},
        {&TForm1::TimerIndependence, "TimerIndependence", 31417},
        {&TForm1::TimerVariance, "TimerVariance", 46483},
        {&TForm1::TimerReset, "TimerReset", 37181},
        {&TForm1::TimerTrails, "TimerTrails", 7777},
        {&TForm1::TimerCursor, "TimerCursor", 61123},
        {&TForm1::TimerPopulation, "TimerPopulation", 57121},
        {&TForm1::TimerOneSecond, "TimerOneSecond", 1000},
        {&TForm1::TimerRefresh, "TimerRefresh", 27700},
        {&TForm1::TimerSize, "TimerSize", 1377},
        {&TForm1::TimerBeatsPerSecond, "TimerBeatsPerSecond", 17000},
        {&TForm1::TimerOrbits, "TimerOrbits", 45000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTimer* timer = form.get()->*c.timer;
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(timer->interval(), c.interval);
        EXPECT_FALSE(timer->isActive());
        // Every auto run timer repeats rather than firing once.
        EXPECT_FALSE(timer->isSingleShot());
    }
}

// The intervals are divided with integer truncation: 13173 / 100 gives 131, 61123 / 100 gives 611,
// and 45000 / 100 gives 450.
TEST_F(AutoRunTimers, SoakSpeedUpDividesEveryInterval) {
    form->SpeedUpAutoRun(100);
    EXPECT_EQ(form->TimerColor->interval(), 131);
    EXPECT_EQ(form->TimerCursor->interval(), 611);
    EXPECT_EQ(form->TimerOneSecond->interval(), 10);
    EXPECT_EQ(form->TimerOrbits->interval(), 450);
    // The divisor 100000 exceeds every interval, the largest being 61123, so each quotient would
    // be 0; the expected value of 1 shows a floor of one millisecond.
    form->SpeedUpAutoRun(100000);
    for (const NamedTimer& t : kAutoRunTimers) EXPECT_EQ((form.get()->*t.timer)->interval(), 1) << t.name;
}

// Each tick draws one value and moves one control; the control's own handler
// then writes the setting and its mirror. A draw equal to the control's value
// runs no handler: the setting, spoiled beforehand, stays spoiled.
TEST_F(AutoRunTimers, EachTickMovesItsControlAndRunsItsHandler) {
    // Describes one control-moving timer: how its draw is made, how the drawn value lands on the
    // control, and how to read and overwrite the world setting the control's handler writes.
    struct Case {
        const char* name;
        TimerOf timer;
        int n, offset;  // the draw is Random(n) + offset
        std::function<int(TForm1&)> control;
        std::function<int(int drawn)> shown;  // the control's value after the draw
        std::function<int(World&)> setting;
        std::function<void(World&, int)> setSetting;
        std::function<void(TForm1&, int value)> alsoAfterAChange;
        // A two-valued setting cannot hold -77, so it is spoiled as the opposite of the control
        // instead.
        bool yesNo = false;  // spoiled as the opposite of what the control shows
    };
    const auto sameAsDrawn = [](int v) { return v; };
    const auto noMore = [](TForm1&, int) {};
    const Case cases[] = {
        {"colour", &TForm1::TimerColor, 10, 1, [](TForm1& f) { return f.Visualization.RadioGroupColor->ItemIndex(); },
         sameAsDrawn, [](World& w) { return w.ColorMode; }, [](World& w, int v) { w.ColorMode = v; }, noMore},
        {"rules", &TForm1::TimerRules, 15, 1, [](TForm1& f) { return f.AgentSettings.RadioGroupRules->ItemIndex(); },
         sameAsDrawn, [](World& w) { return w.Rule; }, [](World& w, int v) { w.Rule = v; },
         [](TForm1& f, int rule) {
             // The rule's preset runs too.
             if (rule == 10) {
                 // Under rule 10 the preset moves the size track bar to 20; any other rule sets
                 // pen width 0 and relabels the independence caption.
                 EXPECT_EQ(f.Visualization.TrackBarSize->Position(), 20);
             } else {
                 EXPECT_EQ(f.Visualization.RadioGroupPenWidth->ItemIndex(), 0);
                 EXPECT_EQ(f.AgentSettings.Label5->text(), QStringLiteral("Independence"));
             }
         }},
        {"radius", &TForm1::TimerRadius, 400, 0, [](TForm1& f) { return f.AgentSettings.TrackBarRadius->Position(); },
         [](int v) { return std::max(v, 1); }, [](World& w) { return w.SightRadius; },
         [](World& w, int v) { w.SightRadius = v; },
         [](TForm1& f, int v) { EXPECT_EQ(f.AgentSettings.EditRadius->Text(), QString::number(v)); }},
        {"independence", &TForm1::TimerIndependence, 2000, 1,
         [](TForm1& f) { return f.AgentSettings.TrackBarIndependence->Position(); }, sameAsDrawn,
         [](World& w) { return w.Independence; }, [](World& w, int v) { w.Independence = v; },
         [](TForm1& f, int v) {
             // The independence handler also writes Gravitation with the same value.
             EXPECT_EQ(f.world().Gravitation, v);
             EXPECT_EQ(f.AgentSettings.EditStubbornness->Text(), QString::number(v));
         }},
        {"variance", &TForm1::TimerVariance, 200, 0,
         [](TForm1& f) { return f.AgentSettings.TrackBarVariance->Position(); }, sameAsDrawn,
         [](World& w) { return w.Variance; }, [](World& w, int v) { w.Variance = v; },
         [](TForm1& f, int v) { EXPECT_EQ(f.AgentSettings.EditVariance->Text(), QString::number(v)); }},
        {"trails", &TForm1::TimerTrails, 4, 0, [](TForm1& f) { return f.Visualization.RadioGroupTrail->ItemIndex(); },
         [](int v) { return std::min(v, 1); }, [](World& w) { return w.TrailsOn ? 1 : 0; },
         [](World& w, int v) { w.TrailsOn = v != 0; }, noMore, true},
        {"population", &TForm1::TimerPopulation, 675, 20,
         [](TForm1& f) { return f.TimeSpace.TrackBarPopulation->Position(); }, sameAsDrawn,
         [](World& w) { return w.PopulationSize; }, [](World& w, int v) { w.PopulationSize = v; },
         [](TForm1& f, int v) {
             EXPECT_EQ(f.TimeSpace.EditPop->Text(), QString::number(v));
             // A population change re-seeds the world, which takes the IterationCount of 5 set
             // before the tick back to 0.
             EXPECT_EQ(f.world().IterationCount, 0) << "re-seeded";
         }},
        {"size", &TForm1::TimerSize, 47, 2, [](TForm1& f) { return f.Visualization.TrackBarSize->Position(); },
         sameAsDrawn, [](World& w) { return w.AgentSize; }, [](World& w, int v) { w.AgentSize = v; },
         [](TForm1& f, int v) { EXPECT_EQ(f.Visualization.EditSize->Text(), QString::number(v)); }},
    };
    // Each case starts from the same seed, so its 24 draws are repeatable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Randomize(w(), 20261216);
        int changes = 0;
        for (int tick = 0; tick < 24; ++tick) {
            SCOPED_TRACE(tick);
            // Drawing from a copy gives the value the tick will draw without consuming it from the
            // real world.
            auto copy = std::make_unique<World>(w());
            // For trails, Random(4) + 0 yields 0..3 and min(v, 1) maps 1..3 to 1, so the control
            // shows 1 three times in four.
            const int expected = c.shown(Random(*copy, c.n) + c.offset);
            const int before = c.control(*form);
            // -77 lies outside every control's range, so no handler could write it by chance.
            const int spoiled = c.yesNo ? 1 - before : -77;
            c.setSetting(w(), spoiled);
            // A nonzero count makes a re-seed visible as a reset to 0.
            w().IterationCount = 5;
            Fire(form.get()->*c.timer);
            ASSERT_EQ(c.control(*form), expected);
            // When the draw matches the control's current value, no change signal fires. The
            // spoiled setting therefore survives, and it is put right by hand so the next tick
            // starts consistent.
            if (expected == before) {
                EXPECT_EQ(c.setting(w()), spoiled) << "no handler for an unchanged value";
                c.setSetting(w(), expected);
            } else {
                ++changes;
                EXPECT_EQ(c.setting(w()), expected);
                c.alsoAfterAChange(*form, expected);
            }
        }
        // Across 24 ticks, at least one draw must differ from the control, so the branch that
        // checks the handler is exercised.
        EXPECT_GT(changes, 0);
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(AutoRunTimers, CursorResetRefreshAndTheSilentOnes) {
    Randomize(w(), 99);
    for (int tick = 0; tick < 10; ++tick) {
        auto copy = std::make_unique<World>(w());
        // The cursor keeps a margin of 10 on each side: for a width of 800 it lands in 10..789. X
        // is drawn before y, matching the handler's order.
        const int x = Random(*copy, w().WorldWidth - 20) + 10;
        const int y = Random(*copy, w().WorldHeight - 20) + 10;
        Fire(form->TimerCursor);
        EXPECT_EQ(w().CursorX, x);
        EXPECT_EQ(w().CursorY, y);
        EXPECT_GE(w().CursorX, 10);
        EXPECT_LT(w().CursorX, w().WorldWidth - 10);
        EXPECT_GE(w().CursorY, 10);
        EXPECT_LT(w().CursorY, w().WorldHeight - 10);
    }

    w().IterationCount = 9;
    // The first agent's position is taken so that a fresh seeding can be seen as a change.
    const Real x0 = w().Agents[0].X;
    Fire(form->TimerReset);
    EXPECT_EQ(w().IterationCount, 0);
    EXPECT_NE(w().Agents[0].X, x0) << "the population is seeded afresh";

    // Rendering a picture first makes the blank display after the refresh tick meaningful.
    form->TimeSpace.ButtonRenderNowClick();
    ASSERT_FALSE(form->drawer().IsBlank());
    Fire(form->TimerRefresh);
    EXPECT_TRUE(form->drawer().IsBlank()) << "the whole window repaints, the display black until the next picture";

    // One second ticks with no effect.
    auto before = std::make_unique<World>(w());
    Fire(form->TimerOneSecond);
    EXPECT_EQ(w().CursorX, before->CursorX);
    EXPECT_EQ(w().CursorY, before->CursorY);
    EXPECT_EQ(w().PopulationSize, before->PopulationSize);
    // If the tick drew no random number, the next draw from the world equals the next draw from
    // the earlier copy.
    EXPECT_EQ(Random(w(), 1 << 30), Random(*before, 1 << 30)) << "drew nothing";
}

// The timer handlers are called directly here, without the event loop, so 2000 ticks finish
// quickly.
TEST_F(AutoRunTimers, DrawnRangesOfTrailRadiusAndPopulation) {
    Randomize(w(), 4242);
    int trailsOn = 0, minRadius = 1000, maxRadius = 0, radiusOne = 0;
    constexpr int kTicks = 2000;
    for (int i = 0; i < kTicks; ++i) {
        form->TimerTrailsTimer();
        trailsOn += w().TrailsOn ? 1 : 0;
        ASSERT_EQ(form->Visualization.RadioGroupTrail->ItemIndex(), w().TrailsOn ? 1 : 0);
        form->TimerRadiusTimer();
        minRadius = std::min(minRadius, w().SightRadius);
        maxRadius = std::max(maxRadius, w().SightRadius);
        radiusOne += w().SightRadius == 1 ? 1 : 0;
    }
    // Random(4) gives 0..3, three of which turn trails on, so about 1500 of 2000 ticks, within
    // 100.
    EXPECT_NEAR(trailsOn, kTicks * 3 / 4, kTicks / 20) << "trails stay on three times out of four";
    EXPECT_EQ(minRadius, 1) << "a draw of 0 is clamped to the track bar's minimum";
    // Random(400) yields at most 399, and over 2000 draws that maximum is expected to appear.
    EXPECT_EQ(maxRadius, 399);
    EXPECT_GT(radiusOne, 0);

    int minPop = 1000, maxPop = 0;
    // Random(675) + 20 spans 20..694; 600 draws should come within 20 of both ends.
    for (int i = 0; i < 600; ++i) {
        form->TimerPopulationTimer();
        minPop = std::min(minPop, w().PopulationSize);
        maxPop = std::max(maxPop, w().PopulationSize);
    }
    EXPECT_GE(minPop, 20);
    EXPECT_LE(maxPop, 694);
    EXPECT_LT(minPop, 40);
    EXPECT_GT(maxPop, 674);
}

// A timer whose interval passes several times during one long step fires
// once at the next dispatch: no backlog of missed ticks.
TEST_F(AutoRunTimers, MissedTicksAreNotQueued) {
    // A real sleep here makes each step last about 50 ms.
    form->drawer().Pause = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    QTest::keyClick(form->TimeSpace.TrackBarSimSpeed, Qt::Key_Home);  // 50 ms after every step
    ASSERT_EQ(w().StepDelayMs, 50);
    // At 5 ms, about ten intervals pass during each 50 ms step.
    form->TimerSize->setInterval(5);
    int ticks = 0;
    int firstStep = -1;
    int steps = 0;
    // ColorClock counts steps. The first tick sets the baseline, and the world stops once eight
    // steps have passed since then.
    QObject::connect(form->TimerSize, &QTimer::timeout, form.get(), [&] {
        ++ticks;
        if (firstStep < 0) firstStep = w().ColorClock;
        steps = w().ColorClock - firstStep;
        if (steps >= 8) form->TimeSpace.ButtonStopClick();
    });
    Pick(form->TimeSpace.RadioGroupAuto, 1);  // returns when stopped
    EXPECT_GE(steps, 8);
    // One tick per dispatch gives at most one tick per step, plus the tick that set the baseline.
    EXPECT_LE(ticks, steps + 1) << "at most one tick per dispatch, though ten intervals pass in each step";
    EXPECT_TRUE(dialogs.errors.empty());
}

// --- The switch

TEST_F(AutoRunSwitch, SitsInTheWorldGroupOffAtStart) {
    TRadioGroup* r = form->TimeSpace.RadioGroupAuto;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->parentWidget(), form->TimeSpace.GroupBox11);
    EXPECT_EQ(r->title(), QStringLiteral(" Auto Run "));
    EXPECT_EQ(r->Items(), (QStringList{QStringLiteral("Off"), QStringLiteral("On")}));
    EXPECT_EQ(r->ItemIndex(), 0);
    // Different x positions mean the two items sit side by side, not stacked.
    EXPECT_NE(r->Button(0)->x(), r->Button(1)->x()) << "two columns";
    EXPECT_GT(r->y(), form->TimeSpace.EditEvolvedNewAgents->geometry().bottom()) << "below the evolved count";
    EXPECT_EQ(r->x(), form->TimeSpace.EditEvolvedNewAgents->x());
}

TEST_F(AutoRunSwitch, OnWithAnOrdinaryRuleHidesThePanelPlacesTheCursorAndStartsTheTimersInOrder) {
    // Rule 2 is an ordinary rule, so "On" takes the thirteen-timer mode, not the orbital one.
    ASSERT_EQ(w().Rule, 2);
    Randomize(w(), 314);
    auto copy = std::make_unique<World>(w());
    // Switching on places the cursor with Random(width - 10) and Random(height - 10), x first,
    // unlike the cursor timer's margin of 10 on each side.
    const int cursorX = Random(*copy, w().WorldWidth - 10);
    const int cursorY = Random(*copy, w().WorldHeight - 10);

    // With equal intervals, the timers first fire in the order they were started.
    std::vector<std::string> firstTicks;
    for (const NamedTimer& t : kAutoRunTimers) {
        QTimer* timer = form.get()->*t.timer;
        // Precise timers with equal 40 ms intervals fire first in the order they were started,
        // which reveals the start order.
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(40);
        // Only each timer's first tick is recorded, so the list ends with thirteen distinct names.
        QObject::connect(timer, &QTimer::timeout, form.get(), [&firstTicks, name = std::string(t.name)] {
            if (std::find(firstTicks.begin(), firstTicks.end(), name) == firstTicks.end()) firstTicks.push_back(name);
        });
    }
    bool checked = false;
    // This runs at the loop's first dispatch, before any 40 ms timer has ticked, so firstTicks is
    // still empty.
    Soon([&] {
        checked = true;
        EXPECT_FALSE(w().Stopped);
        // A depth of 1 means exactly one run loop is active.
        EXPECT_EQ(form->RunDepth(), 1);
        EXPECT_TRUE(form->GroupBoxControls->isHidden());
        EXPECT_EQ(w().CursorX, cursorX);
        EXPECT_EQ(w().CursorY, cursorY);
        EXPECT_EQ(ActiveTimers(), AllThirteen()) << "not the orbital timer";
        EXPECT_TRUE(firstTicks.empty());
    });
    // Polling every 5 ms stops the world once all thirteen timers have ticked at least once.
    QTimer stopWhenAllTicked;
    QObject::connect(&stopWhenAllTicked, &QTimer::timeout, form.get(), [&] {
        if (firstTicks.size() == std::size(kAutoRunTimers)) form->TimeSpace.ButtonStopClick();
    });
    stopWhenAllTicked.start(5);
    Pick(form->TimeSpace.RadioGroupAuto, 1);  // returns when stopped
    EXPECT_TRUE(checked);
    EXPECT_EQ(firstTicks, AllThirteen());
    EXPECT_TRUE(w().Stopped);
    EXPECT_EQ(form->RunDepth(), 0);
    // The world has stopped, yet the thirteen timers keep running.
    EXPECT_EQ(ActiveTimers(), AllThirteen()) << "stopping the world leaves auto run on";
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(AutoRunSwitch, OffWhileStoppedShowsThePanelStopsEveryTimerAndStartsTheWorld) {
    // Stopping at the first dispatch makes the Pick return with auto run on and the world stopped.
    Soon([&] { form->TimeSpace.ButtonStopClick(); });
    Pick(form->TimeSpace.RadioGroupAuto, 1);
    ASSERT_TRUE(w().Stopped);
    // Starting the orbital timer here lets the test show that "Off" stops it as well.
    form->TimerOrbits->start();  // "Off" stops the orbital timer too
    form->Visible1->trigger();
    bool checked = false;
    Soon([&] {
        checked = true;
        EXPECT_FALSE(w().Stopped) << "the world runs";
        EXPECT_FALSE(form->GroupBoxControls->isHidden());
        EXPECT_TRUE(ActiveTimers().empty());
        form->TimeSpace.ButtonStopClick();
    });
    // Picking "Off" while stopped runs the world, so ColorClock must advance past this value.
    const int clock = w().ColorClock;
    Pick(form->TimeSpace.RadioGroupAuto, 0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(form->TimeSpace.RadioGroupAuto->ItemIndex(), 0);
    EXPECT_GT(w().ColorClock, clock);
    EXPECT_TRUE(ActiveTimers().empty());
}

// Picking "On" runs one loop; picking "Off" inside it runs a second loop nested within the first.
// A single stop then ends both, giving depths 1, 2, 1 and finally 0.
TEST_F(AutoRunSwitch, SwitchedWhileRunningItNestsALoopAndOneStopEndsBoth) {
    std::vector<int> depths;
    Soon([&] {
        depths.push_back(form->RunDepth());
        form->Visible1->trigger();  // as a wheel click on the display would
        Soon([&] {
            depths.push_back(form->RunDepth());
            EXPECT_FALSE(w().Stopped) << "the world keeps running";
            EXPECT_TRUE(ActiveTimers().empty());
            EXPECT_FALSE(form->GroupBoxControls->isHidden());
            form->TimeSpace.ButtonStopClick();
        });
        // When this Pick returns, the inner loop is over and the outer one is still the active
        // loop.
        Pick(form->TimeSpace.RadioGroupAuto, 0);  // returns when the nested loop ends
        depths.push_back(form->RunDepth());
    });
    Pick(form->TimeSpace.RadioGroupAuto, 1);
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(form->RunDepth(), 0);
    EXPECT_TRUE(w().Stopped);
}

TEST_F(AutoRunSwitch, WithThePanelShownAgainTheTimersGoOnChangingTheControlsInView) {
    // A 5 ms interval reaches thirty colour ticks quickly.
    form->TimerColor->setInterval(5);
    std::vector<int> colours;
    QObject::connect(form->TimerColor, &QTimer::timeout, form.get(), [&] {
        EXPECT_FALSE(form->GroupBoxControls->isHidden());
        EXPECT_EQ(w().ColorMode, form->Visualization.RadioGroupColor->ItemIndex());
        colours.push_back(w().ColorMode);
        if (colours.size() == 30) form->TimeSpace.ButtonStopClick();
    });
    Soon([&] {
        ASSERT_TRUE(form->GroupBoxControls->isHidden());
        form->Visible1->trigger();
    });
    Pick(form->TimeSpace.RadioGroupAuto, 1);
    ASSERT_EQ(colours.size(), 30u);
    EXPECT_EQ(form->TimeSpace.RadioGroupAuto->ItemIndex(), 1);
    // More than three distinct colours among thirty ticks shows that the draws really vary.
    EXPECT_GT(std::set<int>(colours.begin(), colours.end()).size(), 3u);
    for (int c : colours) {
        // Colours are drawn as Random(10) + 1, so each lies in 1..10.
        EXPECT_GE(c, 1);
        EXPECT_LE(c, 10);
    }
}

TEST_F(AutoRunSwitch, ClickingTheSelectedItemDoesNothing) {
    int depthAfterSecondClick = -1;
    Soon([&] {
        form->Visible1->trigger();
        const int x = w().CursorX;
        const int y = w().CursorY;
        // A restarted timer would report its full interval again, so a remaining time that has not
        // grown shows no restart.
        const int remaining = form->TimerCursor->remainingTime();
        // Were the handler to run again, it would nest a loop that only this ends.
        QTimer::singleShot(300, form.get(), [&] { form->TimeSpace.ButtonStopClick(); });
        // Picking the item already selected should run no handler and so nest no loop.
        Pick(form->TimeSpace.RadioGroupAuto, 1);
        // The depth stays 1 because no second loop was started.
        depthAfterSecondClick = form->RunDepth();
        EXPECT_EQ(w().CursorX, x);
        EXPECT_EQ(w().CursorY, y);
        EXPECT_FALSE(form->GroupBoxControls->isHidden()) << "the panel stays shown";
        EXPECT_LE(form->TimerCursor->remainingTime(), remaining) << "no timer restarted";
        form->TimeSpace.ButtonStopClick();
    });
    Pick(form->TimeSpace.RadioGroupAuto, 1);
    EXPECT_EQ(depthAfterSecondClick, 1);
    EXPECT_EQ(form->TimeSpace.RadioGroupAuto->ItemIndex(), 1);

    // Stopped, a second click on "On" does not start the world either.
    const int clock = w().ColorClock;
    // While stopped, a repeated click on "On" leaves the world stopped, and ColorClock does not
    // move.
    Pick(form->TimeSpace.RadioGroupAuto, 1);
    EXPECT_TRUE(w().Stopped);
    EXPECT_EQ(w().ColorClock, clock);
}

// Records, at every paint of a radio item, whether the item was drawn chosen.
struct PaintedStates : QObject {
    // Maps each filtered button to whether it was checked at its latest paint.
    std::map<QObject*, bool> lastPainted;
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The cast relies on the filter being installed only on radio buttons.
        if (e->type() == QEvent::Paint) lastPainted[watched] = static_cast<QRadioButton*>(watched)->isChecked();
        // Returning false lets every paint go through unchanged.
        return false;
    }
};

TEST_F(AutoRunSwitch, WhileTheWorldRunsTheSwitchShowsTheItemJustPicked) {
    // Stopping at once leaves auto run on with the world stopped, ready for a later pick of "Off".
    Soon([&] { form->TimeSpace.ButtonStopClick(); });
    Pick(form->TimeSpace.RadioGroupAuto, 1);
    form->Visible1->trigger();
    // The short wait lets the panel just shown finish painting before the filters start recording.
    QTest::qWait(50);

    PaintedStates painted;
    QRadioButton* off = form->TimeSpace.RadioGroupAuto->Button(0);
    QRadioButton* on = form->TimeSpace.RadioGroupAuto->Button(1);
    off->installEventFilter(&painted);
    on->installEventFilter(&painted);
    // The click that picks "Off" runs the world and so has not returned yet:
    // both items must have been repainted by then all the same.
    bool checked = false;
    // This fires while the world started by picking "Off" is still running, so the paints it sees
    // happened during the run.
    QTimer::singleShot(300, form.get(), [&] {
        checked = true;
        ASSERT_TRUE(painted.lastPainted.count(off)) << "the item picked is repainted while the world runs";
        ASSERT_TRUE(painted.lastPainted.count(on)) << "the item left is repainted while the world runs";
        EXPECT_TRUE(painted.lastPainted[off]);
        EXPECT_FALSE(painted.lastPainted[on]);
        form->TimeSpace.ButtonStopClick();
    });
    Pick(form->TimeSpace.RadioGroupAuto, 0);
    EXPECT_TRUE(checked);
}

TEST_F(AutoRunSwitch, ClosingTheWindowStopsEveryTimer) {
    // Closing the window during the run must end the loop and leave no timer running.
    Soon([&] { form->close(); });
    Pick(form->TimeSpace.RadioGroupAuto, 1);
    EXPECT_TRUE(form->Closing());
    EXPECT_TRUE(ActiveTimers().empty());
    EXPECT_EQ(form->RunDepth(), 0);
}

// --- The orbital auto run

TEST_F(OrbitalAutoRun, OrbitRulesStartOnlyTheOrbitalTimerInInfiniteSpace) {
    // SetUp runs again for each rule, opening the form anew and clearing its errors.
    for (int rule : {6, 18, 19, 20, 21}) {
        SCOPED_TRACE(rule);
        SetUp();
        form->AgentSettings.RadioGroupRules->SetItemIndex(rule);
        // A nonzero evolved count makes its reset to 0 visible.
        w().EvolvedCount = 12;
        // The snapshot lets the check confirm that orbital mode changes only the space, the
        // evolved count and the timers.
        const auto before = std::make_unique<World>(w());
        bool checked = false;
        Soon([&] {
            checked = true;
            const World& now = w();
            EXPECT_FALSE(now.Stopped);
            EXPECT_EQ(form->RunDepth(), 1);
            // Index 2 of the space group matches SpaceMode 2.
            EXPECT_EQ(form->TimeSpace.RadioGroupSpace->ItemIndex(), 2);
            EXPECT_EQ(now.SpaceMode, 2) << "Infinite";
            EXPECT_EQ(now.EvolvedCount, 0);
            EXPECT_EQ(form->TimeSpace.EditEvolvedNewAgents->Text(), QStringLiteral("0"));
            EXPECT_EQ(ActiveTimers(), std::vector<std::string>{"TimerOrbits"});
            EXPECT_FALSE(form->GroupBoxControls->isHidden()) << "the panel stays";
            // Nothing else is touched.
            EXPECT_EQ(now.Rule, rule);
            EXPECT_EQ(now.CursorX, before->CursorX);
            EXPECT_EQ(now.CursorY, before->CursorY);
            EXPECT_EQ(now.ColorMode, before->ColorMode);
            EXPECT_EQ(now.PopulationSize, before->PopulationSize);
            EXPECT_EQ(now.SightRadius, before->SightRadius);
            EXPECT_EQ(now.Independence, before->Independence);
            EXPECT_EQ(now.AgentSize, before->AgentSize);
            EXPECT_EQ(now.TrailsOn, before->TrailsOn);
            form->TimeSpace.ButtonStopClick();
        });
        Pick(form->TimeSpace.RadioGroupAuto, 1);
        EXPECT_TRUE(checked);

        // Its tick is the orbital auto run: 700 agents, each seeking the next.
        Fire(form->TimerOrbits);
        EXPECT_EQ(w().PopulationSize, 700);
        // Agent i seeks agent i + 1, so the last agent, 699, wraps around to agent 0.
        EXPECT_EQ(w().Agents[699].SeekTarget, 0);
        // The orbital timer keeps repeating after its tick.
        EXPECT_TRUE(form->TimerOrbits->isActive());
        EXPECT_TRUE(dialogs.errors.empty());
    }
}

TEST_F(OrbitalAutoRun, TheRuleAtSwitchingOnDecidesTheModeLaterRulesDoNot) {
    // Ordinary mode, then an orbit rule chosen by hand: the thirteen go on.
    Soon([&] {
        form->Visible1->trigger();
        // Choosing an orbit rule while the ordinary mode runs does not switch modes.
        Pick(form->AgentSettings.RadioGroupRules, 18);
        EXPECT_EQ(ActiveTimers(), AllThirteen());
        form->TimeSpace.ButtonStopClick();
    });
    Pick(form->TimeSpace.RadioGroupAuto, 1);
    // Off, then On again under rule 18: the orbital mode.
    Soon([&] { form->TimeSpace.ButtonStopClick(); });
    // "Off" runs the world until the queued stop ends it.
    Pick(form->TimeSpace.RadioGroupAuto, 0);
    Soon([&] {
        EXPECT_EQ(ActiveTimers(), std::vector<std::string>{"TimerOrbits"});
        form->TimeSpace.ButtonStopClick();
    });
    // Rule 18 is still selected, so switching on again picks the orbital mode.
    Pick(form->TimeSpace.RadioGroupAuto, 1);
    EXPECT_TRUE(dialogs.errors.empty());
}
