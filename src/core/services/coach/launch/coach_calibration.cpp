/*
 * Keeps one calibration record in a key-value box as a JSON object and decides when it may be
 * reused. A lookup checks both versions, converts the fields with readers that throw on a wrong
 * type, and applies an age limit only when the verdict is unknown. It catches those throws, so a
 * damaged record costs a reuse and not the launch. The reconcile path reads the same record
 * leniently and may replace it with a marker, which a later lookup turns down because it has
 * neither a verdict nor a stored time.
 */
#include "core/services/coach/launch/coach_calibration.h"

#include "core/errors/error_text.h"
#include "core/services/key_value_box.h"
#include "core/utils/clock.h"

#include <cmath>
#include <stdexcept>

namespace kestrevan {

namespace {

QString orNull(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}

// A stored key of the wrong type makes the whole record unreadable.
[[noreturn]] void wrongType(const QString &key)
{
    throw std::runtime_error(("\"" + key + "\" has the wrong type").toStdString());
}

std::optional<QString> textAt(const QJsonObject &record, const QString &key)
{
    // A missing key and a JSON null both read as none; only a present value of another type
    // throws.
    const QJsonValue value = record.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        wrongType(key);
    return value.toString();
}

std::optional<qint64> integerAt(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number || std::abs(number) > 9.0e15)
        wrongType(key);
    return qint64(number);
}

std::optional<bool> flagAt(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        wrongType(key);
    return value.toBool();
}

} // namespace

bool CalibrationResult::isUnknown() const
{
    return !verdict || *verdict == QLatin1String("unknown");
}

CalibrationResult CalibrationResult::failed()
{
    CalibrationResult result;
    result.summary = QStringLiteral("This coach does not support the hardware check");
    // "unsupported" is not an unknown verdict, so isUnknown() answers false for this result.
    result.verdict = QStringLiteral("unsupported");
    return result;
}

QString CalibrationResult::toString() const
{
    const QString elapsedText = elapsed ? QString::number(elapsed->count()) + QStringLiteral("ms") : QStringLiteral("-");
    const QString onGpu = voiceOnGpu ? (*voiceOnGpu ? QStringLiteral("true") : QStringLiteral("false"))
                                     : QStringLiteral("null");
    // One arg() call with all the values fills the places in a single pass, so a "%1" inside a
    // summary or driver name is printed as it stands.
    return QStringLiteral("CalibrationResult(verdict: %1, exit: %2, gpu: %3, driver: %4, elapsed: %5, voiceOnGpu: %6, "
                          "fromCache: %7, summary: %8)")
        .arg(orNull(verdict), exitCode ? QString::number(*exitCode) : QStringLiteral("null"), orNull(gpuName),
             orNull(driverVersion), elapsedText, onGpu, fromCache ? QStringLiteral("true") : QStringLiteral("false"),
             summary);
}

CalibrationCache::CalibrationCache(std::function<KeyValueBox *()> box, Clock &clock,
                                   std::function<void(const QString &)> print)
    : m_box(std::move(box)), m_clock(clock), m_print(std::move(print))
{
}

std::optional<QJsonValue> CalibrationCache::readRecord() const
{
    // The box is asked for on each call, so a store that opens later is picked up without
    // rebuilding the cache.
    KeyValueBox *box = m_box ? m_box() : nullptr;
    return box ? box->get(QString::fromLatin1(kRecordKey)) : std::nullopt;
}

void CalibrationCache::writeRecord(const std::optional<QJsonObject> &record)
{
    KeyValueBox *box = m_box ? m_box() : nullptr;
    if (!box)
        return;
    if (record)
        box->put(QString::fromLatin1(kRecordKey), *record);
    else
        box->remove({QString::fromLatin1(kRecordKey)});
}

std::optional<CalibrationResult> CalibrationCache::lookup(const QString &appVersion,
                                                          const QString &coachVersionCore) const
{
    try {
        const std::optional<QJsonValue> stored = readRecord();
        if (!stored || !stored->isObject())
            return std::nullopt;
        const QJsonObject record = stored->toObject();
        // A record without one of the versions gives none here, which never equals a given string,
        // so it counts as a mismatch.
        if (textAt(record, QStringLiteral("app_version")) != appVersion ||
            textAt(record, QStringLiteral("coach_version")) != coachVersionCore)
            return std::nullopt;

        CalibrationResult result;
        result.summary = textAt(record, QStringLiteral("summary")).value_or(QStringLiteral("Hardware check complete."));
        result.verdict = textAt(record, QStringLiteral("verdict"));
        if (const auto code = integerAt(record, QStringLiteral("exit_code")))
            result.exitCode = int(*code);
        result.gpuName = textAt(record, QStringLiteral("gpu_name"));
        result.driverVersion = textAt(record, QStringLiteral("driver_version"));
        result.voiceOnGpu = flagAt(record, QStringLiteral("voice_on_gpu"));
        result.fromCache = true;
        // Read before the verdict is judged: a stored time of the wrong type discards even a known
        // verdict.
        const std::optional<qint64> storedAt = integerAt(record, QStringLiteral("stored_at_ms"));

        if (!result.isUnknown())
            return result; // a known verdict holds while both versions stay the same
        if (!storedAt)
            return std::nullopt;
        const qint64 age = m_clock.wallNow().toMSecsSinceEpoch() - *storedAt;
        const qint64 lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(kUnknownVerdictLifetime).count();
        // With a lifetime of 86,400,000 ms, a record 23 hours old (82,800,000 ms) is returned and
        // one 25 hours old (90,000,000 ms) is not. A negative age means the wall clock now stands
        // before the stored time, and the record counts as expired.
        if (age < 0 || age > lifetime)
            return std::nullopt;
        return result;
    } catch (...) {
        m_print(QStringLiteral("[Calibration] cache read failed (treated as empty): ") +
                errorText(std::current_exception()));
        return std::nullopt;
    }
}

bool CalibrationCache::dropIfVoiceContradicted()
{
    try {
        const std::optional<QJsonValue> stored = readRecord();
        if (!stored || !stored->isObject())
            return false;
        const QJsonObject record = stored->toObject();
        if (record.value(QStringLiteral("voice_reconciled")).toBool(false))
            return false;
        // A missing or non-text verdict becomes an empty string and is left alone, as are
        // "unknown" and "unsupported".
        const QString verdict = record.value(QStringLiteral("verdict")).toString();
        if (verdict != QLatin1String("gpu") && verdict != QLatin1String("cpu"))
            return false;
        const QJsonValue onGpu = record.value(QStringLiteral("voice_on_gpu"));
        // Without a boolean flag the summary's wording decides: a "cpu" record whose summary lacks
        // this phrase counts as voice on the processor and is replaced.
        const bool voiceOnGpu = onGpu.isBool()
                                    ? onGpu.toBool()
                                    : record.value(QStringLiteral("summary")).toString().contains(QLatin1String("used for voice"));
        if (voiceOnGpu)
            return false;
        // This overwrites the whole record, so the old verdict and stored time go with it, and the
        // next lookup for the same versions finds nothing to reuse.
        writeRecord(QJsonObject{{QStringLiteral("app_version"), record.value(QStringLiteral("app_version"))},
                                {QStringLiteral("coach_version"), record.value(QStringLiteral("coach_version"))},
                                {QStringLiteral("voice_reconciled"), true}});
        return true;
    } catch (...) {
        m_print(QStringLiteral("[Calibration] cache reconcile failed: ") + errorText(std::current_exception()));
        return false;
    }
}

} // namespace kestrevan
