#pragma once

// The drawer the window uses: figures go into the back buffer, presenting
// copies it into the display picture. What only the window can do (repaint a
// widget, write an edit box, raise the obstacle shapes) goes through the hooks
// below, which do nothing here; the window derives and overrides them.

#include <string>

#include <QImage>

#include "core/drawer.h"
#include "render/back_buffer.h"

namespace swarm {

class BufferedDrawer : public Drawer {
public:
    /// Gives the back buffer and the display picture the world's size; both black,
    /// the display blank.
    void Resize(int width, int height);
    /// The window has closed: frees both images; from now on every call is a
    /// no-op and no hook runs.
    void Release();
    bool IsReleased() const { return released_; }

    BackBuffer& Buffer() { return buffer_; }
    const BackBuffer& Buffer() const { return buffer_; }
    /// What the display shows, unless it is blank.
    const QImage& Picture() const { return picture_; }
    /// The display shows black: it was refreshed and nothing has been presented since.
    bool IsBlank() const { return blank_; }

    void EraseAgent(World& w, Agent& a) final;
    void DrawAgent(World& w, Agent& a) final;
    void PaintDisc(TColor color, int x1, int y1, int x2, int y2) final;
    void SetPenWidth(int width) final;
    void ClearBackBuffer(const World& w) final;
    void RefreshForm() final;
    void RefreshDisplay() final;
    void RaiseObstacles() final;
    void PresentPicture(const World& w) final;
    void PresentStep(const World& w) final;
    void ShowEvolvedText(const std::string& text) final;

    /// Asks the display widget to repaint soon (asynchronously, never at once).
    virtual void ScheduleDisplayRepaint() {}
    /// Asks the whole form to repaint soon.
    virtual void ScheduleFormRepaint() {}
    /// Writes the text of EditIterations.
    virtual void SetIterationsText(const std::string&) {}
    /// Writes the text of EditEvolvedNewAgents.
    virtual void SetEvolvedText(const std::string&) {}
    /// Brings Shape1, Shape2 and Shape3, in this order, above the display.
    virtual void BringObstaclesToFront() {}

private:
    void CopyToPicture();

    BackBuffer buffer_;
    QImage picture_;
    bool blank_ = true;
    bool released_ = false;
};

}  // namespace swarm
