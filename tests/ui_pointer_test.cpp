/*
 * Tests how the main form turns mouse presses, moves and keys into actions on the world and its
 * controls. The events go through the form's native window with QTest, so the platform's own
 * routing picks the child under the pointer and marks double clicks. The Display fixture opens a
 * fresh form and moves the control panel to the bottom right quarter, leaving P free above the
 * display. HeldSet predicts a whole Observed snapshot from a list of gestures and compares it with
 * what one press leaves behind. Gestures and PickNearest call GestureOf and PickNearestAgent
 * directly, without a form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include "core/drawer.h"
#include "form_fixture.h"
#include "ui/Unit1.h"
#include "ui/pointer.h"

using namespace swarm;
using swarm::testing::FormTest;

namespace {

// Presses and moves go through the window, as the platform delivers them: the
// window finds the control under the pointer and spots double clicks itself.
struct Display : FormTest {
    int W = 0, H = 0;
    // With the panel's corner at (W/2, H/2), a quarter of each size lies up and left of it: a
    // world of 800 by 600 gives a panel at (400, 300) and P at (200, 150).
    QPoint P;  // a free spot of the display

    void SetUp() override { Open(); }

    // Called once by SetUp and again at the start of each HeldSet case, so every case starts from
    // a newly opened form; the assert leaves Open early if the form fails to open.
    void Open() {
        ASSERT_NO_FATAL_FAILURE(OpenForm());
        W = w().WorldWidth;
        H = w().WorldHeight;
        // The panel to the bottom right quarter leaves the rest of the display free.
        form->GroupBoxControls->move(W / 2, H / 2);
        P = QPoint(W / 4, H / 4);
        // Emptied here so that a check on dialogs.errors sees only the errors raised after this
        // Open.
        dialogs.errors.clear();
    }

    QWindow* window() { return form->windowHandle(); }

    // Sends a press and its release at a point in window coordinates.
    void Click(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint at) { QTest::mouseClick(window(), b, m, at); }
    void Move(QPoint at) { QTest::mouseMove(window(), at); }
    void Key(Qt::Key key, Qt::KeyboardModifiers m = {}) { QTest::keyClick(window(), key, m); }

    /// Exactly these agents, still, at these places; tags are their indices.
    void Place(const std::vector<QPointF>& places) {
        // Agents past the list are left as they were, but they fall outside PopulationSize.
        w().PopulationSize = static_cast<int>(places.size());
        for (size_t i = 0; i < places.size(); ++i) {
            Agent& a = w().Agents[i];
            // Setting the previous position equal to the current one and the step to zero keeps
            // each agent still where it was placed.
            a.X = a.PrevX = places[i].x();
            a.Y = a.PrevY = places[i].y();
            a.DX = a.DY = 0;
            a.Tag = static_cast<int>(i);
        }
    }
};

using HeldSet = Display;
using Obstacles = Display;
using Cursor = Display;
using Pick = Display;
using ArrowKeys = Display;

// What the seven gestures can change, read back from the window.
struct Observed {
    bool fixed;
    int cursorX, cursorY;
    int musician1, musician2, picked;
    TColor color7;
    int obstacleClicks;
    bool shape1Shown;
    QPoint shape1At;
    bool panelShown;
    int tracked;
    QString probedTag;
    bool launched;
    // The defaulted comparison checks every field, so a single EXPECT_EQ covers all seven
    // gestures' effects at once.
    bool operator==(const Observed&) const = default;
};

Observed Observe(TForm1& f) {
    const World& w = f.world();
    const Agent& a2 = w.Agents[2];
    // Launch is detected only through agent 2 ending exactly 20 pixels from the cursor, within
    // 1e-6; in HeldSet agent 2 starts at (P.x() + 320, P.y() + 200), far from that ring.
    const double ring = std::hypot(static_cast<double>(a2.X - w.CursorX), static_cast<double>(a2.Y - w.CursorY));
    return {w.CursorFixed,
            w.CursorX,
            w.CursorY,
            w.Musician1,
            w.Musician2,
            w.PickedAgent,
            w.Agents[7].Color,
            w.ObstacleClickCount,
            f.Shape1->isVisibleTo(&f),
            f.Shape1->pos(),
            f.GroupBoxControls->isVisibleTo(&f),
            f.TrackProbe.TrackBarTrackAgent->Position(),
            f.TrackProbe.EditWho->Text(),
            std::abs(ring - 20) < 1e-6};
}

}  // namespace

// Each gesture needs its exact held set: an extra button, an extra modifier or the double-click
// mark gives None, as the ssLeft | ssDouble and ssShift | ssCtrl | ssLeft rows show.
TEST(Gestures, EachRowMatchesItsExactSetOnly) {
    struct Case {
        TShiftState held;
        PointerGesture gesture;
    };
    const Case cases[] = {
        {ssLeft, PointerGesture::FixCursor},
        {ssShift | ssLeft, PointerGesture::AppointMusician},
        {ssAlt | ssLeft, PointerGesture::ColorAgent},
        {ssCtrl | ssLeft, PointerGesture::NextObstacle},
        {ssMiddle, PointerGesture::TogglePanel},
        {ssShift | ssMiddle, PointerGesture::ProbeAgent},
        {ssCtrl | ssMiddle, PointerGesture::LaunchFromCursor},
        {0, PointerGesture::None},
        {ssRight, PointerGesture::None},
        {ssLeft | ssDouble, PointerGesture::None},
        {ssMiddle | ssDouble, PointerGesture::None},
        {ssShift | ssCtrl | ssLeft, PointerGesture::None},
        {ssShift | ssAlt | ssMiddle, PointerGesture::None},
        {ssLeft | ssRight, PointerGesture::None},
        {ssLeft | ssMiddle, PointerGesture::None},
        {ssShift, PointerGesture::None},
        {ssCtrl | ssRight, PointerGesture::None},
    };
    // Streaming the held set names the failing row.
    for (const Case& c : cases) EXPECT_EQ(GestureOf(c.held), c.gesture) << c.held;
}

TEST_F(HeldSet, EachSetRunsItsRowOrNothingAndThePictureIsPresented) {
    enum class Extra { None, Double, HoldLeftFirst };
    struct Case {
        const char* what;
        Qt::MouseButton button;
        Qt::KeyboardModifiers keys;
        Extra extra;
        std::vector<PointerGesture> expected;  // what the whole gesture does, in order
    };
    using G = PointerGesture;
    // A double click runs its gesture only once, because the second press carries ssDouble and
    // maps to None; likewise Left held and then Middle makes ssLeft | ssMiddle, which is None, so
    // only the first press's FixCursor counts.
    const Case cases[] = {
        {"left", Qt::LeftButton, {}, Extra::None, {G::FixCursor}},
        {"shift-left", Qt::LeftButton, Qt::ShiftModifier, Extra::None, {G::AppointMusician}},
        {"alt-left", Qt::LeftButton, Qt::AltModifier, Extra::None, {G::ColorAgent}},
        {"ctrl-left", Qt::LeftButton, Qt::ControlModifier, Extra::None, {G::NextObstacle}},
        {"wheel", Qt::MiddleButton, {}, Extra::None, {G::TogglePanel}},
        {"shift-wheel", Qt::MiddleButton, Qt::ShiftModifier, Extra::None, {G::ProbeAgent}},
        {"ctrl-wheel", Qt::MiddleButton, Qt::ControlModifier, Extra::None, {G::LaunchFromCursor}},
        {"right", Qt::RightButton, {}, Extra::None, {}},
        {"shift-ctrl-left", Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, Extra::None, {}},
        {"alt-ctrl-wheel", Qt::MiddleButton, Qt::AltModifier | Qt::ControlModifier, Extra::None, {}},
        // The second press of a fast double click carries the double-click mark.
        {"double left", Qt::LeftButton, {}, Extra::Double, {G::FixCursor}},
        {"double wheel", Qt::MiddleButton, {}, Extra::Double, {G::TogglePanel}},
        // Left held, then the wheel: the second press holds two buttons.
        {"left held, wheel", Qt::MiddleButton, {}, Extra::HoldLeftFirst, {G::FixCursor}},
        {"left held, right", Qt::RightButton, {}, Extra::HoldLeftFirst, {G::FixCursor}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        // Agent 7 right by the press, the rest far off; colours are the agents' own.
        std::vector<QPointF> places;
        // Agents 0 to 9 lie on a row from P.x() + 300 to P.x() + 390 at P.y() + 200; agent 7 is
        // then moved to 2.5 right of and 3.5 above P, a taxicab distance of 6, so every pick at P
        // chooses agent 7.
        for (int i = 0; i < 10; ++i) places.emplace_back(P.x() + 300 + 10 * i, P.y() + 200);
        places[7] = QPointF(P.x() + 2.5, P.y() - 3.5);
        Place(places);
        w().ColorMode = 0;
        // Agent 7's own colour differs from SelectedColor, so a ColorAgent press shows as a change
        // from 0x0000FF to 0x123456.
        w().SelectedColor = 0x123456;
        w().Agents[7].Color = 0x0000FF;

        // What each gesture alone should leave, from what the window shows now.
        Observed want = Observe(*form);
        // The expected snapshot is the fresh one with each listed gesture applied in order.
        for (G g : c.expected) {
            switch (g) {
                case G::FixCursor:
                    want.fixed = !want.fixed;
                    // Only fixing moves the cursor to the press; freeing leaves it where it was,
                    // as the Cursor test checks.
                    if (want.fixed) want.cursorX = P.x(), want.cursorY = P.y();
                    break;
                case G::AppointMusician:
                    // The old player 1 becomes player 2 and the picked agent becomes player 1.
                    want.musician2 = want.musician1;
                    want.musician1 = 7;
                    break;
                case G::ColorAgent:
                    want.picked = 7;
                    want.color7 = 0x123456;
                    break;
                case G::NextObstacle:
                    want.obstacleClicks += 1;
                    want.shape1Shown = true;
                    // The first obstacle shape's top-left corner lies 15 pixels up and left of the
                    // press.
                    want.shape1At = P - QPoint(15, 15);
                    break;
                case G::TogglePanel: want.panelShown = !want.panelShown; break;
                case G::ProbeAgent:
                    want.picked = 7;
                    want.tracked = 7;
                    want.probedTag = QStringLiteral("7");
                    break;
                case G::LaunchFromCursor: want.launched = true; break;
                case G::None: break;
            }
        }

        form->drawer().RefreshDisplay();
        // The drawer has to read blank right after RefreshDisplay, so the non-blank check below
        // can only be met by what the press itself presents.
        ASSERT_TRUE(form->drawer().IsBlank());
        switch (c.extra) {
            case Extra::None: QTest::mousePress(window(), c.button, c.keys, P); break;
            case Extra::Double: QTest::mouseDClick(window(), c.button, c.keys, P); break;
            case Extra::HoldLeftFirst:
                QTest::mousePress(window(), Qt::LeftButton, c.keys, P);
                // Refreshing between the two presses makes the later check show that the second
                // press, which maps to None, still presents the picture.
                form->drawer().RefreshDisplay();
                QTest::mousePress(window(), c.button, c.keys, P);
                break;
        }
        EXPECT_FALSE(form->drawer().IsBlank()) << "every press presents the picture";
        // The presented picture has to be exactly the buffer's image.
        EXPECT_EQ(form->drawer().Picture(), form->drawer().Buffer().Image());
        if (c.extra == Extra::HoldLeftFirst) QTest::mouseRelease(window(), Qt::LeftButton, c.keys, P);
        // No release follows a double click; the other cases release every button they pressed.
        if (c.extra != Extra::Double) QTest::mouseRelease(window(), c.button, c.keys, P);
        // Hidden after every case, so no open menu sits over the form when the snapshot is taken
        // or the next case presses.
        form->PopupMenu1->hide();
        EXPECT_EQ(Observe(*form), want);
        EXPECT_TRUE(dialogs.errors.empty());
    }
}

TEST_F(Obstacles, FiveCtrlLeftClicksPlaceThreeShapesHideThemAndStartAgain) {
    const std::vector<QPoint> clicks{{40, 40}, {260, 50}, {60, 260}, {200, 200}, {100, 120}};
    // The three shapes have fixed sizes, a gray brush and the form as their parent, all checked
    // before any click.
    const QSize sizes[] = {{188, 170}, {60, 329}, {321, 73}};
    TShape* const shapes[] = {form->Shape1, form->Shape2, form->Shape3};
    for (int s = 0; s < 3; ++s) {
        EXPECT_FALSE(shapes[s]->isVisibleTo(form.get())) << "hidden at start";
        EXPECT_EQ(shapes[s]->size(), sizes[s]);
        EXPECT_EQ(shapes[s]->BrushColor(), 0x808080u);
        EXPECT_EQ(shapes[s]->parentWidget(), form.get());
    }
    // Each row: which shapes show after that click.
    const bool shown[5][3] = {
        {true, false, false}, {true, true, false}, {true, true, true}, {false, false, false}, {true, false, false}};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        // Placed shapes can lie under the next click: keep them out of the way.
        Click(Qt::LeftButton, Qt::ControlModifier, clicks[k]);
        // The count runs 1, 2, 3, 4, 1 over the five clicks: the fourth click hides all three
        // shapes and the fifth starts again with the first.
        EXPECT_EQ(w().ObstacleClickCount, k % 4 + 1);
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(shapes[s]->isVisibleTo(form.get()), shown[k][s]) << s;
            EXPECT_EQ(w().Obstacles[s].Visible, shown[k][s]) << s;
        }
        if (k < 3 || k == 4) {
            // For k = 0, 1, 2 and 4 this is shape 0, 1, 2 and 0; the fifth click at (100, 120)
            // puts Shape1's corner at (85, 105).
            const int s = k % 4;
            const QPoint corner = clicks[k] - QPoint(15, 15);
            EXPECT_EQ(shapes[s]->pos(), corner);
            EXPECT_EQ(QPoint(w().Obstacles[s].Left, w().Obstacles[s].Top), corner);
            // Above the display, below the panel.
            EXPECT_EQ(form->childAt(corner + QPoint(5, 5)), shapes[s]);
        }
    }
    // The panel stays above a shape that reaches under it.
    const QPoint underPanel = form->GroupBoxControls->pos() + QPoint(3, 40);
    // This is the sixth click, so Shape2 is placed with its corner at underPanel - (20, 20); being
    // 60 wide and 329 tall, it reaches under underPanel, which the panel must still cover.
    Click(Qt::LeftButton, Qt::ControlModifier, underPanel - QPoint(20, 20) + QPoint(15, 15));
    ASSERT_TRUE(form->Shape2->isVisibleTo(form.get()));
    EXPECT_NE(form->childAt(underPanel), form->Shape2);

    // A step keeps them on top and acts on the world's rectangles.
    QTest::mouseClick(form->TimeSpace.ButtonStep, Qt::LeftButton);
    // The point (90, 110) lies inside Shape1 at (85, 105), so after the step the shape is still
    // the topmost child there.
    EXPECT_EQ(form->childAt(clicks[4] - QPoint(10, 10)), form->Shape1);

    // "N" hides the shapes; "Y" shows none by itself.
    w().ObstaclesOn = true;
    // Setting index 1 first makes the following SetItemIndex(0) an actual change of the index
    // rather than a repeat.
    form->AgentSettings.RadioGroupObstacles->SetItemIndex(1);
    form->AgentSettings.RadioGroupObstacles->SetItemIndex(0);
    for (TShape* s : shapes) EXPECT_FALSE(s->isVisibleTo(form.get()));
    form->AgentSettings.RadioGroupObstacles->SetItemIndex(1);
    for (TShape* s : shapes) EXPECT_FALSE(s->isVisibleTo(form.get()));
}

TEST_F(Obstacles, PressesAndMovesOverAShownShapeOrThePanelDoNotReachTheDisplay) {
    Click(Qt::LeftButton, Qt::ControlModifier, P);
    ASSERT_EQ(w().ObstacleClickCount, 1);
    // Shape1's corner is at P - (15, 15) and it is 188 by 170, so P + (30, 30) lies well inside
    // it.
    const QPoint onShape = P + QPoint(30, 30);
    ASSERT_EQ(form->childAt(onShape), form->Shape1);
    const QPoint onPanel = form->GroupBoxControls->pos() + QPoint(5, 40);
    ASSERT_EQ(form->childAt(onPanel), form->GroupBoxControls);

    Move(P - QPoint(40, 40));
    ASSERT_EQ(QPoint(w().CursorX, w().CursorY), P - QPoint(40, 40)) << "a move over the display";
    for (QPoint over : {onShape, onPanel}) {
        SCOPED_TRACE(over.x());
        Move(over);
        // A move over the shape or the panel leaves the cursor at the last point that was over the
        // display.
        EXPECT_EQ(QPoint(w().CursorX, w().CursorY), P - QPoint(40, 40));
        Click(Qt::LeftButton, Qt::ControlModifier, over);
        // None of the gestures takes effect: no second shape, no fixed cursor, and the panel stays
        // shown.
        EXPECT_EQ(w().ObstacleClickCount, 1);
        EXPECT_FALSE(form->Shape2->isVisibleTo(form.get()));
        Click(Qt::LeftButton, {}, over);
        EXPECT_FALSE(w().CursorFixed);
        Click(Qt::MiddleButton, {}, over);
        EXPECT_TRUE(form->GroupBoxControls->isVisible());
    }
}

TEST_F(Cursor, FollowsThePointerUntilFixedAndStaysWhereFixedWhenFreed) {
    Move({50, 60});
    EXPECT_EQ(QPoint(w().CursorX, w().CursorY), QPoint(50, 60));
    Click(Qt::LeftButton, {}, {70, 80});
    EXPECT_TRUE(w().CursorFixed);
    EXPECT_EQ(QPoint(w().CursorX, w().CursorY), QPoint(70, 80));
    Move({90, 100});
    EXPECT_EQ(QPoint(w().CursorX, w().CursorY), QPoint(70, 80)) << "fixed";
    // Freeing takes nothing from the freeing click; the next move does.
    Click(Qt::LeftButton, {}, {110, 120});
    EXPECT_FALSE(w().CursorFixed);
    // The freeing click at (110, 120) leaves the cursor at the fixed point (70, 80).
    EXPECT_EQ(QPoint(w().CursorX, w().CursorY), QPoint(70, 80));
    Move({130, 140});
    EXPECT_EQ(QPoint(w().CursorX, w().CursorY), QPoint(130, 140));

    // The wheel click hides the panel and shows it again.
    Click(Qt::MiddleButton, {}, P);
    EXPECT_FALSE(form->GroupBoxControls->isVisible());
    Click(Qt::MiddleButton, {}, P);
    EXPECT_TRUE(form->GroupBoxControls->isVisible());
}

TEST(PickNearest, TruncatedTaxicabStrictlyBelowTheLimitLowestIndexOnTies) {
    auto w = std::make_unique<World>();
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> agents;
        int previous;
        int want;
    };
    // The press is at (100, 100).
    const Case cases[] = {
        {"nearest", {{300, 100}, {110, 95}, {90, 90}}, 0, 1},
        {"a tie goes to the lower index", {{110, 100}, {100, 90}, {95, 105}}, 9, 0},
        {"truncated distances tie: 10.9 at index 1 beats 10.2 at index 2",
         {{500, 500}, {110.9, 100}, {100, 110.2}},
         9,
         1},
        {"999.9 is found", {{600, 599.9}}, 9, 0},
        {"1000 is not", {{600, 600}, {1100, 100}}, 9, 9},
        {"far off or not a number", {{1e30, 0}, {-1e300, 1e300}, {NAN, 100}, {INFINITY, 100}}, 4, 4},
        {"negative side", {{-50, 100}, {250, 100}}, 9, 0},
    };
    for (const Case& c : cases) {
        w->PopulationSize = static_cast<int>(c.agents.size());
        for (size_t i = 0; i < c.agents.size(); ++i) {
            w->Agents[i].X = c.agents[i].first;
            w->Agents[i].Y = c.agents[i].second;
        }
        // The previous pick is returned whenever no active agent is strictly nearer than 1000.
        EXPECT_EQ(PickNearestAgent(*w, 100, 100, c.previous), c.want) << c.what;
    }
    // Only the active agents count.
    w->PopulationSize = 1;
    // Agent 0 is 4900 + 100 = 5000 away, and agent 1, though at the press, lies past
    // PopulationSize, so the previous pick 3 comes back.
    w->Agents[0] = {};
    w->Agents[0].X = 5000;
    w->Agents[1].X = 100;
    w->Agents[1].Y = 100;
    EXPECT_EQ(PickNearestAgent(*w, 100, 100, 3), 3);
}

TEST_F(Pick, TiesAndTheLimitOnTheDisplay) {
    // Two agents at the same taxicab distance: the lower index is probed.
    Place({{P.x() + 300.0, P.y() + 0.0}, {P.x() + 6.0, P.y() + 4.0}, {P.x() - 3.0, P.y() - 7.0}});
    Click(Qt::MiddleButton, Qt::ShiftModifier, P);
    EXPECT_EQ(w().PickedAgent, 1);
    EXPECT_EQ(form->TrackProbe.EditWho->Text(), QStringLiteral("1"));
    EXPECT_EQ(form->TrackProbe.TrackBarTrackAgent->Position(), 1);

    // A world of 1920 by 1080 with every agent within 50 pixels of (0, 0) and
    // a press at (1900, 1000): nothing is nearer than 1000, so the agent of
    // the previous pick is probed again.
    form->setGeometry(0, 0, 1920, 1080);
    form->PaintBox1->setGeometry(0, 0, 1920, 1080);
    w().WorldWidth = 1920;
    w().WorldHeight = 1080;
    std::vector<QPointF> corner;
    // The 30 agents sit on a 6 by 5 grid with x from 0 to 40 and y from 0 to 36, so from (1900,
    // 1000) even the closest, (40, 36), is 1860 + 964 away.
    for (int i = 0; i < 30; ++i) corner.emplace_back(i % 6 * 8, i / 6 * 9);
    Place(corner);
    const QPoint far(1900, 1000);
    form->GroupBoxControls->move(0, 1070);  // out of the way of the far press
    // Changing agent 1's X after placing it shows that the probe reads the agent's current values
    // rather than those of the earlier pick.
    w().Agents[1].X = 17.25;
    Click(Qt::MiddleButton, Qt::ShiftModifier, far);
    EXPECT_EQ(w().PickedAgent, 1);
    EXPECT_EQ(form->TrackProbe.EditX->Text(), QStringLiteral("17.25")) << "probed again, with its values of now";

    // Musicians: player 1 is the agent clicked last, player 2 the one before;
    // with nothing in reach both players become the same agent.
    Place({{P.x() + 0.0, P.y() + 0.0}, {P.x() + 400.0, P.y() + 0.0}, {P.x() + 3.0, P.y() + 3.0}});
    ASSERT_EQ(w().Musician1, 0);
    ASSERT_EQ(w().Musician2, 15);
    // From P + (4, 4), agent 0 is 8 away and agent 2 is 2 away, so agent 2 becomes player 1 and
    // the old player 1, agent 0, becomes player 2.
    Click(Qt::LeftButton, Qt::ShiftModifier, P + QPoint(4, 4));
    EXPECT_EQ(w().Musician1, 2);
    EXPECT_EQ(w().Musician2, 0);
    Click(Qt::LeftButton, Qt::ShiftModifier, P + QPoint(400, 1));
    EXPECT_EQ(w().Musician1, 1);
    EXPECT_EQ(w().Musician2, 2);
    Place({{0, 0}, {1, 1}, {2, 2}});
    // Nothing is within 1000 of (1900, 1000), so the pick falls back to the previous agent, 1, and
    // player 2 takes the old player 1, which is also 1.
    Click(Qt::LeftButton, Qt::ShiftModifier, far);
    EXPECT_EQ(w().Musician1, 1);
    EXPECT_EQ(w().Musician2, 1);
}

TEST_F(ArrowKeys, SteerAgentZeroWithTheColourOfTheKey) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers keys;
        bool acts;
        TColor color;
        double dx, dy;
    };
    // Shift does not stop Up from acting, while the letter, Shift alone and PageUp leave agent 0
    // untouched.
    const Case cases[] = {
        {Qt::Key_Up, {}, true, 0xFFFF00, 0, -1},
        {Qt::Key_Down, {}, true, 0xFF00FF, 0, 1},
        {Qt::Key_Left, {}, true, 0x0000FF, -1, 0},
        {Qt::Key_Right, {}, true, 0x00FF00, 1, 0},
        {Qt::Key_Up, Qt::ShiftModifier, true, 0xFFFF00, 0, -1},
        {Qt::Key_A, {}, false, 0, 0, 0},
        {Qt::Key_Shift, {}, false, 0, 0, 0},
        {Qt::Key_PageUp, {}, false, 0, 0, 0},
    };
    // The key clicks go to the window, which hands them to the widget that has focus, here the
    // focus edit.
    form->TimeSpace.EditFocus->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Agent& a = w().Agents[0];
        a.Color = 0x010203;
        a.DX = 0.5;
        // Resetting before every key makes each check relative to known values; 0.5, -0.25 and
        // their sums with 1 or -1 are exact in binary, so exact equality holds.
        a.DY = -0.25;
        Key(c.key, c.keys);
        EXPECT_EQ(a.Color, c.acts ? c.color : 0x010203u);
        EXPECT_EQ(a.DX, 0.5 + c.dx);
        EXPECT_EQ(a.DY, -0.25 + c.dy);
    }
}

TEST_F(ArrowKeys, TheFocusedControlGetsTheKeyAsWell) {
    form->activateWindow();
    // The window has to be active for setFocus to give the track bar real keyboard focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->AgentSettings.TrackBarRadius->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form->AgentSettings.TrackBarRadius);
    const int radius = form->AgentSettings.TrackBarRadius->Position();
    Agent& a = w().Agents[0];
    const Real dy = a.DY;
    Key(Qt::Key_Up);
    EXPECT_EQ(a.Color, 0xFFFF00u);
    EXPECT_EQ(a.DY, dy - 1);
    // Only the size of the step is checked, because the test does not fix which way Up moves this
    // track bar.
    EXPECT_EQ(std::abs(form->AgentSettings.TrackBarRadius->Position() - radius), 1) << "the radius track bar moved too";
    // The sight radius follows the track bar's new position.
    EXPECT_EQ(w().SightRadius, form->AgentSettings.TrackBarRadius->Position());
}
