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
    for (const Case& c : cases) {
        const CommandLine parsed = ParseCommandLine(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.What, c.what) << what;
        EXPECT_EQ(parsed.File, c.file) << what;
        EXPECT_TRUE(parsed.Text.contains(c.textHas)) << what << ": " << parsed.Text.toStdString();
        EXPECT_EQ(parsed.ExitCode(), c.what == A::Error ? 2 : 0) << what;
    }
}

struct ProgramRun {
    int status;
    QByteArray out, err;
};

ProgramRun Program(const QStringList& arguments,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SWARMLAB_BINARY), arguments);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

TEST(CommandLine, ProgramAnswersWithoutOpeningAWindow) {
    const ProgramRun version = Program({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out,
              QByteArray("Swarmlab " SWARMLAB_VERSION "\nDrawing level: ") + fast_raster::ActiveLevelName() + "\n");
    const ProgramRun help = Program({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("[FILE]"));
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SWARMLAB_CPU"), QString::fromLatin1(c.asked));
        const ProgramRun run = Program({"--version"}, env);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.endsWith(QByteArray("\nDrawing level: ") + fast_raster::LevelName(c.level) + "\n"))
            << run.out.toStdString();
        EXPECT_EQ(run.err.contains("SWARMLAB_CPU=sse9 is not one of plain, avx2, avx512"), c.warned)
            << run.err.toStdString();
    }
}

using CommandLineWindow = FormTest;

TEST_F(CommandLineWindow, FileThatCannotBeOpenedShowsOneErrorOverTheDefaultWorld) {
    const auto before = std::make_unique<World>(w());
    OpenOnceShown(*form, QStringLiteral("/no/such/file.swarm"));
    EXPECT_TRUE(dialogs.errors.empty());  // not before the window is up
    QTRY_COMPARE(dialogs.errors.size(), size_t{1});
    QTest::qWait(20);
    EXPECT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.errors[0].startsWith(QStringLiteral("Cannot open /no/such/file.swarm: ")))
        << dialogs.errors[0].toStdString();
    EXPECT_EQ(WorldDifference(w(), *before), "");
}

TEST_F(CommandLineWindow, SetupNamedOnTheCommandLineOpens) {
    QTemporaryDir dir;
    auto s = NewSetup();
    MakeBusyWorld(s->world, 19);
    const QString path = dir.filePath("orbits.swarm");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(FormatSetup(*s)));
    f.close();
    OpenOnceShown(*form, path);
    QTRY_COMPARE(form->windowTitle(), QStringLiteral("orbits — Swarmlab"));
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(w().Rule, 19);
    EXPECT_EQ(w().RandomState, s->world.RandomState);
}

}  // namespace
