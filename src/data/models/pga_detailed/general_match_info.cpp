/*
 * Reads and writes the general facts of a match, field by field, with the team scores as a nested
 * object. GeneralMatchInfo passes "team_wise_score" on to TeamWiseScore in both directions. The
 * keys are spelled out separately in fromJson and toJson, so a change to one must be repeated in
 * the other for a written match to read back the same.
 */
#include "data/models/pga_detailed/general_match_info.h"

#include "data/models/pga_detailed/pga_read_modes.h"

namespace kestrevan {

TeamWiseScore TeamWiseScore::fromJson(const QJsonObject &json)
{
    TeamWiseScore score;
    // These two keys start with a capital, unlike those of GeneralMatchInfo. QJsonObject lookups
    // are case-sensitive, so "dire" would not be found here.
    score.dire = pga::readReal(json, QStringLiteral("Dire"));
    score.radiant = pga::readReal(json, QStringLiteral("Radiant"));
    return score;
}

OrderedJsonObject TeamWiseScore::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("Dire"), JsonDecimal::shortest(dire));
    json.insert(QStringLiteral("Radiant"), JsonDecimal::shortest(radiant));
    return json;
}

GeneralMatchInfo GeneralMatchInfo::fromJson(const QJsonObject &json)
{
    GeneralMatchInfo info;
    info.benchmarkInterval = pga::readText(json, QStringLiteral("benchmark_interval"));
    // The combined score is read as a real, while the Dire and Radiant scores below are read as
    // integers and are separate from the reals in teamWiseScore.
    info.combinedScore = pga::readReal(json, QStringLiteral("combined_score"));
    info.comparisonRank = pga::readInt(json, QStringLiteral("comparison_rank"));
    info.direScore = pga::readInt(json, QStringLiteral("dire_score"));
    info.durationDisplay = pga::readText(json, QStringLiteral("duration_display"));
    info.durationSeconds = pga::readInt(json, QStringLiteral("duration_seconds"));
    info.gameMode = pga::readText(json, QStringLiteral("game_mode"));
    info.lobbyType = pga::readText(json, QStringLiteral("lobby_type"));
    info.matchId = pga::readInt(json, QStringLiteral("match_id"));
    info.radiantScore = pga::readInt(json, QStringLiteral("radiant_score"));
    info.radiantWin = pga::readBool(json, QStringLiteral("radiant_win"));
    // The nested object is fetched first and then parsed. An error from either step leaves this
    // function, and no partly filled info is returned.
    info.teamWiseScore = TeamWiseScore::fromJson(pga::readObject(json, QStringLiteral("team_wise_score")));
    return info;
}

OrderedJsonObject GeneralMatchInfo::toJson() const
{
    // No insert below depends on a condition, so a default-constructed info still writes its full
    // set of keys, with both team scores inside "team_wise_score".
    OrderedJsonObject json;
    json.insert(QStringLiteral("benchmark_interval"), benchmarkInterval);
    json.insert(QStringLiteral("combined_score"), JsonDecimal::shortest(combinedScore));
    json.insert(QStringLiteral("comparison_rank"), comparisonRank);
    json.insert(QStringLiteral("dire_score"), direScore);
    json.insert(QStringLiteral("duration_display"), durationDisplay);
    json.insert(QStringLiteral("duration_seconds"), durationSeconds);
    json.insert(QStringLiteral("game_mode"), gameMode);
    json.insert(QStringLiteral("lobby_type"), lobbyType);
    json.insert(QStringLiteral("match_id"), matchId);
    json.insert(QStringLiteral("radiant_score"), radiantScore);
    json.insert(QStringLiteral("radiant_win"), radiantWin);
    json.insert(QStringLiteral("team_wise_score"), teamWiseScore.toJson());
    return json;
}

} // namespace kestrevan
