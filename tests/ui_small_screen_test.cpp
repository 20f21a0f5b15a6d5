// The window on a 1366x768 screen, smaller than the control panel: the panel's
// frame fits the screen and its groups scroll inside it, so that every control
// can be reached; on a screen that holds the panel nothing of this shows.

#include <gtest/gtest.h>

#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include "form_fixture.h"
#include "ui/panel_scroll.h"

using namespace swarm;
using namespace swarm::testing;

namespace {

struct SmallScreen : FormControlsTest {
    QWidget* Panel() { return form->GroupBoxControls; }
    QScrollBar* Bar() { return form->PanelScroller().Vertical(); }

    /// Where the widget shows, in the panel's coordinates.
    QRect InPanel(QWidget* w) { return {w->mapTo(Panel(), QPoint(0, 0)), w->size()}; }
    /// The widget lies wholly where the panel shows its groups.
    bool Shown(QWidget* w) { return form->PanelScroller().View().contains(InPanel(w)); }

    /// A real click at the widget's middle, delivered to whatever the window shows there.
    void ClickOnScreen(QWidget* w) {
        const QPoint at = w->mapTo(form.get(), w->rect().center());
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
    }

    /// Wheel notches over `over`, delivered as the window system's are: to the
    /// widget, then up its parents while ignored (a wheel event sent from code
    /// stops at its receiver).
    void Wheel(QWidget* over, int notches) {
        const QPoint spot = over->mapToGlobal(QPoint(over->width() / 2, 3));
        for (QWidget* w = over; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
            QWheelEvent e(w->mapFromGlobal(spot), spot, QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &e);
            if (e.isAccepted()) return;
        }
    }
};

TEST_F(SmallScreen, ThePanelFitsTheScreenWithRunStepStopInView) {
    ASSERT_EQ(form->screen()->availableGeometry(), QRect(0, 0, 1366, 768));
    const QRect frame = Panel()->geometry();
    EXPECT_EQ(frame.topLeft(), QPoint(24, 32)) << "at its designed place";
    EXPECT_EQ(frame.width(), 960) << "the screen is wide enough";
    EXPECT_EQ(frame.bottom() + 1, 768 - PanelScroll::kMargin);
    EXPECT_TRUE(Bar()->isVisible());
    EXPECT_FALSE(form->PanelScroller().Horizontal()->isVisible());
    EXPECT_EQ(Bar()->value(), 0);
    for (QWidget* w :
         {static_cast<QWidget*>(form->TimeSpace.ButtonRun), static_cast<QWidget*>(form->TimeSpace.ButtonStep),
          static_cast<QWidget*>(form->TimeSpace.ButtonStop)}) {
        EXPECT_TRUE(Shown(w)) << w->objectName().toStdString();
    }
    EXPECT_FALSE(Shown(form->Files.ButtonSavePopulation)) << "the bottom groups are below the frame";
    // The groups keep their designed places until scrolled.
    EXPECT_EQ(form->TrackProbe.GroupBox7->pos(), QPoint(17, 800));
}

// Scrolled to the end with the wheel, the bottom groups show and take real
// clicks; the caption stays in place and still drags the panel.
TEST_F(SmallScreen, TheWheelScrollsTheGroupsUnderTheCaption) {
    Wheel(Panel(), -1);
    EXPECT_EQ(Bar()->value(), 60);
    // Over a group's items: the wheel reaches the panel.
    Wheel(form->AgentSettings.RadioGroupRules->Button(3), -50);
    EXPECT_EQ(Bar()->value(), Bar()->maximum());
    EXPECT_EQ(Bar()->maximum(), 910 - Panel()->height());
    EXPECT_TRUE(Shown(form->Files.ButtonSavePopulation));
    EXPECT_TRUE(Shown(form->TrackProbe.GroupBox7));
    EXPECT_FALSE(Shown(form->TimeSpace.ButtonRun));

    dialogs.saveAnswer.reset();
    ClickOnScreen(form->Files.ButtonSavePopulation);
    EXPECT_EQ(dialogs.saveAsked.size(), 1u) << "the Agents group's Save took the click";

    // The scrolled-away Run button does not cover the caption: a press there drags the panel.
    const QPoint caption = Panel()->pos() + QPoint(30, 8);
    EXPECT_EQ(form->childAt(caption), Panel());
    QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, caption);
    EXPECT_TRUE(form->PanelDragging);
    QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, caption);

    Wheel(Panel(), 50);
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_TRUE(Shown(form->TimeSpace.ButtonRun));
    EXPECT_EQ(form->TimeSpace.GroupBox11->pos(), QPoint(13, 25));
}

TEST_F(SmallScreen, TheFocusIsScrolledIntoView) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QWidget* low = form->TrackProbe.EditAgentToTrack;
    low->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return low->hasFocus(); }, 1000));
    EXPECT_GT(Bar()->value(), 0);
    EXPECT_TRUE(Shown(low));
    form->TimeSpace.ButtonRun->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->TimeSpace.ButtonRun->hasFocus(); }, 1000));
    EXPECT_TRUE(Shown(form->TimeSpace.ButtonRun));
}

// On a screen that holds the panel, it is as designed: no bar, no group moved or cut.
TEST_F(SmallScreen, AScreenThatHoldsThePanelLeavesItAsDesigned) {
    Wheel(Panel(), -3);
    form->FitPanel(QRect(0, 0, 1920, 1080));
    EXPECT_EQ(Panel()->geometry(), QRect(24, 32, 960, 910));
    EXPECT_FALSE(form->PanelScroller().Scrolling());
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_FALSE(form->PanelScroller().Horizontal()->isVisible());
    for (QWidget* group : Panel()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QScrollBar*>(group) != nullptr) continue;
        EXPECT_TRUE(group->mask().isEmpty()) << group->objectName().toStdString();
    }
    EXPECT_EQ(form->TimeSpace.GroupBox11->pos(), QPoint(13, 25));
    EXPECT_EQ(form->TrackProbe.GroupBox7->pos(), QPoint(17, 800));

    // Narrower and shorter than the panel: both bars.
    form->FitPanel(QRect(0, 0, 800, 600));
    EXPECT_EQ(Panel()->size(), QSize(800 - 24 - PanelScroll::kMargin, 600 - 32 - PanelScroll::kMargin));
    EXPECT_TRUE(Bar()->isVisible());
    EXPECT_TRUE(form->PanelScroller().Horizontal()->isVisible());
}

}  // namespace
