#include "ui/form_drawer.h"

#include "ui/Unit1.h"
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
    form_.EditIterations->SetText(QString::fromStdString(text));
}

void FormDrawer::SetEvolvedText(const std::string& text) {
    form_.EditEvolvedNewAgents->SetText(QString::fromStdString(text));
}

void FormDrawer::BringObstaclesToFront() {
    form_.ShowObstacles();
}

void FormDrawer::Sleep(int ms) {
    if (showBeforePause_ && ms > 0 && !IsReleased()) form_.PaintBox1->repaint();
    if (Pause) {
        Pause(ms);
    } else {
        Drawer::Sleep(ms);
    }
}

}  // namespace swarm
