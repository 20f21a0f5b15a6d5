/*
 * Adds the checkable Measures entry to the form's popup menu and ties the measures window to the
 * drawer. While the window is visible, each step takes a sample and a replaced world starts a new
 * series. The window is created on its first show and is afterwards only hidden and shown. Its
 * open state is kept in the preferences.
 */
#include <QAction>
#include <QMenu>
#include <QScreen>

#include "ui/Unit1.h"
#include "ui/measures_window.h"
#include "ui/preferences.h"

namespace swarm {

void TForm1::BuildMeasuresMenu() {
    Measures1 = PopupMenu1->addAction(QStringLiteral("Measures…"));
    Measures1->setObjectName(QStringLiteral("Measures1"));
    Measures1->setCheckable(true);
}

void TForm1::ConnectMeasures() {
    connect(Measures1, &QAction::triggered, this, [this] { RunHandler([this] { Measures1Click(); }); });
    // Sampling reads the world only, so a run measured or not goes the same way.
    drawer_.AfterStep = [this] {
        if (measures_ != nullptr && measures_->isVisible()) measures_->Sample();
    };
    drawer_.AfterWorldReplaced = [this] {
        if (measures_ != nullptr && measures_->isVisible()) measures_->NewSeries();
    };
}

void TForm1::Measures1Click() {
    ShowMeasures(Measures1->isChecked());
}

void TForm1::ShowMeasures(bool open) {
    // Ignored while the form is closing, so shutting down does not change the stored preference.
    if (closing_) return;
    preferences::SetMeasuresOpen(open);
    if (!open) {
        if (measures_ != nullptr) measures_->hide();
        return;
    }
    if (measures_ == nullptr) {
        measures_ = new MeasuresWindow(*world_, *dialogs_, this);
        connect(measures_, &MeasuresWindow::Closed, this, [this] {
            if (closing_) return;
            Measures1->setChecked(false);
            preferences::SetMeasuresOpen(false);
        });
        // Beside the panel, at the right of the form.
        const QRect area = geometry();
        // std::max keeps the window's left edge from going left of the form when the form is
        // narrower than the window plus its 24-pixel margin.
        measures_->move(std::max(area.left(), area.right() - measures_->width() - 24), area.top() + 32);
    }
    Measures1->setChecked(true);
    measures_->show();
    measures_->raise();
}

}  // namespace swarm
