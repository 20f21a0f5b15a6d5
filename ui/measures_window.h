#pragma once

// The "Measures" window: a floating tool window over the main one with live
// plots of the swarm's measures (core/measures.h). The window samples the world
// after every step while it is shown, into a ring buffer of fixed size, and
// redraws its charts at most kRedrawsPerSecond times a second whatever the
// step rate. Sampling only reads the world.

#include <array>
#include <cstdint>
#include <vector>

#include <QWidget>

#include "core/measures.h"
#include "persist/safe_file.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QChart;
class QChartView;
class QLineSeries;
class QAreaSeries;
class QValueAxis;

namespace swarm {

class Dialogs;

/// One sampled step: the series it belongs to (a reset or an opened file
/// starts the next), its step within that series and the measures.
struct MeasureSample {
    int Series = 0;
    std::int64_t Step = 0;
    std::int64_t Clock = 0;  ///< samples taken before this one since the window was made
    SwarmMeasures Values;
};

/// The newest `capacity` samples; older ones are dropped as new ones come.
class MeasureRing {
public:
    explicit MeasureRing(std::size_t capacity) : data_(capacity) {}
    void Push(const MeasureSample& s);
    void Clear() { head_ = size_ = 0; }
    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return data_.size(); }
    /// 0 is the oldest kept.
    const MeasureSample& operator[](std::size_t i) const { return data_[(head_ + i) % data_.size()]; }
    const MeasureSample& Newest() const { return (*this)[size_ - 1]; }

private:
    std::vector<MeasureSample> data_;
    std::size_t head_ = 0, size_ = 0;
};

/// The state's colour in the band under the time series.
QColor CollectiveStateColor(CollectiveState s);

class MeasuresWindow : public QWidget {
    Q_OBJECT
public:
    /// About a day of steps at the window's usual rate would not fit; the
    /// newest this many are kept (some 7 MB).
    static constexpr std::size_t kCapacity = 65536;
    static constexpr int kRedrawsPerSecond = 20;
    /// Steps the time series can show, the last of them.
    static constexpr int kSpans[] = {500, 2000, 10000, 50000};

    MeasuresWindow(const World& world, Dialogs& dialogs, QWidget* parent);
    ~MeasuresWindow() override;

    /// Measures the world after a step.
    void Sample();
    /// A reset or an opened set-up or population: the next samples are a new
    /// series, starting with the world as it is now.
    void NewSeries();
    const MeasureRing& Samples() const { return ring_; }
    int SeriesNumber() const { return series_; }
    /// Chart redraws so far.
    int Redraws() const { return redraws_; }
    /// Redraws the charts now if there is anything new.
    void RedrawNow();

    /// Every kept sample as CSV: "step", the measure columns, "state", "series".
    std::string MeasuresCsv() const;
    FileResult SaveMeasures(const QString& path) const;
    /// The plots as a PNG picture, or an SVG drawing for a name ending ".svg".
    FileResult SavePlot(const QString& path);
    void SaveMeasuresClick();
    void SavePlotClick();

    QPushButton* ButtonSaveMeasures = nullptr;  // "Save Measures…"
    QPushButton* ButtonSavePlot = nullptr;      // "Save Plot…"
    QComboBox* ComboSpan = nullptr;             // steps shown
    QComboBox* ComboHistogram = nullptr;        // "Headings", "Speeds"
    std::vector<QCheckBox*> Plotted;            // one per measure column: shown in the time series
    std::vector<QLabel*> Values;                // one per measure column: the newest value
    QLabel* StateLabel = nullptr;               // the newest state, on its colour
    QChartView* SeriesView = nullptr;
    QChartView* HistogramView = nullptr;

signals:
    /// The user closed the window.
    void Closed();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    class StateBand;
    void Redraw();
    void RedrawSeries();
    void RedrawHistogram();
    void ShowValues();
    void Append();

    const World& world_;
    Dialogs& dialogs_;
    MeasureScratch scratch_;
    MeasureRing ring_{kCapacity};
    int series_ = 0;
    std::int64_t step_ = 0, clock_ = 0;
    bool dirty_ = false;
    int redraws_ = 0;
    QTimer* redrawTimer_ = nullptr;
    QWidget* plots_ = nullptr;
    StateBand* band_ = nullptr;
    QChart* seriesChart_ = nullptr;
    QChart* roseChart_ = nullptr;
    QChart* speedChart_ = nullptr;
    QValueAxis* axisX_ = nullptr;
    QValueAxis* axisOrder_ = nullptr;
    QValueAxis* axisOther_ = nullptr;
    std::vector<QLineSeries*> lines_;
    QLineSeries* roseUpper_ = nullptr;
    QAreaSeries* rose_ = nullptr;
    QValueAxis* roseRadial_ = nullptr;
    QLineSeries* speedUpper_ = nullptr;
    QAreaSeries* speeds_ = nullptr;
    QValueAxis* speedX_ = nullptr;
    QValueAxis* speedY_ = nullptr;
};

}  // namespace swarm
