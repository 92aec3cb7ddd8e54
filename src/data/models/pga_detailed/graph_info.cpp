/*
 * Turns the economy graphs and their display texts from JSON into structs and back. Reading takes
 * the player series from the "raw" object when there is one and otherwise from the top level,
 * while the benchmark series come from "benchmarks" beside it. Writing puts the player series in
 * both places, so the output reads back to the same series by either route. Player lists drop
 * nulls, whereas benchmark lists keep a gap for each, so only the latter are sure to keep the
 * received length.
 */
#include "data/models/pga_detailed/graph_info.h"

#include "core/utils/json_errors.h"
#include "core/utils/json_readers.h"
#include "data/models/pga_detailed/pga_read_modes.h"
#include "data/models/strict_json.h"

#include <QJsonArray>

namespace kestrevan {

namespace {

// The three series names are shared by the top level, "raw", "benchmarks" and the metadata, so
// changing one alters what is read and written at all of these levels.
const QString kGoldKey = QStringLiteral("gold");
const QString kNetWorthKey = QStringLiteral("net_worth");
const QString kXpKey = QStringLiteral("xp");
const QString kRawKey = QStringLiteral("raw");
const QString kBenchmarksKey = QStringLiteral("benchmarks");

// An empty object still gives an entry, while null or an absent key gives none;
// writeOptionalMetadata keeps the two cases apart on the way out.
std::optional<MetricMetadata> optionalMetadata(const QJsonObject &json, const QString &key)
{
    const auto entry = pga::objectOrNothing(json.value(key));
    return entry ? std::optional(MetricMetadata::fromJson(*entry)) : std::nullopt;
}

// The three series as {"gold", "net_worth", "xp"}; `write` gives each series' JSON.
template <typename Series, typename Write>
OrderedJsonObject seriesJson(const Series &gold, const Series &netWorth, const Series &xp, Write write)
{
    OrderedJsonObject json;
    write(json, kGoldKey, gold);
    write(json, kNetWorthKey, netWorth);
    write(json, kXpKey, xp);
    return json;
}

void writeIntList(OrderedJsonObject &json, const QString &key, const QList<qint64> &list)
{
    // An empty list is written as an empty array, so the key is there even without values.
    QJsonArray array;
    for (const qint64 value : list)
        array.append(value);
    json.insert(key, array);
}

void writeNullableIntList(OrderedJsonObject &json, const QString &key,
                          const QList<std::optional<qint64>> &list)
{
    QJsonArray array;
    // A gap becomes a JSON null instead of being skipped, so the values after it keep their index:
    // 500, gap, 700 is written as [500, null, 700].
    for (const auto &value : list)
        array.append(value ? QJsonValue(*value) : QJsonValue());
    json.insert(key, array);
}

void writeMetadata(OrderedJsonObject &json, const QString &key, const MetricMetadata &metadata)
{
    json.insert(key, metadata.toJson());
}

void writeOptionalMetadata(OrderedJsonObject &json, const QString &key,
                           const std::optional<MetricMetadata> &metadata)
{
    // A missing entry is written as null, not left out, so "benchmarks" has its three keys in any
    // case; optionalMetadata reads that null back as no entry.
    if (metadata)
        json.insert(key, metadata->toJson());
    else
        json.insert(key, QJsonValue());
}

} // namespace

MetricMetadata MetricMetadata::fromJson(const QJsonObject &json)
{
    MetricMetadata metadata;
    metadata.displayName = pga::readText(json, QStringLiteral("display_name"));
    metadata.toolTip = pga::readText(json, QStringLiteral("tool_tip"));
    return metadata;
}

OrderedJsonObject MetricMetadata::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("display_name"), displayName);
    json.insert(QStringLiteral("tool_tip"), toolTip);
    return json;
}

GraphMetadata GraphMetadata::fromJson(const QJsonObject &json)
{
    GraphMetadata metadata;
    metadata.description = pga::readText(json, QStringLiteral("_description"));
    // The choice is made once for all three series and nothing is merged: if "raw" holds only
    // "gold", a top-level "net_worth" is not looked at.
    const QJsonObject player = pga::objectOrNothing(json.value(kRawKey)).value_or(json);
    metadata.gold = MetricMetadata::fromJson(pga::readObject(player, kGoldKey));
    metadata.netWorth = MetricMetadata::fromJson(pga::readObject(player, kNetWorthKey));
    metadata.xp = MetricMetadata::fromJson(pga::readObject(player, kXpKey));
    const QJsonObject benchmarks = pga::objectOrNothing(json.value(kBenchmarksKey)).value_or(QJsonObject());
    metadata.benchmarkGold = optionalMetadata(benchmarks, kGoldKey);
    metadata.benchmarkNetWorth = optionalMetadata(benchmarks, kNetWorthKey);
    metadata.benchmarkXp = optionalMetadata(benchmarks, kXpKey);
    return metadata;
}

OrderedJsonObject GraphMetadata::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("_description"), description);
    writeMetadata(json, kGoldKey, gold);
    writeMetadata(json, kNetWorthKey, netWorth);
    writeMetadata(json, kXpKey, xp);
    json.insert(kBenchmarksKey,
                seriesJson(benchmarkGold, benchmarkNetWorth, benchmarkXp, writeOptionalMetadata));
    json.insert(kRawKey, seriesJson(gold, netWorth, xp, writeMetadata));
    return json;
}

// Dropping a null moves later values forward, so [100, null, 300] gives 100, 300 and an index no
// longer tells the place in the received array.
QList<qint64> GraphInfo::parseIntList(const QJsonValue &value, const QString &key)
{
    QList<qint64> list;
    if (!value.isArray())
        return list;
    for (const QJsonValue item : value.toArray()) {
        if (item.isNull())
            continue;
        // A number that asInt cannot hold in 64 bits, such as 1e300, ends in the same exception as
        // a text or a boolean.
        const std::optional<qint64> number = item.isDouble() ? asInt(item) : std::nullopt;
        if (!number)
            throw JsonTypeError(strict::typeErrorMessage(key, QStringLiteral("a list of numbers")));
        list.append(*number);
    }
    return list;
}

QList<std::optional<qint64>> GraphInfo::parseNullableIntList(const QJsonValue &value)
{
    QList<std::optional<qint64>> list;
    if (!value.isArray())
        return list;
    // Each element appends exactly one entry, which keeps a benchmark aligned with its positions:
    // [410.9, null, "395", true] gives 410, gap, 395, gap. A number too large for 64 bits becomes
    // a gap here and does not throw.
    for (const QJsonValue item : value.toArray()) {
        if (item.isDouble())
            list.append(asInt(item));
        else if (item.isString())
            list.append(pga::parseDecimalInteger(item.toString()));
        else
            list.append(std::nullopt);
    }
    return list;
}

GraphInfo GraphInfo::fromJson(const QJsonObject &json)
{
    GraphInfo graph;
    // Unlike in GraphMetadata::fromJson, a "raw" of a wrong type throws here; only null or an
    // absent key falls back to the top level.
    const QJsonObject player = strict::optionalObject(json, kRawKey).value_or(json);
    graph.gold = parseIntList(player.value(kGoldKey), kGoldKey);
    graph.netWorth = parseIntList(player.value(kNetWorthKey), kNetWorthKey);
    graph.xp = parseIntList(player.value(kXpKey), kXpKey);
    const QJsonObject benchmarks = pga::readObject(json, kBenchmarksKey);
    graph.benchmarkGold = parseNullableIntList(benchmarks.value(kGoldKey));
    graph.benchmarkNetWorth = parseNullableIntList(benchmarks.value(kNetWorthKey));
    graph.benchmarkXp = parseNullableIntList(benchmarks.value(kXpKey));
    graph.metadata = GraphMetadata::fromJson(pga::readObject(json, QStringLiteral("metadata")));
    return graph;
}

OrderedJsonObject GraphInfo::toJson() const
{
    OrderedJsonObject json;
    writeIntList(json, kGoldKey, gold);
    writeIntList(json, kNetWorthKey, netWorth);
    writeIntList(json, kXpKey, xp);
    json.insert(kRawKey, seriesJson(gold, netWorth, xp, writeIntList));
    json.insert(kBenchmarksKey,
                seriesJson(benchmarkGold, benchmarkNetWorth, benchmarkXp, writeNullableIntList));
    json.insert(QStringLiteral("metadata"), metadata.toJson());
    return json;
}

} // namespace kestrevan
