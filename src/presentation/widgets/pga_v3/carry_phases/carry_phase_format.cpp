/*
 * Turns optional and floating-point figures into display text, and JSON numbers into integers. A
 * double is first truncated or rounded and then goes through one clamping cast, so that no
 * conversion to `qint64` can overflow.
 */
#include "presentation/widgets/pga_v3/carry_phases/carry_phase_format.h"

#include "core/utils/pga_v3_format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrevan {

namespace {

const QString kCarryNoValue = QStringLiteral("—");

// Whole numbers far outside a match's figures are kept in range rather than overflowing.
qint64 carryWhole(double value)
{
    constexpr double kLimit = 9.0e15;
    // `std::clamp` would hand a NaN straight through, and casting that to an integer is undefined;
    // infinities become 0 here too.
    if (!std::isfinite(value))
        return 0;
    return static_cast<qint64>(std::clamp(value, -kLimit, kLimit));
}

} // namespace

QString CarryPhaseFormat::fmtInt(std::optional<qint64> value)
{
    return value ? fmtN(*value) : kCarryNoValue;
}

QString CarryPhaseFormat::fmtNum(std::optional<double> value)
{
    return value ? fmtN(carryWhole(std::trunc(*value))) : kCarryNoValue;
}

QString CarryPhaseFormat::fmtSignedRound(std::optional<double> value)
{
    if (!value)
        return kCarryNoValue;
    // The sign is chosen after rounding, so 0.4 gives "0" and not "+0".
    const qint64 rounded = carryWhole(std::round(*value));
    return rounded > 0 ? u'+' + QString::number(rounded) : QString::number(rounded);
}

QString CarryPhaseFormat::fmtRound(double value)
{
    return QString::number(carryWhole(std::round(value)));
}

qint64 CarryPhaseFormat::intOf(const QJsonValue &value)
{
    return value.isDouble() ? carryWhole(std::trunc(value.toDouble())) : 0;
}

} // namespace kestrevan
