#include "ui/paintbox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>

#include "ui/handler.h"

namespace swarm {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted here; skipping the background erase saves a fill per frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The display follows the pointer with or without a button held.
    setMouseTracking(true);
    repaintLater_.setSingleShot(true);
    connect(&repaintLater_, &QTimer::timeout, this, [this] { update(); });
}

void TPaintBox::ShowPicture(const QImage* picture) {
    picture_ = picture;
    ScheduleRepaint();
}

void TPaintBox::Blank() {
    picture_ = nullptr;
    ScheduleRepaint();
}

// The monitor shows at most one frame per refresh, so presentations that come
// faster are gathered: the next repaint shows the latest of them.
void TPaintBox::ScheduleRepaint() {
    const QScreen* s = screen();
    const qreal hz = s != nullptr && s->refreshRate() > 1 ? s->refreshRate() : 60;
    const auto frameMs = static_cast<qint64>(1000 / hz);
    if (!sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= frameMs) {
        repaintLater_.stop();
        update();
    } else if (!repaintLater_.isActive()) {
        repaintLater_.start(static_cast<int>(frameMs - sinceRepaint_.elapsed()));
    }
}

void TPaintBox::paintEvent(QPaintEvent* e) {
    sinceRepaint_.start();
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

void TPaintBox::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    RunHandler([&] {
        if (OnMouseDown) OnMouseDown(e->button(), e->modifiers(), pos.x(), pos.y());
    });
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
