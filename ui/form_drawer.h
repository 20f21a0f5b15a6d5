#pragma once

// The window's side of drawing: repaints the display and the form, writes the
// counter boxes and keeps the obstacle shapes on top.

#include "render/screen_drawer.h"

namespace swarm {

class TForm1;

class FormDrawer final : public BufferedDrawer {
public:
    explicit FormDrawer(TForm1& form) : form_(form) {}

    void ScheduleDisplayRepaint() override;
    void ScheduleFormRepaint() override;
    void SetIterationsText(const std::string& text) override;
    void SetEvolvedText(const std::string& text) override;
    void BringObstaclesToFront() override;

private:
    TForm1& form_;
};

}  // namespace swarm
