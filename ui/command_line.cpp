#include "ui/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>

#include "render/raster.h"
#include "ui/Unit1.h"
#include "ui/handler.h"

namespace swarm {

namespace {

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
const char* const kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Swarmlab: agents flocking, seeking, fleeing and orbiting "
                       "under 23 rules, steered from a floating panel."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and exits."));
    parser.addOption(help);
    parser.addOption(version);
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

    const QString program = arguments.isEmpty() ? QStringLiteral("swarmlab") : QFileInfo(arguments.first()).fileName();
    // The toolkit names the program from its own arguments when it runs, or not at all.
    const auto usage = [&] {
        QString text = parser.helpText();
        const qsizetype lineEnd = text.indexOf(u'\n');
        return QStringLiteral("Usage: %1 [options] [FILE]").arg(program) + text.mid(lineEnd);
    };

    CommandLine out;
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
    if (files.size() > 1) {
        out.What = CommandLine::Action::Error;
        out.Text = QStringLiteral("Too many files: give one set-up or population file.\n\n") + usage();
        return out;
    }
    if (!files.isEmpty()) out.File = files.first();
    return out;
}

void OpenOnceShown(TForm1& form, const QString& file) {
    if (file.isEmpty()) return;
    QTimer::singleShot(0, &form, [&form, file] { RunHandler([&] { form.OpenWorldFile(file); }); });
}

}  // namespace swarm
