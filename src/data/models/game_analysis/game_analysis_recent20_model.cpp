/*
 * Reads and writes the summary of recent matches. Single numbers go through the shared statistics
 * rules, while the score trend is unpacked here, where a wrong container throws but a wrong
 * element does not.
 */
#include "data/models/game_analysis/game_analysis_recent20_model.h"

#include "core/utils/json_errors.h"
#include "core/utils/json_readers.h"
#include "data/models/player_stats/stats_read_rules.h"
#include "data/models/strict_json.h"

#include <QJsonArray>

namespace kestrevan {

GameAnalysisRecent20Model GameAnalysisRecent20Model::fromJson(const QJsonObject &json)
{
    GameAnalysisRecent20Model recent;
    recent.losses = stats_json::readInt(json, QStringLiteral("losses"));
    const QString trendKey = QStringLiteral("kestrevan_score_trend");
    const QJsonValue trend = json.value(trendKey);
    // Missing and null both leave the trend empty; only a value of another kind is an error.
    if (!trend.isUndefined() && !trend.isNull()) {
        if (!trend.isArray())
            throw JsonTypeError(strict::typeErrorMessage(trendKey, QStringLiteral("a list")));
        // An unreadable score is kept as 0.0, not skipped, so later scores hold their places: 7.5,
        // an object, 8 gives 7.5, 0.0, 8.0.
        for (const QJsonValue score : trend.toArray())
            recent.kestrevanScoreTrend.append(asDouble(score).value_or(0.0));
    }
    recent.winRate = stats_json::readReal(json, QStringLiteral("win_rate"));
    recent.wins = stats_json::readInt(json, QStringLiteral("wins"));
    return recent;
}

OrderedJsonObject GameAnalysisRecent20Model::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("losses"), losses);
    OrderedJsonArray trend;
    for (double score : kestrevanScoreTrend)
        trend.append(JsonDecimal::shortest(score));
    json.insert(QStringLiteral("kestrevan_score_trend"), trend);
    stats_json::writeReal(json, QStringLiteral("win_rate"), winRate);
    json.insert(QStringLiteral("wins"), wins);
    return json;
}

} // namespace kestrevan
