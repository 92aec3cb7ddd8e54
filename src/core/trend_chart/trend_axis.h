#pragma once

#include <QList>

#include <optional>

namespace kestrevan {

// The y axis of the trend chart: its maximum, the step between ticks and the ticks from 0 up.
struct TrendYAxis {
    double max = 0;
    double step = 0;
    QList<double> ticks;

    friend bool operator==(const TrendYAxis &, const TrendYAxis &) = default;
};

// The axis maximum for a metric's values: the largest finite value plus 10 %, rounded up to the
// next hundred; 100 when no value is finite and above 0.
double trendDynamicMaxY(const QList<double> &values);

// The scale for `max` (100 when it is not finite and above 0) with `fixedStep`, or a fifth of the
// maximum rounded up when there is none. A step that is not finite and above 0, or that would
// make more than 50 ticks, falls back to a fifth of the maximum.
TrendYAxis trendYAxis(std::optional<double> fixedStep, double max);

} // namespace kestrevan
