/*
 * Draws an experiment's summary plot off-screen with Qt Charts and saves it as both a PNG and an
 * SVG. DrawSummaryPlot builds a chart inside a scene and scans every point for the data bounds. It
 * rounds the axes with NiceRange and adds a mean line, dots and error bars for each line. It then
 * renders the same scene twice through Render and writes both files. ExperimentModeMain registers
 * DrawSummaryPlot with SetSummaryPlotter before running ExperimentMain.
 */
#include "ui/experiment_plot.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>

#include "experiment/experiment_main.h"
#include "persist/safe_file.h"

namespace swarm {

namespace {

// This size is used for the chart, the scene, the PNG pixels and the SVG size and view box, so
// both files share one layout.
constexpr QSize kPlotSize(1200, 800);

void Render(QGraphicsScene& scene, QPaintDevice& device) {
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the whole scene rect onto the device, scaling it if the device's size differs from the
    // scene's.
    scene.render(&painter, QRectF(0, 0, device.width(), device.height()), scene.sceneRect());
}

// Ends and ticks on round numbers (1, 2 or 5 times a power of ten), about five ticks.
void NiceRange(QValueAxis& axis, double lo, double hi) {
    // The callers pad the range so hi > lo, which keeps rough positive for the logarithm. E.g. lo
    // -1.2, hi 23.2: rough 4.88, power 1, ratio 4.88 chooses step 5, giving a range of -5..25 with
    // 7 ticks.
    const double rough = (hi - lo) / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double step = rough / power < 1.5   ? power
                        : rough / power < 3.5 ? 2 * power
                        : rough / power < 7.5 ? 5 * power
                                              : 10 * power;
    const double first = std::floor(lo / step) * step, last = std::ceil(hi / step) * step;
    axis.setRange(first, last);
    axis.setTickCount(static_cast<int>(std::lround((last - first) / step)) + 1);
    // %.0f suits whole steps, while %g keeps fractional tick labels such as 0.2 from being rounded
    // away.
    axis.setLabelFormat(step >= 1 ? QStringLiteral("%.0f") : QStringLiteral("%g"));
}

}  // namespace

QString DrawSummaryPlot(const SummaryPlot& plot, const QString& png, const QString& svg) {
    QGraphicsScene scene;
    // The scene owns the chart once it is added, and the chart owns the axes and series added to
    // it, so nothing here is deleted by hand.
    auto* chart = new QChart;
    scene.addItem(chart);
    chart->setTitle(plot.Title);
    chart->resize(kPlotSize);
    scene.setSceneRect(QRectF(QPointF(0, 0), kPlotSize));
    // With no animation, the render shows the final layout rather than a frame part-way through.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(Qt::white);

    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    x->setTitleText(plot.Setting);
    y->setTitleText(plot.Measure + QStringLiteral(" (mean ± one standard deviation)"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // The bounds cover each point's whole error bar (mean ± spread), not just the mean.
    double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
    for (const SummaryPlot::Line& line : plot.Lines) {
        for (const SummaryPlot::Point& p : line.Points) {
            xMin = std::min(xMin, p.X);
            xMax = std::max(xMax, p.X);
            yMin = std::min(yMin, p.Mean - p.Spread);
            yMax = std::max(yMax, p.Mean + p.Spread);
        }
    }
    // Infinite bounds mean no line had a point. The message is returned the same way as the write
    // failures.
    if (!std::isfinite(xMin) || !std::isfinite(yMin)) return QStringLiteral("the plot has no points");
    // A single X value or a flat Y range is padded by 1 instead of zero, so NiceRange never sees
    // an empty range. E.g. X from 10 to 60 is padded by 2, giving 8..62.
    const double xPad = xMax > xMin ? (xMax - xMin) * 0.04 : 1;
    const double yPad = yMax > yMin ? (yMax - yMin) * 0.06 : 1;
    NiceRange(*x, xMin - xPad, xMax + xPad);
    NiceRange(*y, yMin - yPad, yMax + yPad);
    // The cap half-width is one percent of the final rounded X range, so caps look the same
    // whatever the data's units.
    const double cap = (x->max() - x->min()) * 0.01;

    for (const SummaryPlot::Line& line : plot.Lines) {
        auto* means = new QLineSeries;
        // An unnamed line falls back to the measure's name.
        means->setName(line.Name.isEmpty() ? plot.Measure : line.Name);
        auto* dots = new QScatterSeries;
        dots->setMarkerSize(7);
        for (const SummaryPlot::Point& p : line.Points) {
            means->append(p.X, p.Mean);
            dots->append(p.X, p.Mean);
        }
        chart->addSeries(means);
        means->attachAxis(x);
        means->attachAxis(y);
        // The line takes its colour from the chart's theme when it is added, so the colour is read
        // only after addSeries and then copied to the dots and bars.
        const QColor color = means->color();
        dots->setColor(color);
        dots->setBorderColor(color);
        chart->addSeries(dots);
        dots->attachAxis(x);
        dots->attachAxis(y);
        // Each error bar: the vertical stroke and its two caps, as one path.
        for (const SummaryPlot::Point& p : line.Points) {
            // A spread of zero or less draws no bar.
            if (p.Spread <= 0) continue;
            auto* bar = new QLineSeries;
            // One polyline: the bottom cap from left to right, back to the centre, up the stroke,
            // then the top cap from left to right.
            bar->append({{p.X - cap, p.Mean - p.Spread},
                         {p.X + cap, p.Mean - p.Spread},
                         {p.X, p.Mean - p.Spread},
                         {p.X, p.Mean + p.Spread},
                         {p.X - cap, p.Mean + p.Spread},
                         {p.X + cap, p.Mean + p.Spread}});
            bar->setColor(color);
            chart->addSeries(bar);
            bar->attachAxis(x);
            bar->attachAxis(y);
        }
    }
    // The legend names the lines alone.
    for (QLegendMarker* marker : chart->legend()->markers())
        marker->setVisible(marker->series()->type() == QAbstractSeries::SeriesTypeLine &&
                           static_cast<QLineSeries*>(marker->series())->count() > 0 &&
                           !marker->series()->name().isEmpty());
    // The legend is shown only for two or more lines.
    chart->legend()->setVisible(plot.Lines.size() > 1);

    // The chart lays out its axes and legend in posted events.
    QCoreApplication::sendPostedEvents();
    // Both calls run before rendering, so the picture has its laid-out axes and legend.
    QCoreApplication::processEvents();

    QImage image(kPlotSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, so the image is filled before rendering.
    image.fill(Qt::white);
    Render(scene, image);
    QByteArray pngBytes;
    QBuffer pngBuffer(&pngBytes);
    pngBuffer.open(QIODevice::WriteOnly);
    // Both encodings are built in memory before any file is touched.
    if (!image.save(&pngBuffer, "PNG")) return QStringLiteral("the plot could not be encoded as PNG");

    QByteArray svgBytes;
    QBuffer svgBuffer(&svgBytes);
    QSvgGenerator generator;
    generator.setOutputDevice(&svgBuffer);
    generator.setSize(kPlotSize);
    generator.setViewBox(QRect(QPoint(0, 0), kPlotSize));
    generator.setTitle(plot.Title);
    Render(scene, generator);

    // The SVG is written only after the PNG succeeds, and the first error is returned. A failed
    // SVG write leaves the PNG already on disk.
    FileResult written = WriteFileSafely(
        png, std::string_view(pngBytes.constData(), static_cast<std::size_t>(pngBytes.size())));
    if (written)
        written = WriteFileSafely(svg,
                                  std::string_view(svgBytes.constData(), static_cast<std::size_t>(svgBytes.size())));
    return written ? QString() : written.Error;
}

int ExperimentModeMain(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    // Registered before ExperimentMain runs, so any summary plot it asks for is drawn by
    // DrawSummaryPlot.
    SetSummaryPlotter(DrawSummaryPlot);
    return ExperimentMain(arguments, out, err);
}

}  // namespace swarm
