// The display as an input surface: pointer moves carry the cursor point,
// presses run the gesture of their held set, the arrow keys steer agent 0.
// Also the three obstacle shapes the ctrl-left-clicks place.

#include "ui/pointer.h"

#include <array>
#include <cmath>

#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include "core/commands.h"
#include "ui/Unit1.h"
#include "ui/handler.h"
#include "ui/panel_build.h"

namespace swarm {

PointerGesture GestureOf(TShiftState shift) {
    struct Row {
        TShiftState held;
        PointerGesture gesture;
    };
    static constexpr std::array<Row, 7> kRows{{
        {ssLeft, PointerGesture::FixCursor},
        {ssShift | ssLeft, PointerGesture::AppointMusician},
        {ssAlt | ssLeft, PointerGesture::ColorAgent},
        {ssCtrl | ssLeft, PointerGesture::NextObstacle},
        {ssMiddle, PointerGesture::TogglePanel},
        {ssShift | ssMiddle, PointerGesture::ProbeAgent},
        {ssCtrl | ssMiddle, PointerGesture::LaunchFromCursor},
    }};
    for (const Row& row : kRows) {
        if (row.held == shift) return row.gesture;
    }
    return PointerGesture::None;
}

int PickNearestAgent(const World& w, int x, int y, int previous) {
    int picked = previous;
    int best = kPickLimit;
    for (int i = 0; i < ActiveCount(w); ++i) {
        const Agent& a = w.Agents[static_cast<size_t>(i)];
        const Real d = std::fabs(static_cast<Real>(x) - a.X) + std::fabs(static_cast<Real>(y) - a.Y);
        // For d >= 0 and a whole best, trunc(d) < best exactly when d < best;
        // comparing first keeps far-off (or not-a-number) places out of the conversion.
        if (d < best) {
            best = static_cast<int>(d);
            picked = i;
        }
    }
    return picked;
}

namespace {

constexpr TColor kObstacleColor = 0x808080;  // grey

// The window sees every key before the control that has the focus, and lets it
// through: a filter on the window's native side, which receives each key
// once, before handing it to the focused widget.
class KeyPreview final : public QObject {
public:
    explicit KeyPreview(TForm1& form) : QObject(&form), form_(form) { form.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == &form_ && e->type() == QEvent::Show) {
            QWindow* handle = form_.windowHandle();
            if (handle != nullptr && handle != window_) {
                if (window_) window_->removeEventFilter(this);
                window_ = handle;
                window_->installEventFilter(this);
            }
        } else if (watched == window_ && e->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(e);
            RunHandler([&] { form_.FormKeyDown(key->key(), key->modifiers()); });
        }
        return false;
    }

private:
    TForm1& form_;
    QPointer<QWindow> window_;
};

}  // namespace

void TForm1::BuildDisplayInput() {
    const std::array<TShape**, 3> shapes{&Shape1, &Shape2, &Shape3};
    const char* const names[] = {"Shape1", "Shape2", "Shape3"};
    for (size_t i = 0; i < shapes.size(); ++i) {
        auto* s = panel::Named(new TShape(this), names[i]);
        s->SetBrushColor(kObstacleColor);
        s->hide();
        *shapes[i] = s;
    }
    ShowObstacles();
    new KeyPreview(*this);
}

// The shapes show the world's obstacle rectangles, above the display and
// below the panel, Shape1 lowest.
void TForm1::ShowObstacles() {
    const std::array<TShape*, 3> shapes{Shape1, Shape2, Shape3};
    const QObjectList& order = children();
    bool stacked = order.indexOf(PaintBox1) < order.indexOf(Shape1) &&
                   order.indexOf(Shape3) < order.indexOf(GroupBoxControls);
    for (size_t i = 0; i < shapes.size(); ++i) {
        const ObstacleRect& o = world_->Obstacles[i];
        const QRect place(o.Left, o.Top, o.Width, o.Height);
        if (shapes[i]->geometry() != place) shapes[i]->setGeometry(place);
        if (shapes[i]->isVisibleTo(this) != o.Visible) shapes[i]->setVisible(o.Visible);
        if (i > 0) stacked = stacked && order.indexOf(shapes[i - 1]) < order.indexOf(shapes[i]);
    }
    if (stacked) return;
    for (TShape* s : shapes) s->stackUnder(GroupBoxControls);
}

void TForm1::ConnectPointer() {
    PaintBox1->OnMouseDown = [this](Qt::MouseButton b, TShiftState s, int x, int y) { PaintBox1MouseDown(b, s, x, y); };
    PaintBox1->OnMouseMove = [this](Qt::KeyboardModifiers s, int x, int y) { PaintBox1MouseMove(s, x, y); };
}

void TForm1::PaintBox1MouseMove(Qt::KeyboardModifiers, int x, int y) {
    World& w = *world_;
    if (w.CursorFixed) return;
    w.CursorX = x;
    w.CursorY = y;
}

void TForm1::PaintBox1MouseDown(Qt::MouseButton, TShiftState shift, int x, int y) {
    World& w = *world_;
    const auto draw = [&](int i) {
        if (i >= 0 && i < MaxAgents) drawer_.DrawAgent(w, w.Agents[static_cast<size_t>(i)]);
    };
    switch (GestureOf(shift)) {
        case PointerGesture::FixCursor:
            w.CursorFixed = !w.CursorFixed;
            if (w.CursorFixed) {
                w.CursorX = x;
                w.CursorY = y;
            }
            break;
        case PointerGesture::AppointMusician: {
            // Player 1 is the agent clicked last, player 2 the one clicked before.
            const int dropped = w.Musician2;
            w.Musician2 = w.Musician1;
            w.Musician1 = PickNearestAgent(w, x, y, w.Musician1);
            draw(dropped);
            draw(w.Musician1);
            break;
        }
        case PointerGesture::ColorAgent:
            w.PickedAgent = PickNearestAgent(w, x, y, w.PickedAgent);
            w.Agents[static_cast<size_t>(w.PickedAgent)].Color = w.SelectedColor;
            draw(w.PickedAgent);
            break;
        case PointerGesture::NextObstacle: NextObstacle(x, y); break;
        case PointerGesture::TogglePanel: GroupBoxControls->setVisible(!GroupBoxControls->isVisible()); break;
        case PointerGesture::ProbeAgent:
            w.PickedAgent = PickNearestAgent(w, x, y, w.PickedAgent);
            TrackProbe.ProbePickedAgent();
            break;
        case PointerGesture::LaunchFromCursor:
            if (!closing_) swarm::LaunchFromCursor(w, drawer_);
            break;
        case PointerGesture::None: break;
    }
    drawer_.PresentPicture(w);
}

// Three clicks place Shape1, Shape2 and Shape3 with their corner 15 pixels up
// and left of the click; the fourth hides them all.
void TForm1::NextObstacle(int x, int y) {
    World& w = *world_;
    w.ObstacleClickCount %= 4;
    if (w.ObstacleClickCount >= 0 && w.ObstacleClickCount < 3) {
        ObstacleRect& o = w.Obstacles[static_cast<size_t>(w.ObstacleClickCount)];
        o.Left = x - 15;
        o.Top = y - 15;
        o.Visible = true;
    } else if (w.ObstacleClickCount == 3) {
        for (ObstacleRect& o : w.Obstacles) o.Visible = false;
    }
    ++w.ObstacleClickCount;
    ShowObstacles();
}

void TForm1::FormKeyDown(int key, Qt::KeyboardModifiers) {
    Agent& a = world_->Agents[0];
    if (key == Qt::Key_Up) {
        a.Color = 0xFFFF00;
        a.DY -= 1;
    }
    if (key == Qt::Key_Down) {
        a.Color = 0xFF00FF;
        a.DY += 1;
    }
    if (key == Qt::Key_Left) {
        a.Color = 0x0000FF;
        a.DX -= 1;
    }
    if (key == Qt::Key_Right) {
        a.Color = 0x00FF00;
        a.DX += 1;
    }
}

}  // namespace swarm
