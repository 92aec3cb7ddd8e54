#include "core/trend_chart/trend_axis.h"

#include <cmath>
#include <limits>

namespace kestrevan {

namespace {

constexpr double kFallbackMax = 100;
constexpr double kHeadroom = 1.1;
constexpr double kRounding = 100;
constexpr double kStepsPerAxis = 5;
constexpr double kMostSteps = 50;
// Absorbs the rounding of max / step, so 0.3 / 0.1 still counts four ticks.
constexpr double kTickSlack = 0.000000001;

bool usable(double value)
{
    return std::isfinite(value) && value > 0;
}

} // namespace

double trendDynamicMaxY(const QList<double> &values)
{
    double largest = -std::numeric_limits<double>::infinity();
    for (const double value : values)
        if (std::isfinite(value) && value > largest)
            largest = value;
    if (largest > 0) {
        const double max = std::ceil(largest * kHeadroom / kRounding) * kRounding;
        if (usable(max))
            return max;
    }
    return kFallbackMax;
}

TrendYAxis trendYAxis(std::optional<double> fixedStep, double max)
{
    if (!usable(max))
        max = kFallbackMax;
    const double fallbackStep = max / kStepsPerAxis;
    double step = fixedStep.value_or(std::ceil(max / kStepsPerAxis));
    if (!usable(step) || max / step > kMostSteps)
        step = fallbackStep;
    const int count = static_cast<int>(std::floor(max / step + kTickSlack)) + 1;
    TrendYAxis axis{max, step, {}};
    axis.ticks.reserve(count);
    for (int i = 0; i < count; ++i)
        axis.ticks.append(i * step);
    return axis;
}

} // namespace kestrevan
