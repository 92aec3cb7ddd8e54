/*
 * Formats the monitor's figures and maps a series to sparkline points. sparkScale picks the value
 * range, and sparkPoints sends each value through sparkY with it.
 */
#include "presentation/screens/performance_monitor/kit/perf_formats.h"

#include <algorithm>

namespace kestrevan::perf_monitor {

QString fixed(double x, int decimals)
{
    return QString::number(x, 'f', decimals);
}

QString fmtMs(double x)
{
    return fixed(x, 1);
}

QString fmtMb(double x)
{
    return fixed(x, 0);
}

QString fmtPctValue(std::optional<double> x, int decimals)
{
    if (!x)
        return QStringLiteral("—");
    return fixed(*x, decimals) + QLatin1Char('%');
}

QString fmtRatio(double r)
{
    return fixed(r * 100.0, 1) + QLatin1Char('%');
}

SparkScale sparkScale(const QList<double> &values, bool zeroBased, std::optional<double> budget)
{
    if (values.isEmpty())
        return {};
    const auto [min, max] = std::minmax_element(values.cbegin(), values.cend());
    SparkScale scale{*min, *max};
    if (zeroBased)
        scale.lo = std::min(scale.lo, 0.0);
    // With values from 3 to 10, a zero base and a budget of 10, the scale runs from 0 to 12.
    if (budget)
        scale.hi = std::max(scale.hi, *budget * 1.2);
    // A flat series would leave no range and make sparkY divide by zero: 5, 5 becomes 5 to 6 and
    // draws along the bottom.
    if (scale.hi <= scale.lo)
        scale.hi = scale.lo + 1;
    return scale;
}

double sparkY(double v, SparkScale scale, double height)
{
    return height - std::clamp((v - scale.lo) / (scale.hi - scale.lo), 0.0, 1.0) * height;
}

QPolygonF sparkPoints(const QList<double> &values, SparkScale scale, QSizeF size)
{
    QPolygonF points;
    if (values.size() < 2 || size.isEmpty())
        return points;
    // Five values have four steps between them, so 100 px gives 25 each; a single value would
    // divide by zero.
    const double step = size.width() / double(values.size() - 1);
    points.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        points.append(QPointF(double(i) * step, sparkY(values.at(i), scale, size.height())));
    return points;
}

} // namespace kestrevan::perf_monitor
