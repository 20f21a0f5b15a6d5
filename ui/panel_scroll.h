#pragma once

// The control panel on a screen smaller than itself: its frame is cut to the
// screen and its groups scroll inside the frame, below the caption, with
// scroll bars in the frame's margins, the wheel over the panel's surface and
// the keyboard focus brought into view. Where the screen holds the panel,
// nothing of this shows: the frame, the groups and their places are as designed.

#include <vector>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScrollBar;
class QWidget;

namespace swarm {

class PanelScroll final : public QObject {
public:
    /// Takes the panel's size and its groups' places, as built, for the design.
    explicit PanelScroll(QWidget* panel);

    /// Cuts the frame to what of `area` (the window's coordinates) lies right
    /// of and below the panel's designed corner, or gives it back its designed
    /// size. The panel itself may be dragged anywhere, as before.
    void Fit(const QRect& area);
    /// The frame is smaller than the design: its groups scroll.
    bool Scrolling() const;
    QScrollBar* Vertical() const { return vertical_; }
    QScrollBar* Horizontal() const { return horizontal_; }
    /// Where the groups show, in the panel's coordinates.
    QRect View() const { return view_; }
    /// Scrolls just enough to show `widget`, one of the panel's controls.
    void EnsureVisible(QWidget* widget);

    /// Right and bottom margin left between a cut frame and the area's edge.
    static constexpr int kMargin = 8;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Place();

    QWidget* panel_;
    QSize designed_;
    QPoint corner_;  // the designed place the frame is cut from
    struct Group {
        QWidget* widget;
        QPoint at;
    };
    std::vector<Group> groups_;
    int top_ = 0;  // the caption's band above the groups
    QScrollBar* vertical_;
    QScrollBar* horizontal_;
    QRect view_;
    bool cutWidth_ = false;
    bool cutHeight_ = false;
};

}  // namespace swarm
