/*
 * Reads and writes the record for the two sides of the map, with one struct for the figures of a
 * side and one that pairs them. Reading substitutes an empty object for an absent side, so both
 * sides always exist and are always written. The order index goes unused, as the keys are fixed.
 */
#include "data/models/player_stats/faction_winrates_model.h"

#include "data/models/player_stats/stats_read_rules.h"

namespace kestrevan {

FactionStatsModel FactionStatsModel::fromJson(const QJsonObject &json, const JsonOrderIndex &)
{
    FactionStatsModel model;
    model.games = stats_json::readInt(json, QStringLiteral("games"));
    model.winRatePercentage = stats_json::readReal(json, QStringLiteral("win_rate_percentage"));
    model.wins = stats_json::readInt(json, QStringLiteral("wins"));
    return model;
}

OrderedJsonObject FactionStatsModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("games"), games);
    stats_json::writeReal(json, QStringLiteral("win_rate_percentage"), winRatePercentage);
    json.insert(QStringLiteral("wins"), wins);
    return json;
}

FactionWinratesModel FactionWinratesModel::fromJson(const QJsonObject &json, const JsonOrderIndex &)
{
    FactionWinratesModel model;
    // An absent side passes {} on, which reads as 0 games, 0 wins and a rate of 0, and is later
    // written with those zeros instead of being left out.
    model.radiant = FactionStatsModel::fromJson(
        stats_json::readObject(json, QStringLiteral("radiant")).value_or(QJsonObject()));
    model.dire = FactionStatsModel::fromJson(
        stats_json::readObject(json, QStringLiteral("dire")).value_or(QJsonObject()));
    return model;
}

OrderedJsonObject FactionWinratesModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("radiant"), radiant.toJson());
    json.insert(QStringLiteral("dire"), dire.toJson());
    return json;
}

} // namespace kestrevan
