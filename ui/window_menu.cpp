// The pop-up menu's keys and the window's own items: "Full Screen" and
// "About Swarmlab". The keys are the platform's standard ones where it has
// them, shown beside the items, and work wherever the focus is in the window;
// a text box keeps the keys it types or edits with.

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

#include "ui/Unit1.h"
#include "ui/handler.h"

namespace swarm {

namespace {

// "Focus" only holds the keyboard focus after Reset; it is no place to type,
// so Space there runs or stops the world as it does elsewhere.
class SpaceThrough final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::ShortcutOverride) return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        return key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier;
    }
};

}  // namespace

void TForm1::BuildWindowMenu() {
    PopupMenu1->addSeparator();
    FullScreen1 = PopupMenu1->addAction(QStringLiteral("Full Screen"));
    FullScreen1->setObjectName(QStringLiteral("FullScreen1"));
    FullScreen1->setCheckable(true);
    About1 = PopupMenu1->addAction(QStringLiteral("About Swarmlab"));
    About1->setObjectName(QStringLiteral("About1"));
    About1->setMenuRole(QAction::AboutRole);
}

void TForm1::ConnectWindowMenu() {
    connect(FullScreen1, &QAction::triggered, this, [this] { RunHandler([this] { FullScreen1Click(); }); });
    connect(About1, &QAction::triggered, this, [this] { RunHandler([this] { About1Click(); }); });
    TimeSpace.EditFocus->installEventFilter(new SpaceThrough(this));
}

void TForm1::BindShortcuts() {
    const auto bind = [this](QAction* action, const QList<QKeySequence>& keys) {
        action->setShortcuts(keys);
        action->setShortcutVisibleInContextMenu(true);
        // An action reaches its keys only through a widget it belongs to.
        addAction(action);
    };
    // The platform's keys, or the usual one where it has none (Windows has no Quit key).
    const auto standard = [](QKeySequence::StandardKey key, QKeyCombination usual) {
        QList<QKeySequence> keys = QKeySequence::keyBindings(key);
        return keys.isEmpty() ? QList<QKeySequence>{QKeySequence(usual)} : keys;
    };
    bind(OpenSetup1, standard(QKeySequence::Open, Qt::CTRL | Qt::Key_O));
    bind(SaveSetup1, standard(QKeySequence::Save, Qt::CTRL | Qt::Key_S));
    bind(CopySetup1, standard(QKeySequence::Copy, Qt::CTRL | Qt::Key_C));
    bind(PasteSetup1, standard(QKeySequence::Paste, Qt::CTRL | Qt::Key_V));
    bind(RecordVideo1, {QKeySequence(Qt::CTRL | Qt::Key_R)});
    bind(Exit2, standard(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q));
    // F11 first: the item shows the first of its keys.
    QList<QKeySequence> fullScreen{QKeySequence(Qt::Key_F11)};
    for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::FullScreen)) {
        if (!fullScreen.contains(k)) fullScreen << k;
    }
    bind(FullScreen1, fullScreen);
    bind(Exit1, {});
    bind(Step1, {});
    ShowRunShortcut();
}

void TForm1::ShowRunShortcut() {
    const QKeySequence space(Qt::Key_Space);
    const bool running = runDepth_ > 0;
    Exit1->setShortcut(running ? QKeySequence() : space);
    Step1->setShortcut(running ? space : QKeySequence());
}

void TForm1::FullScreen1Click() {
    if (FullScreen1->isChecked()) {
        showFullScreen();
    } else {
        showNormal();
    }
}

QString TForm1::AboutText() {
    return QStringLiteral(
               "<p><b>Swarmlab %1</b></p>"
               "<p>Up to 700 agents flocking, seeking, fleeing and orbiting suns under 23 rules.</p>"
               "<p>Copyright © 2026 Swarmlab developers</p>"
               "<p>Swarmlab is free software: you can redistribute it and/or modify it under the terms of the "
               "GNU General Public License as published by the Free Software Foundation, either version 3 of the "
               "License, or (at your option) any later version (GPL-3.0-or-later). It comes with ABSOLUTELY NO "
               "WARRANTY. See <a href=\"https://www.gnu.org/licenses/gpl-3.0.html\">"
               "https://www.gnu.org/licenses/gpl-3.0.html</a>.</p>")
        .arg(QStringLiteral(SWARMLAB_VERSION));
}

void TForm1::About1Click() {
    dialogs_->ShowAbout(this, QStringLiteral("About Swarmlab"), AboutText());
}

}  // namespace swarm
