/*
 * Supplies canned answers of the statistics service: one fixed profile document, and a handler
 * that pages through a list of matches by the request's query. The handler owns the list and does
 * not change it, so repeated requests see the same history. Query values it cannot use fall back
 * to defaults instead of giving an error answer.
 */
#include "stats_service_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace kestrevan::test {

// The same field comes in different forms, which a parser has to accept: "match_id" as a number
// and as a string, "coached" as true and as "0", and "soft_support" without a "win_rate". The
// Steam id is above 2^53, so reading it through a double would turn 76561198012345678 into
// 76561198012345680. Game counts agree at 42, as 20 + 22 by faction and 25 + 10 + 7 by role; a
// change to one of them needs the others changed too.
QByteArray profileDocumentText()
{
    return R"({
  "player_name": "Miracle",
  "player_photo": "https://avatars.example/miracle.jpg",
  "player_steam_id": 76561198012345678,
  "rank_info": 75,
  "rank_name": "Divine",
  "total_matches_available": 42,
  "ai_insights": {
    "performance_summary": "Strong laning, late fights need work.",
    "mid": {"strengths": ["Lane control"], "areas_to_improve": ["Rune timings", "Map awareness"]},
    "carry": {"strengths": [], "areas_to_improve": ["Farm pattern"]}
  },
  "faction_winrates": {
    "radiant": {"games": 20, "win_rate_percentage": 55.0, "wins": 11},
    "dire": {"games": 22, "win_rate_percentage": 45.45, "wins": 10}
  },
  "match_trends": [
    {"match_id": 7890123456, "gpm": 612, "hero_id": 11, "kestrevan_score": 71.5, "result": "win",
     "start_time": 1741132800, "xpm": 702.0, "coached": true},
    {"match_id": "7890123400", "gpm": 498, "hero_id": 17, "kestrevan_score": 58, "result": "loss",
     "start_time": 1741046400, "xpm": 551, "coached": "0"}
  ],
  "kestrevan_metrics": {"avg_kestrevan_score": 64.2, "last_kestrevan_score": 71.5,
                        "kestrevan_improvement_percentage": 12.5, "hidden": false},
  "most_played_heroes": [
    {"attack_type": "Ranged", "roles": ["Nuker", "Escape"], "avg_a": 12.1, "avg_d": 4.0, "avg_denies": 9.3,
     "avg_gpm": 601.5, "avg_hero_damage": 24310.0, "avg_k": 9.8, "avg_last_hits": 240.2,
     "avg_kestrevan_score": 66.0, "avg_net_worth": 21000.0, "avg_tower_damage": 3100.5, "avg_xpm": 690.1,
     "games_played": 18, "hero": "Storm Spirit", "hero_id": 17, "kda": "9.8/4.0/12.1", "win_rate": 61.1}
  ],
  "overview_summary": {"avg_game_duration_formatted": "38:12", "current_streak": "W3", "last_match_date": 1741132800,
                       "total_losses": 19, "total_matches_analyzed": 42, "total_wins": 23, "win_rate_percentage": 54.76},
  "role_distribution": {
    "Mid": {"games": 25, "percentage": 59.5, "win_rate": 56.0,
            "heroes": [{"hero_id": 17, "games_played": 12, "win_rate": 58.3, "avg_kills": 9.1, "avg_deaths": 4.2,
                        "avg_assists": 11.0, "avg_denies": 10.0, "avg_gpm": 610.0, "avg_hero_damage": 25000.0,
                        "avg_last_hits": 250.0, "avg_net_worth": 21500.0, "avg_tower_damage": 2900.0, "avg_xpm": 700.0}]},
    "soft_support": {"games": 10, "percentage": 23.8, "heroes": []},
    "Carry": {"games": 7, "percentage": 16.7, "win_rate": 42.9, "heroes": []}
  },
  "stat_classification": {"window": 50, "min_games": 5,
                          "mid": {"gpm": {"value": 610.0, "verdict": "strength"}, "deaths": {"value": 4, "verdict": "inconsistent"}},
                          "carry": {"last_hits": {"value": 180.5, "verdict": "area_to_improve"}}}
})";
}

HttpResponse profileDocumentReply()
{
    return HttpResponse::json(200, profileDocumentText());
}

LoopbackHttpServer::Handler historyPageHandler(QList<QJsonObject> matches)
{
    return [matches = std::move(matches)](const HttpRequest &request) {
        const QUrlQuery query(QString::fromUtf8(request.query()));
        bool ok = false;
        int limit = query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
        // A missing value reads as an empty string, which toInt refuses, so an absent,
        // non-numeric, zero or negative limit becomes 20.
        if (!ok || limit <= 0)
            limit = 20;
        int offset = query.queryItemValue(QStringLiteral("offset")).toInt(&ok);
        // Zero is a valid offset, so only negative or unreadable values are replaced.
        if (!ok || offset < 0)
            offset = 0;
        QJsonArray page;
        // With 45 matches, limit 20 and offset 40, this takes entries 40 to 44 and "has_more" is
        // false; at offset 20 it takes 20 to 39 and "has_more" is true. An offset past the end
        // gives an empty page.
        for (qsizetype i = offset; i < matches.size() && i < qsizetype(offset) + limit; ++i)
            page.append(matches.at(i));
        const QJsonObject pagination{{"has_more", offset + limit < matches.size()},
                                     {"limit", limit},
                                     {"offset", offset},
                                     {"total", matches.size()}};
        return HttpResponse::json(200,
                                  QJsonDocument(QJsonObject{{"matches", page}, {"pagination", pagination}})
                                      .toJson(QJsonDocument::Compact));
    };
}

} // namespace kestrevan::test
