// The command line: what it asks for, the program's answers and exit
// statuses, and the file it names opening once the window is up.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "form_fixture.h"
#include "persist/setup.h"
#include "render/raster.h"
#include "setup_compare.h"
#include "ui/command_line.h"

using namespace swarm;
using namespace swarm::testing;

namespace {

// Each argument list gives the expected action, the file named, and a piece of the text shown.
TEST(CommandLine, ReadsTheFileHelpVersionAndRefusesTheRest) {
    struct Case {
        QStringList arguments;
        CommandLine::Action what;
        QString file;
        QString textHas;
    };
    using A = CommandLine::Action;
    const Case cases[] = {
        {{"swarmlab"}, A::Run, {}, {}},
        {{"swarmlab", "flock.swarm"}, A::Run, "flock.swarm", {}},
        {{"swarmlab", "-platform", "offscreen", "agents.txt"}, A::Run, "agents.txt", {}},
        {{"swarmlab", "--", "--odd name.swarm"}, A::Run, "--odd name.swarm", {}},
        {{"swarmlab", "--help"}, A::Help, {}, "Usage: swarmlab [options] [FILE]"},
        {{"swarmlab", "-h", "x.swarm"}, A::Help, {}, "--version"},
        {{"swarmlab", "--version"}, A::Version, {}, QStringLiteral("Swarmlab " SWARMLAB_VERSION "\n")},
        {{"swarmlab", "--bogus"}, A::Error, {}, "Unknown option 'bogus'."},
        {{"swarmlab", "-x", "f.swarm"}, A::Error, {}, "Usage: swarmlab"},
        {{"swarmlab", "a.swarm", "b.swarm"}, A::Error, {}, "Too many files"},
    };
    // Cases with no expected text pass the contains check for any text, so only their action, file
    // and exit code are tested.
    for (const Case& c : cases) {
        const CommandLine parsed = ParseCommandLine(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.What, c.what) << what;
        EXPECT_EQ(parsed.File, c.file) << what;
        EXPECT_TRUE(parsed.Text.contains(c.textHas)) << what << ": " << parsed.Text.toStdString();
        // Only a refused command line exits with 2; running, help and version all exit with 0.
        EXPECT_EQ(parsed.ExitCode(), c.what == A::Error ? 2 : 0) << what;
    }
}

// An option mode such as "--render" is found anywhere before "--", in either the spaced or the "="
// form, but "--rendering" does not match. A word mode such as "experiment" counts only as the
// first argument. Option modes keep the full argument list, while a word mode's name is dropped
// from it.
TEST(CommandLine, ModesAreFoundWhereTheyStand) {
    struct Case {
        QStringList arguments;
        const char* mode;  // null: the window
        QStringList given;
    };
    const Case cases[] = {
        {{"swarmlab"}, nullptr, {}},
        {{"swarmlab", "world.swarm"}, nullptr, {}},
        {{"swarmlab", "--render", "a.mp4", "--steps", "3"},
         "--render",
         {"swarmlab", "--render", "a.mp4", "--steps", "3"}},
        {{"swarmlab", "--steps", "3", "--render=a.mp4"}, "--render", {"swarmlab", "--steps", "3", "--render=a.mp4"}},
        {{"swarmlab", "--render", "--help"}, "--render", {"swarmlab", "--render", "--help"}},
        {{"swarmlab", "--", "--render"}, nullptr, {}},
        {{"swarmlab", "--rendering"}, nullptr, {}},
        {{"swarmlab", "experiment", "d.swarmexp", "--out", "r.csv"},
         "experiment",
         {"swarmlab", "d.swarmexp", "--out", "r.csv"}},
        {{"swarmlab", "d.swarmexp", "experiment"}, nullptr, {}},
    };
    for (const Case& c : cases) {
        const std::string what = c.arguments.join(' ').toStdString();
        const CommandMode* mode = FindCommandMode(c.arguments);
        if (c.mode == nullptr) {
            EXPECT_EQ(mode, nullptr) << what;
            continue;
        }
        ASSERT_NE(mode, nullptr) << what;
        EXPECT_STREQ(mode->Name, c.mode) << what;
        EXPECT_EQ(CommandModeArguments(*mode, c.arguments), c.given) << what;
    }
    // A word mode's name is not among its arguments.
    const CommandMode word{"measure", "", nullptr};
    // A mode built by hand shows the same removal of the name.
    EXPECT_EQ(CommandModeArguments(word, {"swarmlab", "measure", "out.csv"}), (QStringList{"swarmlab", "out.csv"}));
}

// Holds a finished run's exit status and everything it wrote to standard output and standard
// error.
struct ProgramRun {
    int status;
    QByteArray out, err;
};

// With the display variables removed, the program has no display, so these answers must come
// without opening a window.
ProgramRun Program(const QStringList& arguments,
                   QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SWARMLAB_BINARY), arguments);
    // A run that exceeds 30 seconds is recorded as a failure, and whatever was captured is still
    // returned.
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

TEST(CommandLine, ProgramAnswersWithoutOpeningAWindow) {
    const ProgramRun version = Program({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version answer ends with a second line that names the active drawing level.
    EXPECT_EQ(version.out,
              QByteArray("Swarmlab " SWARMLAB_VERSION "\nDrawing level: ") + fast_raster::ActiveLevelName() + "\n");
    const ProgramRun help = Program({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("[FILE]"));
    // Every mode, a line each, with the window's first.
    EXPECT_TRUE(help.out.contains("\nModes:\n  swarmlab [FILE] ")) << help.out.toStdString();
    ASSERT_FALSE(CommandModes().empty());
    for (const CommandMode& mode : CommandModes()) {
        const QByteArray line = QByteArray("swarmlab ") + mode.Name;
        // Each mode's line starts after a newline and two spaces, with its name followed by a
        // space.
        const qsizetype at = help.out.indexOf("\n  " + line + ' ');
        ASSERT_GE(at, 0) << mode.Name << "\n" << help.out.toStdString();
        // Slices from the start of that line up to the next newline, so only that one line is
        // compared with the summary.
        const QByteArray rest = help.out.mid(at + 1, help.out.indexOf('\n', at + 1) - at - 1);
        EXPECT_TRUE(rest.endsWith(mode.Summary)) << rest.toStdString();
        // Each answers its own --help, without a display.
        const ProgramRun own = Program({QString::fromLatin1(mode.Name), "--help"});
        EXPECT_EQ(own.status, 0) << mode.Name;
        EXPECT_TRUE(own.out.startsWith("Usage: swarmlab " + QByteArray(mode.Name))) << own.out.toStdString();
    }
    // An unknown option prints nothing to standard output; the message and usage go to standard
    // error with status 2.
    const ProgramRun unknown = Program({"--frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_TRUE(unknown.err.contains("Unknown option 'frobnicate'."));
    EXPECT_TRUE(unknown.err.contains("Usage: swarmlab [options] [FILE]"));
}

// SWARMLAB_CPU lowers the drawing level, never above the processor's, and
// the version says which is in use; a name it does not know is reported and
// changes nothing.
TEST(CommandLine, TheVersionNamesTheDrawingLevelTheEnvironmentAsksFor) {
    using fast_raster::CpuLevel;
    // The processor's own level is the ceiling for any level asked for.
    const CpuLevel processor = fast_raster::ProcessorLevel();
    struct Case {
        const char* asked;
        CpuLevel level;
        bool warned;
    };
    const Case cases[] = {
        {"plain", CpuLevel::Plain, false},
        {"avx2", std::min(CpuLevel::Avx2, processor), false},
        {"AVX2", std::min(CpuLevel::Avx2, processor), false},
        {"avx512", std::min(CpuLevel::Avx512, processor), false},
        {"", processor, false},
        {"sse9", processor, true},
    };
    // Names are matched regardless of case, as "avx2" and "AVX2" show, and std::min caps each at
    // the processor's level.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SWARMLAB_CPU"), QString::fromLatin1(c.asked));
        const ProgramRun run = Program({"--version"}, env);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.endsWith(QByteArray("\nDrawing level: ") + fast_raster::LevelName(c.level) + "\n"))
            << run.out.toStdString();
        // Only the unrecognised name produces the warning.
        EXPECT_EQ(run.err.contains("SWARMLAB_CPU=sse9 is not one of plain, avx2, avx512"), c.warned)
            << run.err.toStdString();
    }
}

using CommandLineWindow = FormTest;

TEST_F(CommandLineWindow, FileThatCannotBeOpenedShowsOneErrorOverTheDefaultWorld) {
    const auto before = std::make_unique<World>(w());
    OpenOnceShown(*form, QStringLiteral("/no/such/file.swarm"));
    // The file is opened only once the window is up, so no error can appear yet.
    EXPECT_TRUE(dialogs.errors.empty());  // not before the window is up
    // QTRY_COMPARE keeps processing events until the one error arrives or the wait times out.
    QTRY_COMPARE(dialogs.errors.size(), size_t{1});
    // The extra wait shows that no second error follows.
    QTest::qWait(20);
    EXPECT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.errors[0].startsWith(QStringLiteral("Cannot open /no/such/file.swarm: ")))
        << dialogs.errors[0].toStdString();
    // An empty difference means the default world is left exactly as it was.
    EXPECT_EQ(WorldDifference(w(), *before), "");
}

TEST_F(CommandLineWindow, SetupNamedOnTheCommandLineOpens) {
    QTemporaryDir dir;
    auto s = NewSetup();
    // The busy world is built with rule 19, which the check after opening looks for.
    MakeBusyWorld(s->world, 19);
    const QString path = dir.filePath("orbits.swarm");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(FormatSetup(*s)));
    f.close();
    OpenOnceShown(*form, path);
    // The window title is built from the file name without its extension.
    QTRY_COMPARE(form->windowTitle(), QStringLiteral("orbits — Swarmlab"));
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(w().Rule, 19);
    // The random state comes back from the file as well, not only the rule.
    EXPECT_EQ(w().RandomState, s->world.RandomState);
}

}  // namespace
