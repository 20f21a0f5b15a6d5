#pragma once

// The "experiment" mode of the command line:
//
//   swarmlab experiment DESIGN --out RESULTS.csv [--jobs N] [--shard I/N]
//   swarmlab experiment DESIGN --run R [--render OUT.mp4 | --save-setup OUT.swarm [--at-step S]]
//   swarmlab experiment DESIGN --merge RESULTS.csv PART...
//   swarmlab experiment DESIGN --out RESULTS.csv --slurm-script N

#include <iosfwd>

#include <QString>
#include <QStringList>

namespace swarm {

/// Runs the mode on its arguments, the program's name first; the help and the rows of
/// --run go to `out`, progress and errors to `err`. 0 on success, 1 on a
/// failure, 2 on a command line it does not understand.
int ExperimentMain(const QStringList& arguments, std::ostream& out, std::ostream& err);

/// The sbatch script of a design split into `shards` array tasks, then the
/// merge as a job that waits for all of them. Every path is quoted for the shell.
std::string SlurmScript(const QString& program, const QString& design, const QString& out, int shards, int jobs);

}  // namespace swarm
