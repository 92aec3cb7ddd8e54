#pragma once

#include "core/theme/chart_styles.h"
#include "presentation/widgets/custom/line_chart/line_chart_data.h"
#include "presentation/widgets/motion/animation_value.h"

#include <QWidget>

#include <chrono>

namespace kestrevan {

// A line chart on fixed axis ranges: curved or straight lines with dashes, fills and dots (each
// dot optionally drawn by its own painter, which learns where it is drawn), dashed grid lines
// with a filter, extra lines and side labels. A change of data moves linearly from what is shown
// to the new data over 150 ms; while hidden it jumps. The chart takes no pointer input: views
// stacked over it handle hover and clicks. It is laid out in its contents rectangle: margins leave
// room for dots, glows and labels that reach past the plot's edges.
class LineChart : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTransition{150};

    explicit LineChart(LineChartData data = {}, QWidget *parent = nullptr);
    ~LineChart() override;

    // Moves to `data` from the frame on screen; at once when hidden, when nothing was drawn yet
    // or when nothing would move.
    void setData(LineChartData data);
    const LineChartData &data() const { return m_target; }
    // The frame on screen: mid-transition, between the two data.
    LineChartData shownData() const;
    bool isAnimating() const { return m_progress.isAnimating(); }
    // How far the transition is at this moment of the clock: 0 at its start, 1 at rest.
    double progress() const { return m_progress.valueNow(); }
    // The plot in the chart's coordinates: the contents rectangle less the label strips.
    QRectF plotRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    LineChartStyle m_style;
    LineChartData m_from;
    LineChartData m_target;
    AnimationValue m_progress;
};

} // namespace kestrevan
