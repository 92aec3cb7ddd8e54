#pragma once

#include <QList>
#include <QPolygonF>
#include <QSizeF>
#include <QString>

#include <optional>

// The number formats of the performance monitor's tiles, tables and charts. Widget-free.
namespace kestrevan::perf_monitor {

// `x` with `decimals` decimals.
QString fixed(double x, int decimals);
// Milliseconds with one decimal.
QString fmtMs(double x);
// Megabytes without decimals.
QString fmtMb(double x);
// "—" when absent, else the value with `decimals` decimals and "%".
QString fmtPctValue(std::optional<double> x, int decimals = 1);
// A ratio as a percentage with one decimal: 0.1234 → "12.3%".
QString fmtRatio(double r);

// Where a sparkline's values sit: lo at the bottom edge, hi at the top.
struct SparkScale {
    double lo = 0;
    double hi = 1;
    friend bool operator==(const SparkScale &, const SparkScale &) = default;
};

// The scale of `values`: their range, down to 0 when zero-based, up to 1.2 × the budget when there
// is one, and at least 1 high; 0 … 1 without values.
SparkScale sparkScale(const QList<double> &values, bool zeroBased, std::optional<double> budget);

// Where value `v` sits in a chart `height` high: clamped to its edges when outside the scale.
double sparkY(double v, SparkScale scale, double height);
// The series' points across `size`, the first at the left edge and the last at the right; none
// with fewer than 2 values or an empty size.
QPolygonF sparkPoints(const QList<double> &values, SparkScale scale, QSizeF size);

} // namespace kestrevan::perf_monitor
