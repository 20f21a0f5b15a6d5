#pragma once

// An experiment's summary plot drawn off-screen with Qt Charts: each measure's
// mean against a varied setting, error bars of one standard deviation.

#include <iosfwd>

#include <QString>
#include <QStringList>

#include "experiment/sweep.h"

namespace swarm {

/// Writes the plot as a PNG and an SVG; an empty string, or why it failed.
/// Needs a QApplication (the off-screen platform will do).
QString DrawSummaryPlot(const SummaryPlot& plot, const QString& png, const QString& svg);

/// The "experiment" mode with its summary plots drawn (a QApplication must exist).
int ExperimentModeMain(const QStringList& arguments, std::ostream& out, std::ostream& err);

}  // namespace swarm
