/*
 * Implements the "measure" command. ParseMeasureArguments turns the words after "measure" into
 * OfflineMeasureOptions. RunOfflineMeasure checks them, loads the same scene --render would, and
 * steps the world. It appends a row of measures at step 0 and after every K-th step to a
 * MeasuresCsvFile that only appears when committed at the end. OfflineMeasureMain joins the two,
 * prints the usage for --help or bad arguments, and hooks interrupts so that a stopped run writes
 * nothing. Statuses are 0 for done, 1 for file trouble and 2 for inputs that cannot go together.
 */
#include "record/offline_measure.h"

#include <chrono>
#include <cstdio>
#include <ostream>

#include <QCommandLineParser>

#include "core/drawer.h"
#include "core/measures.h"
#include "core/step.h"
#include "persist/measures_csv.h"
#include "persist/safe_file.h"
#include "record/command_values.h"

namespace swarm {

namespace {

// Holds each option and registers them all on the parser in its constructor, so parsing and the
// help text come from the same list.
struct MeasureOptionNames {
    QCommandLineOption Help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this help and exits.")};
    QCommandLineOption Steps{QStringLiteral("steps"), QStringLiteral("World steps to run (at least 1)."),
                             QStringLiteral("N")};
    QCommandLineOption Every{QStringLiteral("every"), QStringLiteral("A row after every K steps (default 1)."),
                             QStringLiteral("K")};
    QCommandLineOption Size{
        QStringLiteral("size"),
        QStringLiteral("The world's size in pixels (default 1920x1080; not with a set-up, which keeps its own)."),
        QStringLiteral("WxH")};
    QCommandLineOption Seed{QStringLiteral("seed"),
                            QStringLiteral("The random seed (default 1; not with a set-up, which keeps its own "
                                           "random state): the same inputs give the same table."),
                            QStringLiteral("S")};

    explicit MeasureOptionNames(QCommandLineParser& parser) {
        // Lets "-steps" mean "--steps" rather than a bundle of single-letter options.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(
            QStringLiteral("Runs the world N steps without a window and without drawing, and writes the swarm's "
                           "measures as CSV: step 0, then after every K steps. The same inputs give the file that "
                           "--render ... --measures writes."));
        for (const QCommandLineOption* o : {&Help, &Steps, &Every, &Size, &Seed}) parser.addOption(*o);
        parser.addPositionalArgument(QStringLiteral("OUT.csv"), QStringLiteral("The table to write."));
        parser.addPositionalArgument(QStringLiteral("FILE"),
                                     QStringLiteral("A set-up (.swarm) or a population file to start from."),
                                     QStringLiteral("[FILE]"));
    }
};

// Replaces the first line of the help text generated by the parser.
const QString kMeasureSynopsis = QStringLiteral("Usage: swarmlab measure OUT.csv --steps N [options] [FILE]");

// Looks at the raw words before parsing, so help wins even beside arguments that would fail to
// parse. Words after "--" are positional and are not counted. A help word given as an option's
// value still counts.
bool AsksForHelp(const QStringList& arguments) {
    for (const QString& a : arguments) {
        if (a == QLatin1String("--")) return false;
        if (a == QLatin1String("--help") || a == QLatin1String("-help") || a == QLatin1String("-h")) return true;
    }
    return false;
}

}  // namespace

// Builds a throwaway parser with the same options. Everything from the first newline of its help
// keeps the option list, while the synopsis replaces the usage line.
QString MeasureUsage() {
    QCommandLineParser parser;
    const MeasureOptionNames names(parser);
    const QString text = parser.helpText();
    return kMeasureSynopsis + text.mid(text.indexOf(u'\n'));
}

// Stops at the first problem with a one-line reason; Options is filled only when every check
// passes.
MeasureArguments ParseMeasureArguments(const QStringList& arguments) {
    MeasureArguments result;
    // Returns a copy of result with Error set and Options still empty.
    const auto fail = [&result](const QString& why) {
        result.Error = why;
        return result;
    };
    if (AsksForHelp(arguments)) {
        result.Help = true;
        return result;
    }
    QCommandLineParser parser;
    const MeasureOptionNames names(parser);
    // A program name goes in front because the parser takes the first word as the program and
    // skips it.
    if (!parser.parse(QStringList{QStringLiteral("swarmlab")} + arguments)) return fail(parser.errorText());

    OfflineMeasureOptions o;
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) return fail(QStringLiteral("OUT.csv is missing"));
    // OUT.csv comes first and an optional FILE second; a third word is named in the error.
    if (files.size() > 2)
        return fail(QStringLiteral("only OUT.csv and one FILE can be given (\"%1\" too)").arg(files[2]));
    o.Output = files[0];
    if (o.Output.isEmpty()) return fail(QStringLiteral("OUT.csv is empty"));
    if (files.size() == 2) o.Scene.Input = files[1];

    if (!parser.isSet(names.Steps)) return fail(QStringLiteral("--steps N is missing"));
    const QString steps = parser.value(names.Steps);
    // Steps are accepted from 1 to 10^12; --every from 1 to 10^9, which fits the int.
    const auto n = WholeNumber(steps, 1, 1'000'000'000'000LL);
    if (!n) return fail(QStringLiteral("--steps: \"%1\" is not a whole number of at least 1").arg(steps));
    o.Steps = *n;
    if (parser.isSet(names.Every)) {
        const QString value = parser.value(names.Every);
        const auto k = WholeNumber(value, 1, 1'000'000'000);
        if (!k) return fail(QStringLiteral("--every: \"%1\" is not a whole number of at least 1").arg(value));
        o.Every = static_cast<int>(*k);
    }
    if (parser.isSet(names.Size)) {
        const QString value = parser.value(names.Size);
        QString error;
        if (!ReadWorldSize(value, o.Scene.Width, o.Scene.Height, error)) return fail(error);
        // SizeGiven marks the size as explicit, so CheckOfflineScene can refuse it together with a
        // set-up. SeedGiven works the same way below.
        o.Scene.SizeGiven = true;
    }
    if (parser.isSet(names.Seed)) {
        const QString value = parser.value(names.Seed);
        QString error;
        if (!ReadSeed(value, o.Scene.Seed, error)) return fail(error);
        o.Scene.SeedGiven = true;
    }
    result.Options = std::move(o);
    return result;
}

// Checks run before any work: the counts, then the scene conflict (status 2), then the output
// being the input. Opening the table then fails with status 1 before any loading or stepping.
int RunOfflineMeasure(const OfflineMeasureOptions& options, std::ostream& err) {
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    const auto refuse = [&err](int status, const QString& why) {
        err << "swarmlab: " << Local(why) << std::endl;
        return status;
    };
    // Repeats the parser's lower bounds for callers that build options directly.
    if (options.Steps < 1 || options.Every < 1)
        return refuse(
            2,
            QStringLiteral("nothing to measure: %1 steps with a row every %2").arg(options.Steps).arg(options.Every));
    // This is the same scene check --render makes, so both commands accept the same inputs.
    if (const RenderRefusal scene = CheckOfflineScene(options.Scene); scene.ExitCode != 0)
        return refuse(scene.ExitCode, scene.Why);
    // Files are compared by device and inode, so a link or another path to the input is caught
    // too. There is no check when no input file is given.
    if (!options.Scene.Input.isEmpty() && SameExistingFile(options.Output, options.Scene.Input))
        return refuse(2, QStringLiteral("%1 is the input file %2: the measures would write over it")
                             .arg(options.Output, options.Scene.Input));

    // Refused before the run: an output the writer cannot make.
    MeasuresCsvFile table;
    if (const FileResult opened = table.Open(options.Output); !opened) return refuse(1, opened.Error);

    OfflineScene scene;
    OfflineDrawer sceneDrawer;
    QString error;
    // Loading draws into an OfflineDrawer, as --render does, so the world starts in the same
    // state.
    if (!LoadOfflineScene(options.Scene, scene, sceneDrawer, error)) return refuse(1, error);
    World& w = *scene.world;

    HeadlessDrawer drawer;
    MeasureScratch scratch;
    // Row 0 is the loaded world before any step; the scratch is reused for every row.
    table.Append(0, MeasureSwarm(w, scratch));
    // Counts the rows for the summary. With 10 steps and Every 3, rows go at 0, 3, 6 and 9, four
    // in all.
    long long rows = 1;
    for (long long step = 1; step <= options.Steps; ++step) {
        // Checked before each step. Cancel drops the table so that no file is left, and the status
        // is 1.
        if (options.Interrupted != nullptr && options.Interrupted->load()) {
            table.Cancel();
            return refuse(1, QStringLiteral("interrupted after %1 of %2 steps; %3 was not written")
                                 .arg(step - 1)
                                 .arg(options.Steps)
                                 .arg(options.Output));
        }
        StepWorld(w, drawer);
        if (step % options.Every == 0) {
            table.Append(step, MeasureSwarm(w, scratch));
            ++rows;
        }
    }
    // The file appears only on commit; a failure there is still status 1.
    if (const FileResult committed = table.Commit(); !committed) return refuse(1, committed.Error);
    if (options.Progress) {
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        char line[400];
        std::snprintf(line, sizeof line, "Wrote %s: %lld rows, %lld steps in %.1f s\n", Local(options.Output).c_str(),
                      rows, options.Steps, seconds);
        err << line << std::flush;
    }
    return 0;
}

int OfflineMeasureMain(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    // Drops the first word, the program's name, and parses the rest.
    MeasureArguments parsed = ParseMeasureArguments(arguments.mid(1));
    if (parsed.Help) {
        out << Local(MeasureUsage()) << std::flush;
        return 0;
    }
    // Parse errors print the reason and the usage with status 2, before any interrupt handler is
    // installed.
    if (!parsed.Options) {
        err << "swarmlab: " << Local(parsed.Error) << "\n" << Local(MeasureUsage()) << std::flush;
        return 2;
    }
    // Ctrl+C or a SIGTERM ends the run cleanly: nothing is written.
    parsed.Options->Interrupted = CatchInterrupts();
    const int status = RunOfflineMeasure(*parsed.Options, err);
    // A status 2 from the run (inputs that cannot go together) also gets the usage; file problems
    // (1) do not.
    if (status == 2) err << Local(MeasureUsage()) << std::flush;
    return status;
}

}  // namespace swarm
