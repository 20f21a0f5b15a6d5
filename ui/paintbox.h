#pragma once

// The display: shows the last presented picture at (0, 0), or black while
// blanked (after a refresh, until the next presentation).

#include <functional>

#include <QImage>
#include <QWidget>

namespace swarm {

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    /// Shows `picture` (not owned; it must outlive the display or be replaced).
    void ShowPicture(const QImage* picture);
    /// Shows black until the next ShowPicture.
    void Blank();
    bool IsBlank() const { return picture_ == nullptr; }

    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown;
    std::function<void(Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseUp;
    /// A right button released on the display asks for the pop-up menu.
    std::function<void(QPoint globalPos)> OnPopup;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    const QImage* picture_ = nullptr;
};

}  // namespace swarm
