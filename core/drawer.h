#pragma once

// The step never draws or presents by itself: it hands every figure and every
// presentation to a Drawer. render/ implements it on the back buffer and the
// display; tests use a recording fake, so the whole step runs headless.

#include <string>
#include <string_view>

#include "core/world.h"

namespace swarm {

class Drawer {
public:
    virtual ~Drawer() = default;

    /// Paints over the figure last drawn for the agent, in black.
    virtual void EraseAgent(World& w, Agent& a) = 0;
    /// Draws the agent into the back buffer (colour step included).
    virtual void DrawAgent(World& w, Agent& a) = 0;
    /// An orbit body: Ellipse(x1, y1, x2, y2) with pen and brush `color`.
    virtual void PaintDisc(TColor color, int x1, int y1, int x2, int y2) = 0;
    /// Pen width of the back buffer's canvas.
    virtual void SetPenWidth(int width) = 0;
    /// Fills the back buffer with black.
    virtual void ClearBackBuffer(const World& w) = 0;
    /// Repaints the whole window; the display shows black until the next picture.
    virtual void RefreshForm() = 0;
    /// Repaints the display alone; it shows black until the next picture.
    virtual void RefreshDisplay() = 0;
    /// Keeps the obstacle shapes above the display.
    virtual void RaiseObstacles() = 0;
    /// Copies the back buffer onto the display at (0, 0).
    virtual void PresentPicture(const World& w) = 0;
    /// The step's presentation: the picture, the measure-radius lines on the
    /// display only, and the iteration and evolved counters.
    virtual void PresentStep(const World& w) = 0;
    /// Writes the evolved-agents box.
    virtual void ShowEvolvedText(const std::string& text) = 0;
    /// A step is about to draw. `presents`: it ends with PresentStep, and no
    /// event is handled before that, so nobody sees the picture half drawn.
    virtual void BeginStep(bool presents) { (void)presents; }
    /// Every agent has moved: the step is over but for its pause.
    virtual void EndStep(const World& w) { (void)w; }
    /// The world was seeded afresh or replaced (a reset, a set-up, a population
    /// file): what follows does not continue what went before.
    virtual void WorldReplaced(const World& w) { (void)w; }
    /// Pauses the thread; a real drawer sleeps.
    virtual void Sleep(int ms);
};

/// A drawer that draws nothing and sleeps only for positive delays: for
/// benchmarks and for tests that care about the agents alone.
class NullDrawer : public Drawer {
public:
    void EraseAgent(World&, Agent&) override {}
    void DrawAgent(World&, Agent&) override {}
    void PaintDisc(TColor, int, int, int, int) override {}
    void SetPenWidth(int) override {}
    void ClearBackBuffer(const World&) override {}
    void RefreshForm() override {}
    void RefreshDisplay() override {}
    void RaiseObstacles() override {}
    void PresentPicture(const World&) override {}
    void PresentStep(const World&) override {}
    void ShowEvolvedText(const std::string&) override {}
};

/// Draws nothing and never waits: for worlds stepped without a window (a
/// set-up's step delay is for watching one).
class HeadlessDrawer final : public NullDrawer {
public:
    void Sleep(int) override {}
};

/// Full redraw: blanks the display, clears the back buffer, erases and draws
/// every active agent in order, presents. Trails and stale figures go.
void RenderAll(World& w, Drawer& d);

/// 12345 -> "12,345": the counters' display form (thousands separators, no
/// decimals); `separator` is the locale's, "." gives "12.345".
std::string FormatCount(long long n, std::string_view separator = ",");

}  // namespace swarm
