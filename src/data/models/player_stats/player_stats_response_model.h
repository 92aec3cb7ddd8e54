#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"
#include "core/utils/raw_json_value.h"
#include "data/models/player_stats/ai_insights_model.h"
#include "data/models/player_stats/faction_winrates_model.h"
#include "data/models/player_stats/kestrevan_metrics_model.h"
#include "data/models/player_stats/match_trend_model.h"
#include "data/models/player_stats/most_played_hero_model.h"
#include "data/models/player_stats/overview_summary_model.h"
#include "data/models/player_stats/role_distribution_model.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// The player's profile as the statistics service sends it, and its cache form (the same keys,
// which the same reader accepts). Numbers are read tolerantly; a text, object or list of the
// wrong JSON kind throws JsonTypeError and fails the whole document.
//
// A value: its texts, lists and raw values are implicitly shared, so a copy (copyWith) shares
// every part it did not replace with the model it came from. Every member has an initialiser, so
// a designated initialiser may name only some.
struct PlayerStatsResponseModel {
    AiInsightsModel aiInsights{};
    FactionWinratesModel factionWinrates{};
    QList<MatchTrendModel> matchTrends{};
    KestrevanMetricsModel kestrevanMetrics{};
    QList<MostPlayedHeroModel> mostPlayedHeroes{};
    OverviewSummaryModel overviewSummary{};
    QString playerName{};
    QString playerPhotoUrl{}; // "player_photo": the avatar image URL
    RawJsonValue playerSteamId{};
    qint64 rankInfo = 0; // the rank code
    RoleDistributionModel roleDistribution{};
    qint64 totalMatchesAvailable = 0;
    QString rankName{};
    // Handed to the role insights unparsed, members in the order sent; none when absent.
    RawJsonValue statClassification{};
    // "ai_insights_raw" when the document has it, else the "ai_insights" object as sent.
    RawJsonValue aiInsightsRaw{};

    // `order` is the index of `json`'s text: document order decides between role keys that
    // match alike and is kept in the raw objects. Without it, keys count in sorted order.
    static PlayerStatsResponseModel fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    // A JSON text, which must hold an object (JsonFormatError otherwise).
    static PlayerStatsResponseModel fromJsonString(const QByteArray &json);
    static PlayerStatsResponseModel fromJsonString(const QString &json)
    {
        return fromJsonString(json.toUtf8());
    }

    OrderedJsonObject toJson() const;
    QString toJsonString() const;

    // This model with `matchTrends` replaced when given; every other part is shared.
    PlayerStatsResponseModel copyWith(std::optional<QList<MatchTrendModel>> matchTrends = std::nullopt) const;

    // The rank code as the goals screens ask for it.
    std::optional<int> rankNumber() const { return int(rankInfo); }

    friend bool operator==(const PlayerStatsResponseModel &, const PlayerStatsResponseModel &) = default;
};

} // namespace kestrevan
