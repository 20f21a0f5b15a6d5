// Save and Open of the " Agents " group on the real main window, with the
// file dialogs and the error box answered by the test.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <locale>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "comma_locale.h"
#include "core/drawer.h"
#include "core/step.h"
#include "file_conditions.h"
#include "form_fixture.h"
#include "persist/population_text.h"
#include "ui/Unit1.h"
#include "ui/dialogs.h"

using namespace swarm;
using swarm::testing::CommaLocale;
using swarm::testing::FileSizeLimit;
using swarm::testing::FormControlsTest;
using swarm::testing::LockedFolder;

namespace {

// Returns "<unreadable>" rather than an empty string when the file cannot be opened, so a
// comparison against expected contents fails with a visible marker instead of passing against an
// empty file.
std::string Contents(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
    return f.readAll().toStdString();
}

// X position of agent i in StillAgents files, computed in long double so odd indices give halves,
// e.g. X(3) = 10 + 1.5 = 11.5.
Real X(int i) {
    return 10 + i / 2.0L;
}

// Y position of agent i, e.g. Y(3) = 20 + 0.75 = 20.75, so quarters appear in the text as well.
Real Y(int i) {
    return 20 + i / 4.0L;
}

// Counts newline characters, which equals the line count for text whose last line ends in a
// newline, e.g. 304 for four header lines and 300 agent lines.
int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A file of `n` agents: agent i at (10 + i / 2, 20 + i / 4), still, so that the
// step after opening leaves every position where the file put it.
std::string StillAgents(int n, int rule = 0, int iterations = 4000, int evolved = 9) {
    // Four header lines in order: population size, rule, iteration count, evolved count; the
    // defaults 4000 and 9 are what the tests expect back as 4001 and 9 after the one step that
    // opening runs.
    std::string text = std::to_string(n) + "\n" + std::to_string(rule) + "\n" + std::to_string(iterations) + "\n" +
                       std::to_string(evolved) + "\n";
    // Rule 19 files carry three extra "x y" lines before the agents; the rule 19 test reads the
    // first as the sun's X and the last as Jupiter's.
    if (rule == 19) text += "500 400\n600 400\n700 400\n";
    for (int i = 0; i < n; ++i) {
        // Each agent line is index, X, Y and two zeros, the zeros being what makes the agents
        // still; agent 0 gives "0 10 20 0 0", which the locale test searches for.
        text += std::to_string(i) + " " + FormatReal(X(i)) + " " + FormatReal(Y(i)) + " 0 0\n";
    }
    return text;
}

// What a refused file must leave as it was.
struct Snapshot {
    // Six values per agent in the order X, Y, DX, DY, Z, DZ, so one vector comparison checks every
    // agent at once.
    std::vector<Real> agents;
    // colorClock advances once per step, as the cancelled-open check shows, so an unchanged value
    // means no step ran.
    int populationSize, rule, iterations, evolved, colorClock;
    Real sunX, marsX;
    int barPosition, rulesItem;
    QString editPop, editIterations;
    // Both images are compared pixel for pixel, catching a redraw even when the world data
    // matched.
    QImage picture, buffer;

    // Captures the state at construction, so it must be taken after any steps the case wants and
    // before the action under test.
    explicit Snapshot(TForm1& f) {
        const World& w = f.world();
        for (const Agent& a : w.Agents) agents.insert(agents.end(), {a.X, a.Y, a.DX, a.DY, a.Z, a.DZ});
        populationSize = w.PopulationSize;
        rule = w.Rule;
        iterations = w.IterationCount;
        evolved = w.EvolvedCount;
        colorClock = w.ColorClock;
        sunX = w.SystemSun.X;
        marsX = w.MarsBody.X;
        barPosition = f.TimeSpace.TrackBarPopulation->Position();
        rulesItem = f.AgentSettings.RadioGroupRules->ItemIndex();
        editPop = f.TimeSpace.EditPop->Text();
        editIterations = f.TimeSpace.EditIterations->Text();
        picture = f.drawer().Picture();
        buffer = f.drawer().Buffer().Image();
    }

    // Uses EXPECT rather than ASSERT so every differing field is reported, each tagged with the
    // case name in `what`.
    void ExpectSame(const Snapshot& o, const std::string& what) const {
        EXPECT_TRUE(agents == o.agents) << what;
        EXPECT_EQ(populationSize, o.populationSize) << what;
        EXPECT_EQ(rule, o.rule) << what;
        EXPECT_EQ(iterations, o.iterations) << what;
        EXPECT_EQ(evolved, o.evolved) << what;
        EXPECT_EQ(colorClock, o.colorClock) << what << ": no step ran";
        EXPECT_EQ(sunX, o.sunX) << what;
        EXPECT_EQ(marsX, o.marsX) << what;
        EXPECT_EQ(barPosition, o.barPosition) << what;
        EXPECT_EQ(rulesItem, o.rulesItem) << what;
        EXPECT_EQ(editPop, o.editPop) << what;
        EXPECT_EQ(editIterations, o.editIterations) << what;
        EXPECT_TRUE(picture == o.picture) << what << ": the display changed";
        EXPECT_TRUE(buffer == o.buffer) << what << ": the back buffer changed";
    }
};

// Each test gets its own temporary folder, removed with the fixture; the loops below call SetUp
// again at the start of each case to open the form anew.
struct PopulationFile : FormControlsTest {
    QTemporaryDir dir;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        OpenForm();
    }

    // Only builds the path inside the temporary folder; nothing is created on disk.
    QString Path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }

    // Creates or truncates the file; EXPECT is used because gtest's ASSERT cannot be used in a
    // function that returns a value.
    QString Write(const char* name, const std::string& text) {
        const QString path = Path(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    // The test dialogs hand back the stored answer when the button asks; std::nullopt answers as a
    // cancelled dialog.
    void Save(const std::optional<QString>& path) {
        dialogs.saveAnswer = path;
        Click(form->Files.ButtonSavePopulation);
    }

    void Open(const std::optional<QString>& path) {
        dialogs.openAnswer = path;
        Click(form->Files.ButtonOpenPopulation);
    }

    // Moving the bar is expected to change the world's population size at once, which the assert
    // checks before a case relies on it.
    void SetPopulationBar(int position) {
        form->TimeSpace.TrackBarPopulation->SetPosition(position);
        ASSERT_EQ(w().PopulationSize, position);
    }
};

}  // namespace

TEST_F(PopulationFile, ButtonsAskTheirDialogsAndACancelledOpenStillStepsAndRedraws) {
    EXPECT_EQ(form->Files.ButtonSavePopulation->text(), QStringLiteral("Save"));
    EXPECT_EQ(form->Files.ButtonOpenPopulation->text(), QStringLiteral("Open"));
    for (TButton* b : {form->Files.ButtonSavePopulation, form->Files.ButtonOpenPopulation}) {
        EXPECT_EQ(b->parentWidget(), form->Files.GroupBox5);
        EXPECT_TRUE(b->font().bold());
        EXPECT_TRUE(QRect(QPoint(0, 0), form->Files.GroupBox5->size()).contains(b->geometry()));
    }
    EXPECT_FALSE(form->Files.ButtonSavePopulation->geometry().intersects(form->Files.ButtonOpenPopulation->geometry()));

    // Taken before the cancelled save, which must change neither the world nor the pictures.
    const Snapshot before(*form);
    Save(std::nullopt);
    ASSERT_EQ(dialogs.saveAsked.size(), 1u);
    const FileDialogOptions& save = dialogs.saveAsked[0];
    EXPECT_EQ(save.Title, QStringLiteral("Save Agent Data"));
    EXPECT_EQ(save.DefaultExt, QStringLiteral(".txt"));
    EXPECT_EQ(save.Filter, QStringLiteral("Text|*.txt"));
    EXPECT_TRUE(save.OverwritePrompt);
    before.ExpectSame(Snapshot(*form), "cancelled save");
    // A cancelled save writes nothing into the folder.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // Unlike a refused file, a cancelled open still runs one step, so both the iteration count and
    // the colour clock go up by exactly one.
    Open(std::nullopt);
    ASSERT_EQ(dialogs.openAsked.size(), 1u);
    const FileDialogOptions& open = dialogs.openAsked[0];
    EXPECT_EQ(open.DefaultExt, QStringLiteral(".txt"));
    EXPECT_EQ(open.Filter, QStringLiteral("Text|*.txt"));
    EXPECT_EQ(open.InitialName, QStringLiteral("*.txt"));
    // MustExist is off, which lets a typed name without an extension reach OpenedFileName; see the
    // OpenDialogName tests.
    EXPECT_FALSE(open.MustExist);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(w().IterationCount, before.iterations + 1);
    EXPECT_EQ(w().ColorClock, before.colorClock + 1);
    // A fresh picture of the agents where the step left them.
    const QImage shown = form->drawer().Buffer().Image();
    // Re-renders the world after the step and compares with the buffer saved just before, proving
    // the shown picture is a full redraw of where the step left the agents.
    RenderAll(w(), form->drawer());
    EXPECT_TRUE(shown == form->drawer().Buffer().Image());
}

TEST_F(PopulationFile, SaveThenOpenGivesTheRoundedValuesThenOneStep) {
    // Three steps first, so the saved iteration count is 3 and differs from a freshly opened form.
    for (int i = 0; i < 3; ++i) Click(form->TimeSpace.ButtonStep);
    const QString path = Path("pop.txt");
    Save(path);
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors[0].toStdString();
    const std::string text = Contents(path);
    EXPECT_EQ(text, FormatPopulation(w()));
    // 304 lines: four header lines plus one for each of the 300 agents.
    EXPECT_EQ(Lines(text), 304);

    // Move on, then open what was saved.
    for (int i = 0; i < 4; ++i) Click(form->TimeSpace.ButtonStep);
    // Builds the expected world by hand: a copy of the current world, overwritten with the file's
    // header and agent lines, then one step drawn to nothing, mirroring what opening does.
    auto want = std::make_unique<World>(w());
    auto file = std::make_unique<PopulationText>();
    PopulationTextError error;
    ASSERT_TRUE(ReadPopulation(text, {}, *file, error));
    StorePopulationHeader(*want, *file);
    StoreAgentLines(*want, *file);
    NullDrawer quiet;
    StepWorld(*want, quiet);

    Open(path);
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors[0].toStdString();
    EXPECT_EQ(w().IterationCount, 4);  // saved after 3 steps, then one more
    EXPECT_EQ(w().Rule, 2);
    EXPECT_EQ(w().PopulationSize, 300);
    // Compares every slot up to MaxAgents, including those past the population, with exact
    // equality.
    for (int i = 0; i < MaxAgents; ++i) {
        const Agent& a = w().Agents[i];
        const Agent& b = want->Agents[i];
        ASSERT_TRUE(a.X == b.X && a.Y == b.Y && a.DX == b.DX && a.DY == b.DY) << i;
        ASSERT_TRUE(a.Z == b.Z && a.DZ == b.DZ && a.Color == b.Color && a.Tag == b.Tag) << i;
    }
}

TEST_F(PopulationFile, Rule19SavesTheBodiesAndOpeningLeavesTheRuleItemAsItWas) {
    QTest::mouseClick(form->AgentSettings.RadioGroupRules->Button(19), Qt::LeftButton);
    ASSERT_EQ(w().Rule, 19);
    const QString path = Path("orbit.txt");
    Save(path);
    const std::string text = Contents(path);
    // 307 lines: the 304 of an ordinary file plus three body lines for rule 19.
    EXPECT_EQ(Lines(text), 307);
    EXPECT_EQ(text.substr(0, 3), "300");

    // Switches the rule item to 4 so it can be seen whether opening a rule 19 file moves it.
    QTest::mouseClick(form->AgentSettings.RadioGroupRules->Button(4), Qt::LeftButton);
    const Real sunX = w().SystemSun.X;
    Open(Write("other.txt", StillAgents(300, 19)));
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors[0].toStdString();
    EXPECT_EQ(w().Rule, 19);
    EXPECT_EQ(form->AgentSettings.RadioGroupRules->ItemIndex(), 4);
    EXPECT_EQ(w().SystemSun.X, 500);
    // Guards the check above: the sun was not already at 500, so the value really came from the
    // file.
    EXPECT_NE(sunX, 500);
    EXPECT_EQ(w().JupiterBody.X, 700);
}

TEST_F(PopulationFile, AnyLineEndsAndWhiteSpaceOpenAlike) {
    const std::string lf = StillAgents(300);
    std::string crlf, tabs;
    // Every LF becomes CR LF.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Every space becomes a tab and two spaces, testing that any run of white space separates
    // values.
    for (char c : lf) tabs += c == ' ' ? std::string("\t  ") : std::string(1, c);
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"LF", lf}, {"CR LF", crlf}, {"tabs and spaces", tabs}, {"UTF-8 mark", "\xEF\xBB\xBF" + crlf}};
    for (const Case& c : cases) {
        SetUp();
        Open(Write("lines.txt", c.text));
        ASSERT_TRUE(dialogs.errors.empty()) << c.what << ": " << dialogs.errors[0].toStdString();
        // The file's 4000 plus the one step run after opening.
        EXPECT_EQ(w().IterationCount, 4001) << c.what;
        EXPECT_EQ(w().EvolvedCount, 9) << c.what;
        for (int i = 0; i < 300; ++i) {
            // Exact equality holds because the agents are still and each value round-trips through
            // its text.
            ASSERT_EQ(w().Agents[i].X, X(i)) << c.what << " agent " << i;
            ASSERT_EQ(w().Agents[i].Y, Y(i)) << c.what << " agent " << i;
        }
    }
}

TEST_F(PopulationFile, ASizeTheBarChangesReseedsAndLosesTheCounters) {
    struct Case {
        const char* what;
        int bar;  // the population bar before opening
        int sizeInFile;
        int population;  // after opening
        int barAfter;
        int linesRead;
        bool countersKept;
    };
    // Columns: bar before, size in the file, population after, bar after, agent lines read,
    // counters kept. When the bar moves (300 to 500, 500 to 700, 300 to 3) the population follows
    // the bar and the counters restart; when it stays, as with 800 against a bar already at 700,
    // the file's size and counters are kept.
    const Case cases[] = {
        {"500 at 300", 300, 500, 500, 500, 500, false},
        {"800 at 500", 500, 800, 700, 700, 700, false},
        {"800 with the bar at 700", 700, 800, 800, 700, 800, true},
        {"300 at 300", 300, 300, 300, 300, 300, true},
        {"2 at 300: the bar's least is 3", 300, 2, 3, 3, 2, false},
    };
    for (const Case& c : cases) {
        SetUp();
        SetPopulationBar(c.bar);
        // X of the first slot past the lines read, taken before opening, to check slots past the
        // population are left alone.
        const Real beyond = w().Agents[c.linesRead].X;
        Open(Write("size.txt", StillAgents(c.sizeInFile)));
        ASSERT_TRUE(dialogs.errors.empty()) << c.what << ": " << dialogs.errors[0].toStdString();
        EXPECT_EQ(w().PopulationSize, c.population) << c.what;
        EXPECT_EQ(form->TimeSpace.TrackBarPopulation->Position(), c.barAfter) << c.what;
        EXPECT_EQ(form->TimeSpace.EditPop->Text(), QString::number(c.barAfter)) << c.what;
        // Restarted counters show as 1 and 0 after the step that opening runs; kept ones as 4001
        // and 9.
        EXPECT_EQ(w().IterationCount, c.countersKept ? 4001 : 1) << c.what;
        EXPECT_EQ(w().EvolvedCount, c.countersKept ? 9 : 0) << c.what;
        for (int i = 0; i < c.linesRead; ++i) {
            ASSERT_TRUE(w().Agents[i].X == X(i) && w().Agents[i].Y == Y(i)) << c.what << " agent " << i;
        }
        // With 2 lines read and a population of 3, slot 2 is filled otherwise, so it must differ
        // from what the unread line would give.
        if (c.linesRead < c.population) {
            EXPECT_NE(w().Agents[c.linesRead].X, X(c.linesRead)) << c.what << ": that line is not read";
        } else if (c.linesRead < MaxAgents) {
            EXPECT_EQ(w().Agents[c.linesRead].X, beyond) << c.what << ": past the population";
        }
    }
}

TEST_F(PopulationFile, ABadFileIsRefusedNamingTheLineAndNothingChanges) {
    const std::string head = "300\n2\n10\n0\n";
    const std::string good = StillAgents(300);
    const std::string body = good.substr(head.size());
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    };
    // Drops the last line, so the file ends after agent 298.
    const std::string shortFile = good.substr(0, good.rfind('\n', good.size() - 2) + 1);
    std::string utf16 = "\xFF\xFE";
    // UTF-16 little-endian: the FF FE mark, then each byte followed by a zero byte.
    for (char c : good) utf16 += {c, '\0'};
    std::string nonNumber = good;
    nonNumber.replace(nonNumber.find("\n57 ") + 4, 4, "1,5");
    const Case cases[] = {
        {"short file", shortFile, "line 303: the file ends before agent 299's line index"},
        {"ends in a line", good.substr(0, good.size() - 4), "line 304: the file ends before agent 299's DX"},
        {"non-number", nonNumber, "line 62: \"1,5\" is not a number (agent 57's X)"},
        {"size 0", "0\n2\n10\n0\n" + body, "line 1: the population size 0 is outside 1..1000"},
        {"size 1001", "1001\n2\n10\n0\n" + body, "line 1: the population size 1001 is outside 1..1000"},
        {"rule 23", "300\n23\n10\n0\n" + body, "line 2: the rule 23 is outside 0..22"},
        {"rule -1", "300\n-1\n10\n0\n" + body, "line 2: the rule -1 is outside 0..22"},
        {"index below -1", head + "0 1 2 3 4\n-2 1 2 3 4\n" + body, "line 6: the agent index -2 is below -1"},
        {"infinite real", head + "0 1 2 3 4\n1 1 2 inf 4\n" + body, "line 6: \"inf\" is not a finite number"},
        {"nan", head + "0 nan 2 3 4\n" + body, "line 5: \"nan\" is not a finite number"},
        {"first value not a number", "x" + good, "line 1: \"x300\" is not a whole number"},
        {"empty", "", "line 1: the file ends before the population size"},
        {"UTF-16", utf16, ": the file is UTF-16 text; save it as plain text"},
    };
    for (const Case& c : cases) {
        SetUp();
        // Two steps first, so the snapshot holds a world that has moved and a refused open must
        // not step it again.
        for (int i = 0; i < 2; ++i) Click(form->TimeSpace.ButtonStep);
        const QString path = Write("bad.txt", c.text);
        const Snapshot before(*form);
        // Clearing makes the count below exact for this case alone.
        dialogs.errors.clear();
        Open(path);
        ASSERT_EQ(dialogs.errors.size(), 1u) << c.what;
        const QString& message = dialogs.errors[0];
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << c.what << ": " << message.toStdString();
        // Includes the colour clock: a refused file runs no step, unlike a cancelled open.
        before.ExpectSame(Snapshot(*form), c.what);
    }

    // A file that cannot be read at all is refused the same way.
    const Snapshot before(*form);
    dialogs.errors.clear();
    // Nothing was ever written under this name.
    Open(Path("missing.txt"));
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.errors[0].contains(Path("missing.txt"))) << dialogs.errors[0].toStdString();
    before.ExpectSame(Snapshot(*form), "missing file");
}

TEST_F(PopulationFile, AFailedSaveKeepsTheFileThatWasThere) {
    const QString path = Write("kept.txt", StillAgents(300));
    const std::string old = Contents(path);
    for (int i = 0; i < 2; ++i) Click(form->TimeSpace.ButtonStep);
    const Snapshot before(*form);

    // Files may grow to 100 bytes only: the write fails part-way, as on a full disk.
    rlimit saved{};
    // The current limit is kept so it can be restored right after the save.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding RLIMIT_FSIZE sends SIGXFSZ, which by default ends the process; ignored, the write
    // fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Save(path);
    // Restored before any assert, so a failing check cannot leave the process with a 100-byte
    // limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.errors[0].contains(path)) << dialogs.errors[0].toStdString();
    EXPECT_EQ(Contents(path), old);
    // The folder holds only the original file, with no partial new file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.txt")}) << "no leftovers";
    before.ExpectSame(Snapshot(*form), "failed save");

    // A folder that does not exist: the box names the file and says why.
    dialogs.errors.clear();
    Save(Path("missing/pop.txt"));
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.errors[0].contains(Path("missing/pop.txt"))) << dialogs.errors[0].toStdString();
    // More than the path plus 16 characters, so the box says why as well as which file.
    EXPECT_GT(dialogs.errors[0].size(), Path("missing/pop.txt").size() + 16);

    // And saving over it for real replaces it.
    dialogs.errors.clear();
    // With the limit lifted, the same save succeeds and replaces the file.
    Save(path);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(Contents(path), FormatPopulation(w()));
}

TEST_F(PopulationFile, NumbersStayClassicUnderACommaDecimalLocale) {
    const CommaLocale comma;
    // Skipped rather than failed when no comma-decimal locale is available, since the test would
    // then prove nothing.
    if (!CommaLocale::Active()) GTEST_SKIP() << "no comma-decimal locale could be set up";

    w().Agents[0].X = 1.5L;
    w().Agents[0].DY = -0.25L;
    const QString path = Path("komma.txt");
    Save(path);
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors[0].toStdString();
    const std::string text = Contents(path);
    // No comma anywhere in the saved text, not even in decimals.
    EXPECT_EQ(text.find(','), std::string::npos);
    EXPECT_NE(text.find("\n0 1.5 "), std::string::npos);

    std::string file = StillAgents(300);
    // Replaces agent 0's 13-character line with one holding decimals, to check reading also uses a
    // point.
    file.replace(file.find("\n0 10 20 0 0\n"), 13, "\n0 1.5 2.75 0 0\n");
    Open(Write("punkt.txt", file));
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors[0].toStdString();
    EXPECT_EQ(w().Agents[0].X, 1.5L);
    EXPECT_EQ(w().Agents[0].Y, 2.75L);
}

// The disk is full (a file size limit stands in for it) with an existing file
// to replace, in an ordinary folder and in one that takes no new files, where
// the file can only be rewritten in place: both times the old file stays as
// it was, byte for byte, and the box says so.
TEST_F(PopulationFile, SavingToAFullDiskKeepsTheOldFileByteForByte) {
    // Two passes: an ordinary folder, then one that takes no new files.
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "a folder that takes no new files" : "an ordinary folder");
        QTemporaryDir fresh;
        // Swaps in a new empty folder; fresh then holds the previous one and removes it at the end
        // of the pass.
        dir.swap(fresh);
        SetUp();
        dialogs.errors.clear();
        SetPopulationBar(700);
        std::string old(8192, '\0');
        // A fixed 8192-byte pattern, unlike any formatted population, so any overwrite would show.
        for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i * 31 + i / 97);
        const QString path = Write("existing.txt", old);
        const Snapshot before(*form);
        ASSERT_GT(FormatPopulation(w()).size(), 12288u) << "the new file must not fit";

        std::optional<LockedFolder> lock;
        if (locked) {
            lock.emplace(dir.path());
            // Skips the rest of the test, including any pass still to come.
            if (!lock->Locked()) GTEST_SKIP() << "this file system cannot lock a folder";
        }
        {
            // The limit lives only in this block, so it is lifted before the checks below.
            FileSizeLimit limit(12288);
            ASSERT_TRUE(limit.Set());
            Save(path);
        }
        ASSERT_EQ(dialogs.errors.size(), 1u);
        EXPECT_TRUE(dialogs.errors[0].contains(path)) << dialogs.errors[0].toStdString();
        EXPECT_TRUE(dialogs.errors[0].endsWith(QStringLiteral("The old file is unchanged.")))
            << dialogs.errors[0].toStdString();
        EXPECT_EQ(Contents(path), old);
        before.ExpectSame(Snapshot(*form), "failed save");
    }
}

// Opening waits for nothing: a named pipe with no writer used to freeze the
// window. Anything but a regular file is refused by what it is.
TEST_F(PopulationFile, OpeningAPipeOrAFolderIsRefusedAtOnceAndNothingChanges) {
    const QString pipe = Path("pipe.txt");
    // Opening a named pipe for reading blocks until a writer opens it, so an open that waited
    // would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.txt")));
    // Should the open wait after all, a writer comes and goes to end the test.
    std::atomic<bool> done = false;
    // Waits up to 100 times 100 ms, then opens the write end without blocking, which releases a
    // blocked reader; with no reader the open fails and nothing is closed.
    std::thread rescue([&] {
        for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done) return;
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    struct Case {
        QString path;
        const char* says;
    };
    const Case cases[] = {
        {pipe, "a named pipe is not a regular file"},
        {Path("folder.txt"), "a folder is not a regular file"},
        {QStringLiteral("/dev/null"), "a character device is not a regular file"},
    };
    for (const Case& c : cases) {
        // A step before each case gives the snapshot a moved world that a refused open must keep.
        Click(form->TimeSpace.ButtonStep);
        const Snapshot before(*form);
        dialogs.errors.clear();
        Open(c.path);
        ASSERT_EQ(dialogs.errors.size(), 1u) << c.says;
        // The whole message is checked: the path followed by what kind of file it is.
        EXPECT_EQ(dialogs.errors[0], QStringLiteral("Cannot open %1: %2").arg(c.path, QString::fromLatin1(c.says)));
        before.ExpectSame(Snapshot(*form), c.says);
    }
    // Lets the rescue thread return within one 100 ms sleep instead of opening the pipe.
    done = true;
    rescue.join();
}

// A typed name that exists is opened as typed; the default extension is added
// only to a name that does not exist and has none.
TEST(OpenDialogName, TheDefaultExtensionOnlyForANameThatDoesNotExist) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Creates empty files; "both" and "both.txt" exist side by side.
    for (const char* name : {"noext", "both", "both.txt", "pop.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const auto at = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    struct Case {
        const char* typed;
        const char* opened;
    };
    const Case cases[] = {
        {"noext", "noext"},                                                              // exists without the extension
        {"both", "both"},                                                                // exists both ways: as typed
        {"pop", "pop.txt"},                                                              // only with it
        {"missing", "missing.txt"}, {"pop.txt", "pop.txt"}, {"other.dat", "other.dat"},  // has an extension of its own
    };
    // The typed name is first checked as typed; ".txt" is added only when that name is absent and
    // has no extension.
    for (const Case& c : cases) EXPECT_EQ(OpenedFileName(at(c.typed), QStringLiteral(".txt")), at(c.opened)) << c.typed;
    // With an empty default extension the name is returned unchanged.
    EXPECT_EQ(OpenedFileName(at("missing"), QString()), at("missing"));
}

// The real open dialog, answered by typing a name into it as a user does.
TEST(OpenDialogName, TheDialogOpensAnExistingNameWithoutAnExtensionAsTyped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile f(dir.filePath(QStringLiteral("noext")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QtDialogs real;
    // The same default extension, filter and initial name the form's open dialog is checked to
    // use.
    const FileDialogOptions open{QString(), QStringLiteral(".txt"),  QStringLiteral("Text|*.txt"),
                                 false,     QStringLiteral("*.txt"), false,
                                 QString()};
    for (const char* typed : {"noext", "missing"}) {
        bool answered = false;
        // Runs once the event loop spins inside the modal dialog, then types the full path into
        // the dialog's file name field and presses Return; without that field it rejects, so the
        // call returns instead of waiting.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name == nullptr) {
                dialog->reject();
                return;
            }
            name->setText(dir.filePath(QString::fromLatin1(typed)));
            QTest::keyClick(name, Qt::Key_Return);
            answered = true;
        });
        const std::optional<QString> chosen = real.OpenFileName(nullptr, open);
        // The timer ran without finding a file dialog to answer.
        ASSERT_TRUE(answered) << "the dialog did not come up";
        ASSERT_TRUE(chosen.has_value()) << typed;
        // "noext" exists and is opened as typed; "missing" does not, so ".txt" is added.
        const QString want = dir.filePath(std::string(typed) == "noext" ? QStringLiteral("noext")
                                                                        : QStringLiteral("missing.txt"));
        EXPECT_EQ(chosen->toStdString(), want.toStdString());
    }
}
