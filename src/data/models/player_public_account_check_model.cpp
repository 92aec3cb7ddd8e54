/*
 * Reads the answer of the public account check and stores an unlocked verdict as JSON text. The
 * two readers differ in temper: fromJson always gives a model and replaces what it cannot use by
 * defaults, while tryParse gives up the whole record when its status or time is malformed. Text
 * from toJsonText is what tryParse takes back at a later start.
 */
#include "data/models/player_public_account_check_model.h"

#include "core/utils/json_readers.h"
#include "core/utils/ordered_json.h"

#include <QJsonDocument>

#include <limits>

namespace kestrevan {

namespace {

// Despite the name, nothing is clamped: a number outside the int range gives no value instead of
// the nearest limit. A status of 3000000000 therefore ends as 0 in fromJson, not as 2147483647.
std::optional<int> clampedInt(const QJsonValue &value)
{
    const std::optional<qint64> read = asInt(value);
    if (!read)
        return std::nullopt;
    if (*read > std::numeric_limits<int>::max() || *read < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(*read);
}

} // namespace

PlayerPublicAccountCheckModel PlayerPublicAccountCheckModel::fromJson(const QJsonObject &json)
{
    PlayerPublicAccountCheckModel model;
    model.status = clampedInt(json.value(QStringLiteral("status"))).value_or(0);
    const QJsonValue type = json.value(QStringLiteral("result_type"));
    if (type.isString())
        model.resultType = type.toString();
    const std::optional<int> after = clampedInt(json.value(QStringLiteral("refresh_after_seconds")));
    // A delay of 0 or less leaves the member empty, so a caller that finds a value can count on at
    // least one second.
    if (after && *after >= 1)
        model.refreshAfterSeconds = after;
    // A missing key yields an undefined value, which is unequal to true, so no separate test for
    // presence is needed. The number 1 and the text "true" give false as well.
    model.refreshInProgress = json.value(QStringLiteral("refresh_in_progress")) == QJsonValue(true);
    model.retryable = json.value(QStringLiteral("retryable")) == QJsonValue(true);
    return model;
}

QString PublicCheckUnlock::toJsonText() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("status"), status);
    if (resultType)
        object.insert(QStringLiteral("result_type"), *resultType);
    // The instant is kept and only its zone changes: 12:00 at +02:00 is written as 10:00 UTC.
    object.insert(QStringLiteral("checked_at"), checkedAt.toUTC().toString(Qt::ISODateWithMs));
    return QString::fromUtf8(object.toJson());
}

std::optional<PublicCheckUnlock> PublicCheckUnlock::tryParse(const std::optional<QString> &text)
{
    try {
        if (!text || text->isEmpty())
            return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
        if (!document.isObject())
            return std::nullopt;
        const QJsonObject object = document.object();
        const QJsonValue status = object.value(QStringLiteral("status"));
        // A JSON integer only: 1.0 or "1" is not a stored status.
        if (!status.isDouble() || status.toVariant().typeId() != QMetaType::LongLong)
            return std::nullopt;
        const qint64 value = status.toInteger();
        // Checked before the cast below, which would otherwise turn a large number into a
        // different status.
        if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
            return std::nullopt;
        // An absent time is kept as unknown (the unlock is then re-checked); a present one must parse.
        QDateTime at;
        const QJsonValue checked = object.value(QStringLiteral("checked_at"));
        if (!checked.isUndefined() && !checked.isNull()) {
            // A value that is not a text becomes an empty one, which fails both formats below and
            // so rejects the record.
            const QString when = checked.isString() ? checked.toString() : QString();
            at = QDateTime::fromString(when, Qt::ISODateWithMs);
            if (!at.isValid())
                at = QDateTime::fromString(when, Qt::ISODate);
            if (!at.isValid())
                return std::nullopt;
        }
        PublicCheckUnlock unlock;
        unlock.status = int(value);
        const QJsonValue type = object.value(QStringLiteral("result_type"));
        if (type.isString())
            unlock.resultType = type.toString();
        if (at.isValid())
            unlock.checkedAt = at.toUTC();
        return unlock;
    } catch (...) {
        // Callers see every failure as "no stored unlock" and need no handler of their own.
        return std::nullopt;
    }
}

} // namespace kestrevan
