#pragma once

#include "presentation/screens/performance_monitor/kit/perf_formats.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {
class DisplayText;
}

namespace kestrevan::perf_monitor {

struct PerfSparklineData {
    QString label{};
    QList<double> values{};
    std::function<QString(double)> format{};
    QString unit{};
    QRgb color = 0;
    std::optional<double> budget{};
    std::optional<QString> note{};
    std::optional<double> warnAbove{};
    std::optional<double> badAbove{};
    bool zeroBased = false;
    std::optional<QList<bool>> inMatch{};
    std::optional<QString> inMatchLegend{};
};

// The chart of a sparkline, on its own repaint layer: in-match shading, the budget line, the
// series and the warning dots. It repaints only when the values or in-match list (by identity),
// the scale, the colour or the budget change.
class SparkPainter final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kLineWidth = 2;
    static constexpr double kDotRadius = 2.5;

    struct Input {
        QList<double> values{};
        SparkScale scale{};
        QRgb color = 0;
        std::optional<double> budget{};
        std::optional<double> warnAbove{};
        std::optional<double> badAbove{};
        QList<bool> inMatch{};
    };

    explicit SparkPainter(QWidget *parent = nullptr);

    void setInput(Input input);
    const Input &input() const { return m_input; }
    // Whether `next` would be drawn differently from the current input.
    bool shouldRepaint(const Input &next) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Input m_input;
};

// A small trend chart: a title line (label, note, in-match legend), then a 64 px chart with its
// largest and smallest values beside it, or "not enough samples yet" below 2 values.
class PerfSparkline final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kChartHeight = 64;
    static inline const QString kNotEnough = QStringLiteral("not enough samples yet");

    explicit PerfSparkline(QWidget *parent = nullptr);

    void setData(PerfSparklineData data);
    const PerfSparklineData &data() const { return m_data; }
    SparkScale scale() const { return m_painter->input().scale; }
    bool showsChart() const { return m_data.values.size() >= 2; }

    DisplayText *title() const { return m_title; }
    QWidget *legend() const { return m_legend; }
    SparkPainter *painter() const { return m_painter; }
    DisplayText *maxText() const { return m_max; }
    DisplayText *minText() const { return m_min; }
    DisplayText *emptyText() const { return m_empty; }

private:
    PerfSparklineData m_data;
    DisplayText *m_title;
    QWidget *m_legend;
    DisplayText *m_legendText;
    QWidget *m_chartRow;
    SparkPainter *m_painter;
    DisplayText *m_max;
    DisplayText *m_min;
    DisplayText *m_empty;
};

} // namespace kestrevan::perf_monitor
