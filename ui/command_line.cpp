/*
 * Decides what a run of the program does from its arguments. FindCommandMode first looks for an
 * entry of the mode table, and CommandModeArguments trims what that mode's Main receives. With no
 * mode, ParseCommandLine picks among opening the window, help, version or a usage error. The
 * toolkit's own options are declared to the parser but hidden, so that they are accepted and their
 * values are not taken for FILE. The help joins the parser's option list to one line per table
 * entry. OpenOnceShown puts off opening the chosen file until the event loop turns.
 */
#include "ui/command_line.h"

#include <algorithm>

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>

#include "record/offline_render.h"
#include "render/raster.h"
#include "ui/Unit1.h"
#include "ui/experiment_plot.h"
#include "ui/handler.h"

namespace swarm {

namespace {

// A new mode is one line here.
const CommandMode kModes[] = {
    {"--render", "Writes a video of the world, run N steps without a window.", OfflineRenderMain},
    {"experiment", "Runs a design's sweep of settings on every core (or on Slurm) into a table of measures.",
     ExperimentModeMain, true},
};

// The toolkit's options that take a value, so that the value is not taken for FILE.
const char* const kToolkitOptionsWithValue[] = {
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qmljsdebugger",   "style",
    "stylesheet",      "session",
    "display",         "geometry",
    "title",           "name",
    "qwindowgeometry", "qwindowicon",
    "qwindowtitle",
};
// Toolkit options without a value; they are declared so that parse() accepts them rather than
// failing on an unknown option.
const char* const kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// The modes' lines for the help, after the window's own.
QString ModesHelp(const QString& program) {
    // The window's own line comes first, then one per table entry; names[i] and summaries[i] stay
    // paired by index.
    QStringList names{QStringLiteral("%1 [FILE]").arg(program)};
    QStringList summaries{QStringLiteral("Opens the window, with the set-up or population file FILE.")};
    for (const CommandMode& mode : kModes) {
        names << QStringLiteral("%1 %2").arg(program, QLatin1String(mode.Name));
        summaries << QString::fromUtf8(mode.Summary);
    }
    // width is the longest name, so leftJustified pads every name to it and the summaries start in
    // one column: "swarmlab [FILE]" (15 characters) is padded to the 19 of "swarmlab experiment".
    qsizetype width = 0;
    for (const QString& n : names) width = std::max(width, n.size());
    QString text = QStringLiteral("\nModes:\n");
    for (qsizetype i = 0; i < names.size(); ++i)
        text += QStringLiteral("  %1  %2\n").arg(names[i].leftJustified(width), summaries[i]);
    // The hint names whichever mode stands first in the table.
    text += QStringLiteral("Each mode shows its own options with --help: %1 %2 --help\n")
                .arg(program, QLatin1String(kModes[0].Name));
    return text;
}

}  // namespace

std::span<const CommandMode> CommandModes() {
    return kModes;
}

// Starts at 1 to skip the program's name, and stops at "--" so that arguments after it are never
// taken for a mode. An option mode matches anywhere, as "--render" or "--render=…"; a word mode
// matches only as the first argument. So "swarmlab scene.swarm experiment" finds nothing, and the
// window's parser then reports two files.
const CommandMode* FindCommandMode(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--")) break;
        for (const CommandMode& mode : kModes) {
            const QLatin1String name(mode.Name);
            if (name.startsWith(QLatin1String("--"))) {
                if (a == name || a.startsWith(name + u'=')) return &mode;
            } else if (i == 1 && a == name) {
                return &mode;
            }
        }
    }
    return nullptr;
}

QStringList CommandModeArguments(const CommandMode& mode, const QStringList& arguments) {
    // An option mode's Main parses its own name as an option, so it gets the list unchanged.
    if (QLatin1String(mode.Name).startsWith(QLatin1String("--"))) return arguments;
    QStringList out = arguments;
    // Only the mode word goes: {"swarmlab","experiment","-j","4"} becomes {"swarmlab","-j","4"}.
    // The size check spares a list holding just the program's name.
    if (out.size() > 1) out.removeAt(1);
    return out;
}

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Swarmlab: agents flocking, seeking, fleeing and orbiting "
                       "under 23 rules, steered from a floating panel."));
    // Reads "-platform" or "-style" as one long option, the toolkit's own spelling, rather than as
    // a run of one-letter flags.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and exits."));
    parser.addOption(help);
    parser.addOption(version);
    // With a value declared, "-style fusion" takes "fusion" as the option's value, not as FILE.
    for (const char* name : kToolkitOptionsWithValue) {
        QCommandLineOption o(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    for (const char* name : kToolkitFlags) {
        QCommandLineOption o(QString::fromLatin1(name));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A set-up (.swarm) or population file to open, told apart by content."),
                                 QStringLiteral("[FILE]"));

    // The name shown in the help is the file name of the first argument, or "swarmlab" for an
    // empty list.
    const QString program = arguments.isEmpty() ? QStringLiteral("swarmlab") : QFileInfo(arguments.first()).fileName();
    // The toolkit names the program from its own arguments when it runs, or not at all.
    const auto usage = [&] {
        QString text = parser.helpText();
        // Keeps the parser's text from its first line break on, dropping the parser's own first
        // line, and puts a usage line naming `program` and FILE in its place.
        const qsizetype lineEnd = text.indexOf(u'\n');
        return QStringLiteral("Usage: %1 [options] [FILE]").arg(program) + text.mid(lineEnd) + ModesHelp(program);
    };

    CommandLine out;
    // The checks run in a fixed order: a parse error first, then help before version, so "-h -v"
    // shows the help, and only then the file count.
    if (!parser.parse(arguments)) {
        out.What = CommandLine::Action::Error;
        out.Text = parser.errorText() + QStringLiteral("\n\n") + usage();
        return out;
    }
    if (parser.isSet(help)) {
        out.What = CommandLine::Action::Help;
        out.Text = usage();
        return out;
    }
    if (parser.isSet(version)) {
        out.What = CommandLine::Action::Version;
        out.Text = QStringLiteral("Swarmlab %1\nDrawing level: %2\n")
                       .arg(QStringLiteral(SWARMLAB_VERSION), QString::fromLatin1(fast_raster::ActiveLevelName()));
        return out;
    }
    const QStringList files = parser.positionalArguments();
    // Two or more positionals are an error, which ExitCode turns into 2.
    if (files.size() > 1) {
        out.What = CommandLine::Action::Error;
        out.Text = QStringLiteral("Too many files: give one set-up or population file.\n\n") + usage();
        return out;
    }
    // No file leaves File empty, which means the default world.
    if (!files.isEmpty()) out.File = files.first();
    return out;
}

void OpenOnceShown(TForm1& form, const QString& file) {
    if (file.isEmpty()) return;
    // A zero-delay timer runs once the current event has been handled. `file` is captured by copy,
    // so the caller's string need not outlive the call. `form` is the timer's context object, so
    // the call is dropped if the form is destroyed first. RunHandler wraps the open so that its
    // failure reaches the error box.
    QTimer::singleShot(0, &form, [&form, file] { RunHandler([&] { form.OpenWorldFile(file); }); });
}

}  // namespace swarm
