#pragma once

// The swarm's measures off-line, without a window and without drawing: the
// world run N steps from the same inputs as --render (the window's world at a
// size and seed, or a set-up or population file), a row of measures
// (core/measures.h) at step 0 and after every K steps, as CSV.
//
//   swarmlab measure OUT.csv --steps N [--every K] [--size WxH] [--seed S] [FILE]
//
// With the same inputs and K, the file is the one `--render ... --measures
// OUT.csv --measure-every K` writes.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>

#include <QString>
#include <QStringList>

#include "record/offline_render.h"

namespace swarm {

struct OfflineMeasureOptions {
    QString Output;       ///< the CSV file
    long long Steps = 0;  ///< world steps to run, at least 1
    int Every = 1;        ///< a row after every K steps
    /// The inputs, read as --render reads them (Input, Width, Height, Seed and whether given).
    OfflineRenderOptions Scene;
    bool Progress = true;  ///< the closing summary on the error stream
    /// When set and true, the run stops at the next step and writes nothing.
    const std::atomic<bool>* Interrupted = nullptr;
};

struct MeasureArguments {
    std::optional<OfflineMeasureOptions> Options;  ///< none on an error or for --help
    QString Error;                                 ///< one line; empty when fine
    bool Help = false;
};

/// Reads the arguments after "measure" (the program's name not among them).
MeasureArguments ParseMeasureArguments(const QStringList& arguments);
QString MeasureUsage();

/// Runs and writes the table; 0, or 1 with a one-line reason on `err` for a
/// file that cannot be read or written, or 2 for inputs that cannot go together.
int RunOfflineMeasure(const OfflineMeasureOptions& options, std::ostream& err);

/// The whole "measure" mode, the program's name first: --help gives the usage
/// on `out` and 0; bad arguments the reason, the usage and 2.
int OfflineMeasureMain(const QStringList& arguments, std::ostream& out, std::ostream& err);

}  // namespace swarm
