/*
 * Builds the whole profile from the service's JSON text and writes it out again as the cache form.
 * The text yields both a QJsonDocument for the values and an order index for the key order, and
 * the two travel together into fromJson, which hands the sections to their own models. An
 * exception from a section is not caught here, so it ends the whole read. toJson uses the same
 * keys, which lets a cached profile go back through the same path.
 */
#include "data/models/player_stats/player_stats_response_model.h"

#include "core/utils/json_errors.h"
#include "data/models/player_stats/stats_read_rules.h"

#include <QJsonDocument>

namespace kestrevan {

namespace {

// A raw member that must be an object when present.
RawJsonValue rawStatsObject(const QJsonObject &json, const QString &key, const JsonOrderIndex &order)
{
    // The result is dropped; the call is made for its throw, so that a text or list under this key
    // fails the read instead of being kept raw.
    stats_json::readObject(json, key); // the kind check
    return RawJsonValue::member(json, key, order);
}

} // namespace

PlayerStatsResponseModel PlayerStatsResponseModel::fromJson(const QJsonObject &json,
                                                            const JsonOrderIndex &order)
{
    const QString aiKey = QStringLiteral("ai_insights");
    const QString rolesKey = QStringLiteral("role_distribution");
    PlayerStatsResponseModel model;
    if (const auto insights = stats_json::readObject(json, aiKey))
        model.aiInsights = AiInsightsModel::fromJson(*insights, order.member(aiKey));
    if (const auto factions = stats_json::readObject(json, QStringLiteral("faction_winrates")))
        model.factionWinrates = FactionWinratesModel::fromJson(*factions);
    // The index passed is that of the whole document; readModels steps down to the list's own
    // part, so passing order.member(...) here would descend twice.
    model.matchTrends = stats_json::readModels<MatchTrendModel>(json, QStringLiteral("match_trends"), order);
    if (const auto metrics = stats_json::readObject(json, QStringLiteral("kestrevan_metrics")))
        model.kestrevanMetrics =
            KestrevanMetricsModel::fromJson(*metrics, order.member(QStringLiteral("kestrevan_metrics")));
    model.mostPlayedHeroes =
        stats_json::readModels<MostPlayedHeroModel>(json, QStringLiteral("most_played_heroes"), order);
    if (const auto overview = stats_json::readObject(json, QStringLiteral("overview_summary")))
        model.overviewSummary = OverviewSummaryModel::fromJson(*overview);
    model.playerName = stats_json::readText(json, QStringLiteral("player_name"));
    model.playerPhotoUrl = stats_json::readText(json, QStringLiteral("player_photo"));
    model.playerSteamId = RawJsonValue::member(json, QStringLiteral("player_steam_id"), order);
    model.rankInfo = stats_json::readInt(json, QStringLiteral("rank_info"));
    if (const auto roles = stats_json::readObject(json, rolesKey))
        model.roleDistribution = RoleDistributionModel::fromJson(*roles, order.member(rolesKey));
    model.totalMatchesAvailable = stats_json::readInt(json, QStringLiteral("total_matches_available"));
    model.rankName = stats_json::readText(json, QStringLiteral("rank_name"));
    model.statClassification = rawStatsObject(json, QStringLiteral("stat_classification"), order);
    model.aiInsightsRaw = rawStatsObject(json, QStringLiteral("ai_insights_raw"), order);
    // When the cache form is read back, "ai_insights_raw" is already there, so this fallback does
    // not replace the object first sent with the rewritten "ai_insights".
    if (model.aiInsightsRaw.isNone())
        model.aiInsightsRaw = RawJsonValue::member(json, aiKey, order);
    return model;
}

PlayerStatsResponseModel PlayerStatsResponseModel::fromJsonString(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonFormatError(QStringLiteral("player stats do not parse: ") + error.errorString());
    if (!document.isObject())
        throw JsonFormatError(QStringLiteral("player stats are not a JSON object"));
    // QJsonObject keeps its keys sorted, so the order sent can only be recovered from the bytes
    // themselves; both arguments must come from the same text.
    return fromJson(document.object(), JsonOrderIndex::fromJson(json));
}

// Parsed sections are written even when the document had none, then with their default values; the
// two raw objects at the end are left out when none.
OrderedJsonObject PlayerStatsResponseModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("ai_insights"), aiInsights.toJson());
    json.insert(QStringLiteral("faction_winrates"), factionWinrates.toJson());
    json.insert(QStringLiteral("match_trends"), stats_json::writeList(matchTrends));
    json.insert(QStringLiteral("kestrevan_metrics"), kestrevanMetrics.toJson());
    json.insert(QStringLiteral("most_played_heroes"), stats_json::writeList(mostPlayedHeroes));
    json.insert(QStringLiteral("overview_summary"), overviewSummary.toJson());
    json.insert(QStringLiteral("player_name"), playerName);
    json.insert(QStringLiteral("player_photo"), playerPhotoUrl);
    playerSteamId.writeTo(json, QStringLiteral("player_steam_id"));
    json.insert(QStringLiteral("rank_info"), rankInfo);
    json.insert(QStringLiteral("role_distribution"), roleDistribution.toJson());
    json.insert(QStringLiteral("total_matches_available"), totalMatchesAvailable);
    json.insert(QStringLiteral("rank_name"), rankName);
    if (!statClassification.isNone())
        statClassification.writeTo(json, QStringLiteral("stat_classification"));
    if (!aiInsightsRaw.isNone())
        aiInsightsRaw.writeTo(json, QStringLiteral("ai_insights_raw"));
    return json;
}

QString PlayerStatsResponseModel::toJsonString() const
{
    return QString::fromUtf8(toJson().toJson());
}

PlayerStatsResponseModel
PlayerStatsResponseModel::copyWith(std::optional<QList<MatchTrendModel>> trends) const
{
    PlayerStatsResponseModel copy = *this;
    // A given empty list clears the trends, while nullopt keeps them. The move takes from the
    // by-value parameter, so this model is untouched.
    if (trends)
        copy.matchTrends = std::move(*trends);
    return copy;
}

} // namespace kestrevan
