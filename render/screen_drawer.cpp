#include "render/screen_drawer.h"

#include <algorithm>
#include <cstring>

#include "render/agent_drawing.h"

namespace swarm {

void BufferedDrawer::Resize(int width, int height) {
    if (released_) return;
    buffer_.Resize(width, height);
    picture_ = buffer_.Image().isNull() ? QImage() : buffer_.Image().copy();
    blank_ = true;
}

void BufferedDrawer::Release() {
    buffer_.Release();
    picture_ = QImage();
    released_ = true;
}

void BufferedDrawer::EraseAgent(World& w, Agent& a) {
    if (!released_) swarm::EraseAgent(w, a, buffer_);
}

void BufferedDrawer::DrawAgent(World& w, Agent& a) {
    if (!released_) swarm::DrawAgent(w, a, buffer_);
}

void BufferedDrawer::PaintDisc(TColor color, int x1, int y1, int x2, int y2) {
    if (!released_) swarm::PaintDisc(buffer_, color, x1, y1, x2, y2);
}

void BufferedDrawer::SetPenWidth(int width) {
    buffer_.SetPenWidth(width);
}

void BufferedDrawer::ClearBackBuffer(const World& w) {
    if (!released_) swarm::ClearBackBuffer(buffer_, w);
}

void BufferedDrawer::RefreshForm() {
    if (released_) return;
    blank_ = true;
    ScheduleFormRepaint();
}

void BufferedDrawer::RefreshDisplay() {
    if (released_) return;
    blank_ = true;
    ScheduleDisplayRepaint();
}

void BufferedDrawer::RaiseObstacles() {
    if (!released_) BringObstaclesToFront();
}

void BufferedDrawer::ShowEvolvedText(const std::string& text) {
    if (!released_) SetEvolvedText(text);
}

// Draw(0, 0, BackBuffer) on the display: same size and format, so a straight copy.
void BufferedDrawer::CopyToPicture() {
    const QImage& source = buffer_.Image();
    if (source.isNull()) {
        picture_ = QImage();
    } else if (picture_.size() != source.size() || picture_.format() != source.format() ||
               picture_.bytesPerLine() != source.bytesPerLine()) {
        picture_ = source.copy();
    } else {
        std::memcpy(picture_.bits(), source.constBits(), static_cast<std::size_t>(source.sizeInBytes()));
    }
    blank_ = false;
}

void BufferedDrawer::PresentPicture(const World&) {
    if (released_) return;
    CopyToPicture();
    ScheduleDisplayRepaint();
}

void BufferedDrawer::PresentStep(const World& w) {
    if (released_) return;
    CopyToPicture();
    const int p = w.MeasureRadius;
    if (p != 0 && !picture_.isNull()) {
        // MoveTo(0, y), LineTo(WorldWidth, y) with the display's 1-pixel white pen.
        const int h = w.WorldHeight / 2;
        const int right = std::min(w.WorldWidth, picture_.width()) - 1;
        for (const long long y : {static_cast<long long>(h) + p, static_cast<long long>(h) - p}) {
            if (y < 0 || y >= picture_.height() || right < 0) continue;
            auto* row = reinterpret_cast<std::uint32_t*>(picture_.scanLine(static_cast<int>(y)));
            std::fill(row, row + right + 1, ToRgb32(clWhite));
        }
    }
    ScheduleDisplayRepaint();
    SetIterationsText(FormatCount(w.IterationCount));
    SetEvolvedText(FormatCount(w.EvolvedCount));
}

}  // namespace swarm
