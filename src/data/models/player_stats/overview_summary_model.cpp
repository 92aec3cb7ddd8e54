/*
 * Reads the profile's summary figures from their JSON object, writes them back under the same
 * keys, and renders the last match time as a local date. The time is held as a number and
 * formatted on each call, so the text follows the current value and is not part of the cache form.
 */
#include "data/models/player_stats/overview_summary_model.h"

#include "core/utils/date_formatter.h"
#include "data/models/player_stats/stats_read_rules.h"

namespace kestrevan {

QString OverviewSummaryModel::lastMatchDateFormatted() const
{
    return DateFormatter::formatUnixToDayMonthNameYear(lastMatchDate);
}

OverviewSummaryModel OverviewSummaryModel::fromJson(const QJsonObject &json, const JsonOrderIndex &)
{
    OverviewSummaryModel model;
    model.avgGameDurationFormatted =
        stats_json::readText(json, QStringLiteral("avg_game_duration_formatted"));
    model.currentStreak = stats_json::readText(json, QStringLiteral("current_streak"));
    // A missing or unreadable date becomes 0, which is the Unix epoch and not a marker for "no
    // match"; lastMatchDateFormatted hands it to the formatter like any other time.
    model.lastMatchDate = stats_json::readInt(json, QStringLiteral("last_match_date"));
    model.totalLosses = stats_json::readInt(json, QStringLiteral("total_losses"));
    model.totalMatchesAnalyzed = stats_json::readInt(json, QStringLiteral("total_matches_analyzed"));
    model.totalWins = stats_json::readInt(json, QStringLiteral("total_wins"));
    model.winRatePercentage = stats_json::readReal(json, QStringLiteral("win_rate_percentage"));
    return model;
}

OrderedJsonObject OverviewSummaryModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("avg_game_duration_formatted"), avgGameDurationFormatted);
    json.insert(QStringLiteral("current_streak"), currentStreak);
    json.insert(QStringLiteral("last_match_date"), lastMatchDate);
    json.insert(QStringLiteral("total_losses"), totalLosses);
    json.insert(QStringLiteral("total_matches_analyzed"), totalMatchesAnalyzed);
    json.insert(QStringLiteral("total_wins"), totalWins);
    stats_json::writeReal(json, QStringLiteral("win_rate_percentage"), winRatePercentage);
    return json;
}

} // namespace kestrevan
