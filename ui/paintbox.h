#pragma once

// The display: shows the last presented picture at (0, 0), or black while
// blanked (after a refresh, until the next presentation).

#include <functional>

#include <QImage>
#include <QWidget>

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

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    /// Shows `picture` (not owned; it must outlive the display or be replaced).
    void ShowPicture(const QImage* picture);
    /// Shows black until the next ShowPicture.
    void Blank();
    bool IsBlank() const { return picture_ == nullptr; }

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
    const QImage* picture_ = nullptr;
};

}  // namespace swarm
