// The display repaints only what presentations changed: after every one, what
// the window shows over the display equals what a full repaint of it shows.

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <QWindow>

#include "core/random.h"
#include "form_fixture.h"
#include "ui/Unit1.h"
#include "ui/paintbox.h"

using namespace swarm;
using swarm::testing::FormControlsTest;

namespace {

struct DisplayDamage : FormControlsTest {
    QWindow* window() { return form->windowHandle(); }

    // What the window shows now (its backing store), over the parts of the
    // display no other control covers.
    QImage Shown() {
        QImage all = window()->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QRegion open(form->PaintBox1->geometry());
        for (QObject* child : form->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget != nullptr && widget != form->PaintBox1 && widget->isVisible()) open -= widget->geometry();
        }
        open &= all.rect();
        // Covered parts alike in both grabs.
        QImage masked(all.size(), QImage::Format_RGB32);
        masked.fill(Qt::darkMagenta);
        for (const QRect& r : open) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                std::copy_n(reinterpret_cast<const QRgb*>(all.constScanLine(y)) + r.left(), r.width(),
                            reinterpret_cast<QRgb*>(masked.scanLine(y)) + r.left());
            }
        }
        return masked;
    }

    // Presses Step and waits for the display's repaints that follow (the paced
    // one and any the window asks for besides).
    void StepAndPaint() {
        const long long before = form->PaintBox1->PaintCount();
        Click(form->TimeSpace.ButtonStep);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->PaintBox1->PaintCount() > before; }, 2000));
        QTest::qWait(20);
    }

    // The display as left by its repaints against the same display repainted whole.
    void ExpectShownEqualsFullRepaint(const char* when, int step) {
        const QImage shown = Shown();
        form->PaintBox1->repaint();
        const QImage full = Shown();
        ASSERT_EQ(shown.size(), full.size());
        for (int y = 0; y < shown.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(full.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x) {
                ASSERT_EQ(a[x], b[x]) << when << ", step " << step << ": first difference at (" << x << ", " << y
                                      << ")";
            }
        }
    }

    void Steps(const char* when, int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_NO_FATAL_FAILURE(StepAndPaint());
            ASSERT_NO_FATAL_FAILURE(ExpectShownEqualsFullRepaint(when, i));
        }
    }

    // Drags the panel by a free spot of its frame, as a user moves it.
    void DragPanel(QPoint by) {
        const QPoint grip = form->GroupBoxControls->pos() + QPoint(5, 40);
        ASSERT_EQ(form->childAt(grip), form->GroupBoxControls);
        QTest::mousePress(window(), Qt::LeftButton, {}, grip);
        QTest::mouseMove(window(), grip + by / 2);
        QTest::mouseMove(window(), grip + by);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, grip + by);
        // The parts it uncovered repaint.
        QTest::qWait(20);
    }
};

}  // namespace

// Rules 0, 2 and 18 with trails off and on, a clearing, the anaglyph, the
// measure lines, obstacles shown and hidden, the panel dragged over the display
// and back, and a smaller window: each presentation's repaint by parts leaves
// the display as a repaint of the whole of it would.
TEST_F(DisplayDamage, EveryPresentationShowsWhatAFullRepaintShows) {
    // A sparse flock leaves most of the display alone, so the repaints are by parts.
    w().PopulationSize = 40;
    // Repaints at once rather than a frame after the last one.
    form->PaintBox1->SinceLastPaint = [] { return qint64{1} << 40; };
    // Counts the repaints by parts, so that the test is seen to cover them.
    int byParts = 0;
    const auto take = form->PaintBox1->RepaintArea;
    ASSERT_TRUE(take);
    form->PaintBox1->RepaintArea = [&byParts, take] {
        QRegion area = take();
        byParts += !area.isEmpty();
        return area;
    };
    form->GroupBoxControls->move(w().WorldWidth / 2, w().WorldHeight / 2);
    for (const int rule : {0, 2, 18}) {
        SCOPED_TRACE(::testing::Message() << "rule " << rule);
        form->AgentSettings.RadioGroupRules->SetItemIndex(rule);
        w().PopulationSize = 40;
        Pick(form->Visualization.RadioGroupTrail, 0);
        ASSERT_NO_FATAL_FAILURE(Steps("trails off", 6));
        Pick(form->Visualization.RadioGroupTrail, 1);
        ASSERT_NO_FATAL_FAILURE(Steps("trails on", 6));
        Click(form->TimeSpace.ButtonClear);
        ASSERT_NO_FATAL_FAILURE(Steps("after clearing", 3));
        Pick(form->Visualization.RadioGroupTrail, 0);
    }

    form->Visualization.TrackBarMeasureRadius->SetPosition(60);
    ASSERT_NO_FATAL_FAILURE(Steps("measure lines", 4));
    form->Visualization.TrackBarMeasureRadius->SetPosition(25);
    ASSERT_NO_FATAL_FAILURE(Steps("measure lines moved in", 3));

    Pick(form->Visualization.RadioGroupColor, 11);
    ASSERT_TRUE(w().Stereo3D);
    ASSERT_NO_FATAL_FAILURE(Steps("anaglyph", 5));
    Pick(form->Visualization.RadioGroupColor, 1);

    // Obstacles placed by Ctrl+clicks on free parts of the display, then hidden.
    form->AgentSettings.RadioGroupObstacles->SetItemIndex(1);
    for (const QPoint at : {QPoint(60, 60), QPoint(300, 80)}) {
        QTest::mouseClick(window(), Qt::LeftButton, Qt::ControlModifier, at);
    }
    ASSERT_TRUE(form->Shape1->isVisible());
    ASSERT_NO_FATAL_FAILURE(Steps("obstacles shown", 4));
    form->AgentSettings.RadioGroupObstacles->SetItemIndex(0);
    ASSERT_FALSE(form->Shape1->isVisible());
    QTest::qWait(20);
    ASSERT_NO_FATAL_FAILURE(ExpectShownEqualsFullRepaint("obstacles just hidden", 0));
    ASSERT_NO_FATAL_FAILURE(Steps("obstacles hidden", 3));

    // The panel over the middle of the display, then most of the way back.
    ASSERT_NO_FATAL_FAILURE(DragPanel(-QPoint(w().WorldWidth / 4, w().WorldHeight / 4)));
    ASSERT_NO_FATAL_FAILURE(ExpectShownEqualsFullRepaint("panel just dragged", 0));
    ASSERT_NO_FATAL_FAILURE(Steps("panel over the middle", 4));
    ASSERT_NO_FATAL_FAILURE(DragPanel(QPoint(w().WorldWidth / 5, w().WorldHeight / 6)));
    ASSERT_NO_FATAL_FAILURE(ExpectShownEqualsFullRepaint("panel dragged back", 0));
    ASSERT_NO_FATAL_FAILURE(Steps("panel dragged back", 4));

    // A smaller window: a smaller display and world.
    const QSize before = form->size();
    form->resize(before.width() - 120, before.height() - 90);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w().WorldWidth == form->PaintBox1->width(); }, 2000));
    QTest::qWait(20);
    ASSERT_EQ(Shown().size(), form->size());
    ASSERT_NO_FATAL_FAILURE(Steps("after the resize", 5));
    EXPECT_GT(byParts, 30);
}
