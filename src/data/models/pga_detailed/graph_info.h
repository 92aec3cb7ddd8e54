#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// The display texts of one graph series.
struct MetricMetadata {
    QString displayName;
    QString toolTip;

    // Throws JsonTypeError when a present text is not a text.
    static MetricMetadata fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const MetricMetadata &, const MetricMetadata &) = default;
};

// The display metadata of the economy graphs. The player series' entries are always present;
// a benchmark series' entry only when it was sent as an object.
struct GraphMetadata {
    QString description;
    MetricMetadata gold;
    MetricMetadata netWorth;
    MetricMetadata xp;
    std::optional<MetricMetadata> benchmarkGold;
    std::optional<MetricMetadata> benchmarkNetWorth;
    std::optional<MetricMetadata> benchmarkXp;

    // Throws JsonTypeError for a "_description" that is not a text or a player-series entry that is
    // neither an object nor null. A "raw" or "benchmarks" of another type is ignored.
    static GraphMetadata fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const GraphMetadata &, const GraphMetadata &) = default;
};

// The economy graphs of an analysis ("graph_info"): the player's gold, net worth and experience
// series, each with a benchmark series whose gaps keep their places.
struct GraphInfo {
    QList<qint64> gold;
    QList<qint64> netWorth;
    QList<qint64> xp;
    QList<std::optional<qint64>> benchmarkGold;
    QList<std::optional<qint64>> benchmarkNetWorth;
    QList<std::optional<qint64>> benchmarkXp;
    GraphMetadata metadata;

    // Numbers truncated toward zero, nulls dropped; a value that is not an array gives an empty
    // list. Throws JsonTypeError (naming `key`) for any other element.
    static QList<qint64> parseIntList(const QJsonValue &value, const QString &key);
    // Numbers truncated toward zero, texts read as decimal integers, anything else a gap; a value
    // that is not an array gives an empty list. Never fails.
    static QList<std::optional<qint64>> parseNullableIntList(const QJsonValue &value);

    // Throws JsonTypeError for a "raw", "benchmarks" or "metadata" that is neither an object nor
    // null, a non-number in a player series, or a failing metadata.
    static GraphInfo fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const GraphInfo &, const GraphInfo &) = default;
};

} // namespace kestrevan
