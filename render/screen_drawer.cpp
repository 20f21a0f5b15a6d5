#include "render/screen_drawer.h"

#include <algorithm>
#include <cstring>

#include "render/agent_drawing.h"

namespace swarm {

void BufferedDrawer::Resize(int width, int height) {
    if (released_) return;
    buffer_.Resize(width, height);
    displayDamage_.Resize(buffer_.Width(), buffer_.Height());
    displayDamage_.MarkAll();
    kept_ = QImage();
    blank_ = true;
    bufferIsPresented_ = keptIsPresented_ = presentingStep_ = false;
    lineCount_ = 0;
}

void BufferedDrawer::Release() {
    buffer_.Release();
    kept_ = QImage();
    released_ = true;
    bufferIsPresented_ = keptIsPresented_ = false;
    lineCount_ = 0;
}

void BufferedDrawer::LeavePresented() {
    // The display may repaint before the next presentation: it must still find
    // the presented picture then.
    if (!blank_ && !presentingStep_ && !keptIsPresented_) KeepPresented();
    bufferIsPresented_ = false;
}

// Draw(0, 0, BackBuffer) on the display: same size and format, so a straight copy.
void BufferedDrawer::KeepPresented() {
    const QImage& source = buffer_.Image();
    if (source.isNull()) {
        kept_ = QImage();
    } else if (kept_.size() != source.size() || kept_.format() != source.format() ||
               kept_.bytesPerLine() != source.bytesPerLine()) {
        kept_ = source.copy();
    } else {
        std::memcpy(kept_.bits(), source.constBits(), static_cast<std::size_t>(source.sizeInBytes()));
    }
    keptIsPresented_ = true;
    ++pictureCopies_;
}

void BufferedDrawer::BeginStep(bool presents) {
    presentingStep_ = presents;
}

void BufferedDrawer::EraseAgent(World& w, Agent& a) {
    if (released_ || NothingToErase(w)) return;
    BeforeDrawing();
    swarm::EraseAgent(w, a, buffer_);
}

void BufferedDrawer::DrawAgent(World& w, Agent& a) {
    if (released_) return;
    BeforeDrawing();
    swarm::DrawAgent(w, a, buffer_);
}

void BufferedDrawer::PaintDisc(TColor color, int x1, int y1, int x2, int y2) {
    if (released_) return;
    BeforeDrawing();
    swarm::PaintDisc(buffer_, color, x1, y1, x2, y2);
}

void BufferedDrawer::SetPenWidth(int width) {
    buffer_.SetPenWidth(width);
}

void BufferedDrawer::ClearBackBuffer(const World& w) {
    if (released_) return;
    BeforeDrawing();
    swarm::ClearBackBuffer(buffer_, w);
}

void BufferedDrawer::RefreshForm() {
    if (released_) return;
    blank_ = true;
    displayDamage_.MarkAll();
    ScheduleFormRepaint();
}

void BufferedDrawer::RefreshDisplay() {
    if (released_) return;
    blank_ = true;
    displayDamage_.MarkAll();
    ScheduleDisplayRepaint();
}

void BufferedDrawer::RaiseObstacles() {
    if (!released_) BringObstaclesToFront();
}

void BufferedDrawer::ShowEvolvedText(const std::string& text) {
    if (!released_) SetEvolvedText(text);
}

void BufferedDrawer::Present(const World* stepWorld) {
    presentingStep_ = false;
    // The display showed black or the last presented picture; what differs
    // now is what drawing touched since, and the measure lines moved.
    if (blank_ || untracked_) displayDamage_.MarkAll();
    untracked_ = !buffer_.DamageTracking();
    buffer_.TakeDamage(displayDamage_);
    for (int i = 0; i < lineCount_; ++i) MarkLine(lines_[i]);
    blank_ = false;
    bufferIsPresented_ = true;
    keptIsPresented_ = false;
    if (copyEachPresentation_) KeepPresented();
    lineCount_ = 0;
    const QImage& picture = buffer_.Image();
    const int p = stepWorld != nullptr ? stepWorld->MeasureRadius : 0;
    if (p != 0 && !picture.isNull()) {
        // MoveTo(0, y), LineTo(WorldWidth, y) with the display's 1-pixel white pen.
        const int h = stepWorld->WorldHeight / 2;
        const int right = std::min(stepWorld->WorldWidth, picture.width()) - 1;
        for (const long long y : {static_cast<long long>(h) + p, static_cast<long long>(h) - p}) {
            if (y < 0 || y >= picture.height() || right < 0) continue;
            lines_[lineCount_++] = QRect(0, static_cast<int>(y), right + 1, 1);
        }
    }
    for (int i = 0; i < lineCount_; ++i) MarkLine(lines_[i]);
}

// Figures mark their tiles only while that pays: not before a display takes
// the damage, nor while most repaints are whole anyway (a large flock at every
// step), where marking would cost a tenth of a thin line's drawing for
// nothing. Such a run tries marking again every half second or so.
QRegion BufferedDrawer::TakeDisplayDamage() {
    QRegion area = displayDamage_.Take();
    if (!buffer_.DamageTracking()) {
        if (++untrackedTakes_ >= kTakesToRetry) {
            untrackedTakes_ = 0;
            buffer_.SetDamageTracking(true);
        }
    } else if (!displayDamage_.LastDense()) {
        denseTakes_ = 0;
    } else if (++denseTakes_ >= kDenseToStop) {
        denseTakes_ = 0;
        buffer_.SetDamageTracking(false);
        untracked_ = true;
    }
    return area;
}

void BufferedDrawer::MarkLine(const QRect& line) {
    displayDamage_.Mark(line.left(), line.top(), line.right(), line.bottom());
}

void BufferedDrawer::PresentPicture(const World&) {
    if (released_) return;
    Present(nullptr);
    ScheduleDisplayRepaint();
}

void BufferedDrawer::PresentStep(const World& w) {
    if (released_) return;
    Present(&w);
    ScheduleDisplayRepaint();
    SetIterationsText(CountText(w.IterationCount));
    SetEvolvedText(CountText(w.EvolvedCount));
}

DisplayFrame BufferedDrawer::Frame() const {
    DisplayFrame f;
    if (released_ || blank_) return f;
    if (keptIsPresented_ && (copyEachPresentation_ || !bufferIsPresented_)) {
        f.picture = &kept_;
    } else {
        // Either still the presented picture, or (only if something painted in
        // the middle of a presenting step) the nearest thing to it.
        f.picture = &buffer_.Image();
    }
    if (f.picture->isNull()) f.picture = nullptr;
    f.lines = lines_;
    f.lineCount = lineCount_;
    return f;
}

QImage BufferedDrawer::Picture() const {
    if (released_ || buffer_.Image().isNull()) return QImage();
    const DisplayFrame f = Frame();
    QImage shown;
    if (f.picture != nullptr) {
        shown = f.picture->copy();
    } else {
        shown = QImage(buffer_.Image().size(), QImage::Format_RGB32);
        shown.fill(Qt::black);
    }
    for (int i = 0; i < f.lineCount; ++i) {
        const QRect line = f.lines[i].intersected(shown.rect());
        for (int y = line.top(); y <= line.bottom(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(shown.scanLine(y));
            std::fill(row + line.left(), row + line.right() + 1, ToRgb32(clWhite));
        }
    }
    return shown;
}

}  // namespace swarm
