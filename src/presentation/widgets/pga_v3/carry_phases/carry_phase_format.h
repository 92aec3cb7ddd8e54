#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace kestrevan {

// The number-to-text rules of the carry phases view. "—" stands for a missing figure.
class CarryPhaseFormat {
public:
    CarryPhaseFormat() = delete;

    // `fmtN` of the value, or "—".
    static QString fmtInt(std::optional<qint64> value);
    // `fmtN` of the value truncated toward zero, or "—".
    static QString fmtNum(std::optional<double> value);
    // To the nearest whole number (halves away from zero), ungrouped, "+" when that is above 0:
    // 12.4 is "+12", -0.4 is "0", -7.2 is "-7"; "—" for none.
    static QString fmtSignedRound(std::optional<double> value);
    // To the nearest whole number (halves away from zero), ungrouped: the laning GPM difference.
    static QString fmtRound(double value);
    // The integer part of a JSON number; 0 for anything else, a missing value included.
    static qint64 intOf(const QJsonValue &value);
};

} // namespace kestrevan
