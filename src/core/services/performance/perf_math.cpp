#include "core/services/performance/perf_math.h"

#include <algorithm>
#include <cmath>

namespace kestrevan {

double percentile(const QList<double> &sorted, double p)
{
    if (sorted.isEmpty())
        return 0;
    if (sorted.size() == 1)
        return sorted.first();
    const double clamped = std::clamp(p, 0.0, 100.0);
    const auto index = qsizetype(std::llround(clamped / 100.0 * double(sorted.size() - 1)));
    return sorted.at(std::clamp<qsizetype>(index, 0, sorted.size() - 1));
}

double roundDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

double roundOneDecimal(double value)
{
    return roundDecimals(value, 1);
}

QString roundedText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(std::llround(value));
}

QString fixedText(double value, int decimals)
{
    double rounded = roundDecimals(value, decimals);
    if (rounded == 0)
        rounded = 0; // no "-0.0"
    return QString::number(rounded, 'f', decimals);
}

} // namespace kestrevan
