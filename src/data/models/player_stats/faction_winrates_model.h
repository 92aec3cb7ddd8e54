#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"

#include <QJsonObject>

namespace kestrevan {

// The player's record on one side of the map; numbers read tolerantly (missing: 0).
struct FactionStatsModel {
    qint64 games = 0;
    double winRatePercentage = 0;
    qint64 wins = 0;

    static FactionStatsModel fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const FactionStatsModel &, const FactionStatsModel &) = default;
};

// The player's record as Radiant and as Dire; a side missing or null reads as no games.
struct FactionWinratesModel {
    FactionStatsModel radiant;
    FactionStatsModel dire;

    // Throws JsonTypeError when a side is not an object.
    static FactionWinratesModel fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const FactionWinratesModel &, const FactionWinratesModel &) = default;
};

} // namespace kestrevan
