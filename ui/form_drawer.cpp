#include "ui/form_drawer.h"

#include "ui/Unit1.h"
#include "ui/controls.h"
#include "ui/conversions.h"

namespace swarm {

void FormDrawer::ScheduleDisplayRepaint() {
    form_.PaintBox1->ScheduleRepaint();
}

void FormDrawer::ScheduleFormRepaint() {
    form_.update();
}

std::string FormDrawer::CountText(long long n) const {
    return CountToStr(n).toStdString();
}

void FormDrawer::SetIterationsText(const std::string& text) {
    SetCounterText(*form_.TimeSpace.EditIterations, text);
}

void FormDrawer::SetEvolvedText(const std::string& text) {
    SetCounterText(*form_.TimeSpace.EditEvolvedNewAgents, text);
}

// The counters change at every presentation, a thousand times a second and
// more at render interval 1, and a box repainted at each change cost about
// half a step (text layout and a flush to the X server). The text is set at
// once; the box repaints with the display, at most once a frame.
void FormDrawer::SetCounterText(TEdit& edit, const std::string& text) {
    edit.setUpdatesEnabled(false);
    edit.SetText(QString::fromStdString(text));
    form_.PaintBox1->ScheduleRepaint();
}

void FormDrawer::ShowCounters() {
    // Painted here and now: a repaint merely asked for would be dropped when
    // the next step's text turns updates off again before it is handled.
    for (TEdit* edit : {form_.TimeSpace.EditIterations, form_.TimeSpace.EditEvolvedNewAgents}) {
        if (edit->updatesEnabled()) continue;
        edit->setUpdatesEnabled(true);
        edit->repaint();
    }
}

void FormDrawer::BringObstaclesToFront() {
    form_.ShowObstacles();
}

void FormDrawer::EndStep(const World&) {
    if (AfterStep) AfterStep();
}

void FormDrawer::WorldReplaced(const World&) {
    if (AfterWorldReplaced) AfterWorldReplaced();
}

void FormDrawer::Sleep(int ms) {
    if (showBeforePause_ && ms > 0 && !IsReleased()) {
        ShowCounters();
        form_.PaintBox1->repaint();
    }
    if (Pause) {
        Pause(ms);
    } else {
        Drawer::Sleep(ms);
    }
}

}  // namespace swarm
