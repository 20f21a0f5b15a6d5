#pragma once

// The drawer the window uses: figures go into the back buffer, presenting
// makes it what the display shows. What only the window can do (repaint a
// widget, write an edit box, raise the obstacle shapes) goes through the hooks
// below, which do nothing here; the window derives and overrides them.
//
// Presenting copies nothing by itself: until the next figure is drawn the
// display shows the back buffer itself. The first figure drawn after a
// presentation keeps a copy of the presented picture for the display, unless
// it belongs to a step that presents again before any repaint can happen
// (every step at render interval 1), in which case no copy is needed at all.

#include <array>
#include <string>

#include <QImage>
#include <QRect>

#include "core/drawer.h"
#include "render/back_buffer.h"

namespace swarm {

/// What the display shows: a picture at (0, 0), black where it does not reach,
/// and white rectangles (the measure-radius lines) over it.
struct DisplayFrame {
    /// Null while the display is blank.
    const QImage* picture = nullptr;
    std::array<QRect, 2> lines{};
    int lineCount = 0;
};

class BufferedDrawer : public Drawer {
public:
    /// Gives the back buffer the world's size, black; the display blank.
    void Resize(int width, int height);
    /// The window has closed: frees the images; from now on every call is a
    /// no-op and no hook runs.
    void Release();
    bool IsReleased() const { return released_; }

    BackBuffer& Buffer() { return buffer_; }
    const BackBuffer& Buffer() const { return buffer_; }
    /// What the display shows now, as the display paints it; null once released.
    /// Builds a new image: for tests and inspection, not for every frame.
    QImage Picture() const;
    /// The display's layers, valid until the next call on this drawer.
    DisplayFrame Frame() const;
    /// The display shows black: it was refreshed and nothing has been presented since.
    bool IsBlank() const { return blank_; }
    /// The parts of the display that may differ from what it last showed,
    /// gathered since the last call: the tiles presentations changed, the
    /// measure lines old and new. Empty for the whole display (after resizes,
    /// refreshes, and where more than an eighth of the picture changed).
    QRegion TakeDisplayDamage();

    /// The reference way of presenting: every presentation copies the back
    /// buffer whole. Shows the same pictures; kept to compare with.
    void SetCopyEachPresentation(bool on) { copyEachPresentation_ = on; }
    /// Copies of the whole picture made so far (by either way).
    long long PictureCopies() const { return pictureCopies_; }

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
    void BeginStep(bool presents) final;

    /// Asks the display widget to repaint soon (asynchronously, never at once).
    virtual void ScheduleDisplayRepaint() {}
    /// Asks the whole form to repaint soon.
    virtual void ScheduleFormRepaint() {}
    /// A counter as its box shows it.
    virtual std::string CountText(long long n) const { return FormatCount(n); }
    /// Writes the text of EditIterations.
    virtual void SetIterationsText(const std::string&) {}
    /// Writes the text of EditEvolvedNewAgents.
    virtual void SetEvolvedText(const std::string&) {}
    /// Brings Shape1, Shape2 and Shape3, in this order, above the display.
    virtual void BringObstaclesToFront() {}

private:
    /// Called before anything changes the back buffer's pixels; only the
    /// first figure after a presentation has work to do.
    void BeforeDrawing() {
        if (bufferIsPresented_) LeavePresented();
    }
    void LeavePresented();
    void KeepPresented();
    void Present(const World* stepWorld);
    void MarkLine(const QRect& line);

    BackBuffer buffer_;
    // The picture as presented, once the back buffer has moved on.
    QImage kept_;
    bool blank_ = true;
    bool released_ = false;
    // The back buffer still holds exactly the presented picture.
    bool bufferIsPresented_ = false;
    // kept_ holds the presented picture.
    bool keptIsPresented_ = false;
    // The drawing under way belongs to a step that presents before any repaint.
    bool presentingStep_ = false;
    bool copyEachPresentation_ = false;
    long long pictureCopies_ = 0;
    std::array<QRect, 2> lines_{};
    int lineCount_ = 0;
    // Presented changes the display has not been asked to repaint yet.
    DamageTiles displayDamage_;
    // Drawing went unmarked since the last presentation: it presents the whole picture.
    bool untracked_ = true;
    // Repaints taken without marking, and whole ones in a row because much changed.
    static constexpr int kDenseToStop = 3, kTakesToRetry = 30;
    int untrackedTakes_ = kTakesToRetry - 1, denseTakes_ = 0;
};

}  // namespace swarm
