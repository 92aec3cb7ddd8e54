/*
 * Converts one hero's figures within a role between JSON and a typed row. The row has no text or
 * list field, so a value of the wrong kind counts as 0 instead of failing the document. Zeros
 * produced that way are written out as ordinary values, so after a trip through the cache a
 * missing figure can't be told from a real 0.
 */
#include "data/models/player_stats/role_hero_stats_model.h"

#include "data/models/player_stats/stats_read_rules.h"

namespace kestrevan {

// RoleStatsModel::fromJson reaches this through readModels, which passes an order index with each
// element; the fields are fetched by key, so it goes unused.
RoleHeroStatsModel RoleHeroStatsModel::fromJson(const QJsonObject &json, const JsonOrderIndex &)
{
    RoleHeroStatsModel model;
    model.avgAssists = stats_json::readReal(json, QStringLiteral("avg_assists"));
    model.avgDeaths = stats_json::readReal(json, QStringLiteral("avg_deaths"));
    model.avgDenies = stats_json::readReal(json, QStringLiteral("avg_denies"));
    model.avgGpm = stats_json::readReal(json, QStringLiteral("avg_gpm"));
    model.avgHeroDamage = stats_json::readReal(json, QStringLiteral("avg_hero_damage"));
    model.avgKills = stats_json::readReal(json, QStringLiteral("avg_kills"));
    model.avgLastHits = stats_json::readReal(json, QStringLiteral("avg_last_hits"));
    model.avgNetWorth = stats_json::readReal(json, QStringLiteral("avg_net_worth"));
    model.avgTowerDamage = stats_json::readReal(json, QStringLiteral("avg_tower_damage"));
    model.avgXpm = stats_json::readReal(json, QStringLiteral("avg_xpm"));
    model.gamesPlayed = stats_json::readInt(json, QStringLiteral("games_played"));
    model.heroId = stats_json::readInt(json, QStringLiteral("hero_id"));
    model.winRate = stats_json::readReal(json, QStringLiteral("win_rate"));
    return model;
}

OrderedJsonObject RoleHeroStatsModel::toJson() const
{
    OrderedJsonObject json;
    stats_json::writeReal(json, QStringLiteral("avg_assists"), avgAssists);
    stats_json::writeReal(json, QStringLiteral("avg_deaths"), avgDeaths);
    stats_json::writeReal(json, QStringLiteral("avg_denies"), avgDenies);
    stats_json::writeReal(json, QStringLiteral("avg_gpm"), avgGpm);
    stats_json::writeReal(json, QStringLiteral("avg_hero_damage"), avgHeroDamage);
    stats_json::writeReal(json, QStringLiteral("avg_kills"), avgKills);
    stats_json::writeReal(json, QStringLiteral("avg_last_hits"), avgLastHits);
    stats_json::writeReal(json, QStringLiteral("avg_net_worth"), avgNetWorth);
    stats_json::writeReal(json, QStringLiteral("avg_tower_damage"), avgTowerDamage);
    stats_json::writeReal(json, QStringLiteral("avg_xpm"), avgXpm);
    // Inserted as integers, unlike the averages around them, which writeReal gives a fraction
    // part.
    json.insert(QStringLiteral("games_played"), gamesPlayed);
    json.insert(QStringLiteral("hero_id"), heroId);
    stats_json::writeReal(json, QStringLiteral("win_rate"), winRate);
    return json;
}

} // namespace kestrevan
