/*
 * Reads and writes the aggregate statistics of the history, with the most played hero as a nested
 * object that has its own reader and writer. Both directions go through the shared statistics
 * rules, so numbers behave here as in the other models that use them. A field left out of the JSON
 * does not stop the rest from being read.
 */
#include "data/models/game_analysis/game_analysis_stats_model.h"

#include "data/models/player_stats/stats_read_rules.h"
#include "data/models/strict_json.h"

namespace kestrevan {

// Used only for a hero object that is present; the caller handles its absence.
GameAnalysisMostPlayedHero GameAnalysisMostPlayedHero::fromJson(const QJsonObject &json)
{
    GameAnalysisMostPlayedHero hero;
    hero.heroId = stats_json::readInt(json, QStringLiteral("hero_id"));
    hero.heroName = stats_json::readText(json, QStringLiteral("hero_name"));
    hero.matches = stats_json::readInt(json, QStringLiteral("matches"));
    return hero;
}

OrderedJsonObject GameAnalysisMostPlayedHero::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("hero_id"), heroId);
    json.insert(QStringLiteral("hero_name"), heroName);
    json.insert(QStringLiteral("matches"), matches);
    return json;
}

GameAnalysisStatsModel GameAnalysisStatsModel::fromJson(const QJsonObject &json)
{
    GameAnalysisStatsModel stats;
    stats.avgGpm = stats_json::readInt(json, QStringLiteral("avg_gpm"));
    // Read apart from the other texts because its default is "0/0/0": only a text that is there
    // replaces it, so the display never starts from an empty string when the key is missing.
    if (const auto kda = strict::optionalString(json, QStringLiteral("avg_kda")))
        stats.avgKda = *kda;
    stats.avgXpm = stats_json::readInt(json, QStringLiteral("avg_xpm"));
    stats.gamesWithKestrevan = stats_json::readInt(json, QStringLiteral("games_with_kestrevan"));
    // With no hero sent, the default stays: id 0, an empty name and 0 matches.
    if (const auto hero = stats_json::readObject(json, QStringLiteral("most_played_hero")))
        stats.mostPlayedHero = GameAnalysisMostPlayedHero::fromJson(*hero);
    stats.mostPlayedRole = stats_json::readText(json, QStringLiteral("most_played_role"));
    stats.overallScore = stats_json::readReal(json, QStringLiteral("overall_score"));
    stats.totalGames = stats_json::readInt(json, QStringLiteral("total_games"));
    stats.winRate = stats_json::readReal(json, QStringLiteral("win_rate"));
    return stats;
}

OrderedJsonObject GameAnalysisStatsModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("avg_gpm"), avgGpm);
    json.insert(QStringLiteral("avg_kda"), avgKda);
    json.insert(QStringLiteral("avg_xpm"), avgXpm);
    json.insert(QStringLiteral("games_with_kestrevan"), gamesWithKestrevan);
    // Written even when there is no such hero, as an object with id 0; reading that gives the same
    // default hero again.
    json.insert(QStringLiteral("most_played_hero"), mostPlayedHero.toJson());
    json.insert(QStringLiteral("most_played_role"), mostPlayedRole);
    stats_json::writeReal(json, QStringLiteral("overall_score"), overallScore);
    json.insert(QStringLiteral("total_games"), totalGames);
    stats_json::writeReal(json, QStringLiteral("win_rate"), winRate);
    return json;
}

} // namespace kestrevan
