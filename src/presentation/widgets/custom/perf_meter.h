#pragma once

#include "core/theme/perf_skin_styles.h"

#include <QList>
#include <QWidget>

namespace kestrevan {

struct PerfMeterOptions {
    // The filled fraction; clamped to 0 … 1.
    double value = 0;
    QRgb color = 0;
    // The bar's height in logical pixels.
    double height = 4;
    // Fractions of the width; each a 1-px tick in a strip below the bar, an end for one outside 0 … 1.
    QList<double> ticks{};
    QRgb tickColor = perfSkinStyle().tick;
    double tickHeight = 2;
};

// The profile skin's meter: a bar with a faint track and a fill from the left, corners of radius 2,
// and, with ticks, a 2-px strip of tick marks below it. The ticks are child views named
// "perf-meter-tick".
class PerfMeter : public QWidget {
    Q_OBJECT

public:
    static constexpr double kRadius = 2;
    static constexpr double kTickStrip = 2;

    explicit PerfMeter(PerfMeterOptions options, QWidget *parent = nullptr);

    void setOptions(PerfMeterOptions options);
    const PerfMeterOptions &options() const { return m_options; }
    double fillFraction() const;
    // Where the fill is drawn, within the bar.
    QRectF fillRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildTicks();
    void placeTicks();

    PerfMeterOptions m_options;
    QList<QWidget *> m_ticks;
};

} // namespace kestrevan
