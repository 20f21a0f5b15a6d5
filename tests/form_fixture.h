#pragma once

// The real main window, shown off screen, with dialogs that answer from the test.

#include <gtest/gtest.h>

#include <memory>

#include <QRadioButton>
#include <QString>
#include <QTest>

#include "fake_dialogs.h"
#include "ui/Unit1.h"
#include "ui/preferences.h"

namespace swarm::testing {

/// Opens a fresh window for every test; fixtures that need more before or after
/// the opening override SetUp and call OpenForm themselves.
struct FormTest : ::testing::Test {
    FakeDialogs dialogs;
    std::unique_ptr<TForm1> form;
    /// Each window starts with no preferences unless the test keeps those of the window before.
    bool keepPreferences = false;

    void SetUp() override { OpenForm(); }

    /// Closes the window open so far, then builds, shows and waits for a new one.
    void OpenForm() {
        form.reset();  // one window at a time: each points the error box at itself
        if (!keepPreferences) preferences::Clear();
        form = std::make_unique<TForm1>(&dialogs);
        BeforeShow();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    /// Runs between building the window and showing it.
    virtual void BeforeShow() {}

    World& w() { return form->world(); }
};

/// The window, and the user's ways with the panel's controls.
struct FormControlsTest : FormTest {
    void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    /// Clicks the item's round indicator, as a user picks it.
    void Pick(TRadioGroup* group, int item) {
        QRadioButton* b = group->Button(item);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(7, b->height() / 2));
    }

    /// Selects the whole text, then types over it key by key.
    void TypeOver(TEdit* edit, const QString& text) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }
};

}  // namespace swarm::testing
