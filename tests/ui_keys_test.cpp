// The pop-up menu's keys on the real main window: shown beside the items,
// working wherever the focus is in the window but leaving text boxes their
// own keys; Space runs and stops; F11, "About Swarmlab"; and the file name
// "Save Set-up…" offers.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "form_fixture.h"
#include "persist/setup.h"
#include "persist/world_file.h"
#include "ui/Unit1.h"

using namespace swarm;
using namespace swarm::testing;

namespace {

struct KeysTest : FormControlsTest {
    QTemporaryDir dir;

    void BeforeShow() override { form->activateWindow(); }

    void SetUp() override {
        FormControlsTest::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    /// A key pressed with `focus` holding the keyboard focus.
    void Press(QWidget* focus, QKeyCombination key) {
        focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return focus->hasFocus(); }, 1000)) << "no focus";
        QTest::keyClick(focus, key.key(), key.keyboardModifiers());
    }

    void After(int ms, std::function<void()> action) { QTimer::singleShot(ms, form.get(), std::move(action)); }

    /// Picks the item in the pop-up menu opened with a right click on the display.
    void PickFromMenu(QAction* item) {
        QTest::mouseClick(form->PaintBox1, Qt::RightButton, {}, {10, 10});
        ASSERT_TRUE(form->PopupMenu1->isVisible());
        const QRect at = form->PopupMenu1->actionGeometry(item);
        ASSERT_FALSE(at.isEmpty());
        QTest::mouseClick(form->PopupMenu1, Qt::LeftButton, {}, at.center());
    }
};

TEST_F(KeysTest, MenuItemsShowThePlatformsKeys) {
    struct Case {
        const char* item;
        QAction* TForm1::*action;
        QKeySequence key;
    };
    const Case cases[] = {
        {"Run", &TForm1::Exit1, QKeySequence(Qt::Key_Space)},
        {"Open Set-up…", &TForm1::OpenSetup1, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"Save Set-up…", &TForm1::SaveSetup1, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"Copy Set-up", &TForm1::CopySetup1, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"Paste Set-up", &TForm1::PasteSetup1, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"Record Video…", &TForm1::RecordVideo1, QKeySequence(Qt::CTRL | Qt::Key_R)},
        {"Exit", &TForm1::Exit2, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"Full Screen", &TForm1::FullScreen1, QKeySequence(Qt::Key_F11)},
    };
    for (const Case& c : cases) {
        QAction* a = (*form).*(c.action);
        EXPECT_EQ(a->text(), QString::fromUtf8(c.item));
        EXPECT_EQ(a->shortcut(), c.key) << c.item;
        EXPECT_TRUE(a->isShortcutVisibleInContextMenu()) << c.item;
        EXPECT_TRUE(form->PopupMenu1->actions().contains(a)) << c.item;
    }
    EXPECT_TRUE(form->Step1->shortcut().isEmpty()) << "Stop takes Space only while the world runs";
    EXPECT_EQ(form->About1->text(), QStringLiteral("About Swarmlab"));
}

// Ctrl+O asks for a set-up wherever the focus is: on a button, a track bar,
// a radio item, a read-only counter, the Reset button's "Focus" box.
TEST_F(KeysTest, KeysWorkWhereverTheFocusIsInTheWindow) {
    struct Case {
        const char* what;
        std::function<QWidget*(TForm1&)> focus;
    };
    const Case cases[] = {
        {"Run button", [](TForm1& f) -> QWidget* { return f.TimeSpace.ButtonRun; }},
        {"track bar", [](TForm1& f) -> QWidget* { return f.AgentSettings.TrackBarRadius; }},
        {"radio item", [](TForm1& f) -> QWidget* { return f.TimeSpace.RadioGroupSpace->Button(1); }},
        {"read-only counter", [](TForm1& f) -> QWidget* { return f.TimeSpace.EditIterations; }},
        {"Focus after Reset", [](TForm1& f) -> QWidget* { return f.TimeSpace.EditFocus; }},
    };
    for (const Case& c : cases) {
        dialogs.openAsked.clear();
        Press(c.focus(*form), Qt::CTRL | Qt::Key_O);
        EXPECT_EQ(dialogs.openAsked.size(), 1u) << c.what;
    }
}

// A text box keeps its own copy, paste and space; the set-up is not copied,
// nothing is pasted, the world does not run.
TEST_F(KeysTest, EditsKeepTheirKeys) {
    TEdit* edit = form->TrackProbe.EditAgentToTrack;
    ASSERT_FALSE(edit->isReadOnly());
    edit->SetText(QStringLiteral("12"));
    QApplication::clipboard()->setText(QStringLiteral("34"));
    Press(edit, Qt::CTRL | Qt::Key_A);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12")) << "the edit copied its text, not the set-up";
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), QStringLiteral("12"));
    EXPECT_TRUE(dialogs.errors.empty()) << "no set-up pasted";
    const int iterations = w().IterationCount;
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_EQ(w().IterationCount, iterations);
    EXPECT_EQ(form->RunDepth(), 0);
}

// Space runs the stopped world and stops the running one; the menu shows it
// beside "Run" while stopped and beside "Stop" while running.
TEST_F(KeysTest, SpaceRunsAndStops) {
    QWidget* focus = form->TimeSpace.ButtonStep;
    int depthWhileRunning = -1;
    QKeySequence stopKeyWhileRunning, runKeyWhileRunning;
    After(300, [&] {
        depthWhileRunning = form->RunDepth();
        stopKeyWhileRunning = form->Step1->shortcut();
        runKeyWhileRunning = form->Exit1->shortcut();
        QTest::keyClick(focus, Qt::Key_Space);
    });
    // A safety net: a Space that did not stop leaves the test failing, not hanging.
    After(5000, [&] { w().Stopped = true; });
    Press(focus, Qt::Key_Space);  // returns when the run ends
    EXPECT_EQ(depthWhileRunning, 1);
    EXPECT_EQ(stopKeyWhileRunning, QKeySequence(Qt::Key_Space));
    EXPECT_TRUE(runKeyWhileRunning.isEmpty());
    EXPECT_TRUE(w().Stopped);
    EXPECT_GT(w().IterationCount, 0);
    EXPECT_EQ(form->RunDepth(), 0);
    EXPECT_EQ(form->Exit1->shortcut(), QKeySequence(Qt::Key_Space));
    EXPECT_TRUE(form->Step1->shortcut().isEmpty());
}

TEST_F(KeysTest, SaveCopyPasteAndRecordByKey) {
    const QString path = dir.filePath(QStringLiteral("keyed.swarm"));
    dialogs.saveAnswer = path;
    Press(form->PaintBox1, Qt::CTRL | Qt::Key_S);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("keyed — Swarmlab"));

    QApplication::clipboard()->clear();
    QTest::keyClick(form->PaintBox1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(LooksLikeSetup(QApplication::clipboard()->text().toStdString()));
    w().IterationCount = 77;
    QTest::keyClick(form->PaintBox1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w().IterationCount, 0) << "the copied set-up came back";
    EXPECT_TRUE(dialogs.errors.empty());

    dialogs.saveAnswer.reset();  // the video's dialog is cancelled
    QTest::keyClick(form->PaintBox1, Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(dialogs.saveAsked.size(), 2u);
    EXPECT_EQ(dialogs.saveAsked.back().DefaultExt, QStringLiteral(".mp4"));
}

TEST_F(KeysTest, F11TogglesFullScreenAndCtrlQCloses) {
    QTest::keyClick(form->PaintBox1, Qt::Key_F11);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->isFullScreen(); }, 2000));
    EXPECT_TRUE(form->FullScreen1->isChecked());
    QTest::keyClick(form->PaintBox1, Qt::Key_F11);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isFullScreen(); }, 2000));
    EXPECT_FALSE(form->FullScreen1->isChecked());

    Press(form->TimeSpace.ButtonReset, Qt::CTRL | Qt::Key_Q);
    EXPECT_TRUE(form->Closing());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(KeysTest, AboutNamesTheVersionAndTheLicence) {
    PickFromMenu(form->About1);
    ASSERT_EQ(dialogs.abouts.size(), 1u);
    const QString& shown = dialogs.abouts[0];
    EXPECT_TRUE(shown.startsWith(QStringLiteral("About Swarmlab: "))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Swarmlab " SWARMLAB_VERSION))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("GPL-3.0-or-later"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("GNU General Public License"))) << shown.toStdString();
}

// "Save Set-up…" offers the set-up's name; saving under another name renames
// a set-up named after its file, and keeps a name given on purpose.
TEST_F(KeysTest, SaveOffersTheNameAndRenamesAfterTheFile) {
    struct Step {
        const char* saveAs;
        const char* offered;
        const char* nameAfter;
    };
    // Unnamed, then named after each file it is saved as.
    const Step steps[] = {
        {"First.swarm", "", "First"},
        {"Second.swarm", "First.swarm", "Second"},
        {"Second.swarm", "Second.swarm", "Second"},
    };
    for (const Step& s : steps) {
        dialogs.saveAnswer = dir.filePath(QString::fromUtf8(s.saveAs));
        PickFromMenu(form->SaveSetup1);
        ASSERT_FALSE(dialogs.saveAsked.empty());
        EXPECT_EQ(dialogs.saveAsked.back().InitialName, QString::fromUtf8(s.offered)) << s.saveAs;
        EXPECT_EQ(form->SetupName(), s.nameAfter) << s.saveAs;
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(s.nameAfter) + QStringLiteral(" — Swarmlab"));
    }

    // Named "Starlings" in a file called otherwise: the name stays through a save under a new name.
    auto named = form->CurrentSetup();
    named->Name = "Starlings";
    const QString file = dir.filePath(QStringLiteral("flock-3.swarm"));
    ASSERT_TRUE(SaveSetupFile(*named, file));
    dialogs.openAnswer = file;
    PickFromMenu(form->OpenSetup1);
    dialogs.saveAnswer = dir.filePath(QStringLiteral("flock-4.swarm"));
    PickFromMenu(form->SaveSetup1);
    EXPECT_EQ(dialogs.saveAsked.back().InitialName, QStringLiteral("Starlings.swarm"));
    EXPECT_EQ(form->SetupName(), "Starlings");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST(SetupFileName, IsAPlainFileNameInTheDialogsFolder) {
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"Murmuration", "Murmuration.swarm"},
        {"Sun, Mars and Jupiter", "Sun, Mars and Jupiter.swarm"},
        {"  Two Suns ", "Two Suns.swarm"},
        {"../../etc/passwd", "-..-etc-passwd.swarm"},
        {"a\\b/c", "a-b-c.swarm"},
        {"tab\there", "tab-here.swarm"},
        {".hidden", "hidden.swarm"},
        {"Ünïcödé ☀", "Ünïcödé ☀.swarm"},
        {"", ""},
        {"...", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SetupFileName(c.name), QString::fromUtf8(c.file)) << c.name;
}

}  // namespace
