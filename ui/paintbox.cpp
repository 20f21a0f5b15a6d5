#include "ui/paintbox.h"

#include <algorithm>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "render/screen_drawer.h"
#include "ui/handler.h"

namespace swarm {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted here; skipping the background erase saves a fill per frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The display follows the pointer with or without a button held.
    setMouseTracking(true);
    pace_.setSingleShot(true);
    pace_.setTimerType(Qt::PreciseTimer);
    // Qt merges the update with any other pending one; it is never dropped. The
    // frame counts from here: a request made before the paint itself arrives
    // must not ask for a second one in the same frame.
    connect(&pace_, &QTimer::timeout, this, [this] {
        lastPaint_.start();
        if (OnPacedRepaint) OnPacedRepaint();
        const QRegion area = RepaintArea ? RepaintArea() : QRegion();
        if (area.isEmpty()) {
            update();
        } else {
            update(area);
        }
    });
}

void TPaintBox::SetSource(const BufferedDrawer* drawer) {
    source_ = drawer;
    update();
}

int TPaintBox::FrameMs() const {
    const QScreen* s = screen();
    const qreal hz = s != nullptr && s->refreshRate() > 1 ? s->refreshRate() : 60;
    return std::max(1, static_cast<int>(1000 / hz));
}

void TPaintBox::ScheduleRepaint() {
    if (pace_.isActive()) return;  // the repaint already asked for will show the latest picture
    const qint64 frame = FrameMs();
    qint64 since = frame;
    if (SinceLastPaint) {
        since = SinceLastPaint();
    } else if (lastPaint_.isValid()) {
        since = lastPaint_.elapsed();
    }
    // Late or early, the wait is within [0, frame]: the timer always starts.
    pace_.start(static_cast<int>(std::clamp<qint64>(frame - since, 0, frame)));
}

void TPaintBox::paintEvent(QPaintEvent* e) {
    lastPaint_.start();
    ++paintCount_;
    QPainter p(this);
    const DisplayFrame f = source_ != nullptr ? source_->Frame() : DisplayFrame{};
    // Piece by piece: a repaint of the tiles that changed is many small rectangles.
    for (const QRect& r : e->region()) PaintArea(p, f, r);
}

void TPaintBox::PaintArea(QPainter& p, const DisplayFrame& f, const QRect& r) {
    if (f.picture == nullptr) {
        p.fillRect(r, Qt::black);
        PaintCornerMark(p, r);
        return;
    }
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect covered = r.intersected(f.picture->rect());
    if (!covered.isEmpty()) p.drawImage(covered.topLeft(), *f.picture, covered);
    if (covered != r) {
        const QRegion rest = QRegion(r).subtracted(covered);
        for (const QRect& piece : rest) p.fillRect(piece, Qt::black);
    }
    for (int i = 0; i < f.lineCount; ++i) {
        const QRect line = f.lines[i].intersected(r);
        if (!line.isEmpty()) p.fillRect(line, Qt::white);
    }
    PaintCornerMark(p, r);
}

void TPaintBox::PaintCornerMark(QPainter& p, const QRect& r) {
    if (!cornerMark_.isEmpty() && r.intersects(CornerRect())) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(cornerColor_);
        p.setFont(CornerFont());
        // Only over the part just repainted: drawn twice, the text's soft edges would darken.
        p.save();
        p.setClipRect(r);
        p.drawText(CornerRect(), Qt::AlignRight | Qt::AlignVCenter, cornerMark_);
        p.restore();
    }
}

QFont TPaintBox::CornerFont() const {
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    return f;
}

QRect TPaintBox::CornerRect() const {
    constexpr int kMarkWidth = 640, kLineHeight = 24, kMargin = 12;
    // The corner of the part the window shows: a world wider than the window runs past its edge.
    int right = width();
    if (const QWidget* window = parentWidget()) right = std::clamp(window->width() - x(), 0, width());
    // Wider for a long line (a file's path), as far as the display allows.
    const QFontMetrics metrics(CornerFont());
    int widest = kMarkWidth;
    const QStringList lines = cornerMark_.split(u'\n');
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line) + 4);
    const int w = std::min(widest, std::max(kMarkWidth, right - 2 * kMargin));
    return {right - w - kMargin, kMargin, w, kLineHeight * static_cast<int>(lines.size())};
}

void TPaintBox::SetCornerMark(const QString& text, const QColor& color) {
    if (text == cornerMark_ && color == cornerColor_) return;
    update(CornerRect());
    cornerMark_ = text;
    cornerColor_ = color;
    update(CornerRect());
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
