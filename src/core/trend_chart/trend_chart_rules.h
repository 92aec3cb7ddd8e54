#pragma once

#include "core/trend_chart/trend_segments.h"

#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// One match of the trend chart, oldest first in the chart's list: "game", "match_id",
// "kestrevan_score", "gpm", "xpm", "start_time", "isKestrevna" and "result", with JSON values
// (a null score marks a failed analysis).
using TrendRow = QJsonObject;

// What the range count sets: smaller dots, thinner lines and every second x label at 50 games.
struct TrendDensity {
    double dotRadius = 0;
    double lineWidth = 0;
    int labelStep = 1;

    friend bool operator==(const TrendDensity &, const TrendDensity &) = default;
};

// One stretch of the trend line as the chart draws it, colours aside: coached stretches are solid,
// the others dashed; runs show their dots, connectors none.
struct TrendLineSegment {
    QList<QPointF> spots;
    bool coached = false;
    bool showDots = true;
    // On and off lengths in pixels; empty for a solid line.
    QList<double> dash;
    double lineWidth = 0;
    double dotRadius = 0;
    double smoothness = 0;

    friend bool operator==(const TrendLineSegment &, const TrendLineSegment &) = default;
};

// The pure rules of the profile's trend chart: which rows it plots, on what scale, as which
// segments and with which labels. They hold no state; the chart calls them while it builds.
class TrendChartRules {
public:
    TrendChartRules() = delete;

    static constexpr double kScoreMax = 10;
    static constexpr double kScoreStep = 2;
    static constexpr int kDefaultRangeCount = 20;
    static constexpr double kCurveSmoothness = 0.05;
    static constexpr double kDashOn = 4;
    static constexpr double kDashOff = 4;
    // Range counts from here on draw the dense style.
    static constexpr int kDenseFrom = 50;
    static constexpr double kDefaultLabelSize = 10;

    // "Kestrevan Score", "GPM" and "XPM", in this order; the first is the initial metric.
    static QStringList metrics();
    static QString scoreMetric();
    static bool isScoreMetric(const QString &label);
    // The row key of a metric: "gpm", "xpm", or "kestrevan_score" for any other label.
    static QString metricKey(const QString &label);
    // The y step of a metric: 2 for the score, none for the dynamic ones.
    static std::optional<double> fixedStep(const QString &label);

    // "Last 10 Games", "Last 20 Games" and "Last 50 Games"; the second is the initial range.
    static QStringList ranges();
    static QString initialRange();
    // The integer of a label's digits (every other character dropped), or none.
    static std::optional<int> parseRangeCount(const QString &label);
    // The number of positions on the x axis: the label's digits, 20 when they form no integer.
    static int rangeCount(const QString &label);

    // The last `n` rows (the newest matches), or all when there are no more than `n`.
    static QList<TrendRow> visibleRows(const QList<TrendRow> &rows, int n);
    static TrendDensity density(int n);

    // The row's value under `key` as a real when it is a number; 0 for anything else.
    static double numericValue(const TrendRow &row, const QString &key);
    // True exactly when the row's "isKestrevna" is true.
    static bool isCoached(const TrendRow &row);
    // The axis maximum of `metric` over the visible rows: 10 for the score and for no rows,
    // else the dynamic maximum of their values.
    static double getDynamicMaxY(const QList<TrendRow> &visibleRows, const QString &metric);

    // The segments of the visible rows as lines over spots (x = row index, y = the metric's
    // value), connectors first, styled for range count `n`.
    static QList<TrendLineSegment> getLineChartBarData(const QList<TrendRow> &visibleRows, const QString &metric,
                                                      int n);
    static TrendLineSegment createLineSegment(QList<QPointF> spots, bool coached, int n, bool showDots);
    // The visible row a spot stands for: its x truncated and clamped to the visible rows.
    static int dotIndex(double spotX, int visibleCount);

    // Whether position `i` (from 0) gets its label and tick: the first always, then every
    // position whose number (i + 1) is divisible by the label step.
    static bool showsXLabel(int i, int labelStep);
    // Whether a vertical grid line stands at `x`: when x rounded, plus one, is divisible by the step.
    static bool showsVerticalGridLine(double x, int labelStep);
    // Pixels between two positions; 0 with fewer than two.
    static double labelSpacing(double plotWidth, int n);
    // The x label size: the base size (10 when none) at 0.7 under 16 px of spacing, 0.85 under
    // 24 px, full from there.
    static double labelFontSize(std::optional<double> baseSize, double spacing);
};

// A row's "match_id" as text: a text as it is, a number in decimal, anything else empty.
QString trendMatchId(const TrendRow &row);

// The non-empty "match_id" texts of all rows, in row order.
QStringList trendMatchIds(const QList<TrendRow> &rows);

} // namespace kestrevan
