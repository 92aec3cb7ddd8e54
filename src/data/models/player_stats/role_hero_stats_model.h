#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"

#include <QJsonObject>

namespace kestrevan {

// One hero of the player's statistics in a role. Every number is read tolerantly: missing or
// unreadable is 0.
struct RoleHeroStatsModel {
    qint64 heroId = 0;
    qint64 gamesPlayed = 0;
    double winRate = 0; // percent
    double avgAssists = 0;
    double avgDeaths = 0;
    double avgDenies = 0;
    double avgGpm = 0;
    double avgHeroDamage = 0;
    double avgKills = 0;
    double avgLastHits = 0;
    double avgNetWorth = 0;
    double avgTowerDamage = 0;
    double avgXpm = 0;

    static RoleHeroStatsModel fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const RoleHeroStatsModel &, const RoleHeroStatsModel &) = default;
};

} // namespace kestrevan
