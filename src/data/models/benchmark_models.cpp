/*
 * Reads benchmark statistics and metric comparisons from JSON, and writes the statistics back. The
 * keys written are not all the keys read, so output of toJson fed to fromJson loses values:
 * goldPerMin is read from "gold_per_min" but written as "gpm". Numbers go through
 * strict::optionalNumber, while the two texts of a comparison accept any JSON value through
 * anyAsText.
 */
#include "data/models/benchmark_models.h"

#include "data/models/strict_json.h"

#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace kestrevan {

namespace {

double number(const QJsonObject &json, const char *key)
{
    return strict::optionalNumber(json, QString::fromLatin1(key)).value_or(0.0);
}

// A real as the data layer writes it: whole values keep one decimal ("1500.0").
QString realText(double value)
{
    // 1500 becomes "1500.0" here. A fraction such as 3.5, a whole value from 1e15 up, and a value
    // that is not finite all take the shortest form below.
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Any value as text: a text as it is, null or absent as empty, anything else in its JSON form.
QString anyAsText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Has to come before the container step at the end, which treats whatever is not an array as
    // an object and would turn null into "{}".
    if (value.isUndefined() || value.isNull())
        return QString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A whole number gets no decimal here, unlike in realText: 3.0 becomes "3".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    // QJsonDocument takes only an array or an object at its top level, which is why the single
    // values are handled above.
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

} // namespace

BenchmarGCSModel BenchmarGCSModel::fromJson(const QJsonObject &json)
{
    BenchmarGCSModel m;
    m.netWorth = number(json, "net_worth");
    m.xpPerMin = number(json, "xp_per_min");
    m.goldPerMin = number(json, "gold_per_min");
    m.lastHits = number(json, "last_hits");
    m.denies = number(json, "denies");
    m.kills = number(json, "kills");
    m.deaths = number(json, "deaths");
    m.assists = number(json, "assists");
    m.killParticipation = number(json, "kill_participation");
    m.deathParticipation = number(json, "death_participation");
    m.obsPlaced = number(json, "obs_placed");
    m.senPlaced = number(json, "sen_placed");
    m.heroDamage = number(json, "hero_damage");
    m.towerDamage = number(json, "tower_damage");
    m.heroHealing = number(json, "hero_healing");
    m.campsStacked = number(json, "camps_stacked");
    m.stuns = number(json, "stuns");
    m.kda = number(json, "kda");
    return m;
}

OrderedJsonObject BenchmarGCSModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("net_worth"), netWorth);
    json.insert(QStringLiteral("gold"), netWorth);
    json.insert(QStringLiteral("gpm"), goldPerMin);
    json.insert(QStringLiteral("xpm"), xpPerMin);
    json.insert(QStringLiteral("last_hits"), lastHits);
    json.insert(QStringLiteral("denies"), denies);
    json.insert(QStringLiteral("death_participant"), deathParticipation);
    json.insert(QStringLiteral("sentry_ward"), senPlaced);
    json.insert(QStringLiteral("observer_ward"), obsPlaced);
    json.insert(QStringLiteral("kill_participant"), killParticipation);
    json.insert(QStringLiteral("kills"), kills);
    json.insert(QStringLiteral("deaths"), deaths);
    json.insert(QStringLiteral("assists"), assists);
    json.insert(QStringLiteral("hero_damage"), heroDamage);
    json.insert(QStringLiteral("tower_damage"), towerDamage);
    json.insert(QStringLiteral("hero_healing"), heroHealing);
    json.insert(QStringLiteral("camps_stacked"), campsStacked);
    json.insert(QStringLiteral("stuns"), stuns);
    json.insert(QStringLiteral("kda"), kda);
    return json;
}

QString BenchmarGCSModel::toString() const
{
    return QStringLiteral("BenchmarkModel(netWorth: %1, kda: %2, xpm: %3, gpm: %4)")
        .arg(realText(netWorth), realText(kda), realText(xpPerMin), realText(goldPerMin));
}

BenchmarkComparison BenchmarkComparison::fromJson(const QJsonObject &json)
{
    BenchmarkComparison c;
    c.metric = anyAsText(json.value(QStringLiteral("metric")));
    // These three stay optional, so a missing average can be told from a real 0. The statistics
    // above fold both into 0 through number().
    c.userAvg = strict::optionalNumber(json, QStringLiteral("user_avg"));
    c.benchmark = strict::optionalNumber(json, QStringLiteral("benchmark"));
    c.percentage = strict::optionalNumber(json, QStringLiteral("percentage"));
    c.status = anyAsText(json.value(QStringLiteral("status")));
    return c;
}

} // namespace kestrevan
