// Experiments: the design reader's checks, the runs' order and seeds, and the
// sweep's promise that its results are the same bytes however it was run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "core/step.h"
#include "experiment/design.h"
#include "experiment/experiment_main.h"
#include "experiment/sweep.h"
#include "persist/safe_file.h"

using namespace swarm;

namespace {

// The folder comes from the SWARM_EXAMPLES macro, joined to the file name by string-literal
// concatenation.
const QString kBase = QStringLiteral(SWARM_EXAMPLES "/01-murmuration.swarm");

// Wraps JSON members given without braces into a whole version-1 design on the murmuration base.
// For example, "\"steps\": 10, \"seed\": 1" becomes {"format": …, "version": 1, "base": {"setup":
// …}, "steps": 10, "seed": 1}.
std::string DesignText(const std::string& fields) {
    return R"({"format": "swarmlab-experiment", "version": 1, "base": {"setup": ")" + kBase.toStdString() + R"("}, )" +
           fields + "}";
}

// Small populations and few steps: eight runs in well under a second.
const std::string kSmall = DesignText(R"("vary": [{"setting": "population", "values": [20, 40]},
                                                  {"setting": "sightRadius", "from": 30, "to": 90, "step": 60}],
                                       "repetitions": 2, "steps": 40, "measureEvery": 10, "seed": 7)");

// Returns an empty string when the file cannot be opened, so an absent output compares equal to an
// empty one.
std::string ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// A failed ASSERT here returns only from this helper. The failure is still recorded against the
// test, but the caller goes on.
void WriteText(const QString& path, const std::string& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// Each test gets its own temporary folder with kSmall written to it and read back. That way
// design, design.Hash() and the runs match what ExperimentMain reads from designPath. kSmall has 2
// populations × 2 radii (30 and 90) × 2 repetitions = 8 runs, sampled at steps 0, 10, 20, 30 and
// 40.
class Sweep : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        designPath = dir.filePath(QStringLiteral("small.swarmexp"));
        WriteText(designPath, kSmall);
        std::string error;
        ASSERT_TRUE(ReadDesignFile(designPath, design, error)) << error;
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Calls the command-line entry in-process with "swarmlab" as the program name. Standard output
    // is handed back only on request, while standard error is always kept in lastError for checks
    // and failure messages. In these tests 0 means done, 1 refused and 2 a usage error.
    int Run(const QStringList& arguments, std::string* out = nullptr) {
        std::ostringstream o, e;
        const int code = ExperimentMain(QStringList{"swarmlab"} + arguments, o, e);
        if (out) *out = o.str();
        lastError = e.str();
        return code;
    }
    QTemporaryDir dir;
    QString designPath;
    ExperimentDesign design;
    std::string lastError;
};

}  // namespace

// One design that must be refused. Name labels the failure, and Reason is a piece of text that
// must appear somewhere in the error message.
struct Refusal {
    const char* Name;
    std::string Text;
    const char* Reason;
};

TEST(ExperimentDesign, RefusesWhatCannotRunNamingTheSettingAndItsRange) {
    const Refusal cases[] = {
        {"bad JSON", "{\"format\": ", "bad JSON"},
        {"not an object", "[1, 2]", "one JSON object"},
        {"newer version", R"({"format": "swarmlab-experiment", "version": 2, "steps": 10, "seed": 1})", "version 2"},
        {"unknown setting", DesignText(R"("vary": [{"setting": "sightRange", "values": [1]}], "steps": 10, "seed": 1)"),
         "unknown setting \"sightRange\""},
        {"value out of range",
         DesignText(R"("vary": [{"setting": "sightRadius", "values": [50, 900]}], "steps": 10, "seed": 1)"),
         "\"sightRadius\" 900 is out of range; allowed 1 to 800"},
        {"range beyond the table",
         DesignText(
             R"("vary": [{"setting": "sightRadius", "from": 0, "to": 100, "step": 50}], "steps": 10, "seed": 1)"),
         "\"sightRadius\" 0 is out of range; allowed 1 to 800"},
        {"not among the table's values",
         DesignText(R"("vary": [{"setting": "renderInterval", "values": [1, 50]}], "steps": 10, "seed": 1)"),
         "\"renderInterval\" 50 is out of range; allowed one of 1, 10, 100, 1000"},
        {"empty range",
         DesignText(
             R"("vary": [{"setting": "sightRadius", "from": 90, "to": 30, "step": 10}], "steps": 10, "seed": 1)"),
         "is an empty range"},
        {"no values", DesignText(R"("vary": [{"setting": "variance", "values": []}], "steps": 10, "seed": 1)"),
         "\"variance\" has no values (allowed 0 to 200)"},
        {"zero step",
         DesignText(R"("vary": [{"setting": "variance", "from": 0, "to": 10, "step": 0}], "steps": 10, "seed": 1)"),
         "not a whole number other than 0"},
        {"varied twice",
         DesignText(
             R"("vary": [{"setting": "variance", "values": [1]}, {"setting": "variance", "values": [2]}], "steps": 10, "seed": 1)"),
         "varied twice"},
        {"unknown field", DesignText(R"("steps": 10, "seed": 1, "repetition": 3)"), "unknown field \"repetition\""},
        {"no steps", DesignText(R"("seed": 1)"), "\"steps\" is missing"},
        {"no seed", DesignText(R"("steps": 10)"), "\"seed\""},
        {"unknown measure", DesignText(R"("steps": 10, "seed": 1, "measures": ["speed"])"),
         "unknown measure \"speed\""},
        {"measure every beyond the steps", DesignText(R"("steps": 10, "seed": 1, "measureEvery": 11)"),
         "\"measureEvery\""},
        {"missing set-up",
         R"({"format": "swarmlab-experiment", "version": 1, "base": {"setup": "no-such.swarm"}, "steps": 1, "seed": 1})",
         "no-such.swarm"},
        {"unknown example",
         R"({"format": "swarmlab-experiment", "version": 1, "base": {"example": "No Such"}, "steps": 1, "seed": 1})",
         "no example is named \"No Such\"; the examples are \"Murmuration\""},
        {"a set-up and an example",
         R"({"format": "swarmlab-experiment", "version": 1,
             "base": {"example": "Murmuration", "setup": "01-murmuration.swarm"}, "steps": 1, "seed": 1})",
         "naming a set-up file or a shipped example"},
    };
    // Relative set-up paths are resolved against the system temp folder. The match is by
    // substring, so wording around the reason may change without breaking the check.
    for (const Refusal& c : cases) {
        ExperimentDesign d;
        std::string error;
        EXPECT_FALSE(ReadDesign(c.Text, QDir::tempPath(), d, error)) << c.Name;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << c.Name << ": " << error;
    }
}

// A shipped example by its name or file name is the same base as its file.
TEST(ExperimentDesign, AnExampleByNameIsTheSameBaseAsItsFile) {
    ExperimentDesign byFile;
    std::string error;
    ASSERT_TRUE(ReadDesign(DesignText(R"("steps": 10, "seed": 1)"), QDir::tempPath(), byFile, error)) << error;
    // The display name, the file stem and the lowercase name must all pick the same example.
    // Equality is checked on the base's set-up text.
    for (const char* name : {"Murmuration", "01-murmuration", "murmuration"}) {
        ExperimentDesign byName;
        const std::string text = std::string(
                                     R"({"format": "swarmlab-experiment", "version": 1, "base": {"example": ")") +
                                 name + R"("}, "steps": 10, "seed": 1})";
        ASSERT_TRUE(ReadDesign(text, QDir::tempPath(), byName, error)) << name << ": " << error;
        EXPECT_EQ(byName.BaseText, byFile.BaseText) << name;
    }
}

TEST(ExperimentDesign, ReadsRangesListsSwitchesAndTheMeasuresAsked) {
    ExperimentDesign d;
    std::string error;
    // Each field exercises a distinct rule. A negative step counts down, so 100 to 10 by −45 gives
    // 100, 55, 10. false/true become 0/1. The seed is given as a string so the full 2^64−1
    // survives. Runs are 3 × 2 × 3 repetitions = 18. Sampling every 10 up to step 25 gives 0, 10,
    // 20 and then the last step, 25. "state" sets the State flag rather than counting as a
    // measure.
    ASSERT_TRUE(ReadDesign(DesignText(R"("vary": [{"setting": "sightRadius", "from": 100, "to": 10, "step": -45},
                                                   {"setting": "obstacles", "values": [false, true]}],
                                         "repetitions": 3, "steps": 25, "measureEvery": 10, "seed": "18446744073709551615",
                                         "measures": ["state", "cohesion", "polarization"])"),
                           QDir::tempPath(), d, error))
        << error;
    ASSERT_EQ(d.Varied.size(), 2u);
    EXPECT_EQ(d.Varied[0].Values, (std::vector<int>{100, 55, 10}));
    EXPECT_EQ(d.Varied[1].Values, (std::vector<int>{0, 1}));
    EXPECT_EQ(d.Runs(), 18);
    EXPECT_EQ(d.Seed, 18446744073709551615ULL);
    EXPECT_EQ(d.SampleSteps(), (std::vector<int>{0, 10, 20, 25}));
    EXPECT_TRUE(d.State);
    EXPECT_EQ(d.Measures.size(), 2u);  // in the table's order: polarization, cohesion
    // Skips the header's first line, which holds the design hash. The column line then lists run,
    // repetition and seed, the varied settings in design order, step, the measures in table order,
    // and state last.
    EXPECT_EQ(ResultsHeader(d).substr(ResultsHeader(d).find('\n') + 1),
              "run,repetition,seed,sightRadius,obstacles,step,polarization,cohesion,state\n");
}

TEST(ExperimentDesign, RunsCoverTheWholeGridCoarselyFirstThenRepeat) {
    ExperimentDesign d;
    std::string error;
    ASSERT_TRUE(ReadDesign(DesignText(R"("vary": [{"setting": "sightRadius", "from": 10, "to": 90, "step": 10}],
                                         "repetitions": 2, "steps": 1, "seed": 1)"),
                           QDir::tempPath(), d, error))
        << error;
    // sightRadius from 10 to 90 by 10 gives nine values, one combination each.
    ASSERT_EQ(d.Combinations.size(), 9u);
    // The ends, then the middle, then the quarters: any prefix spans the range.
    EXPECT_EQ(d.Combinations[0][0], 10);
    EXPECT_EQ(d.Combinations[1][0], 90);
    EXPECT_EQ(d.Combinations[2][0], 50);
    // Runs go through all combinations before the next repetition. So run 9 of nine combinations
    // is combination 0, repetition 1 (9 = 1 × 9 + 0).
    EXPECT_EQ(d.CombinationOf(9), 0);
    EXPECT_EQ(d.RepetitionOf(9), 1);
    // Sorting shows the coarse-first order keeps every grid value exactly once.
    std::vector<int> seen;
    for (const auto& c : d.Combinations) seen.push_back(c[0]);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
}

TEST(ExperimentDesign, LatinHypercubePutsOnePointInEachStratumOfEverySetting) {
    ExperimentDesign d;
    std::string error;
    ASSERT_TRUE(ReadDesign(DesignText(R"("vary": [{"setting": "sightRadius", "from": 1, "to": 800, "step": 1},
                                                   {"setting": "variance", "from": 0, "to": 199, "step": 1}],
                                         "sampling": "latin-hypercube", "points": 10, "steps": 1, "seed": 5)"),
                           QDir::tempPath(), d, error))
        << error;
    ASSERT_EQ(d.Combinations.size(), 10u);
    std::vector<int> radius(10, 0), variance(10, 0);
    for (const auto& c : d.Combinations) {
        // Puts each point in one of ten equal strata per setting. sightRadius 1–800 is split into
        // bins of 80 via (c − 1) / 80, so 800 falls in bin 9, and variance 0–199 into bins of 20.
        // Each bin must be hit exactly once.
        ++radius[static_cast<std::size_t>((c[0] - 1) / 80)];
        ++variance[static_cast<std::size_t>(c[1] / 20)];
    }
    EXPECT_EQ(radius, std::vector<int>(10, 1));
    EXPECT_EQ(variance, std::vector<int>(10, 1));
    // The same seed gives the same points.
    ExperimentDesign again;
    ASSERT_TRUE(ReadDesign(DesignText(R"("vary": [{"setting": "sightRadius", "from": 1, "to": 800, "step": 1},
                                                   {"setting": "variance", "from": 0, "to": 199, "step": 1}],
                                         "sampling": "latin-hypercube", "points": 10, "steps": 1, "seed": 5)"),
                           QDir::tempPath(), again, error));
    EXPECT_EQ(again.Combinations, d.Combinations);
    // Same seed, same points, and the same design hash too.
    EXPECT_EQ(again.Hash(), d.Hash());
}

TEST(ExperimentDesign, RunSeedsFollowTheDocumentedFormula) {
    // SplitMix64 of (master ^ r * golden) + golden, written out here on its own.
    const auto expected = [](std::uint64_t master, std::uint64_t r) {
        std::uint64_t z = (master ^ (r * 0x9E3779B97F4A7C15ULL)) + 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    };
    // With master 2026, the first 1000 run indices must give 1000 distinct seeds. Two masters must
    // also differ at run 0.
    std::set<std::uint64_t> seeds;
    for (long long r = 0; r < 1000; ++r) {
        EXPECT_EQ(RunSeed(2026, r), expected(2026, static_cast<std::uint64_t>(r)));
        seeds.insert(RunSeed(2026, r));
    }
    EXPECT_EQ(seeds.size(), 1000u);
    EXPECT_NE(RunSeed(1, 0), RunSeed(2, 0));
}

TEST_F(Sweep, OneJobAndTwoJobsWriteTheSameBytes) {
    ASSERT_EQ(Run({designPath, "--out", Path("one.csv"), "--jobs", "1"}), 0) << lastError;
    ASSERT_EQ(Run({designPath, "--out", Path("two.csv"), "--jobs", "2"}), 0) << lastError;
    const std::string one = ReadAll(Path("one.csv"));
    // 2 header lines + 8 runs × 5 samples = 42 lines.
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 2 + 8 * 5);  // comment, columns, 8 runs of 5 samples
    // The results' first line names the design by its hash, which the journal and merge checks
    // below also rely on.
    EXPECT_NE(one.find("design " + design.Hash()), std::string::npos);
    EXPECT_EQ(one, ReadAll(Path("two.csv")));
    EXPECT_EQ(ReadAll(Path("one-summary.csv")), ReadAll(Path("two-summary.csv")));
    // Four combinations, each over its two repetitions.
    const std::string summary = ReadAll(Path("one-summary.csv"));
    // 2 header lines + 4 combination rows. The row for population 20, radius 30 carries a 2,
    // matching its two repetitions.
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 2 + 4);
    EXPECT_NE(summary.find("\n20,30,2,"), std::string::npos) << summary;
}

TEST_F(Sweep, ATornJournalRecordIsDroppedAndItsRunDoneAgain) {
    ASSERT_EQ(Run({designPath, "--out", Path("whole.csv"), "--jobs", "2"}), 0) << lastError;
    // Three runs journalled, the fourth cut off half-way through its record.
    std::string journal = "swarmlab-journal 1 " + design.Hash() + "\n";
    for (long long r : {0, 1, 2}) journal += JournalRecord(r, RunRows(design, r));
    const std::string fourth = JournalRecord(3, RunRows(design, 3));
    // Half of run 3's record stands for a write cut short. The resume must count 3 runs done, redo
    // the rest, and still match the uninterrupted output byte for byte.
    WriteText(JournalPath(Path("resumed.csv")), journal + fourth.substr(0, fourth.size() / 2));
    ASSERT_EQ(Run({designPath, "--out", Path("resumed.csv"), "--jobs", "1"}), 0) << lastError;
    EXPECT_NE(lastError.find("3 of 8 runs already done"), std::string::npos) << lastError;
    EXPECT_EQ(ReadAll(Path("resumed.csv")), ReadAll(Path("whole.csv")));

    // A record whole in length but with a byte changed fails its check: it and what follows are done again.
    std::string altered = journal + fourth;
    // Flips the lowest bit of the byte 5 before the fourth record starts, which lies inside run
    // 2's record. Only runs 0 and 1 stand, so the message says 2 of 8.
    altered[altered.size() - fourth.size() - 5] ^= 1;
    WriteText(JournalPath(Path("altered.csv")), altered);
    ASSERT_EQ(Run({designPath, "--out", Path("altered.csv"), "--jobs", "2"}), 0) << lastError;
    EXPECT_NE(lastError.find("2 of 8 runs already done"), std::string::npos) << lastError;
    EXPECT_EQ(ReadAll(Path("altered.csv")), ReadAll(Path("whole.csv")));
}

TEST_F(Sweep, AJournalOfAnotherDesignIsRefusedAndKept) {
    // A journal header carrying a hash made of 64 'a' characters, which belongs to no design here.
    // The sweep must exit 1, leave that journal untouched and create no output file.
    const std::string other = "swarmlab-journal 1 " + std::string(64, 'a') + "\n";
    WriteText(JournalPath(Path("out.csv")), other);
    EXPECT_EQ(Run({designPath, "--out", Path("out.csv")}), 1);
    EXPECT_NE(lastError.find("another design"), std::string::npos) << lastError;
    EXPECT_EQ(ReadAll(JournalPath(Path("out.csv"))), other);
    EXPECT_FALSE(QFile::exists(Path("out.csv")));
}

TEST_F(Sweep, AJournalInUseByAnotherSweepIsLeftToIt) {
    const QString journal = JournalPath(Path("busy.csv"));
    WriteText(journal, "");
    const int held = ::open(QFile::encodeName(journal).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // flock locks belong to the open file description, so this lock blocks the sweep's own lock
    // even within the same process. Closing the descriptor frees it, and the same command then
    // succeeds.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(Run({designPath, "--out", Path("busy.csv")}), 1);
    EXPECT_NE(lastError.find("in use by another sweep"), std::string::npos) << lastError;
    ::close(held);
    EXPECT_EQ(Run({designPath, "--out", Path("busy.csv")}), 0) << lastError;
}

TEST_F(Sweep, AKilledSweepCarriesOnToTheSameBytes) {
    // Enough work that the kill lands part-way.
    WriteText(Path("long.swarmexp"), DesignText(R"("vary": [{"setting": "population", "values": [150]},
                                                             {"setting": "sightRadius", "values": [40, 80, 120]}],
                                                   "repetitions": 4, "steps": 300, "measureEvery": 50, "seed": 11)"));
    const QString longDesign = Path("long.swarmexp");
    // A whole uninterrupted sweep gives the reference bytes.
    ASSERT_EQ(Run({longDesign, "--out", Path("whole.csv"), "--jobs", "2"}), 0) << lastError;

    QProcess sweep;
    sweep.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs the real program as a separate process so SIGKILL ends only the sweep, not the test.
    sweep.start(QStringLiteral(SWARMLAB_PROGRAM),
                {"experiment", longDesign, "--out", Path("killed.csv"), "--jobs", "2"});
    ASSERT_TRUE(sweep.waitForStarted());
    // Kill -9 once a few runs are journalled (a run header is "run R ...").
    const QString journal = JournalPath(Path("killed.csv"));
    // Polls up to 3000 times, 5 ms apart (about 15 s at most). It counts record headers by "\nrun
    // " and stops at three records or when the sweep has already ended.
    for (int i = 0; i < 3000; ++i) {
        const std::string text = ReadAll(journal);
        std::size_t records = 0;
        for (std::size_t at = text.find("\nrun "); at != std::string::npos; at = text.find("\nrun ", at + 1)) ++records;
        if (records >= 3 || sweep.state() == QProcess::NotRunning) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A sweep that finished unkilled would test no resume, so the test stops here rather than
    // passing.
    ASSERT_EQ(sweep.state(), QProcess::Running) << "the sweep ended before it could be killed";
    ::kill(static_cast<pid_t>(sweep.processId()), SIGKILL);
    sweep.waitForFinished();
    // A killed sweep must leave no results file; only the journal holds its progress.
    EXPECT_FALSE(QFile::exists(Path("killed.csv")));

    ASSERT_EQ(Run({longDesign, "--out", Path("killed.csv"), "--jobs", "1"}), 0) << lastError;
    EXPECT_NE(lastError.find("already done"), std::string::npos) << lastError;
    EXPECT_EQ(ReadAll(Path("killed.csv")), ReadAll(Path("whole.csv")));
}

TEST_F(Sweep, OneRunAloneGivesItsRowsAndItsSetUpCarriesOnToTheSameMeasures) {
    ASSERT_EQ(Run({designPath, "--out", Path("all.csv"), "--jobs", "2"}), 0) << lastError;
    const std::string all = ReadAll(Path("all.csv"));
    for (long long r : {0, 5, 7}) {
        std::string alone;
        ASSERT_EQ(Run({designPath, "--run", QString::number(r)}, &alone), 0) << lastError;
        // The run's output starts with the same two header lines as the full results, so its rows
        // begin after the second newline.
        const std::size_t rowsStart = alone.find('\n', alone.find('\n') + 1) + 1;
        const std::string rows = alone.substr(rowsStart);
        EXPECT_EQ(alone.substr(0, rowsStart), ResultsHeader(design));
        EXPECT_NE(all.find("\n" + rows), std::string::npos) << "run " << r;
        // Each row starts with the run index and a comma.
        EXPECT_EQ(rows.rfind(std::to_string(r) + ",", 0), 0u);
    }
    // The world of run 5 at step 20, saved and stepped on, ends as the table's last row.
    ASSERT_EQ(Run({designPath, "--run", "5", "--save-setup", Path("run5.swarm"), "--at-step", "20"}), 0) << lastError;
    auto setup = NewSetup();
    SetupError why;
    ASSERT_TRUE(ReadSetup(ReadAll(Path("run5.swarm")), *setup, why)) << why.Message;
    auto world = std::make_unique<World>();
    StoreSetupWorld(*world, *setup);
    // The saved world goes on from step 20 to design.Steps, while a fresh start world for run 5
    // steps all the way. Agent positions, velocities and RandomState must match exactly, so the
    // saved set-up must carry the random state as well.
    for (int s = 20; s < design.Steps; ++s) StepHeadless(*world);
    auto start = RunStartWorld(design, 5);
    for (int s = 0; s < design.Steps; ++s) StepHeadless(*start);
    for (int i = 0; i < world->PopulationSize; ++i) {
        EXPECT_EQ(world->Agents[i].X, start->Agents[i].X) << i;
        EXPECT_EQ(world->Agents[i].DY, start->Agents[i].DY) << i;
    }
    EXPECT_EQ(world->RandomState, start->RandomState);
    // kSmall has runs 0 to 7, so 8 is a usage error with exit code 2.
    EXPECT_EQ(Run({designPath, "--run", "8"}), 2);
    EXPECT_NE(lastError.find("not a run of this design (0 to 7)"), std::string::npos) << lastError;
}

TEST_F(Sweep, OneRunRendersAsAVideoOfItsSteps) {
    ASSERT_EQ(Run({designPath, "--run", "3", "--render", Path("run3.mp4"), "--frame-every", "10", "--mpeg4"}), 0)
        << lastError;
    // Over 1000 bytes is taken as frames written rather than an empty file.
    EXPECT_GT(QFile(Path("run3.mp4")).size(), 1000);
    EXPECT_EQ(Run({designPath, "--render", Path("none.mp4")}), 2);
    EXPECT_NE(lastError.find("--render and --save-setup need --run R"), std::string::npos) << lastError;
}

TEST_F(Sweep, ShardsMergeIntoTheBytesOfALocalRun) {
    ASSERT_EQ(Run({designPath, "--out", Path("local.csv")}), 0) << lastError;
    // Three shards named "i/3" each write a part. Merging parts 0 and 2 must report runs 1, 4 and
    // 7 missing, exactly the indices that leave 1 when divided by 3.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Run({designPath, "--shard", QStringLiteral("%1/3").arg(i), "--out", Path("part") + QString::number(i),
                       "--jobs", "1"}),
                  0)
            << lastError;
    // An incomplete merge exits 1 and writes no merged file.
    EXPECT_EQ(Run({designPath, "--merge", Path("merged.csv"), Path("part0"), Path("part2")}), 1);
    EXPECT_NE(lastError.find("incomplete: 3 of 8 runs missing (1, 4, 7)"), std::string::npos) << lastError;
    EXPECT_FALSE(QFile::exists(Path("merged.csv")));

    ASSERT_EQ(Run({designPath, "--merge", Path("merged.csv"), Path("part0"), Path("part1"), Path("part2")}), 0)
        << lastError;
    EXPECT_EQ(ReadAll(Path("merged.csv")), ReadAll(Path("local.csv")));
    EXPECT_EQ(ReadAll(Path("merged-summary.csv")), ReadAll(Path("local-summary.csv")));

    // A part of a changed design is refused.
    WriteText(Path("other.swarmexp"), DesignText(R"("vary": [{"setting": "population", "values": [20, 40]},
                                                  {"setting": "sightRadius", "from": 30, "to": 90, "step": 60}],
                                       "repetitions": 2, "steps": 40, "measureEvery": 10, "seed": 8)"));
    // This design differs from kSmall only in its seed (8 against 7), so it is another design.
    // Parts made for kSmall must be refused.
    EXPECT_EQ(
        Run({Path("other.swarmexp"), "--merge", Path("merged2.csv"), Path("part0"), Path("part1"), Path("part2")}), 1);
    EXPECT_NE(lastError.find("not a part of this design"), std::string::npos) << lastError;
}

TEST_F(Sweep, SlurmScriptQuotesEveryPathForTheShell) {
    const QString odd = Path("it's $(touch pwned) \"odd\".csv");
    std::string script;
    ASSERT_EQ(Run({designPath, "--out", odd, "--slurm-script", "4"}, &script), 0) << lastError;
    // Four shards give array tasks 0 to 3.
    EXPECT_NE(script.find("#SBATCH --array=0-3\n"), std::string::npos);
    WriteText(Path("sweep.sh"), script);
    // The assignments alone, read back by bash: the path comes back as it was, nothing runs.
    QProcess bash;
    bash.setWorkingDirectory(dir.path());
    // Evaluates only the script's program, design, out and shards assignments, then prints $out.
    // The path holds a single quote, a $(…) substitution and double quotes. It must come back byte
    // for byte, and the substitution must not run, so no file it would create may appear.
    bash.start("bash", {"-c", "eval \"$(grep -E '^(program|design|out|shards)=' sweep.sh)\"; printf '%s' \"$out\""});
    ASSERT_TRUE(bash.waitForFinished());
    EXPECT_EQ(bash.readAllStandardOutput().toStdString(), odd.toStdString());
    EXPECT_FALSE(QFile::exists(Path("pwned")));
}

TEST(ExperimentCommandLine, HelpListsTheOptionsAndBadArgumentsGiveTheUsage) {
    std::ostringstream out, err;
    EXPECT_EQ(ExperimentMain({"swarmlab", "--help"}, out, err), 0);
    for (const char* option :
         {"--out", "--jobs", "--shard", "--merge", "--slurm-script", "--run", "--render", "--save-setup", "--at-step"})
        EXPECT_NE(out.str().find(option), std::string::npos) << option;
    std::ostringstream out2, err2;
    // A job count of 0 exits 2 before any design is read.
    EXPECT_EQ(ExperimentMain({"swarmlab", "--jobs", "0", "x.swarmexp"}, out2, err2), 2);
    std::ostringstream out3, err3;
    EXPECT_EQ(ExperimentMain({"swarmlab", "--no-such"}, out3, err3), 2);
    // An unknown option exits 2 and prints the usage on standard error.
    EXPECT_NE(err3.str().find("Usage: swarmlab experiment"), std::string::npos);
}
