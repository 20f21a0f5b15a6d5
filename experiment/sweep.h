#pragma once

// Running a design: each run its own World on a worker thread, every finished
// run journalled (appended, flushed to disk, self-checking), and the results
// written whole at the end from the journal in run order, so the file is the
// same whatever the number of threads and however often the sweep was
// interrupted. Shards run every N-th run into a part file; parts merge into
// the same results a local run writes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/world.h"
#include "experiment/design.h"

namespace swarm {

/// The run's world before its first step: the base world with the run's
/// values set through the settings table, seeded with the run's seed and
/// populated afresh.
std::unique_ptr<World> RunStartWorld(const ExperimentDesign& design, long long run);

/// Steps `world` once, drawing nothing and never pausing.
void StepHeadless(World& world);

/// The header of every results file: a comment naming the design's hash and
/// the program's version, then the column names.
std::string ResultsHeader(const ExperimentDesign& design);

/// The run's rows, one per sample, each ended by "\n". Empty when `stop` was
/// set before the run finished.
std::string RunRows(const ExperimentDesign& design, long long run, const std::atomic<bool>* stop = nullptr);

/// The finished runs' rows by run index.
using RunTable = std::map<long long, std::string>;

/// The whole results text: the header, then every run's rows in run order.
std::string ResultsText(const ExperimentDesign& design, const RunTable& runs);

/// Per combination, the mean and standard deviation over the repetitions of
/// each measure's value at the last step.
std::string SummaryText(const ExperimentDesign& design, const RunTable& runs);

/// The summary file beside the results: RESULTS.csv -> RESULTS-summary.csv.
QString SummaryPath(const QString& results);

/// One measure's final value against one varied setting: a line per
/// combination of the other varied settings, each point the mean over the
/// repetitions with the standard deviation as its error bar.
struct SummaryPlot {
    QString Title, Setting, Measure;
    struct Point {
        double X = 0, Mean = 0, Spread = 0;
    };
    struct Line {
        QString Name;  ///< the other settings' values; empty when only one setting is varied
        std::vector<Point> Points;
    };
    std::vector<Line> Lines;
};

/// The plot the design asks for (or its first measure against its first
/// varied setting); no lines when nothing is varied or measured.
SummaryPlot BuildSummaryPlot(const ExperimentDesign& design, const RunTable& runs);

/// Draws a plot into a PNG and an SVG file; an empty string on success, else why not.
using SummaryPlotter = std::function<QString(const SummaryPlot& plot, const QString& png, const QString& svg)>;

/// The program sets the plotter (it needs the widgets' toolkit); without one
/// the results and the summary are written alone.
void SetSummaryPlotter(SummaryPlotter plotter);

/// The plot files beside the results: RESULTS.csv -> RESULTS-plot.png, .svg.
QString PlotPath(const QString& results, const char* extension);

/// The journal of a results file: RESULTS.csv -> RESULTS.csv.journal.
QString JournalPath(const QString& results);

/// Every N-th run from I (0 <= I < N); 0/1 is the whole design.
struct Shard {
    int Index = 0, Count = 1;
    bool Whole() const { return Count == 1; }
    bool Holds(long long run) const { return run % Count == Index; }
};

struct SweepOptions {
    QString Out;  ///< the results file, or with a shard its part file
    int Jobs = 1;
    Shard Part;
    const std::atomic<bool>* Stop = nullptr;  ///< set by a signal: finish no more runs
    std::ostream* Progress = nullptr;         ///< runs done, rate, time left
    bool Summary = true;                      ///< write the summary beside complete results
};

/// Runs what the journal does not hold yet, then writes the results (or the
/// part). 0 when done; 1 with a one-line reason on `err` (a changed design, a
/// failed write, an interruption: the journal keeps what finished).
int RunSweep(const ExperimentDesign& design, const SweepOptions& options, std::ostream& err);

/// Reads the parts, checks that they are of this design and together hold
/// every run once, and writes the results and the summary as a local run does.
int MergeParts(const ExperimentDesign& design, const QString& out, const QStringList& parts, std::ostream& err);

/// The text of a journal or part record, and reading such records back: a
/// record cut short or altered ends the reading (everything before it is kept).
std::string JournalRecord(long long run, const std::string& rows);
/// Reads records from `text` after its first line; returns the length of the
/// text the good records cover (from the start of the text).
std::size_t ReadJournalRecords(const std::string& text, RunTable& runs);

}  // namespace swarm
