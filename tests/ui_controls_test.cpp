/*
 * Tests the wrapper controls (track bar, radio group, edit, panel) and their helpers. Change
 * handlers must fire only when a value really changes, and values must clamp to their range.
 * Handlers that set other controls run nested, in call order. Exceptions from handlers reach the
 * error sink once, through RunHandler. Colour and file-filter conversions are also checked.
 * Fixture tests parent every control to a fresh window, and ErrorCapture swaps in a recording
 * error sink for the test's lifetime.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/handler.h"

using namespace swarm;

namespace {

// Collects what reaches the error box while a test runs.
struct ErrorCapture {
    // Every message handed to the sink while this capture is installed, in arrival order.
    std::vector<QString> messages;
    // The sink that was active before this capture; the destructor puts it back so later tests see
    // the old sink.
    ErrorSink previous;
    ErrorCapture() {
        // SetErrorSink returns the sink it replaces. The lambda captures `this`, so the capture
        // must stay at one address while it is installed.
        previous = SetErrorSink([this](const QString& m) { messages.push_back(m); });
    }
    ~ErrorCapture() { SetErrorSink(std::move(previous)); }
};

// Members are destroyed in reverse order, so the error sink is restored before the window and the
// controls it owns are deleted.
struct ControlsFixture : ::testing::Test {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ErrorCapture errors;
    std::vector<std::string> log;

    // Tests that send real key or mouse input call this first, so the events land on an exposed,
    // visible window.
    void Show() {
        window->resize(400, 300);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
};

using TrackBarTest = ControlsFixture;
using RadioGroupTest = ControlsFixture;
using EditTest = ControlsFixture;
using HandlerChains = ControlsFixture;

}  // namespace

// Each case builds a fresh bar and attaches OnChange only after the starting position is set. Only
// the tested SetPosition is counted. Example: range 1..800 at 200, set 0, clamps to 1 and fires
// once; already at 1, set 0, stays 1 and fires nothing.
TEST_F(TrackBarTest, CodeChangesClampAndFireOnlyOnRealChange) {
    struct Case {
        const char* what;
        int min, max, start;
        int set;
        int wantPosition;
        int wantFires;
    };
    const Case cases[] = {
        {"inside the range", 0, 50, 10, 20, 20, 1},
        {"same position", 0, 50, 10, 10, 10, 0},
        {"below Min clamps", 1, 800, 200, 0, 1, 1},
        {"below Min already at Min", 1, 800, 1, 0, 1, 0},
        {"above Max clamps", 3, 700, 300, 900, 700, 1},
        {"above Max already at Max", 3, 700, 700, 701, 700, 0},
        {"negative range", -31400, 31400, 0, -40000, -31400, 1},
    };
    for (const Case& c : cases) {
        TTrackBar bar(window.get());
        bar.SetMin(c.min);
        bar.SetMax(c.max);
        bar.SetPosition(c.start);
        int fires = 0;
        bar.OnChange = [&] { ++fires; };
        bar.SetPosition(c.set);
        EXPECT_EQ(bar.Position(), c.wantPosition) << c.what;
        EXPECT_EQ(fires, c.wantFires) << c.what;
    }
}

// Shrinking the range past the position drags the position with it. From 0..750 at 600,
// SetMax(540) moves it to 540 and fires once; SetMax(700) leaves 600 and fires nothing.
TEST_F(TrackBarTest, NarrowingTheRangeMovesThePositionAndFires) {
    struct Case {
        const char* what;
        bool setMax;
        int value;
        int wantPosition;
        int wantFires;
    };
    // Range 0..750 with the position at 600.
    const Case cases[] = {
        {"Max below the position", true, 540, 540, 1},
        {"Max above the position", true, 700, 600, 0},
        {"Min above the position", false, 650, 650, 1},
        {"Min below the position", false, 100, 600, 0},
    };
    for (const Case& c : cases) {
        TTrackBar bar(window.get());
        bar.SetMax(750);
        bar.SetPosition(600);
        std::vector<int> seen;
        // Records the position as seen from inside the handler, to prove the clamp happens before
        // the notification.
        bar.OnChange = [&] { seen.push_back(bar.Position()); };
        if (c.setMax) {
            bar.SetMax(c.value);
        } else {
            bar.SetMin(c.value);
        }
        EXPECT_EQ(bar.Position(), c.wantPosition) << c.what;
        // ASSERT rather than EXPECT, so seen[0] is never read when the count is wrong.
        ASSERT_EQ(static_cast<int>(seen.size()), c.wantFires) << c.what;
        // The handler already sees the clamped position.
        if (!seen.empty()) {
            EXPECT_EQ(seen[0], c.wantPosition) << c.what;
        }
    }
}

// Created with new because the window owns and deletes it. Right arrow steps by one: 1 to 2 fires
// once, and a second press at Max changes nothing and fires nothing.
TEST_F(TrackBarTest, UserKeysFireOnceAndNotPastTheEnd) {
    auto* bar = new TTrackBar(window.get());
    bar->SetMin(0);
    bar->SetMax(2);
    bar->SetPosition(1);
    Show();
    int fires = 0;
    bar->OnChange = [&] { ++fires; };
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->Position(), 2);
    EXPECT_EQ(fires, 1);
    QTest::keyClick(bar, Qt::Key_Right);  // already at Max
    EXPECT_EQ(bar->Position(), 2);
    EXPECT_EQ(fires, 1);
}

// Four items laid out in four columns. An index past the last clamps to 3, and -1 clears the
// selection without a click. Setting 9 while already on 3 fires nothing.
TEST_F(RadioGroupTest, CodeIndexClampsAndClicksOnlyOnChange) {
    struct Case {
        const char* what;
        int start;
        int set;
        int wantIndex;
        int wantClicks;
    };
    const Case cases[] = {
        {"another item", 0, 2, 2, 1},       {"the selected item", 2, 2, 2, 0},
        {"past the last item", 0, 9, 3, 1}, {"past the last while on the last", 3, 9, 3, 0},
        {"none selected yet", -1, 1, 1, 1}, {"clearing the selection", 1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        TRadioGroup group(QStringLiteral(" Render Interval "),
                          {QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("1k")}, 4,
                          window.get());
        group.SetItemIndex(c.start);
        int clicks = 0;
        // -2 matches neither a valid index nor the cleared value -1, so a handler that never ran
        // is detectable.
        int seenIndex = -2;
        group.OnClick = [&] {
            ++clicks;
            seenIndex = group.ItemIndex();
        };
        group.SetItemIndex(c.set);
        EXPECT_EQ(group.ItemIndex(), c.wantIndex) << c.what;
        EXPECT_EQ(clicks, c.wantClicks) << c.what;
        if (clicks > 0) {
            EXPECT_EQ(seenIndex, c.wantIndex) << c.what;
        }
        // The buttons' checked states must agree with ItemIndex: exactly the selected one is
        // checked, and with -1 none is.
        for (int i = 0; i < group.Count(); ++i) {
            EXPECT_EQ(group.Button(i)->isChecked(), i == c.wantIndex) << c.what << " item " << i;
        }
    }
}

// A second mouse click on the already checked item 4 is not a change, so it adds no entry; the
// expected list is {4, 0}.
TEST_F(RadioGroupTest, UserClickOnAnotherItemClicksOnceAndOnTheSelectedNone) {
    auto* group = new TRadioGroup(
        QStringLiteral(" Space "),
        {QStringLiteral("Bounded"), QStringLiteral("Toroidal"), QStringLiteral("Infinite"),
         QStringLiteral("Evolve Ran"), QStringLiteral("Evolve CW"), QStringLiteral("Evolve LV")},
        2, window.get());
    group->setGeometry(0, 0, 240, 90);
    group->SetItemIndex(1);
    Show();
    std::vector<int> clicked;
    group->OnClick = [&] { clicked.push_back(group->ItemIndex()); };

    QTest::mouseClick(group->Button(4), Qt::LeftButton);
    QTest::mouseClick(group->Button(4), Qt::LeftButton);
    QTest::mouseClick(group->Button(0), Qt::LeftButton);
    EXPECT_EQ(clicked, (std::vector<int>{4, 0}));
}

// Six items in two columns give three rows. Items run down the first column before the second, so
// item 3 starts the second column at item 0's height.
TEST_F(RadioGroupTest, ItemsFillColumnsTopToBottom) {
    auto* group = new TRadioGroup(QStringLiteral(" Space "),
                                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                   QStringLiteral("e"), QStringLiteral("f")},
                                  2, window.get());
    group->setGeometry(0, 0, 240, 90);
    Show();
    // Three rows: a b c down the first column, d e f down the second.
    EXPECT_EQ(group->Button(0)->x(), group->Button(2)->x());
    EXPECT_LT(group->Button(0)->y(), group->Button(1)->y());
    EXPECT_GT(group->Button(3)->x(), group->Button(2)->x());
    EXPECT_EQ(group->Button(3)->y(), group->Button(0)->y());
}

// The group is only 30 pixels wider than the items' combined size hints. Equal quarters would clip
// the long item, so each column gets at least its item's hint width. The columns must be adjacent
// without gaps and end inside the group.
TEST_F(RadioGroupTest, ColumnsTooNarrowForAnItemTakeTheirWidestItem) {
    const QString longItem = QStringLiteral("3 Seek cursor (left-click fix/free)");
    auto* group = new TRadioGroup(QStringLiteral(" Rules "),
                                  {longItem, QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}, 4,
                                  window.get());
    const int need = group->Button(0)->sizeHint().width();
    const int others = 3 * group->Button(1)->sizeHint().width();
    group->setGeometry(0, 0, need + others + 30, 40);  // an even quarter would cut the long item
    Show();
    EXPECT_GE(group->Button(0)->width(), need);
    for (int i = 1; i < 4; ++i) {
        EXPECT_GE(group->Button(i)->width(), group->Button(i)->sizeHint().width()) << i;
        EXPECT_EQ(group->Button(i)->x(), group->Button(i - 1)->geometry().right() + 1) << i;
    }
    EXPECT_LE(group->Button(3)->geometry().right(), group->width());
}

// Numbers-only filtering must not swallow Ctrl+A. The typed 7 replaces the whole selection,
// leaving just "7".
TEST_F(EditTest, ShortcutsReachANumbersOnlyEdit) {
    auto* edit = new TEdit(QStringLiteral("300"), window.get());
    edit->SetNumbersOnly(true);
    Show();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("300"));
    QTest::keyClicks(edit, QStringLiteral("7"));
    EXPECT_EQ(edit->Text(), QStringLiteral("7"));
}

// SetText notifies only when the text differs. Setting "300" over "300" is silent, while an empty
// QString after "299" counts as a change.
TEST_F(EditTest, ProgramWritesFireOnlyForADifferentText) {
    TEdit edit(QStringLiteral("300"), window.get());
    std::vector<QString> seen;
    edit.OnChange = [&] { seen.push_back(edit.Text()); };
    edit.SetText(QStringLiteral("300"));
    edit.SetText(QStringLiteral("299"));
    edit.SetText(QStringLiteral("299"));
    edit.SetText(QString());
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("299"), QString()}));
}

// Each accepted keystroke fires once with the text so far. Typing "a1-b2 " into a numbers-only
// edit keeps only the digits, giving "1" then "12".
TEST_F(EditTest, EveryKeystrokeFiresAndNumbersOnlyRejectsOtherKeys) {
    struct Case {
        const char* what;
        bool numbersOnly;
        const char* typed;
        std::vector<QString> wantSeen;
    };
    const Case cases[] = {
        {"digits, one change each", true, "500", {"5", "50", "500"}},
        {"letters dropped", true, "a1-b2 ", {"1", "12"}},
        {"free edit takes anything", false, "a1", {"a", "a1"}},
    };
    for (const Case& c : cases) {
        // A fresh edit per case, deleted at the end so no earlier edit keeps a handler bound to a
        // finished iteration's locals. The window is shown only once.
        auto* edit = new TEdit(QString(), window.get());
        edit->SetNumbersOnly(c.numbersOnly);
        if (!window->isVisible()) Show();
        edit->setFocus();
        std::vector<QString> seen;
        edit->OnChange = [&] { seen.push_back(edit->Text()); };
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(seen, c.wantSeen) << c.what;
        delete edit;
    }
}

// The numbers-only filter applies to typed keys, not to SetText, so " 0" is kept as given.
TEST_F(EditTest, NumbersOnlyStillTakesAnyTextFromCode) {
    TEdit edit(QString(), window.get());
    edit.SetNumbersOnly(true);
    edit.SetText(QStringLiteral(" 0"));
    EXPECT_EQ(edit.Text(), QStringLiteral(" 0"));
}

// Setting "800" fires, and the handler finds it outside 3..700 and calls SetText("80"). That
// nested change fires again; 80 is in range, so size stays 80 and the chain ends.
TEST_F(EditTest, AnOutOfRangeValueRestoredFromTheHandlerFiresOnceMore) {
    // A size edit that puts the last good value back when the typed one is out of range.
    TEdit edit(QStringLiteral("80"), window.get());
    int size = 80;
    std::vector<QString> seen;
    edit.OnChange = [&] {
        seen.push_back(edit.Text());
        const int v = edit.Text().toInt();
        if (v >= 3 && v <= 700) {
            size = v;
        } else {
            edit.SetText(QString::number(size));
        }
    };
    edit.SetText(QStringLiteral("800"));
    EXPECT_EQ(edit.Text(), QStringLiteral("80"));
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("800"), QStringLiteral("80")}));
}

// a's handler runs b's click fully, including b's own change to c, before a's own SetText on c.
// Hence the order "c from b", then "c 1", then "a done". Later, SetPosition(1) repeats the current
// value and runs nothing. SetPosition(5) leaves b already on 1, so only a and c run.
TEST_F(HandlerChains, ChangesSetFromHandlersRunInOrderExactlyOnce) {
    auto* a = new TTrackBar(window.get());
    auto* b = new TRadioGroup(QStringLiteral(" B "), {QStringLiteral("x"), QStringLiteral("y")}, 2, window.get());
    auto* c = new TEdit(QStringLiteral("0"), window.get());
    a->SetMax(100);
    b->SetItemIndex(0);
    Show();
    a->OnChange = [&] {
        log.push_back("a " + std::to_string(a->Position()));
        b->SetItemIndex(1);
        c->SetText(QString::number(a->Position()));
        log.push_back("a done");
    };
    b->OnClick = [&] {
        log.push_back("b " + std::to_string(b->ItemIndex()));
        c->SetText(QStringLiteral("from b"));
    };
    c->OnChange = [&] { log.push_back("c " + c->Text().toStdString()); };

    QTest::keyClick(a, Qt::Key_Right);  // the user's change
    EXPECT_EQ(log, (std::vector<std::string>{"a 1", "b 1", "c from b", "c 1", "a done"}));

    log.clear();
    a->SetPosition(1);  // no change: nothing runs
    a->SetPosition(5);  // b is already 1: only a and c
    EXPECT_EQ(log, (std::vector<std::string>{"a 5", "c 5", "a done"}));
}

// The handler may move its own bar. Setting 3 makes it set 4, which fires once more; 4 is even, so
// the second call stops. The seen list is {3, 4}.
TEST_F(HandlerChains, AHandlerThatMovesItsOwnControlRunsOncePerRealChange) {
    TTrackBar bar(window.get());
    bar.SetMax(10);
    std::vector<int> seen;
    // Snap to even positions.
    bar.OnChange = [&] {
        seen.push_back(bar.Position());
        if (bar.Position() % 2 != 0) bar.SetPosition(bar.Position() + 1);
    };
    bar.SetPosition(3);
    EXPECT_EQ(bar.Position(), 4);
    EXPECT_EQ(seen, (std::vector<int>{3, 4}));
}

// b's throw unwinds through a's handler before "a after b" is logged and is reported once, at the
// outermost handler. Positions set before the throw stay.
TEST_F(HandlerChains, AnExceptionDownAChainEndsTheUsersHandlerAndReachesTheErrorBoxOnce) {
    auto* a = new TTrackBar(window.get());
    auto* b = new TTrackBar(window.get());
    a->SetMax(10);
    b->SetMax(10);
    Show();
    a->OnChange = [&] {
        b->SetPosition(a->Position());
        log.push_back("a after b");
    };
    b->OnChange = [&] { throw std::runtime_error("'x' is not a valid integer value"); };

    QTest::keyClick(a, Qt::Key_Right);
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages[0], QStringLiteral("'x' is not a valid integer value"));
    // The controls keep what the handlers set before the throw.
    EXPECT_EQ(a->Position(), 1);
    EXPECT_EQ(b->Position(), 1);
}

// A std::exception is reported by its message, and any other thrown value as an empty QString. A
// handler that returns normally, or a null one, reports nothing.
TEST(RunHandler, ReportsTheMessageOfWhateverIsThrown) {
    ErrorCapture errors;
    RunHandler([] { throw std::invalid_argument("bad value"); });
    RunHandler([] { throw 42; });
    RunHandler([] {});
    RunHandler(nullptr);
    EXPECT_EQ(errors.messages, (std::vector<QString>{QStringLiteral("bad value"), QString()}));
}

// Only the left button clicks. The clRed colour given to the panel shows as pure red in its Window
// palette role.
TEST_F(ControlsFixture, PanelClicksOnTheLeftButtonOnly) {
    auto* panel = new TPanel(QStringLiteral("Close"), clRed, window.get());
    panel->setGeometry(10, 10, 60, 28);
    Show();
    int clicks = 0;
    panel->OnClick = [&] { ++clicks; };
    QTest::mouseClick(panel, Qt::RightButton);
    QTest::mouseClick(panel, Qt::MiddleButton);
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(255, 0, 0));
}

// TColor keeps red in the low byte and blue in the high byte. 0x655E4B becomes red 0x4B, green
// 0x5E, blue 0x65. Each case is checked in both directions.
TEST(Colors, TColorIsBlueGreenRed) {
    struct Case {
        TColor c;
        QColor want;
    };
    const Case cases[] = {
        {0x655E4B, QColor(0x4B, 0x5E, 0x65)},
        {0x988D74, QColor(0x74, 0x8D, 0x98)},
        {clRed, QColor(255, 0, 0)},
        {clYellow, QColor(255, 255, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToQColor(c.c), c.want) << std::hex << c.c;
        EXPECT_EQ(ToTColor(c.want), c.c) << std::hex << c.c;
    }
}

// Each "description|pattern" pair becomes "description (pattern)", pairs are joined with ";;", and
// a ';' between patterns becomes a space. An empty filter stays empty.
TEST(Dialogs, FiltersBecomeQtFilters) {
    struct Case {
        const char* vcl;
        const char* qt;
    };
    const Case cases[] = {
        {"Bitmaps|*.bmp", "Bitmaps (*.bmp)"},
        {"Text|*.txt|All|*.*", "Text (*.txt);;All (*.*)"},
        {"Pictures|*.bmp;*.png", "Pictures (*.bmp *.png)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToQtFilter(QString::fromLatin1(c.vcl)), QString::fromLatin1(c.qt)) << c.vcl;
    }
}
