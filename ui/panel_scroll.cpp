#include "ui/panel_scroll.h"

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QWidget>

namespace swarm {

namespace {

// A cut frame keeps at least this much, so that its caption and bars stay in reach.
constexpr int kSmallest = 160;
// The frame's own line, which the groups do not cover.
constexpr int kBorder = 2;
// Pixels a wheel notch scrolls.
constexpr int kWheelStep = 60;

}  // namespace

PanelScroll::PanelScroll(QWidget* panel)
    : QObject(panel), panel_(panel), designed_(panel->size()), corner_(panel->pos()) {
    top_ = designed_.height();
    for (QObject* child : panel->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w == nullptr || w->isWindow()) continue;
        groups_.push_back({w, w->pos()});
        top_ = std::min(top_, w->y());
    }
    vertical_ = new QScrollBar(Qt::Vertical, panel);
    vertical_->setObjectName(QStringLiteral("PanelScrollVertical"));
    horizontal_ = new QScrollBar(Qt::Horizontal, panel);
    horizontal_->setObjectName(QStringLiteral("PanelScrollHorizontal"));
    for (QScrollBar* bar : {vertical_, horizontal_}) {
        bar->hide();
        bar->setRange(0, 0);
        bar->setSingleStep(20);
        bar->setFocusPolicy(Qt::NoFocus);
        connect(bar, &QScrollBar::valueChanged, this, [this] { Place(); });
    }
    panel->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && Scrolling() && panel_->isAncestorOf(now)) EnsureVisible(now);
    });
}

void PanelScroll::Fit(const QRect& area) {
    // Cut only where the design does not fit below and right of its corner.
    const auto cut = [](int designed, int start, int end) {
        return start + designed <= end ? designed : std::max(kSmallest, end - start - kMargin);
    };
    const QSize size(cut(designed_.width(), corner_.x(), area.right() + 1),
                     cut(designed_.height(), corner_.y(), area.bottom() + 1));
    cutWidth_ = size.width() < designed_.width();
    cutHeight_ = size.height() < designed_.height();
    if (panel_->size() != size) panel_->resize(size);

    const int extent = panel_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vertical_);
    const int barRight = cutHeight_ ? extent : 0;
    const int barBelow = cutWidth_ ? extent : 0;
    view_ = QRect(kBorder, top_, size.width() - 2 * kBorder - barRight, size.height() - top_ - kBorder - barBelow);
    // At the end of a range the groups' designed margin shows below or right of them.
    vertical_->setRange(0, cutHeight_ ? designed_.height() - size.height() + barBelow : 0);
    vertical_->setPageStep(view_.height());
    vertical_->setGeometry(size.width() - kBorder - extent, top_, extent, view_.height());
    vertical_->setVisible(cutHeight_);
    horizontal_->setRange(0, cutWidth_ ? designed_.width() - size.width() + barRight : 0);
    horizontal_->setPageStep(view_.width());
    horizontal_->setGeometry(kBorder, size.height() - kBorder - extent, view_.width(), extent);
    horizontal_->setVisible(cutWidth_);
    vertical_->raise();
    horizontal_->raise();
    Place();
}

bool PanelScroll::Scrolling() const {
    return cutWidth_ || cutHeight_;
}

// Each group moves by the scroll and shows only inside the view, so that it
// never covers the caption, the frame's line or the bars.
void PanelScroll::Place() {
    const QPoint offset(horizontal_->value(), vertical_->value());
    for (const Group& g : groups_) {
        const QPoint to = g.at - offset;
        if (g.widget->pos() != to) g.widget->move(to);
        const QRect shown(to, g.widget->size());
        if (!Scrolling() || view_.contains(shown)) {
            if (!g.widget->mask().isEmpty()) g.widget->clearMask();
            continue;
        }
        QRegion visible(view_.intersected(shown).translated(-to));
        // An empty mask would mean no mask at all: a pixel outside the group hides all of it.
        if (visible.isEmpty()) visible = QRegion(-2, -2, 1, 1);
        g.widget->setMask(visible);
    }
}

void PanelScroll::EnsureVisible(QWidget* widget) {
    const QRect r(widget->mapTo(panel_, QPoint(0, 0)), widget->size());
    const auto shift = [](int first, int last, int viewFirst, int viewLast) {
        if (last > viewLast) return std::min(last - viewLast, first - viewFirst);
        if (first < viewFirst) return first - viewFirst;
        return 0;
    };
    if (cutHeight_) vertical_->setValue(vertical_->value() + shift(r.top(), r.bottom(), view_.top(), view_.bottom()));
    if (cutWidth_) {
        horizontal_->setValue(horizontal_->value() + shift(r.left(), r.right(), view_.left(), view_.right()));
    }
}

bool PanelScroll::eventFilter(QObject* watched, QEvent* e) {
    // The wheel over the panel's surface, or over a control that leaves the wheel alone.
    if (watched == panel_ && e->type() == QEvent::Wheel && Scrolling()) {
        const auto* wheel = static_cast<QWheelEvent*>(e);
        const QPoint delta = wheel->angleDelta();
        const bool across = !cutHeight_ || (delta.y() == 0 && delta.x() != 0) ||
                            (wheel->modifiers() & Qt::ShiftModifier);
        QScrollBar* bar = across && cutWidth_ ? horizontal_ : vertical_;
        const int notches = delta.y() != 0 ? delta.y() : delta.x();
        bar->setValue(bar->value() - notches * kWheelStep / 120);
        e->accept();
        return true;
    }
    return false;
}

}  // namespace swarm
