#include "ui/paintbox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include "ui/handler.h"

namespace swarm {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted here; skipping the background erase saves a fill per frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The display follows the pointer with or without a button held.
    setMouseTracking(true);
}

void TPaintBox::ShowPicture(const QImage* picture) {
    picture_ = picture;
    update();
}

void TPaintBox::Blank() {
    picture_ = nullptr;
    update();
}

void TPaintBox::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRect r = e->rect();
    if (picture_ == nullptr || picture_->isNull()) {
        p.fillRect(r, Qt::black);
        return;
    }
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(r.topLeft(), *picture_, r);
    const QRect covered = r.intersected(picture_->rect());
    if (covered != r) {
        const QRegion rest = QRegion(r).subtracted(covered);
        for (const QRect& piece : rest) p.fillRect(piece, Qt::black);
    }
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, bool doubleClick) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    if (doubleClick) s |= ssDouble;
    return s;
}

void TPaintBox::Press(QMouseEvent* e, bool doubleClick) {
    const QPoint pos = e->position().toPoint();
    // The pressed button is held, whatever the event's button state says.
    const TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons() | e->button(), doubleClick);
    RunHandler([&] {
        if (OnMouseDown) OnMouseDown(e->button(), shift, pos.x(), pos.y());
    });
}

void TPaintBox::mousePressEvent(QMouseEvent* e) {
    Press(e, false);
}

// Widgets get the second press of a double click as this event alone.
void TPaintBox::mouseDoubleClickEvent(QMouseEvent* e) {
    Press(e, true);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    RunHandler([&] {
        if (OnMouseMove) OnMouseMove(e->modifiers(), pos.x(), pos.y());
    });
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    RunHandler([&] {
        if (OnMouseUp) OnMouseUp(e->button(), e->modifiers(), pos.x(), pos.y());
    });
    if (e->button() == Qt::RightButton && OnPopup) OnPopup(e->globalPosition().toPoint());
}

}  // namespace swarm
