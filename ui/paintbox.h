#pragma once

// The display: paints what the drawer presents (black while blanked, after a
// refresh, until the next presentation), with its repaints held to the
// monitor's refresh rate.

#include <functional>

#include <QColor>
#include <QElapsedTimer>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace swarm {

/// The keys and buttons held at a press, the pressed button included, and the
/// mark of a double click's second press.
enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = unsigned;

/// The held set of a press as Qt reports it; other keys and buttons (Meta, the
/// keypad mark, back and forward) are not part of it.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, bool doubleClick);
class BufferedDrawer;
struct DisplayFrame;

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    /// Shows what `drawer` presents (not owned; null shows black).
    void SetSource(const BufferedDrawer* drawer);
    /// A repaint soon, at most one per monitor frame however often it is asked
    /// for: the first one due once a frame has passed since the last paint.
    /// Every request is followed by a paint (while the display is visible).
    void ScheduleRepaint();
    /// Milliseconds between two paced repaints: one monitor frame.
    int FrameMs() const;
    /// A short text in the top right corner, painted over the picture on the
    /// screen only (never into the picture); empty: none. Lines break at '\n'.
    void SetCornerMark(const QString& text, const QColor& color);
    const QString& CornerMark() const { return cornerMark_; }
    /// Paints the display so far (paint events received).
    long long PaintCount() const { return paintCount_; }

    /// The parts to repaint at the next paced repaint, taken from the source
    /// then; empty (or unset) for the whole display.
    std::function<QRegion()> RepaintArea;
    /// Runs at each paced repaint, just before it is asked for.
    std::function<void()> OnPacedRepaint;

    /// Milliseconds since the last paint or paced update; the clock unless a
    /// test replaces it.
    std::function<qint64()> SinceLastPaint;

    /// A press, with the whole held set; the second press of a double click carries ssDouble.
    std::function<void(Qt::MouseButton, TShiftState, int x, int y)> OnMouseDown;
    std::function<void(Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseUp;
    /// A right button released on the display asks for the pop-up menu.
    std::function<void(QPoint globalPos)> OnPopup;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Press(QMouseEvent* e, bool doubleClick);
    QRect CornerRect() const;
    QFont CornerFont() const;
    void PaintCornerMark(QPainter& p, const QRect& r);
    QString cornerMark_;
    QColor cornerColor_;
    void PaintArea(QPainter& p, const DisplayFrame& f, const QRect& r);
    const BufferedDrawer* source_ = nullptr;
    QTimer pace_;
    QElapsedTimer lastPaint_;
    long long paintCount_ = 0;
};

}  // namespace swarm
