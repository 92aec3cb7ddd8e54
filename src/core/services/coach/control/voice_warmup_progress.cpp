/*
 * Validates the coach's warm-up report and derives the activity flag and display texts from it.
 * fromJson refuses an incomplete or negative report as a whole, so the other methods work on a
 * state and two counts that were checked together.
 */
#include "core/services/coach/control/voice_warmup_progress.h"

#include <QHashFunctions>
#include <QJsonObject>

#include <cmath>

namespace kestrevan {

namespace {

// A JSON integer that fits an int. Qt's reader keeps no trace of how a whole number was written,
// so 3.0 reads as 3; a fraction is refused.
std::optional<int> jsonInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast because converting a double outside int is undefined
    // behaviour; 2.5 fails the trunc comparison.
    if (!std::isfinite(number) || number != std::trunc(number) || number < INT_MIN || number > INT_MAX)
        return std::nullopt;
    return int(number);
}

} // namespace

std::optional<VoiceWarmupProgress> VoiceWarmupProgress::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue state = object.value(QStringLiteral("state"));
    const std::optional<int> done = jsonInt(object.value(QStringLiteral("done")));
    const std::optional<int> total = jsonInt(object.value(QStringLiteral("total")));
    // done may exceed total here; isActive() then reports false.
    if (!state.isString() || !done || !total || *total < 0 || *done < 0)
        return std::nullopt;
    return VoiceWarmupProgress(state.toString(), *done, *total);
}

bool VoiceWarmupProgress::isActive() const
{
    // Needs work left and a known state: "loading" at 3 of 10 is active, while 10 of 10, 0 of 0 or
    // an unlisted state is not.
    return m_total >= 1 && m_done < m_total &&
           (m_state == QLatin1String("loading") || m_state == QLatin1String("waiting") ||
            m_state == QLatin1String("synthesising"));
}

QString VoiceWarmupProgress::label() const
{
    return QStringLiteral("Preparing voice lines %1/%2").arg(m_done).arg(m_total);
}

QString VoiceWarmupProgress::tooltip() const
{
    return QStringLiteral("Coach connected. Preparing voice lines in the background (%1 of %2). Coaching works "
                          "now; any line that is not ready yet is prepared when it is needed.")
        .arg(m_done)
        .arg(m_total);
}

QString VoiceWarmupProgress::toString() const
{
    return QStringLiteral("VoiceWarmupProgress(%1, %2/%3)").arg(m_state).arg(m_done).arg(m_total);
}

size_t qHash(const VoiceWarmupProgress &value, size_t seed) noexcept
{
    return qHashMulti(seed, value.state(), value.done(), value.total());
}

} // namespace kestrevan
