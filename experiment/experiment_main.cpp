/*
 * Parses the "experiment" command line and sends it down one of four paths: merging shard part
 * files into one results file, printing a Slurm array script, a single run (its rows, its saved
 * set-up at some step, or a video through the offline renderer), or a full sweep into a results
 * file. Checks on option combinations and on --jobs come before the design is read, so a malformed
 * command line exits with 2 without touching the design file. Every numeric option passes through
 * WholeValue's inclusive range check. The sweep path gathers the output path, thread count, shard
 * and an interrupt flag into SweepOptions before handing over to RunSweep.
 */
#include "experiment/experiment_main.h"

#include <ostream>
#include <thread>

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/step.h"
#include "experiment/design.h"
#include "experiment/sweep.h"
#include "persist/safe_file.h"
#include "record/command_values.h"
#include "record/offline_render.h"

namespace swarm {

namespace {

// A path in single quotes for the shell: nothing in it is expanded.
std::string ShellQuoted(const QString& text) {
    // Each embedded single quote becomes '\'' (close the quote, an escaped quote, reopen it), so
    // it's turns into 'it'\''s'.
    std::string out = "'";
    // Works on the UTF-8 bytes; multi-byte characters pass through untouched because only the
    // quote byte is special inside single quotes.
    for (char c : text.toStdString()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// /proc/self/exe exists only on Linux; elsewhere canonicalFilePath comes back empty and the bare
// name is used, which the shell then looks up on PATH.
QString ProgramPath() {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return self.isEmpty() ? QStringLiteral("swarmlab") : self;
}

// Both bounds are inclusive, and `out` is written even when the text does not parse, so callers
// read it only on true. When max is below min (a design with no runs gives max -1), no value
// passes.
bool WholeValue(const QString& text, long long min, long long max, long long& out) {
    bool ok = false;
    out = text.toLongLong(&ok);
    return ok && out >= min && out <= max;
}

// Printed by --help and by every usage error.
constexpr const char* kUsage =
    "Usage: swarmlab experiment DESIGN --out RESULTS.csv [--jobs N] [--shard I/N]\n"
    "       swarmlab experiment DESIGN --run R [--render OUT.mp4 | --save-setup OUT.swarm [--at-step S]]\n"
    "       swarmlab experiment DESIGN --merge RESULTS.csv PART...\n"
    "       swarmlab experiment DESIGN --out RESULTS.csv --slurm-script N\n"
    "Runs every run of an experiment's design (a .swarmexp file) without a window and writes\n"
    "one row per run and sample to RESULTS.csv, and the mean and spread of each measure's\n"
    "final value per combination to RESULTS-summary.csv. An interrupted sweep carries on\n"
    "when the same command is given again.\n";

}  // namespace

// The script runs in two roles. Started by hand with bash, SLURM_ARRAY_TASK_ID is unset, so it
// submits itself as the array and then the merge. Started by Slurm as an array task, it execs one
// shard into "$out.partI", the same names the merge is given.
std::string SlurmScript(const QString& program, const QString& design, const QString& out, int shards, int jobs) {
    const std::string n = std::to_string(shards);
    std::string s;
    s += "#!/bin/bash\n";
    s += "# A swarmlab experiment as a Slurm array: one task a shard, then the merge as a\n";
    s += "# job that starts once every task has succeeded. Submit it with\n";
    s += "#   bash THIS-SCRIPT [sbatch options for the merge, e.g. --wait]\n";
    s += "# Every task must see the same paths (a shared file system).\n";
    s += "#SBATCH --job-name=swarmlab-sweep\n";
    s += "#SBATCH --array=0-" + std::to_string(shards - 1) + "\n";
    s += "#SBATCH --cpus-per-task=" + std::to_string(jobs) + "\n";
    // With -e, a failed first sbatch stops the script before a merge is submitted that would
    // depend on nothing.
    s += "set -euo pipefail\n";
    s += "program=" + ShellQuoted(program) + "\n";
    s += "design=" + ShellQuoted(design) + "\n";
    s += "out=" + ShellQuoted(out) + "\n";
    s += "shards=" + n + "\n";
    // The :- default keeps set -u from aborting when the variable is unset in the hand-started
    // role.
    s += "if [[ -n \"${SLURM_ARRAY_TASK_ID:-}\" ]]; then\n";
    s += "  exec \"$program\" experiment \"$design\" --shard \"$SLURM_ARRAY_TASK_ID/$shards\" \\\n";
    // The shard runs as many jobs as Slurm granted CPUs, falling back to 1.
    s += "    --out \"$out.part$SLURM_ARRAY_TASK_ID\" --jobs \"${SLURM_CPUS_PER_TASK:-1}\"\n";
    s += "fi\n";
    s += "parts=()\n";
    s += "for ((i = 0; i < shards; i++)); do parts+=(\"$out.part$i\"); done\n";
    // --parsable may print "id;cluster"; the ${array%%;*} below keeps only the id.
    s += "array=$(sbatch --parsable --output=\"$out.slurm-%A_%a.log\" \"$0\")\n";
    // printf %q quotes each word, because --wrap hands the command to a shell a second time.
    s += "merge=$(printf '%q ' \"$program\" experiment \"$design\" --merge \"$out\" \"${parts[@]}\")\n";
    // afterok starts the merge only if every array task succeeded; with kill-on-invalid-dep the
    // merge is cancelled instead of waiting forever when one fails.
    s += "sbatch --parsable --job-name=swarmlab-merge --dependency=\"afterok:${array%%;*}\" --kill-on-invalid-dep=yes "
         "\\\n";
    // "$@" forwards the user's extra sbatch options to the merge job alone.
    s += "  --output=\"$out.slurm-merge-%j.log\" \"$@\" --wrap=\"$merge\"\n";
    return s;
}

int ExperimentMain(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    QCommandLineParser parser;
    // A single dash before a word is read as a long option, so -out means --out rather than a
    // cluster of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("The results file (CSV) to write."),
                                       QStringLiteral("RESULTS.csv"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("Runs at once, on as many threads (default: the cores)."),
                                  QStringLiteral("N"));
    const QCommandLineOption shard(
        QStringLiteral("shard"),
        QStringLiteral("Only every N-th run from I (0 <= I < N), into the part file --out names."),
        QStringLiteral("I/N"));
    const QCommandLineOption merge(QStringLiteral("merge"),
                                   QStringLiteral("Merges the part files given after DESIGN into RESULTS.csv."),
                                   QStringLiteral("RESULTS.csv"));
    const QCommandLineOption slurm(
        QStringLiteral("slurm-script"),
        QStringLiteral("Prints a Slurm array script of N shards and their merge into --out."), QStringLiteral("N"));
    const QCommandLineOption run(QStringLiteral("run"),
                                 QStringLiteral("One run alone: prints its rows, or renders it, or saves its set-up."),
                                 QStringLiteral("R"));
    const QCommandLineOption render(QStringLiteral("render"), QStringLiteral("With --run: the run as a video."),
                                    QStringLiteral("OUT.mp4"));
    const QCommandLineOption saveSetup(QStringLiteral("save-setup"),
                                       QStringLiteral("With --run: the run's world as a set-up file."),
                                       QStringLiteral("OUT.swarm"));
    const QCommandLineOption atStep(QStringLiteral("at-step"),
                                    QStringLiteral("With --save-setup: the world after S steps (default 0)."),
                                    QStringLiteral("S"));
    const QCommandLineOption frameEvery(QStringLiteral("frame-every"),
                                        QStringLiteral("--render: one frame every K steps."), QStringLiteral("K"));
    const QCommandLineOption fps(QStringLiteral("fps"), QStringLiteral("--render: frames a second."),
                                 QStringLiteral("F"));
    const QCommandLineOption music(QStringLiteral("music"), QStringLiteral("--render: the musicians play."));
    const QCommandLineOption notes(QStringLiteral("notes-per-second"), QStringLiteral("--render: the musicians' rate."),
                                   QStringLiteral("R"));
    const QCommandLineOption mpeg4(QStringLiteral("mpeg4"),
                                   QStringLiteral("--render: MPEG-4 Part 2 instead of H.264."));
    parser.addOptions({help, outOption, jobs, shard, merge, slurm, run, render, saveSetup, atStep, frameEvery, fps,
                       music, notes, mpeg4});
    parser.addPositionalArgument(QStringLiteral("DESIGN"), QStringLiteral("The experiment's design (.swarmexp)."));
    parser.addPositionalArgument(QStringLiteral("PART..."), QStringLiteral("With --merge: the part files."));

    // Every usage error exits with 2, distinct from the 1 of a failed read or write.
    const auto usageError = [&](const QString& why) {
        err << "swarmlab experiment: " << Local(why) << "\n" << kUsage << "Try 'swarmlab experiment --help'.\n";
        return 2;
    };
    // Fails on unknown options or on options missing their value.
    if (!parser.parse(arguments)) return usageError(parser.errorText());
    if (parser.isSet(help)) {
        QString options = parser.helpText();
        // Keeps Qt's text from "Options:" on, since kUsage already supplies the usage lines.
        options = options.mid(options.indexOf(QLatin1String("Options:")));
        out << kUsage << "\n" << Local(options);
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) return usageError(QStringLiteral("the design file is missing"));
    const bool merging = parser.isSet(merge);
    // Extra positional arguments are only allowed as --merge's part files.
    if (positional.size() > 1 && !merging)
        return usageError(
            QStringLiteral("only one design can be given (\"%1\" and \"%2\")").arg(positional[0], positional[1]));
    // Adding bools as ints counts how many exclusive modes were asked for.
    const int ways = int(merging) + int(parser.isSet(run)) + int(parser.isSet(slurm));
    if (ways > 1) return usageError(QStringLiteral("--merge, --run and --slurm-script go alone"));
    if ((parser.isSet(render) || parser.isSet(saveSetup)) && !parser.isSet(run))
        return usageError(QStringLiteral("--render and --save-setup need --run R"));
    if (parser.isSet(render) && parser.isSet(saveSetup))
        return usageError(QStringLiteral("--render and --save-setup go one at a time"));
    if (parser.isSet(atStep) && !parser.isSet(saveSetup))
        return usageError(QStringLiteral("--at-step goes with --save-setup"));

    long long n = 0;
    // hardware_concurrency may return 0, hence the floor of 1.
    int jobCount = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (parser.isSet(jobs)) {
        if (!WholeValue(parser.value(jobs), 1, 1024, n))
            return usageError(
                QStringLiteral("--jobs: \"%1\" is not a whole number from 1 to 1024").arg(parser.value(jobs)));
        jobCount = static_cast<int>(n);
    }

    ExperimentDesign design;
    std::string error;
    if (!ReadDesignFile(positional[0], design, error)) {
        err << "swarmlab experiment: " << error << "\n";
        return 1;
    }

    // The part files are every positional argument after the design.
    if (merging) return MergeParts(design, parser.value(merge), positional.mid(1), err);

    if (parser.isSet(slurm)) {
        if (!WholeValue(parser.value(slurm), 1, 100000, n))
            return usageError(QStringLiteral("--slurm-script: \"%1\" is not a whole number from 1 to 100000")
                                  .arg(parser.value(slurm)));
        if (!parser.isSet(outOption)) return usageError(QStringLiteral("--slurm-script needs --out RESULTS.csv"));
        // Paths are made absolute because array tasks may start in another directory.
        // --cpus-per-task is 1 unless --jobs was given, not this machine's core count.
        out << SlurmScript(ProgramPath(), QFileInfo(positional[0]).absoluteFilePath(),
                           QFileInfo(parser.value(outOption)).absoluteFilePath(), static_cast<int>(n),
                           parser.isSet(jobs) ? jobCount : 1);
        return 0;
    }

    if (parser.isSet(run)) {
        // The upper bound is Runs()-1.
        if (!WholeValue(parser.value(run), 0, design.Runs() - 1, n))
            return usageError(QStringLiteral("--run: \"%1\" is not a run of this design (0 to %2)")
                                  .arg(parser.value(run))
                                  .arg(design.Runs() - 1));
        const long long r = n;
        if (parser.isSet(saveSetup) || parser.isSet(render)) {
            long long step = 0;
            if (parser.isSet(atStep) && !WholeValue(parser.value(atStep), 0, design.Steps, step))
                return usageError(QStringLiteral("--at-step: \"%1\" is not a step from 0 to %2")
                                      .arg(parser.value(atStep))
                                      .arg(design.Steps));
            // The run's starting world, advanced headlessly to the requested step; with --render
            // the step stays 0 because --at-step is refused there.
            std::unique_ptr<World> world = RunStartWorld(design, r);
            for (long long s = 0; s < step; ++s) StepHeadless(*world);
            const std::string name = design.Name.toStdString() + " run " + std::to_string(r);
            // The set-up is named "<design> run <r>" and keeps the base's panel and description.
            const std::string text = FormatSetup(*SetupOf(*world, design.Base->Panel, name, design.Base->Description));
            if (parser.isSet(saveSetup)) {
                const FileResult written = WriteFileSafely(parser.value(saveSetup), text);
                if (!written) {
                    err << "swarmlab experiment: " << Local(written.Error) << "\n";
                    return 1;
                }
                return 0;
            }
            // The renderer starts from the run's first world, written as a set-up.
            QTemporaryDir folder;
            const QString start = folder.filePath(QStringLiteral("run.swarm"));
            // A folder that could not be created is reported through its own error string.
            const FileResult written = folder.isValid() ? WriteFileSafely(start, text)
                                                        : FileResult{false, folder.errorString()};
            if (!written) {
                err << "swarmlab experiment: " << Local(written.Error) << "\n";
                return 1;
            }
            // The program name comes first, as in ExperimentMain's own arguments; the step count
            // comes from the design.
            QStringList renderArguments{arguments.value(0, QStringLiteral("swarmlab")), QStringLiteral("--render"),
                                        parser.value(render), QStringLiteral("--steps"), QString::number(design.Steps)};
            // Valued options are forwarded under their first name, so a given --fps 30 becomes
            // "--fps" "30".
            for (const QCommandLineOption* o : {&frameEvery, &fps, &notes})
                if (parser.isSet(*o))
                    renderArguments << QStringLiteral("--") + o->names().constFirst() << parser.value(*o);
            // These options take no value, so only the name is forwarded.
            for (const QCommandLineOption* o : {&music, &mpeg4})
                if (parser.isSet(*o)) renderArguments << QStringLiteral("--") + o->names().constFirst();
            renderArguments << start;
            return OfflineRenderMain(renderArguments, out, err);
        }
        // Without --render or --save-setup, the header and that run's rows go to `out`.
        out << ResultsHeader(design) << RunRows(design, r) << std::flush;
        return 0;
    }

    if (!parser.isSet(outOption)) return usageError(QStringLiteral("--out RESULTS.csv is missing"));
    SweepOptions options;
    options.Out = parser.value(outOption);
    options.Jobs = jobCount;
    options.Progress = &err;
    if (parser.isSet(shard)) {
        // "2/8" splits into "2" and "8"; any other number of slashes fails the size check.
        const QStringList parts = parser.value(shard).split(u'/');
        long long i = 0, count = 0;
        if (parts.size() != 2 || !WholeValue(parts[1], 1, 100000, count) || !WholeValue(parts[0], 0, count - 1, i))
            return usageError(QStringLiteral("--shard: \"%1\" is not I/N with 0 <= I < N").arg(parser.value(shard)));
        options.Part = {static_cast<int>(i), static_cast<int>(count)};
    }
    // Ctrl+C or SIGTERM: no further runs; what finished is kept for the next start.
    options.Stop = CatchInterrupts();
    err << "swarmlab experiment: " << design.Runs() << " runs of " << design.Steps << " steps, " << jobCount
        << (jobCount == 1 ? " job" : " jobs") << "\n";
    // The exit code is RunSweep's.
    return RunSweep(design, options, err);
}

}  // namespace swarm
