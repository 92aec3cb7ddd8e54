/*
 * Reads and writes the buyback block of a phase and its list of deaths. The JSON nests two counts
 * under "buyback_status" while BuybackReadiness holds them flat, so fromJson unpacks that object
 * and toJson rebuilds it. The "had_buyback" and "used_buyback" keys serve twice: as counts in the
 * status object and as flags in each DeathLog.
 */
#include "data/models/pga_detailed/buyback_readiness.h"

#include "core/utils/json_errors.h"
#include "data/models/pga_detailed/pga_read_modes.h"
#include "data/models/pga_detailed/phase_value_readers.h"
#include "data/models/strict_json.h"

namespace kestrevan {

namespace {

const QString kStatusKey = QStringLiteral("buyback_status");
const QString kDeathLogsKey = QStringLiteral("death_logs");
const QString kHadBuybackKey = QStringLiteral("had_buyback");
const QString kUsedBuybackKey = QStringLiteral("used_buyback");

} // namespace

DeathLog DeathLog::fromJson(const QJsonObject &json)
{
    DeathLog log;
    log.deathTime = pga::_toInt(json, QStringLiteral("death_time")).value_or(0);
    log.hadBuyback = pga::readBool(json, kHadBuybackKey);
    log.usedBuyback = pga::readBool(json, kUsedBuybackKey);
    log.buybackTime = strict::optionalString(json, QStringLiteral("buyback_time"));
    return log;
}

OrderedJsonObject DeathLog::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("death_time"), deathTime);
    json.insert(kHadBuybackKey, hadBuyback);
    json.insert(kUsedBuybackKey, usedBuyback);
    json.insert(QStringLiteral("buyback_time"), buybackTime ? QJsonValue(*buybackTime) : QJsonValue());
    return json;
}

const BuybackReadiness &BuybackReadiness::empty()
{
    static const BuybackReadiness none;
    return none;
}

BuybackReadiness BuybackReadiness::fromJson(const QJsonObject &json)
{
    // Only the presence of the key counts, not its value, and everything beside it is ignored:
    // {"Empty": false, "total_deaths": 3} still reads as zero deaths. The caller gets its own copy
    // of the shared block.
    if (json.contains(QLatin1StringView("Empty")))
        return empty();
    BuybackReadiness block;
    const QJsonObject status = pga::readObject(json, kStatusKey);
    block.totalDeaths = pga::_toInt(json, QStringLiteral("total_deaths")).value_or(0);
    block.hadBuyback = pga::_toInt(status, kHadBuybackKey).value_or(0);
    block.usedBuyback = pga::_toInt(status, kUsedBuybackKey).value_or(0);
    const QJsonArray logs = pga::readArray(json, kDeathLogsKey);
    block.deathLogs.reserve(logs.size());
    for (const QJsonValue log : logs) {
        // This check has to come before toObject(), which turns a non-object into an empty object
        // and would add a death of zeros. One bad entry rejects the whole block.
        if (!log.isObject())
            throw JsonTypeError(strict::typeErrorMessage(kDeathLogsKey, QStringLiteral("a list of objects")));
        block.deathLogs.append(DeathLog::fromJson(log.toObject()));
    }
    return block;
}

OrderedJsonObject BuybackReadiness::toJson() const
{
    OrderedJsonObject status;
    status.insert(kHadBuybackKey, hadBuyback);
    status.insert(kUsedBuybackKey, usedBuyback);
    OrderedJsonArray logs;
    for (const DeathLog &log : deathLogs)
        logs.append(log.toJson());

    // The counts and the logs are written as they stand; totalDeaths is not worked out from the
    // length of deathLogs.
    OrderedJsonObject json;
    json.insert(QStringLiteral("total_deaths"), totalDeaths);
    json.insert(kStatusKey, status);
    json.insert(kDeathLogsKey, logs);
    return json;
}

} // namespace kestrevan
