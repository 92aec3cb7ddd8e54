#pragma once

#include <QList>
#include <QString>

namespace kestrevan {

// The element at index round(p / 100 × (n − 1)) of an ascending list, p clamped to 0..100 and
// halves rounded away from zero; 0 for an empty list. The list must already be sorted.
double percentile(const QList<double> &sorted, double p);

// Rounded to one decimal, halves away from zero: 12.25 -> 12.3, 12.35 -> 12.4.
double roundOneDecimal(double value);
// Rounded to `decimals` places, halves away from zero.
double roundDecimals(double value, int decimals);
// A number rounded half away from zero, as integer text ("2000", "-3").
QString roundedText(double value);
// Fixed-point text with `decimals` digits after the point, halves away from zero, no grouping and
// no "-0.0": fixedText(12.35, 1) is "12.4", fixedText(12, 1) is "12.0".
QString fixedText(double value, int decimals);

} // namespace kestrevan
