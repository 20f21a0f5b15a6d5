// The experiment's summary plot: its numbers come from the summary, and it is
// drawn off-screen into a PNG and an SVG.

#include <gtest/gtest.h>

#include <sstream>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "experiment/design.h"
#include "experiment/sweep.h"
#include "ui/experiment_plot.h"

using namespace swarm;

namespace {

// Builds one QApplication for the whole test process. The statics keep argc and argv alive as long
// as the application, which holds argc by reference, and a second call builds nothing new.
// QT_QPA_PLATFORM is set to offscreen before the application exists, and only when it is unset, so
// drawing needs no display and a platform chosen in the environment is kept.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "experiment_plot_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

}  // namespace

TEST(ExperimentPlot, ALinePerOtherSettingWithTheSummarysMeansAndSpreads) {
    EnsureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Population has two values and sightRadius has three, listed out of order as 90, 30, 60. That
    // gives 2 × 3 combinations × 3 repetitions = 18 runs. The plot asks for cohesion against
    // sightRadius, so each population value becomes one line whose points sit at the three radii.
    const std::string text = R"({"format": "swarmlab-experiment", "version": 1,
        "base": {"setup": ")" SWARM_EXAMPLES R"(/01-murmuration.swarm"},
        "vary": [{"setting": "population", "values": [20, 40]}, {"setting": "sightRadius", "values": [90, 30, 60]}],
        "repetitions": 3, "steps": 20, "measureEvery": 10, "seed": 3,
        "plot": {"measure": "cohesion", "setting": "sightRadius"}})";
    ExperimentDesign design;
    std::string error;
    ASSERT_TRUE(ReadDesign(text, dir.path(), design, error)) << error;

    // DrawSummaryPlot is installed only for this sweep, and the PNG and SVG read below are checked
    // after it. The plotter is reset to empty straight after, so later sweeps in the same process
    // run without it.
    SetSummaryPlotter(DrawSummaryPlot);
    SweepOptions options;
    options.Out = dir.filePath(QStringLiteral("results.csv"));
    options.Jobs = 2;
    std::ostringstream err;
    ASSERT_EQ(RunSweep(design, options, err), 0) << err.str();
    SetSummaryPlotter({});

    RunTable runs;
    // Rebuilds every run's rows with RunRows, keyed by run index, apart from the sweep itself. The
    // plot built from them must then agree with the summary file the sweep wrote.
    for (long long r = 0; r < design.Runs(); ++r) runs[r] = RunRows(design, r);
    const SummaryPlot plot = BuildSummaryPlot(design, runs);
    ASSERT_EQ(plot.Lines.size(), 2u);
    EXPECT_EQ(plot.Lines[0].Name, QStringLiteral("population 20"));
    EXPECT_EQ(plot.Setting, QStringLiteral("sightRadius"));
    EXPECT_EQ(plot.Measure, QStringLiteral("cohesion"));
    // The points come out sorted by the setting even though the design listed 90 first: 30 is
    // first and 90 is last.
    ASSERT_EQ(plot.Lines[0].Points.size(), 3u);
    EXPECT_EQ(plot.Lines[0].Points[0].X, 30);
    EXPECT_EQ(plot.Lines[0].Points[2].X, 90);
    // The same mean and spread as the summary's row for population 20, sight radius 30.
    QFile summary(dir.filePath(QStringLiteral("results-summary.csv")));
    ASSERT_TRUE(summary.open(QIODevice::ReadOnly));
    // lines[0] is the summary's leading comment line and lines[1] its column names. The row is
    // found by its prefix: population 20, then sightRadius 30.
    const QStringList lines = QString::fromUtf8(summary.readAll()).split(u'\n');
    const QStringList header = lines[1].split(u',');
    QStringList row;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("20,30,"))) row = line.split(u',');
    ASSERT_FALSE(row.isEmpty());
    // The doubles are compared exactly, so the CSV's text must read back to the very values the
    // plot holds.
    EXPECT_EQ(row[header.indexOf(QStringLiteral("cohesion_mean"))].toDouble(), plot.Lines[0].Points[0].Mean);
    EXPECT_EQ(row[header.indexOf(QStringLiteral("cohesion_sd"))].toDouble(), plot.Lines[0].Points[0].Spread);

    const QImage png(dir.filePath(QStringLiteral("results-plot.png")));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(1200, 800));
    int coloured = 0;
    // Checks every second pixel in each direction, a quarter of the image. Only pixels with HSV
    // saturation above 100 count, so a white page with grey axes and text stays near zero.
    for (int y = 0; y < png.height(); y += 2)
        for (int x = 0; x < png.width(); x += 2) {
            const QColor c = png.pixelColor(x, y);
            if (c.saturation() > 100) ++coloured;
        }
    EXPECT_GT(coloured, 200);  // the lines and their bars, not a blank page
    QFile svg(dir.filePath(QStringLiteral("results-plot.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray svgText = svg.readAll();
    EXPECT_TRUE(svgText.contains("<svg"));
    EXPECT_TRUE(svgText.contains("sightRadius"));
}
