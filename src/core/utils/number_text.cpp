#include "core/utils/number_text.h"

#include <charconv>
#include <cmath>

namespace kestrevan {

QString realText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");

    // The shortest digits that read back, as d.ddde±x; fixed notation would spell out every
    // binary digit of a large whole number instead.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const QLatin1String scientific(buffer, qsizetype(result.ptr - buffer));
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    const int exponent = QString(scientific.sliced(e + 1)).toInt();
    const bool negative = value < 0 || (value == 0 && std::signbit(value));
    QString mantissa = QString(scientific.first(e)).remove(QLatin1Char('-'));

    const double magnitude = std::abs(value);
    if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
        return (negative ? QStringLiteral("-") : QString()) + mantissa + QLatin1Char('e') +
               (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) + QString::number(std::abs(exponent));
    }
    const QString digits = mantissa.remove(QLatin1Char('.'));
    const qsizetype point = exponent + 1; // digits before the decimal point
    QString text;
    if (point <= 0)
        text = QStringLiteral("0.") + QString(-point, QLatin1Char('0')) + digits;
    else if (point >= digits.size())
        text = digits + QString(point - digits.size(), QLatin1Char('0')) + QStringLiteral(".0");
    else
        text = digits.first(point) + QLatin1Char('.') + digits.sliced(point);
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace kestrevan
