/*
 * Shows live measures of the swarm in a tool window: a time series of the chosen columns, a
 * coloured band of the collective state, the newest values, and a heading rose or speed histogram.
 * Sample and NewSeries each push a MeasureSample into a fixed-size ring and mark the window dirty.
 * A timer, running only while the window is shown, calls RedrawNow, which redraws everything from
 * the ring and the live world. The ring's contents can be saved as CSV, and the plot area as a PNG
 * or an SVG.
 */
#include "ui/measures_window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPolarChart>
#include <QPushButton>
#include <QSvgGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include "persist/measures_csv.h"
#include "ui/dialogs.h"

namespace swarm {

// Free slots after head_ are filled until the ring is full. After that each push overwrites the
// oldest sample at head_ and moves head_ on, so head_ always indexes the oldest sample. E.g.
// capacity 3 holding a,b,c with head 0: pushing d overwrites a and head becomes 1, leaving b,c,d.
// A ring with no storage drops every sample.
void MeasureRing::Push(const MeasureSample& s) {
    if (data_.empty()) return;
    if (size_ < data_.size()) {
        data_[(head_ + size_) % data_.size()] = s;
        ++size_;
    } else {
        data_[head_] = s;
        head_ = (head_ + 1) % data_.size();
    }
}

QColor CollectiveStateColor(CollectiveState s) {
    switch (s) {
        case CollectiveState::Swarm: return QColor(0x9E, 0x9E, 0x9E);
        case CollectiveState::Milling: return QColor(0xAB, 0x47, 0xBC);
        case CollectiveState::Polarized: return QColor(0x43, 0xA0, 0x47);
        case CollectiveState::Transitional: return QColor(0xFB, 0xC0, 0x2D);
    }
    // Reached only for a value outside the four named states.
    return Qt::gray;
}

namespace {

// 36 bins of 10 degrees each for the rose.
constexpr int kHeadingBins = 36;
// 24 equal bins from zero up to the fastest speed.
constexpr int kSpeedBins = 24;
// Points a line of the time series is thinned to.
constexpr int kMostPoints = 1200;

// The columns on the 0..1 axis of order; the others share an axis that fits them.
bool OnOrderAxis(int column) {
    // Columns 0 and 1 use the fixed 0..1 order axis. The same two are the ones the constructor
    // checks by default.
    return column < 2;
}

QColor LineColor(int column) {
    static const QColor colors[] = {QColor(0x1E, 0x88, 0xE5), QColor(0xE5, 0x39, 0x35), QColor(0x00, 0x89, 0x7B),
                                    QColor(0x6D, 0x4C, 0x41), QColor(0x8E, 0x24, 0xAA), QColor(0xF4, 0x51, 0x1E),
                                    QColor(0x54, 0x6E, 0x7A), QColor(0x7C, 0xB3, 0x42), QColor(0x39, 0x49, 0xAB),
                                    QColor(0xC0, 0xCA, 0x33)};
    // Colours repeat after ten columns.
    return colors[column % 10];
}

QString ColumnTitle(const char* name) {
    QString t = QString::fromLatin1(name);
    // Underscores become spaces in the labels, while object names keep the raw column name.
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    return t;
}

}  // namespace

// The collective state as a coloured band under the time series, lined up with
// its plot area; a white tick where a new series starts.
class MeasuresWindow::StateBand : public QWidget {
public:
    StateBand(const MeasuresWindow& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setFixedHeight(18);
        setObjectName(QStringLiteral("StateBand"));
    }
    // The clock range the band's width covers. RedrawSeries sets it to match the time series' X
    // axis.
    double Low = 0, High = 1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const MeasureRing& ring = owner_.ring_;
        // The band uses the series chart's plot area, so each band pixel sits under the same X
        // position as the chart.
        const QRectF plot = owner_.seriesChart_->plotArea();
        const int left = static_cast<int>(plot.left()), width = static_cast<int>(plot.width());
        // Nothing is drawn for an empty ring, a chart not yet laid out, or an empty range.
        if (ring.Size() == 0 || width <= 0 || High <= Low) return;
        // i only moves forward, because pixels and ring entries both run in clock order, so the
        // whole band takes one pass over the ring.
        std::size_t i = 0;
        for (int x = 0; x < width; ++x) {
            // Pixel x covers clocks [from, to). E.g. Low 1000, High 1500 and width 500 give pixel
            // 10 the clocks from 1010 up to 1011.
            const double from = Low + (High - Low) * x / width, to = Low + (High - Low) * (x + 1) / width;
            while (i < ring.Size() && ring[i].Clock < from) ++i;
            if (i >= ring.Size()) break;
            // No sample falls in this pixel, so it stays white.
            if (ring[i].Clock >= to) continue;
            // The pixel takes the state of the first sample that falls within it.
            p.fillRect(left + x, 0, 1, height(), CollectiveStateColor(ring[i].Values.State));
            // A new series starts within this pixel.
            for (std::size_t k = i; k < ring.Size() && ring[k].Clock < to; ++k) {
                // Step 0 marks the first sample of a series, as written by NewSeries.
                if (ring[k].Step == 0) {
                    p.fillRect(left + x, 0, 2, height(), Qt::black);
                    break;
                }
            }
        }
    }

private:
    const MeasuresWindow& owner_;
};

MeasuresWindow::MeasuresWindow(const World& world, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Tool), world_(world), dialogs_(dialogs) {
    setObjectName(QStringLiteral("MeasuresWindow"));
    setWindowTitle(QStringLiteral("Measures"));
    // Closing only hides the window, so the form's pointer to it stays valid and the collected
    // samples survive.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(880, 760);

    // There is one check box, one chart line and one value label per measure column, all indexed
    // by the same column number c.
    const auto columns = MeasureColumns();
    auto* layout = new QVBoxLayout(this);

    // What the time series shows.
    auto* choices = new QGridLayout();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        auto* box = new QCheckBox(ColumnTitle(columns[c].Name), this);
        box->setObjectName(QStringLiteral("Plot_") + QLatin1String(columns[c].Name));
        box->setChecked(c < 2);
        // A toggle redraws at once rather than waiting for the next timer tick.
        connect(box, &QCheckBox::toggled, this, [this] {
            dirty_ = true;
            RedrawNow();
        });
        Plotted.push_back(box);
        // Five check boxes to a row.
        choices->addWidget(box, static_cast<int>(c / 5), static_cast<int>(c % 5));
    }
    layout->addLayout(choices);

    // The plots: the one widget Save Plot draws.
    plots_ = new QWidget(this);
    plots_->setObjectName(QStringLiteral("Plots"));
    // Filled white, so a saved picture of plots_ has a white background.
    plots_->setAutoFillBackground(true);
    QPalette white = plots_->palette();
    white.setColor(QPalette::Window, Qt::white);
    plots_->setPalette(white);
    auto* plotLayout = new QGridLayout(plots_);
    plotLayout->setSpacing(2);

    seriesChart_ = new QChart();
    seriesChart_->legend()->setAlignment(Qt::AlignTop);
    seriesChart_->setMargins(QMargins(4, 4, 4, 4));
    axisX_ = new QValueAxis();
    axisX_->setTitleText(QStringLiteral("step"));
    axisX_->setLabelFormat(QStringLiteral("%d"));
    axisOrder_ = new QValueAxis();
    // The order axis is fixed. axisOther_ is given its range on every redraw.
    axisOrder_->setRange(0, 1);
    axisOrder_->setTitleText(QStringLiteral("order"));
    axisOther_ = new QValueAxis();
    seriesChart_->addAxis(axisX_, Qt::AlignBottom);
    seriesChart_->addAxis(axisOrder_, Qt::AlignLeft);
    seriesChart_->addAxis(axisOther_, Qt::AlignRight);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        auto* line = new QLineSeries();
        line->setName(ColumnTitle(columns[c].Name));
        line->setPen(QPen(LineColor(static_cast<int>(c)), 2));
        seriesChart_->addSeries(line);
        line->attachAxis(axisX_);
        line->attachAxis(OnOrderAxis(static_cast<int>(c)) ? axisOrder_ : axisOther_);
        lines_.push_back(line);
    }
    SeriesView = new QChartView(seriesChart_, plots_);
    SeriesView->setObjectName(QStringLiteral("SeriesView"));
    SeriesView->setRenderHint(QPainter::Antialiasing);
    SeriesView->setMinimumHeight(300);
    // The band holds a reference to this window so it can read ring_ and the series chart's plot
    // area when it paints.
    band_ = new StateBand(*this, plots_);

    // The state band's key and the newest values.
    auto* numbers = new QGridLayout();
    StateLabel = new QLabel(plots_);
    StateLabel->setObjectName(QStringLiteral("StateLabel"));
    StateLabel->setAlignment(Qt::AlignCenter);
    StateLabel->setAutoFillBackground(true);
    StateLabel->setMinimumWidth(120);
    numbers->addWidget(StateLabel, 0, 0, 1, 2);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        auto* name = new QLabel(ColumnTitle(columns[c].Name), plots_);
        auto* value = new QLabel(QStringLiteral("–"), plots_);
        value->setObjectName(QStringLiteral("Value_") + QLatin1String(columns[c].Name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        numbers->addWidget(name, static_cast<int>(c) + 1, 0);
        numbers->addWidget(value, static_cast<int>(c) + 1, 1);
        Values.push_back(value);
    }
    auto* key = new QLabel(plots_);
    QString keyText;
    for (const CollectiveState s : {CollectiveState::Swarm, CollectiveState::Milling, CollectiveState::Polarized,
                                    CollectiveState::Transitional}) {
        // Each state's name follows a swatch of its band colour, as rich text.
        keyText += QStringLiteral("<span style=\"background:%1\">&nbsp;&nbsp;&nbsp;</span> %2&nbsp;&nbsp;")
                       .arg(CollectiveStateColor(s).name(), QLatin1String(CollectiveStateName(s)));
    }
    key->setText(keyText);

    // Headings as a rose (clockwise from the top of the screen) or speeds.
    auto* polar = new QPolarChart();
    roseChart_ = polar;
    roseChart_->legend()->hide();
    roseChart_->setTitle(QStringLiteral("headings"));
    roseChart_->setMargins(QMargins(0, 0, 0, 0));
    auto* angular = new QValueAxis();
    angular->setRange(0, 360);
    angular->setTickCount(9);
    angular->setLabelFormat(QStringLiteral("%d°"));
    roseRadial_ = new QValueAxis();
    roseRadial_->setLabelFormat(QStringLiteral("%d"));
    polar->addAxis(angular, QPolarChart::PolarOrientationAngular);
    polar->addAxis(roseRadial_, QPolarChart::PolarOrientationRadial);
    // The upper line is wrapped by an area series with no lower line, so each bin is filled down
    // to the axis.
    roseUpper_ = new QLineSeries(roseChart_);
    rose_ = new QAreaSeries(roseUpper_);
    rose_->setBrush(QColor(0x1E, 0x88, 0xE5, 160));
    rose_->setPen(QPen(QColor(0x0D, 0x47, 0xA1), 1));
    roseChart_->addSeries(rose_);
    rose_->attachAxis(angular);
    rose_->attachAxis(roseRadial_);

    speedChart_ = new QChart();
    speedChart_->legend()->hide();
    speedChart_->setTitle(QStringLiteral("speeds"));
    speedChart_->setMargins(QMargins(0, 0, 0, 0));
    speedX_ = new QValueAxis();
    speedX_->setTitleText(QStringLiteral("px a step"));
    speedY_ = new QValueAxis();
    speedY_->setLabelFormat(QStringLiteral("%d"));
    speedChart_->addAxis(speedX_, Qt::AlignBottom);
    speedChart_->addAxis(speedY_, Qt::AlignLeft);
    speedUpper_ = new QLineSeries(speedChart_);
    speeds_ = new QAreaSeries(speedUpper_);
    speeds_->setBrush(QColor(0x00, 0x89, 0x7B, 160));
    speeds_->setPen(QPen(QColor(0x00, 0x4D, 0x40), 1));
    speedChart_->addSeries(speeds_);
    speeds_->attachAxis(speedX_);
    speeds_->attachAxis(speedY_);

    // The view starts with the rose, and the histogram combo box swaps in the speed chart. The
    // view owns only the chart it shows, which the destructor relies on.
    HistogramView = new QChartView(roseChart_, plots_);
    HistogramView->setObjectName(QStringLiteral("HistogramView"));
    HistogramView->setRenderHint(QPainter::Antialiasing);
    HistogramView->setMinimumSize(300, 300);

    plotLayout->addWidget(SeriesView, 0, 0, 1, 2);
    plotLayout->addWidget(band_, 1, 0, 1, 2);
    plotLayout->addWidget(key, 2, 0, 1, 2);
    plotLayout->addLayout(numbers, 3, 0);
    plotLayout->addWidget(HistogramView, 3, 1);
    plotLayout->setRowStretch(0, 3);
    plotLayout->setRowStretch(3, 2);
    layout->addWidget(plots_, 1);

    // The controls under the plots.
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(new QLabel(QStringLiteral("Last"), this));
    ComboSpan = new QComboBox(this);
    ComboSpan->setObjectName(QStringLiteral("ComboSpan"));
    // Each entry carries its span as item data, which RedrawSeries reads. The default is the
    // second span.
    for (const int span : kSpans) ComboSpan->addItem(QStringLiteral("%1 steps").arg(span), span);
    ComboSpan->setCurrentIndex(1);
    buttons->addWidget(ComboSpan);
    ComboHistogram = new QComboBox(this);
    ComboHistogram->setObjectName(QStringLiteral("ComboHistogram"));
    ComboHistogram->addItems({QStringLiteral("Headings"), QStringLiteral("Speeds")});
    buttons->addWidget(ComboHistogram);
    buttons->addStretch(1);
    ButtonSaveMeasures = new QPushButton(QStringLiteral("Save Measures…"), this);
    ButtonSaveMeasures->setObjectName(QStringLiteral("ButtonSaveMeasures"));
    ButtonSavePlot = new QPushButton(QStringLiteral("Save Plot…"), this);
    ButtonSavePlot->setObjectName(QStringLiteral("ButtonSavePlot"));
    buttons->addWidget(ButtonSaveMeasures);
    buttons->addWidget(ButtonSavePlot);
    layout->addLayout(buttons);

    connect(ComboSpan, &QComboBox::currentIndexChanged, this, [this] {
        dirty_ = true;
        RedrawNow();
    });
    connect(ComboHistogram, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index 1 selects the speed chart and index 0 the rose.
        HistogramView->setChart(i == 1 ? speedChart_ : roseChart_);
        dirty_ = true;
        RedrawNow();
    });
    connect(ButtonSaveMeasures, &QPushButton::clicked, this, [this] { SaveMeasuresClick(); });
    connect(ButtonSavePlot, &QPushButton::clicked, this, [this] { SavePlotClick(); });

    redrawTimer_ = new QTimer(this);
    redrawTimer_->setObjectName(QStringLiteral("TimerMeasuresRedraw"));
    // Each tick calls RedrawNow, which does nothing unless a sample arrived since the last redraw.
    redrawTimer_->setInterval(1000 / kRedrawsPerSecond);
    connect(redrawTimer_, &QTimer::timeout, this, [this] { RedrawNow(); });
}

MeasuresWindow::~MeasuresWindow() {
    // The view owns only the chart it shows; the other one is ours to delete.
    if (HistogramView->chart() == roseChart_) {
        delete speedChart_;
    } else {
        delete roseChart_;
    }
}

void MeasuresWindow::Append() {
    MeasureSample s;
    s.Series = series_;
    s.Step = step_;
    // Clock counts every sample across all series and never resets, so it is the X value of the
    // time series and the band. Step restarts at 0 with each series.
    s.Clock = clock_++;
    s.Values = MeasureSwarm(world_, scratch_);
    ring_.Push(s);
    dirty_ = true;
}

void MeasuresWindow::Sample() {
    // The very first sample starts series 1 at step 0 rather than at step 1.
    if (series_ == 0) {
        NewSeries();
        return;
    }
    ++step_;
    Append();
}

void MeasuresWindow::NewSeries() {
    ++series_;
    // Step 0 is what the state band draws as the start of a series.
    step_ = 0;
    Append();
}

void MeasuresWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only a show requested by the program starts a new series and the timer. A spontaneous show
    // from the window system does not.
    if (!e->spontaneous()) {
        // What happened while the window was closed went unmeasured: a new series.
        NewSeries();
        redrawTimer_->start();
        RedrawNow();
    }
}

void MeasuresWindow::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Likewise, only a hide requested by the program stops the timer.
    if (!e->spontaneous()) redrawTimer_->stop();
}

void MeasuresWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // Tells the form the user closed the window, so the menu check and the stored preference
    // follow.
    emit Closed();
}

void MeasuresWindow::RedrawNow() {
    // Skipped when nothing changed since the last redraw or nothing has been sampled. Every redraw
    // step reads the newest sample.
    if (!dirty_ || ring_.Size() == 0) return;
    dirty_ = false;
    ++redraws_;
    Redraw();
}

void MeasuresWindow::Redraw() {
    RedrawSeries();
    RedrawHistogram();
    ShowValues();
    band_->update();
}

void MeasuresWindow::RedrawSeries() {
    const auto columns = MeasureColumns();
    const std::int64_t newest = ring_.Newest().Clock;
    const std::int64_t span = ComboSpan->currentData().toInt();
    // from is the oldest clock shown: the newest clock minus the chosen span, but not below 0.
    const std::int64_t from = std::max<std::int64_t>(0, newest - span);
    // The first kept sample within the span.
    std::size_t first = ring_.Size();
    while (first > 0 && ring_[first - 1].Clock >= from) --first;
    const std::size_t count = ring_.Size() - first;
    // Thins each line to about kMostPoints points. E.g. 5000 samples give stride (5000+1199)/1200
    // = 5, so 1000 points.
    const std::size_t stride = std::max<std::size_t>(1, (count + kMostPoints - 1) / kMostPoints);

    // This range covers only the non-order columns actually drawn, for the right-hand axis. It
    // stays empty (low > high) if none is shown.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(count / stride + 2));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        points.clear();
        const bool shown = Plotted[c]->isChecked();
        if (shown) {
            for (std::size_t i = first; i < ring_.Size(); i += stride) {
                const double v = columns[c].Value(ring_[i].Values);
                points.append(QPointF(static_cast<double>(ring_[i].Clock), v));
                // Non-finite values are plotted but kept out of the axis range.
                if (!OnOrderAxis(static_cast<int>(c)) && std::isfinite(v)) {
                    low = std::min(low, v);
                    high = std::max(high, v);
                }
            }
            // When thinning skipped the newest sample, it is appended so the line reaches the
            // present. E.g. first 0 with 12 samples and stride 5 plots 0, 5, 10 and then adds 11.
            // With 11 samples, 10 is already the newest.
            if ((ring_.Size() - 1 - first) % stride != 0) {
                const MeasureSample& last = ring_.Newest();
                points.append(QPointF(static_cast<double>(last.Clock), columns[c].Value(last.Values)));
            }
        }
        // Hidden lines get an empty point list as well as being hidden.
        lines_[c]->replace(points);
        lines_[c]->setVisible(shown);
    }
    // The range is at least one clock wide, so a single sample never gives an empty range.
    const double right = std::max<double>(static_cast<double>(newest), static_cast<double>(from + 1));
    axisX_->setRange(static_cast<double>(from), right);
    if (low <= high) {
        // A flat range is padded by 5% of its value, and by at least 1.
        const double pad = high > low ? (high - low) * 0.05 : std::max(1.0, std::fabs(high) * 0.05);
        // std::min with 0 keeps zero on the right axis, so values are read from a zero base.
        axisOther_->setRange(std::min(0.0, low - pad), high + pad);
        axisOther_->setVisible(true);
    } else {
        axisOther_->setVisible(false);
    }
    // The band gets the same range as the X axis, so the two line up.
    band_->Low = static_cast<double>(from);
    band_->High = right;
}

void MeasuresWindow::RedrawHistogram() {
    // The histogram reads the live world, not the ring.
    const int n = ActiveCount(world_);
    QList<QPointF> points;
    if (ComboHistogram->currentIndex() == 0) {
        std::array<int, kHeadingBins> bins{};
        for (int i = 0; i < n; ++i) {
            const double dx = static_cast<double>(world_.Agents[i].DX), dy = static_cast<double>(world_.Agents[i].DY);
            // An agent at rest has no heading and is skipped.
            if (dx == 0 && dy == 0) continue;
            // Clockwise from the top of the screen, as the agents move on it (y runs down).
            double degrees = std::atan2(dy, dx) * 180 / std::numbers::pi + 90;
            // Folds the angle into 0..360.
            degrees = std::fmod(degrees + 360, 360);
            // The clamp keeps a value at the very edge, after rounding, inside the bins.
            const int bin = std::clamp(static_cast<int>(degrees / (360.0 / kHeadingBins)), 0, kHeadingBins - 1);
            ++bins[bin];
        }
        // most starts at 1, so the axis never gets a zero range when every bin is empty.
        int most = 1;
        for (int b = 0; b < kHeadingBins; ++b) {
            // Two points per bin, at its start and end, so the outline is a flat step over each
            // bin.
            const double a0 = 360.0 * b / kHeadingBins, a1 = 360.0 * (b + 1) / kHeadingBins;
            points.append(QPointF(a0, bins[b]));
            points.append(QPointF(a1, bins[b]));
            most = std::max(most, bins[b]);
        }
        roseUpper_->replace(points);
        roseRadial_->setRange(0, most);
    } else {
        double top = 0;
        for (int i = 0; i < n; ++i) top = std::max(top, static_cast<double>(AgentSpeed(world_.Agents[i])));
        // With no moving agent or a non-finite top speed, top falls back to 1 so the division
        // below stays finite.
        if (!std::isfinite(top) || top <= 0) top = 1;
        std::array<int, kSpeedBins> bins{};
        for (int i = 0; i < n; ++i) {
            const double s = static_cast<double>(AgentSpeed(world_.Agents[i]));
            if (!std::isfinite(s)) continue;
            // The fastest agent gives index 24, which is clamped into the last bin. E.g. top 6
            // puts speed 3 in bin 12.
            ++bins[std::clamp(static_cast<int>(s / top * kSpeedBins), 0, kSpeedBins - 1)];
        }
        int most = 1;
        for (int b = 0; b < kSpeedBins; ++b) {
            points.append(QPointF(top * b / kSpeedBins, bins[b]));
            points.append(QPointF(top * (b + 1) / kSpeedBins, bins[b]));
            most = std::max(most, bins[b]);
        }
        speedUpper_->replace(points);
        speedX_->setRange(0, top);
        speedY_->setRange(0, most);
    }
}

void MeasuresWindow::ShowValues() {
    const MeasureSample& last = ring_.Newest();
    const auto columns = MeasureColumns();
    for (std::size_t c = 0; c < columns.size(); ++c)
        Values[c]->setText(QString::number(columns[c].Value(last.Values), 'g', 5));
    StateLabel->setText(QLatin1String(CollectiveStateName(last.Values.State)));
    QPalette p = StateLabel->palette();
    p.setColor(QPalette::Window, CollectiveStateColor(last.Values.State));
    StateLabel->setPalette(p);
    seriesChart_->setTitle(QStringLiteral("series %1, step %2").arg(last.Series).arg(last.Step));
}

std::string MeasuresWindow::MeasuresCsv() const {
    std::string out = MeasuresCsvHeader();
    // The last character of the header, and of each row below, is replaced by a series column and
    // a new line end.
    out.pop_back();
    out += ",series\n";
    std::string row;
    // Only the samples still held in the ring are saved, oldest first.
    for (std::size_t i = 0; i < ring_.Size(); ++i) {
        row.clear();
        AppendMeasuresCsvRow(row, ring_[i].Step, ring_[i].Values);
        row.pop_back();
        out += row;
        out += ',';
        out += std::to_string(ring_[i].Series);
        out += '\n';
    }
    return out;
}

FileResult MeasuresWindow::SaveMeasures(const QString& path) const {
    return WriteFileSafely(path, MeasuresCsv());
}

FileResult MeasuresWindow::SavePlot(const QString& path) {
    // Draws any samples not yet drawn before the plots are rendered.
    RedrawNow();
    QByteArray bytes;
    // The extension picks the format: .svg in any letter case gives an SVG, and anything else a
    // PNG.
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(plots_->size());
        svg.setViewBox(QRect(QPoint(0, 0), plots_->size()));
        svg.setTitle(QStringLiteral("Swarmlab measures"));
        QPainter painter(&svg);
        plots_->render(&painter);
        // Ending the painter finishes the SVG while the buffer still exists.
        painter.end();
    } else {
        // RGB32 is filled white so no pixel is left uninitialised.
        QImage picture(plots_->size(), QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        plots_->render(&painter);
        painter.end();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    return WriteFileSafely(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void MeasuresWindow::SaveMeasuresClick() {
    FileDialogOptions o;
    o.Title = QStringLiteral("Save Measures");
    o.DefaultExt = QStringLiteral(".csv");
    o.Filter = QStringLiteral("CSV tables|*.csv|All files|*");
    o.OverwritePrompt = true;
    o.InitialName = QStringLiteral("measures.csv");
    o.MustExist = false;
    o.FolderKey = QStringLiteral("measures");
    const auto path = dialogs_.SaveFileName(this, o);
    // A cancelled dialog saves nothing and shows nothing.
    if (!path) return;
    if (const FileResult r = SaveMeasures(*path); !r) dialogs_.ShowError(this, r.Error);
}

void MeasuresWindow::SavePlotClick() {
    FileDialogOptions o;
    o.Title = QStringLiteral("Save Plot");
    o.DefaultExt = QStringLiteral(".png");
    // Each description and its pattern are separated by '|'.
    o.Filter = QStringLiteral("PNG pictures|*.png|SVG drawings|*.svg");
    o.OverwritePrompt = true;
    o.InitialName = QStringLiteral("measures.png");
    o.MustExist = false;
    o.FolderKey = QStringLiteral("measures");
    const auto path = dialogs_.SaveFileName(this, o);
    // A cancelled dialog saves nothing and shows nothing.
    if (!path) return;
    if (const FileResult r = SavePlot(*path); !r) dialogs_.ShowError(this, r.Error);
}

}  // namespace swarm
