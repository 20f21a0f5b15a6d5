// Auto run: slow timers that each move one control of the panel at random, so
// that every change goes through that control's own handler; what the switch
// " Auto Run " starts, or the orbital auto run under the orbit rules.

#include <algorithm>

#include <QTimer>

#include "core/commands.h"
#include "core/population.h"
#include "core/random.h"
#include "ui/Unit1.h"
#include "ui/panel_build.h"

namespace swarm {

using namespace panel;

namespace {

struct AutoRunTimer {
    const char* name;
    QTimer* TForm1::*timer;
    int intervalMs;
    void (TForm1::*onTimer)();  // TimerOneSecond ticks with no handler
};

// Switched on and off together, in this order.
constexpr AutoRunTimer kAutoRunTimers[] = {
    {"TimerColor", &TForm1::TimerColor, 13173, &TForm1::TimerColorTimer},
    {"TimerRules", &TForm1::TimerRules, 17429, &TForm1::TimerRulesTimer},
    {"TimerRadius", &TForm1::TimerRadius, 21987, &TForm1::TimerRadiusTimer},
    {"TimerIndependence", &TForm1::TimerIndependence, 31417, &TForm1::TimerIndependenceTimer},
    {"TimerVariance", &TForm1::TimerVariance, 46483, &TForm1::TimerVarianceTimer},
    {"TimerReset", &TForm1::TimerReset, 37181, &TForm1::TimerResetTimer},
    {"TimerTrails", &TForm1::TimerTrails, 7777, &TForm1::TimerTrailsTimer},
    {"TimerCursor", &TForm1::TimerCursor, 61123, &TForm1::TimerCursorTimer},
    {"TimerPopulation", &TForm1::TimerPopulation, 57121, &TForm1::TimerPopulationTimer},
    {"TimerOneSecond", &TForm1::TimerOneSecond, 1000, nullptr},
    {"TimerRefresh", &TForm1::TimerRefresh, 27700, &TForm1::TimerRefreshTimer},
    {"TimerSize", &TForm1::TimerSize, 1377, &TForm1::TimerSizeTimer},
    {"TimerBeatsPerSecond", &TForm1::TimerBeatsPerSecond, 17000, &TForm1::TimerBeatsPerSecondTimer},
};

// Enabling an enabled timer leaves its countdown running.
void Enable(QTimer* timer, bool on) {
    if (!on) {
        timer->stop();
    } else if (!timer->isActive()) {
        timer->start();
    }
}

// A draw over the whole of the control's range, both ends included.
int DrawIn(World& w, const SettingRange& range) {
    return Random(w, range.Max - range.Min + 1) + range.Min;
}

bool StartsOrbitalAutoRun(RuleKind rule) {
    return rule == RuleKind::SeekAssigned || HasSuns(rule);
}

}  // namespace

// A timer that passes while the thread is busy fires once when it is free
// again: QTimer skips the ticks it missed rather than queueing them.
void TForm1::BuildAutoRunTimers() {
    for (const AutoRunTimer& t : kAutoRunTimers) {
        QTimer* timer = Named(new QTimer(this), t.name);
        timer->setInterval(t.intervalMs);
        this->*t.timer = timer;
    }
}

void TForm1::ConnectAutoRun() {
    for (const AutoRunTimer& t : kAutoRunTimers) {
        if (t.onTimer == nullptr) continue;
        connect(this->*t.timer, &QTimer::timeout, this, [this, handler = t.onTimer] {
            if (!closing_) RunHandler(Handler(handler));
        });
    }
    connect(TimerOrbits, &QTimer::timeout, this, [this] { RunHandler([this] { TimerOrbitsTimer(); }); });
}

void TForm1::SpeedUpAutoRun(int factor) {
    if (factor <= 1) return;
    for (const AutoRunTimer& t : kAutoRunTimers) (this->*t.timer)->setInterval(std::max(1, t.intervalMs / factor));
    TimerOrbits->setInterval(std::max(1, TimerOrbits->interval() / factor));
}

void TForm1::EnableAutoRunTimers(bool on) {
    for (const AutoRunTimer& t : kAutoRunTimers) Enable(this->*t.timer, on);
    if (!on) Enable(TimerOrbits, false);
}

void TForm1::SwitchAutoRun(bool on) {
    World& w = *world_;
    if (!on) {
        GroupBoxControls->show();
        EnableAutoRunTimers(false);
    } else if (StartsOrbitalAutoRun(RuleOf(w))) {
        TimeSpace.SelectSpace(SpaceKind::Infinite);
        Enable(TimerOrbits, true);
    } else {
        w.CursorX = Random(w, w.WorldWidth - 10);
        w.CursorY = Random(w, w.WorldHeight - 10);
        GroupBoxControls->hide();
        EnableAutoRunTimers(true);
    }
    // "Off" runs the world too.
    RunWorld();
}

// The other draws keep to ranges of their own, narrower than their controls'.

void TForm1::TimerColorTimer() {
    Visualization.SelectColorMode(Random(*world_, 10) + 1);
}

void TForm1::TimerRulesTimer() {
    AgentSettings.SelectRule(Random(*world_, 15) + 1);
}

void TForm1::TimerRadiusTimer() {
    AgentSettings.SetSightRadius(Random(*world_, 400));
}

void TForm1::TimerIndependenceTimer() {
    AgentSettings.SetIndependence(DrawIn(*world_, Setting("independence").ControlRange));
}

void TForm1::TimerVarianceTimer() {
    AgentSettings.SetVariance(Random(*world_, 200));
}

void TForm1::TimerResetTimer() {
    if (!closing_) ResetPopulation(*world_, drawer_);
}

void TForm1::TimerTrailsTimer() {
    Visualization.SelectTrail(Random(*world_, 4));
}

void TForm1::TimerCursorTimer() {
    World& w = *world_;
    w.CursorX = Random(w, w.WorldWidth - 20) + 10;
    w.CursorY = Random(w, w.WorldHeight - 20) + 10;
}

void TForm1::TimerPopulationTimer() {
    TimeSpace.SetPopulation(Random(*world_, 675) + 20);
}

void TForm1::TimerRefreshTimer() {
    drawer_.RefreshForm();
}

void TForm1::TimerSizeTimer() {
    Visualization.SetAgentSize(Random(*world_, 47) + 2);
}

void TForm1::TimerBeatsPerSecondTimer() {
    World& w = *world_;
    if (Random(w, 6) == 5) {
        Musicians.ToggleSound();
    } else {
        Musicians.SelectNotesPerSecond(Random(w, 5));
    }
}

// The orbital auto run: one timer that launches and turns the orbit rules' controls.

void TForm1::TimerOrbitsTimer() {
    World& w = *world_;
    TimeSpace.SelectSpace(SpaceKind::Infinite);
    TimeSpace.SetPopulation(700);
    FollowNext(w);
    const OrbitPlan plan = PlanOrbitsTimer(w);
    Visualization.SelectColorMode(plan.colorItem);
    for (const OrbitAction& action : plan.actions) {
        switch (action.kind) {
            case OrbitAction::Kind::Launch:
                AgentSettings.SetLaunchVelocity(action.value);
                LaunchAgents(w, drawer_, action.launch);
                break;
            case OrbitAction::Kind::Independence: AgentSettings.SetIndependence(action.value); break;
            case OrbitAction::Kind::Rule: AgentSettings.SelectRule(action.value); break;
        }
    }
}

}  // namespace swarm
