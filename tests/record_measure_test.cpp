// The measures without a window: `swarmlab measure` and `--render ... --measures`,
// the same table from the same inputs, and their refusals.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "file_conditions.h"
#include "persist/measures_csv.h"
#include "persist/setup.h"
#include "record/offline_measure.h"
#include "record/offline_render.h"

using namespace swarm;

namespace {

// Builds a path from the test data folder named by SWARM_TEST_DATA at build time and a plain file
// name, which is read as Latin-1.
QString DataFile(const char* name) {
    return QStringLiteral(SWARM_TEST_DATA "/") + QString::fromLatin1(name);
}

// Reads a whole file. A file that cannot be opened gives the marker bytes "<unreadable>" rather
// than an empty array, so it can never match an expected table or an empty one.
QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Lists the regular files in a folder, hidden ones included and "." and ".." left out, so that a
// leftover dot-named temporary file still shows up in the checks on what a failed run left behind.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Runs the measure command in this process with "swarmlab" put in front as the program name. Both
// streams go to string streams; standard output is dropped, and the error text is handed back only
// when a string is passed. The exit status is returned.
int Measure(const QStringList& arguments, std::string* errText = nullptr) {
    std::ostringstream out, err;
    const int status = OfflineMeasureMain(QStringList{QStringLiteral("swarmlab")} + arguments, out, err);
    if (errText != nullptr) *errText = err.str();
    return status;
}

// The same as Measure, for the off-line render command, so that the two commands can be checked on
// the same inputs.
int Render(const QStringList& arguments, std::string* errText = nullptr) {
    std::ostringstream out, err;
    const int status = OfflineRenderMain(QStringList{QStringLiteral("swarmlab")} + arguments, out, err);
    if (errText != nullptr) *errText = err.str();
    return status;
}

// For each case, the render's --measures table and the measure command's table must come out byte
// for byte the same.
TEST(MeasureCommand, SameInputsGiveTheFileRenderWrites) {
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QStringList inputs;
        const char* every;
        int rows;
    };
    // The row counts include step 0. With 30 steps every 3rd step, the rows are steps 0, 3, …, 30,
    // which is 11 rows; every step gives steps 0 to 30, which is 31 rows.
    const Case cases[] = {
        {"population file, every 3rd step", {"--size", "320x240", DataFile("population_rule2.txt")}, "3", 11},
        {"the window's world at a seed", {"--size", "320x240", "--seed", "5"}, "1", 31},
    };
    for (const Case& c : cases) {
        // Both file names are reused for every case. They are removed at the end of each pass, so
        // no case can read the files of the one before.
        const QString a = dir.filePath("render.csv"), b = dir.filePath("measure.csv");
        std::string err;
        ASSERT_EQ(Render(QStringList{"--render", dir.filePath("v.mp4"), "--steps", "30", "--measures", a,
                                     "--measure-every", c.every} +
                             c.inputs,
                         &err),
                  0)
            << c.what << ": " << err;
        ASSERT_EQ(Measure(QStringList{b, "--steps", "30", "--every", c.every} + c.inputs, &err), 0)
            << c.what << ": " << err;
        const QByteArray rendered = Contents(a), measured = Contents(b);
        EXPECT_EQ(rendered, measured) << c.what;
        const QList<QByteArray> lines = measured.split('\n');
        ASSERT_EQ(lines.size(), c.rows + 2) << c.what;  // the header, the rows, and nothing after the last newline
        // MeasuresCsvHeader ends in a newline, while split drops it, so one is added back before
        // comparing.
        EXPECT_EQ(lines[0].toStdString() + "\n", MeasuresCsvHeader());
        // The step column: row 1 is step 0, row 2 is step K (3 in the first case), and the last
        // row is step 30 (lines[11] when K is 3).
        EXPECT_TRUE(lines[1].startsWith("0,")) << c.what;
        EXPECT_TRUE(lines[2].startsWith(QByteArray(c.every) + ",")) << c.what;
        EXPECT_TRUE(lines[c.rows].startsWith("30,")) << c.what;
        // Every real reads back.
        for (int r = 1; r <= c.rows; ++r) {
            // Each row has 12 cells. Cell 0 is the step, cells 1 to 10 are reals that must parse
            // back exactly, and cell 11 is not a number, so it is not parsed.
            const QList<QByteArray> cells = lines[r].split(',');
            ASSERT_EQ(cells.size(), 12) << lines[r].toStdString();
            for (int k = 1; k <= 10; ++k) {
                double v = 0;
                EXPECT_TRUE(ParseExact(cells[k].toStdString(), v)) << cells[k].toStdString();
            }
        }
        QFile::remove(a);
        QFile::remove(b);
    }
}

// Each refusal must give status 2 and put the reason on the first line, prefixed by "swarmlab: ",
// with the usage after it.
TEST(MeasureCommand, BadArgumentsGiveTheUsageAndTwo) {
    QTemporaryDir dir;
    const QString out = dir.filePath("m.csv");
    struct Case {
        QStringList arguments;
        const char* reason;
    };
    const Case cases[] = {
        {{out, "--steps", "10", "--every", "0"}, "--every: \"0\" is not a whole number of at least 1"},
        {{out, "--steps", "0"}, "--steps: \"0\" is not a whole number of at least 1"},
        {{out}, "--steps N is missing"},
        {{"--steps", "5"}, "OUT.csv is missing"},
        {{out, "a.txt", "b.txt", "--steps", "5"}, "only OUT.csv and one FILE can be given"},
        {{out, "--steps", "5", "--size", "0x10"}, "--size: \"0x10\" is not WIDTHxHEIGHT"},
        {{out, "--steps", "5", "--seed", "x"}, "--seed: \"x\" is not a whole number"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(Measure(c.arguments, &err), 2) << c.arguments.join(' ').toStdString();
        // rfind(text, 0) == 0 is a starts-with test: the reason must open the error output, not
        // just appear somewhere in it.
        EXPECT_EQ(err.rfind(std::string("swarmlab: ") + c.reason, 0), 0u) << err;
        EXPECT_NE(err.find("Usage: swarmlab measure OUT.csv"), std::string::npos) << err;
    }
    // None of the refused runs may have created OUT.csv or any other file.
    EXPECT_TRUE(Entries(dir.path()).isEmpty());

    // The render's options for measures are refused in the same way: --measure-every of 0,
    // --measure-every without --measures, and a --measures path that is the video's own path. For
    // the last one only the status is checked.
    std::string err;
    EXPECT_EQ(
        Render({"--render", dir.filePath("v.mp4"), "--steps", "5", "--measures", out, "--measure-every", "0"}, &err),
        2);
    EXPECT_EQ(err.rfind("swarmlab: --measure-every: \"0\" is not a whole number of at least 1", 0), 0u) << err;
    EXPECT_EQ(Render({"--render", dir.filePath("v.mp4"), "--steps", "5", "--measure-every", "2"}, &err), 2);
    EXPECT_EQ(err.rfind("swarmlab: --measure-every goes with --measures FILE.csv", 0), 0u) << err;
    EXPECT_EQ(Render({"--render", dir.filePath("v.mp4"), "--steps", "5", "--measures", dir.filePath("v.mp4")}, &err),
              2);
    EXPECT_TRUE(Entries(dir.path()).isEmpty());

    // Help goes to standard output with status 0; the error stream is not checked.
    std::ostringstream help, none;
    EXPECT_EQ(OfflineMeasureMain({"swarmlab", "--help"}, help, none), 0);
    EXPECT_NE(help.str().find("--every <K>"), std::string::npos) << help.str();
}

// A folder named like the table is refused when the write is tried, not when the arguments are
// read. It gives status 1, not 2, and a single line.
TEST(MeasureCommand, AFolderAsTheOutputIsOneLineAndOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out.csv")));
    const QString folder = dir.filePath("out.csv");
    std::string err;
    EXPECT_EQ(Measure({folder, "--steps", "5"}, &err), 1);
    EXPECT_EQ(err, "swarmlab: Cannot write " + folder.toStdString() + ": a folder is not a regular file\n");
    EXPECT_EQ(
        Render({"--render", dir.filePath("v.mp4"), "--steps", "5", "--size", "320x240", "--measures", folder}, &err),
        1);
    // The render's message only has to start with the same line.
    EXPECT_EQ(err.rfind("swarmlab: Cannot write " + folder.toStdString() + ": a folder is not a regular file\n", 0), 0u)
        << err;
    // The folder is left in place, and no file appears beside it.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(Entries(dir.path()).isEmpty()) << Entries(dir.path()).join(' ').toStdString();
}

// A disk that fills up during the run: the old file stays, no temporary is left.
TEST(MeasureCommand, AFullDiskLeavesTheOldFile) {
    // The 16 KiB limit lives only in the inner block around the Measure call. The test expects 200
    // steps at 320x240 to make a table bigger than that, so the write fails part way through.
    QTemporaryDir dir;
    const QString out = dir.filePath("old.csv");
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the old table");
    }
    std::string err;
    int status = 0;
    {
        swarm::testing::FileSizeLimit limit(16 * 1024);
        ASSERT_TRUE(limit.Set());
        status = Measure({out, "--steps", "200", "--size", "320x240"}, &err);
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "swarmlab: Cannot write " + out.toStdString() + ": File too large. The old file is unchanged.\n");
    EXPECT_EQ(Contents(out), QByteArray("the old table"));
    // Only old.csv is left, so no temporary file survives the failure.
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("old.csv")});
}

// WritePiece is swapped for a stub. Its first call takes half of what it is given, as a short
// write would, and every later call fails with ENOSPC. The reason must then come from errno, and
// nothing may be committed.
TEST(MeasuresCsvFile, AFailedWriteCommitsNothing) {
    QTemporaryDir dir;
    const QString out = dir.filePath("t.csv");
    MeasuresCsvFile table;
    ASSERT_TRUE(table.Open(out));
    int calls = 0;
    table.WritePiece = [&calls](int, const char*, std::size_t size, long long) -> long long {
        if (++calls == 1) return static_cast<long long>(size / 2);  // a short write goes on
        errno = ENOSPC;
        return -1;
    };
    SwarmMeasures m;
    // 20000 rows make the table big enough that more than one write call is needed, which the
    // check that calls is at least 2 confirms.
    for (int i = 0; i < 20000; ++i) table.Append(i, m);
    const FileResult r = table.Commit();
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, QStringLiteral("Cannot write %1: No space left on device").arg(out));
    EXPECT_GE(calls, 2);
    // No file had that name before, so a failed commit must leave the folder empty.
    EXPECT_TRUE(Entries(dir.path()).isEmpty());

    // A fresh table with the default WritePiece must write everything. That is the header plus
    // 20000 rows, so 20001 newlines. The last row is step 19999, with the default measures written
    // as zeros.
    MeasuresCsvFile good;
    ASSERT_TRUE(good.Open(out));
    for (int i = 0; i < 20000; ++i) good.Append(i, m);
    ASSERT_TRUE(good.Commit());
    const QByteArray text = Contents(out);
    EXPECT_EQ(text.count('\n'), 20001);
    EXPECT_TRUE(text.endsWith("19999,0,0,0,0,0,0,0,0,0,0,swarm\n"));
}

// The child process gets no DISPLAY, no WAYLAND_DISPLAY and no QT_QPA_PLATFORM, so the measure
// mode has to run without any display.
TEST(MeasureCommand, RunsWithoutADisplay) {
    QTemporaryDir dir;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(env);
    const QString out = dir.filePath("cli.csv");
    program.start(QStringLiteral(SWARMLAB_PROGRAM), {"measure", out, "--steps", "20", "--every", "5"});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    // 20 steps every 5th step gives rows for steps 0, 5, 10, 15 and 20, which with the header
    // makes 6 newlines.
    EXPECT_EQ(Contents(out).count('\n'), 6);

    // The program's general help must name the measure mode.
    program.start(QStringLiteral(SWARMLAB_PROGRAM), {"--help"});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_TRUE(program.readAllStandardOutput().contains("swarmlab measure")) << "listed among the modes";
}

}  // namespace
