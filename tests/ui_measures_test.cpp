// The Measures window on the real main window: opened from the pop-up menu,
// sampling after every step, new series on reset, saving CSV and plots.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTimer>

#include "agent_table.h"
#include "core/random.h"
#include "form_fixture.h"
#include "persist/setup.h"
#include "ui/measures_window.h"
#include "ui/panel_world.h"

namespace swarm::testing {
namespace {

// Adds a temporary folder to the form fixture for the files written by the save buttons; the
// folder is removed together with the fixture.
struct MeasuresTest : FormControlsTest {
    QTemporaryDir dir;

    // Waiting for the window to be exposed means it is on screen before any step, so sample counts
    // come from a shown window. A null window is reported as a failure and returned anyway, so
    // callers ASSERT on it.
    MeasuresWindow* OpenMeasures() {
        form->Measures1->trigger();
        MeasuresWindow* m = form->Measures();
        EXPECT_NE(m, nullptr);
        if (m != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m));
        }
        return m;
    }

    // Each click of the Step button advances the world by one step, and with the window shown it
    // adds one sample.
    void Step(int n) {
        for (int i = 0; i < n; ++i) Click(form->TimeSpace.ButtonStep);
    }

    // A seeded population under the rule, the same every time.
    void Seed(int rule) {
        w().Rule = rule;
        Randomize(w(), 99);
        // The reset comes after the randomizing, so the run starts from the seeded population
        // under the rule just set.
        form->Reset1->trigger();
    }

    // Builds a path inside the temporary folder, so "run.csv" names a file in it.
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
};

// Capacity 4 with clocks 0 to 9 pushed: the size grows 1, 2, 3, 4 and then stays 4 as the oldest
// samples drop out. Index 0 is the oldest kept, so the ring holds 6, 7, 8, 9 and Newest is 9.
TEST(MeasureRing, KeepsTheNewestUpToItsCapacity) {
    MeasureRing ring(4);
    for (int i = 0; i < 10; ++i) {
        MeasureSample s;
        s.Clock = i;
        ring.Push(s);
        EXPECT_EQ(ring.Size(), static_cast<std::size_t>(std::min(i + 1, 4)));
    }
    EXPECT_EQ(ring.Capacity(), 4u);
    for (std::size_t i = 0; i < ring.Size(); ++i) EXPECT_EQ(ring[i].Clock, static_cast<std::int64_t>(6 + i));
    EXPECT_EQ(ring.Newest().Clock, 9);
}

TEST_F(MeasuresTest, MenuItemOpensAndClosesTheWindowAndIsRemembered) {
    ASSERT_NE(form->Measures1, nullptr);
    EXPECT_EQ(form->Measures1->text(), QStringLiteral("Measures…"));
    EXPECT_TRUE(form->Measures1->isCheckable());
    EXPECT_TRUE(form->PopupMenu1->actions().contains(form->Measures1));
    EXPECT_FALSE(form->Measures1->isChecked());
    EXPECT_EQ(form->Measures(), nullptr);

    MeasuresWindow* m = OpenMeasures();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(form->Measures1->isChecked());
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(m->windowTitle(), QStringLiteral("Measures"));
    EXPECT_TRUE(m->windowFlags() & Qt::Tool);

    // Open when the program last ran: open again at the next start.
    keepPreferences = true;
    // With keepPreferences set, the rebuilt form sees what the previous one saved, and that is
    // what brings the window back open.
    OpenForm();
    ASSERT_NE(form->Measures(), nullptr);
    EXPECT_TRUE(form->Measures()->isVisible());
    EXPECT_TRUE(form->Measures1->isChecked());

    // Closed by its own close button: the item unchecks, and the next start leaves it closed.
    form->Measures()->close();
    EXPECT_FALSE(form->Measures1->isChecked());
    OpenForm();
    EXPECT_EQ(form->Measures(), nullptr);
    EXPECT_FALSE(form->Measures1->isChecked());

    // Unchecking the item hides it.
    m = OpenMeasures();
    // Triggering the checked item again unchecks it and hides the window. m is still used
    // afterwards, so the window outlives the hide, and the saved preference now reads closed.
    form->Measures1->trigger();
    EXPECT_FALSE(m->isVisible());
    EXPECT_FALSE(preferences::MeasuresOpen());
}

TEST_F(MeasuresTest, SamplesEveryStepAndResetStartsANewSeries) {
    MeasuresWindow* m = OpenMeasures();
    ASSERT_NE(m, nullptr);
    // Opening already records at least one sample of the current world, so the counts here are
    // taken relative to it.
    const std::size_t before = m->Samples().Size();
    ASSERT_GE(before, 1u);
    const int series = m->Samples().Newest().Series;
    Step(5);
    ASSERT_EQ(m->Samples().Size(), before + 5);
    EXPECT_EQ(m->Samples().Newest().Step, 5);
    EXPECT_EQ(m->Samples().Newest().Series, series);
    EXPECT_EQ(m->Samples().Newest().Values.Agents, ActiveCount(w()));

    // Reset begins a series numbered one higher, with a sample at step 0.
    form->Reset1->trigger();
    EXPECT_EQ(m->Samples().Newest().Series, series + 1);
    EXPECT_EQ(m->Samples().Newest().Step, 0);
    Step(2);
    EXPECT_EQ(m->Samples().Newest().Step, 2);
    EXPECT_EQ(m->Samples().Newest().Series, series + 1);

    // A hidden window measures nothing.
    form->Measures1->trigger();
    const std::size_t hidden = m->Samples().Size();
    Step(3);
    EXPECT_EQ(m->Samples().Size(), hidden);
}

TEST_F(MeasuresTest, OpeningASetupStartsANewSeries) {
    MeasuresWindow* m = OpenMeasures();
    ASSERT_NE(m, nullptr);
    Step(3);
    const auto setup = form->CurrentSetup();
    const int series = m->Samples().Newest().Series;
    // Reapplying the form's own current setup still counts as opening a setup: the series advances
    // and restarts at step 0 although nothing changed.
    form->ApplySetup(*setup);
    EXPECT_EQ(m->Samples().Newest().Series, series + 1);
    EXPECT_EQ(m->Samples().Newest().Step, 0);
}

// Each rule from the same seed, stepped with the window open and closed: the
// agents agree to the bit, and so do the checksums.
TEST_F(MeasuresTest, RunWithMeasuresEqualsRunWithout) {
    // Each listed rule runs twice from the same start, first with the window closed and then open.
    for (const int rule : {0, 1, 2, 8, 10, 12, 13, 17, 20, 22}) {
        Seed(rule);
        const auto start = std::make_unique<World>(w());
        auto unmeasured = std::make_unique<World>();
        // Indexed by the bool: [0] holds the run without measuring, [1] the run with it.
        std::uint64_t sums[2];
        for (const bool measured : {false, true}) {
            // The item is triggered only when its state differs, so the window is open on exactly
            // the measured pass.
            if (measured != form->Measures1->isChecked()) form->Measures1->trigger();
            // Both passes restart from the same copied world, so any difference can only come from
            // measuring.
            w() = *start;
            const std::size_t samples = measured ? form->Measures()->Samples().Size() : 0;
            Step(12);
            if (measured) {
                EXPECT_EQ(form->Measures()->Samples().Size(), samples + 12) << "rule " << rule;
                // An empty result means the first ActiveCount agents match in every field.
                // Otherwise the returned text shows in the failure.
                EXPECT_EQ(FirstDifference(w(), *unmeasured, ActiveCount(w())), "") << "rule " << rule;
            } else {
                *unmeasured = w();
            }
            sums[measured] = Checksum(w(), ActiveCount(w()));
        }
        EXPECT_EQ(sums[0], sums[1]) << "rule " << rule;
    }
}

TEST_F(MeasuresTest, ChartRedrawsAtMostTwentyTimesASecond) {
    MeasuresWindow* m = OpenMeasures();
    ASSERT_NE(m, nullptr);
    // With zero delay the run steps as fast as it can, so the redraw limit, not the stepping,
    // decides how often the chart draws.
    w().StepDelayMs = 0;
    const int redraws = m->Redraws();
    const std::size_t samples = m->Samples().Size();
    QElapsedTimer clock;
    clock.start();
    // Stops the run after 600 ms from inside the event loop it keeps turning; without this the
    // trigger below would not return.
    QTimer::singleShot(600, form.get(), [this] { w().Stopped = true; });
    form->Exit1->trigger();  // "Run", until the timer stops it
    const double seconds = clock.elapsed() / 1000.0;
    const int made = m->Redraws() - redraws;
    EXPECT_GT(m->Samples().Size() - samples, 0u);
    EXPECT_GE(made, 1);
    // Two extra redraws are allowed for the start and end of the run; at twenty a second over 0.6
    // s, up to 14 pass.
    EXPECT_LE(made, MeasuresWindow::kRedrawsPerSecond * seconds + 2) << seconds << " s";
}

// Splits on every comma with no quoting, so an empty line gives one empty cell and "a,,b" gives
// "a", "" and "b".
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (const char c : line) {
        if (c == ',') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.push_back(cell);
    return cells;
}

TEST_F(MeasuresTest, SaveMeasuresWritesEverySampleReadingBackExactly) {
    MeasuresWindow* m = OpenMeasures();
    ASSERT_NE(m, nullptr);
    // Two series: four steps, then a reset, then three steps.
    Step(4);
    form->Reset1->trigger();
    Step(3);
    dialogs.saveAnswer = Path("run.csv");
    Click(m->ButtonSaveMeasures);
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
    ASSERT_FALSE(dialogs.saveAsked.empty());
    EXPECT_EQ(dialogs.saveAsked.back().DefaultExt, QStringLiteral(".csv"));

    QFile file(Path("run.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A file ending in a newline leaves an empty last element, so lines holds the header, one row
    // per sample and that empty element.
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.back().isEmpty());  // the last line ends in a newline
    const std::vector<std::string> header = Cells(lines[0].toStdString());
    const auto columns = MeasureColumns();
    // Three columns besides the measures: step first, then state and series last.
    ASSERT_EQ(header.size(), columns.size() + 3);
    EXPECT_EQ(header.front(), "step");
    EXPECT_EQ(header[header.size() - 2], "state");
    EXPECT_EQ(header.back(), "series");
    for (std::size_t c = 0; c < columns.size(); ++c) EXPECT_EQ(header[c + 1], columns[c].Name);

    const MeasureRing& ring = m->Samples();
    ASSERT_EQ(static_cast<std::size_t>(lines.size() - 2), ring.Size());
    for (std::size_t r = 0; r < ring.Size(); ++r) {
        const std::vector<std::string> cells = Cells(lines[static_cast<qsizetype>(r + 1)].toStdString());
        ASSERT_EQ(cells.size(), header.size()) << "row " << r;
        EXPECT_EQ(cells.front(), std::to_string(ring[r].Step));
        for (std::size_t c = 0; c < columns.size(); ++c) {
            double v = -1;
            // ParseExact reads the cell back and SameBits compares bit patterns, so each value
            // must be written with enough digits to round-trip exactly.
            ASSERT_TRUE(ParseExact(cells[c + 1], v)) << cells[c + 1];
            EXPECT_TRUE(SameBits(v, columns[c].Value(ring[r].Values))) << header[c + 1] << " row " << r;
        }
        EXPECT_EQ(cells[header.size() - 2], CollectiveStateName(ring[r].Values.State));
        EXPECT_EQ(cells.back(), std::to_string(ring[r].Series));
    }
    // The reset shows as a series that starts again at step 0.
    EXPECT_EQ(Cells(lines[static_cast<qsizetype>(ring.Size() - 3)].toStdString()).front(), "0");
}

TEST_F(MeasuresTest, SavePlotWritesSvgAndPng) {
    MeasuresWindow* m = OpenMeasures();
    ASSERT_NE(m, nullptr);
    Step(10);
    struct Case {
        const char* name;
        int histogram;
    };
    // The SVG is saved with histogram item 0 and the PNG with item 1, so both histogram choices
    // get drawn.
    for (const Case c : {Case{"plot.svg", 0}, Case{"plot.png", 1}}) {
        m->ComboHistogram->setCurrentIndex(c.histogram);
        dialogs.saveAnswer = Path(c.name);
        Click(m->ButtonSavePlot);
        ASSERT_TRUE(dialogs.errors.empty()) << c.name << ": " << dialogs.errors.front().toStdString();
    }
    QSvgRenderer svg(Path("plot.svg"));
    EXPECT_TRUE(svg.isValid());
    EXPECT_GT(svg.defaultSize().width(), 300);
    const QImage png(Path("plot.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_GT(png.width(), 300);
    // Not a blank picture: the plots have more than a few colours.
    QSet<QRgb> colours;
    // Samples every seventh pixel in each direction; a blank or single-colour picture would give
    // only a few distinct values.
    for (int y = 0; y < png.height(); y += 7)
        for (int x = 0; x < png.width(); x += 7) colours.insert(png.pixel(x, y));
    EXPECT_GT(colours.size(), 5);
}

TEST_F(MeasuresTest, SavingOverAFolderShowsAnErrorAndLeavesItAlone) {
    MeasuresWindow* m = OpenMeasures();
    ASSERT_NE(m, nullptr);
    // A folder named like a CSV file makes writing to that path fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
    dialogs.saveAnswer = Path("folder.csv");
    Click(m->ButtonSaveMeasures);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.errors[0].contains(QStringLiteral("folder.csv"))) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(QFileInfo(Path("folder.csv")).isDir());
    dialogs.saveAnswer = Path("folder.csv");
    Click(m->ButtonSavePlot);
    // Saving the plot to the same folder path fails too, adding a second error.
    EXPECT_EQ(dialogs.errors.size(), 2u);

    // Cancelled: nothing asked of the disk, no error.
    dialogs.saveAnswer.reset();
    Click(m->ButtonSaveMeasures);
    EXPECT_EQ(dialogs.errors.size(), 2u);
}

TEST_F(MeasuresTest, ChosenMeasuresAndNumbersShow) {
    MeasuresWindow* m = OpenMeasures();
    ASSERT_NE(m, nullptr);
    Step(3);
    // Redraws at once, so the readouts are current without waiting for the rate-limited redraw.
    m->RedrawNow();
    ASSERT_EQ(m->Plotted.size(), MeasureColumns().size());
    EXPECT_TRUE(m->Plotted[0]->isChecked());
    QTest::mouseClick(m->Plotted[2], Qt::LeftButton, {}, QPoint(8, m->Plotted[2]->height() / 2));  // cohesion
    EXPECT_TRUE(m->Plotted[2]->isChecked());
    const SwarmMeasures& v = m->Samples().Newest().Values;
    // Shows five significant digits in 'g' format, so 0.123456 shows as "0.12346".
    EXPECT_EQ(m->Values[0]->text(), QString::number(v.Polarization, 'g', 5));
    EXPECT_EQ(m->Values[8]->text(), QString::number(v.Agents));
    EXPECT_EQ(m->StateLabel->text(), QLatin1String(CollectiveStateName(v.State)));
}

}  // namespace
}  // namespace swarm::testing
