#pragma once

// The window's side of drawing: repaints the display and the form, writes the
// counter boxes and keeps the obstacle shapes on top.

#include <functional>

#include "render/screen_drawer.h"

namespace swarm {

class TForm1;
class TEdit;

class FormDrawer final : public BufferedDrawer {
public:
    explicit FormDrawer(TForm1& form) : form_(form) {}

    void ScheduleDisplayRepaint() override;
    void ScheduleFormRepaint() override;
    /// With the thousands separator of the user's locale.
    std::string CountText(long long n) const override;
    void SetIterationsText(const std::string& text) override;
    void SetEvolvedText(const std::string& text) override;
    /// Lets the counter boxes repaint with their latest text (at the display's paced repaint).
    void ShowCounters();
    void BringObstaclesToFront() override;

    /// Repaints the display at once before each pause, then pauses.
    void Sleep(int ms) override;
    /// While set, a pause shows the picture first: the demonstrations step
    /// without letting the window repaint between their steps.
    void SetShowBeforePause(bool on) { showBeforePause_ = on; }

    /// Calls AfterStep, when set.
    void EndStep(const World& w) override;
    /// Calls AfterWorldReplaced, when set.
    void WorldReplaced(const World& w) override;
    /// What the window does after every step and after the world is replaced (the measures).
    std::function<void()> AfterStep, AfterWorldReplaced;

    /// Takes the pauses instead of sleeping when set (tests record them).
    std::function<void(int ms)> Pause;

private:
    void SetCounterText(TEdit& edit, const std::string& text);

    TForm1& form_;
    bool showBeforePause_ = false;
};

}  // namespace swarm
