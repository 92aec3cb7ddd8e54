/*
 * Checks how a game analysis page is read from JSON, how its matches are filtered, and how it is
 * written back. Two small readers feed the tests: one sends raw text through the page model, so
 * format errors surface as exceptions, the other builds a single match from a parsed object.
 * Scalar fields are mostly forgiving and fall back to defaults, while a section, list or text of
 * the wrong kind makes the whole read throw. The last test closes the loop by reading, writing and
 * reading again, then inspects the written text for key order and number form.
 */
#include "core/utils/json_errors.h"
#include "core/utils/json_order_index.h"
#include "data/models/game_analysis/game_analysis_response_model.h"

#include <QJsonDocument>

#include <functional>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// Hands over the raw bytes unparsed, so broken text and a root that is not an object reach the
// model's own checks; the JsonFormatError expectations depend on that.
GameAnalysisResponseModel pageOf(const QByteArray &json)
{
    return GameAnalysisResponseModel::fromJsonString(json);
}

// Qt parses the text first, and a text it can't parse gives an empty object without a report. A
// typo in a row would therefore test the defaults instead of failing as bad JSON.
GameAnalysisMatchModel matchOf(const QByteArray &json)
{
    return GameAnalysisMatchModel::fromJson(QJsonDocument::fromJson(json).object());
}

TEST(GameAnalysisResponseModel, AnEmptyObjectIsAnEmptyPageWithTheDefaults)
{
    const GameAnalysisResponseModel page = pageOf("{}");
    EXPECT_TRUE(page.matches.isEmpty());
    EXPECT_FALSE(page.pagination.hasMore);
    EXPECT_EQ(page.pagination.limit, 20);
    EXPECT_EQ(page.stats.avgKda, "0/0/0");
    // The four counters are added up so that one expectation covers their zero defaults.
    EXPECT_EQ(page.matchesAnalyzed + page.matchesFailed + page.matchesPending + page.totalMatches, 0);
    EXPECT_TRUE(page.recent20.kestrevanScoreTrend.isEmpty());

    // A section that is null counts as absent and takes the defaults, unlike a section given as a
    // list, which throws in the strict-kinds test below.
    const GameAnalysisResponseModel nullPaging = pageOf(R"({"pagination": null, "stats": null})");
    EXPECT_FALSE(nullPaging.pagination.hasMore) << "no further page is asked for";
    EXPECT_EQ(nullPaging.pagination.limit, 20);
}

TEST(GameAnalysisResponseModel, MatchFieldsAreReadByTheMatchsOwnRules)
{
    // The check is a predicate over the whole match, so one table can cover fields of different
    // types; the last member names the row in the failure message.
    struct Row {
        const char *json;
        std::function<bool(const GameAnalysisMatchModel &)> holds;
        const char *what;
    };
    // Flags given as text ignore case but are not trimmed: "TRUE" and "1" are true, " true" and
    // "yes" are false. Numbers may come as text, lose their fraction where the field is whole
    // (1741132800.9 gives 1741132800), and become 0 when unreadable. A result counts as won for
    // "Won" but not for "win". A match has no replay when its status is failed in any of the tried
    // casings and the reason matches exactly, so "Replay_Never_Recorded" does not qualify.
    const QList<Row> rows{
        {R"({"match_id": 7890123456789})", [](auto &m) { return m.matchId == "7890123456789"; }, "numeric id"},
        {R"({"match_id": "7890"})", [](auto &m) { return m.matchId == "7890"; }, "text id"},
        {R"({"coached": "TRUE"})", [](auto &m) { return m.coached; }, "TRUE"},
        {R"({"coached": " true"})", [](auto &m) { return !m.coached; }, "not trimmed"},
        {R"({"coached": "yes"})", [](auto &m) { return !m.coached; }, "no yes"},
        {R"({"coached": "1"})", [](auto &m) { return m.coached; }, "text 1"},
        {R"({"is_radiant": 2})", [](auto &m) { return m.isRadiant; }, "number"},
        {R"({"kestrevan_score": "7.5"})", [](auto &m) { return m.kestrevanScore == 7.5; }, "text score"},
        {R"({"kestrevan_score": "x"})", [](auto &m) { return m.kestrevanScore == 0.0; }, "bad score"},
        {R"({"start_time": 1741132800.9})", [](auto &m) { return m.startTime == 1741132800; }, "truncated"},
        {R"({"kills": true, "gpm": "612", "deaths": [1]})",
         [](auto &m) { return m.kills == 0 && m.gpm == 612 && m.deaths == 0; }, "ints"},
        {R"({"facet": null, "failure_reason": 3})",
         [](auto &m) { return !m.facet && m.failureReason == "3"; }, "text or none"},
        {R"({"result": "Won"})", [](auto &m) { return m.isWon(); }, "Won"},
        {R"({"result": "win"})", [](auto &m) { return !m.isWon(); }, "win"},
        {R"({})", [](auto &m) { return !m.isWon() && !m.facet && m.duration.isEmpty(); }, "empty"},
        {R"({"status": "FAILED", "failure_reason": "replay_never_recorded"})",
         [](auto &m) { return m.hasNoReplay(); }, "no replay"},
        {R"({"status": "failed", "failure_reason": "Replay_Never_Recorded"})",
         [](auto &m) { return !m.hasNoReplay(); }, "reason case"},
        {R"({"status": "pending", "failure_reason": "replay_never_recorded"})",
         [](auto &m) { return !m.hasNoReplay(); }, "pending"},
    };
    for (const Row &row : rows)
        EXPECT_TRUE(row.holds(matchOf(row.json))) << row.what << ": " << row.json;
}

TEST(GameAnalysisResponseModel, PageFieldsUseTheSharedReadersAndStrictKinds)
{
    // Mixes convertible and unreadable values in one page, so a bad number in one field must not
    // disturb its neighbours: avg_gpm "x" becomes 0 while avg_xpm "512" beside it is still read as
    // 512.
    const GameAnalysisResponseModel page =
        pageOf(R"({"pagination": {"has_more": "yes", "limit": "20", "offset": 40.7},
                   "stats": {"avg_gpm": "x", "avg_xpm": "512", "win_rate": "55.5"},
                   "recent_20": {"kestrevan_score_trend": [1, "2.5", "x", null]},
                   "data_status": {"matches_analyzed": "7", "total_matches": 9.9}})");
    // The page flag accepts "yes", whereas the match flag coached reads the same text as false.
    // The two rules differ, so one reader can't replace the other.
    EXPECT_TRUE(page.pagination.hasMore);
    EXPECT_EQ(page.pagination.offset, 40);
    EXPECT_EQ(page.stats.avgGpm, 0);
    EXPECT_EQ(page.stats.avgXpm, 512);
    EXPECT_EQ(page.stats.winRate, 55.5);
    // Elements that can't be read become 0.0 and are not dropped, so the list keeps its length and
    // the other scores keep their positions.
    EXPECT_EQ(page.recent20.kestrevanScoreTrend, (QList<double>{1.0, 2.5, 0.0, 0.0}));
    EXPECT_EQ(page.matchesAnalyzed, 7);
    EXPECT_EQ(page.totalMatches, 9);

    // These bodies are valid JSON with a member of the wrong kind. Texts such as avg_kda and
    // steam_id don't accept numbers here, although a match accepts a numeric match_id, and lists
    // and sections don't accept each other's shape.
    for (const char *bad : {R"({"stats": {"avg_kda": 5}})", R"({"matches": [1]})", R"({"matches": {}})",
                            R"({"pagination": []})", R"({"steam_id": 7656})", R"({"data_status": 1})",
                            R"({"recent_20": {"kestrevan_score_trend": 3}})",
                            R"({"stats": {"most_played_hero": {"hero_name": 1}}})"})
        EXPECT_THROW(pageOf(bad), JsonTypeError) << bad;
    // A different exception type separates an unusable document from a wrong member: here the root
    // is a list, and in the next case the text ends too early.
    EXPECT_THROW(pageOf("[]"), JsonFormatError);
    EXPECT_THROW(pageOf("{"), JsonFormatError);
}

TEST(GameAnalysisResponseModel, WithoutUnrecordedReplaysKeepsTheOthersInOrder)
{
    // Match 1 has no status, match 2 meets both conditions for a missing replay, and match 3
    // failed for another reason. Only the second may go, which shows that a failed status alone is
    // not enough.
    const QList<GameAnalysisMatchModel> matches{
        matchOf(R"({"match_id": "1"})"),
        matchOf(R"({"match_id": "2", "status": "Failed", "failure_reason": "replay_never_recorded"})"),
        matchOf(R"({"match_id": "3", "status": "failed", "failure_reason": "parse_error"})")};
    const QList<GameAnalysisMatchModel> kept = GameAnalysisMatchModel::withoutUnrecordedReplays(matches);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.at(0).matchId, "1");
    EXPECT_EQ(kept.at(1).matchId, "3");
    // The filter returns a new list; the caller's list still holds its three matches.
    EXPECT_EQ(matches.size(), 3);
}

TEST(GameAnalysisResponseModel, TheCacheFormReadsBackToTheSameValuesInTheWrittenKeyOrder)
{
    // The members arrive in another order than the one expected on writing, so the key checks
    // can't pass by carrying the input order over. The second match has just four members, which
    // exercises the defaults on writing.
    const QByteArray wire = R"({
      "state": "ready", "steam_id": "76561198012345678",
      "data_status": {"total_matches": 42, "matches_pending": 1, "matches_failed": 2, "matches_analyzed": 39},
      "stats": {"win_rate": 54.5, "total_games": 42, "overall_score": 66, "most_played_role": "mid",
                "most_played_hero": {"matches": 12, "hero_name": "Storm Spirit", "hero_id": 17},
                "games_with_kestrevan": 8, "avg_xpm": 690, "avg_kda": "9/4/12", "avg_gpm": 601},
      "recent_20": {"wins": 11, "win_rate": 55.0, "kestrevan_score_trend": [61.5, 70, 58.25], "losses": 9},
      "pagination": {"total": 42, "offset": 0, "limit": 20, "has_more": true},
      "matches": [
        {"is_radiant": true, "failure_reason": null, "xpm": 702, "status": "analyzed", "start_time": 1741132800,
         "role": "mid", "result": "won", "net_worth": 21000, "kestrevan_score": 71, "match_id": 7890123456,
         "kills": 9, "kda": "9/4/12", "hero_name": "Storm Spirit", "hero_id": 17, "gpm": 612, "facet": "Shock",
         "duration": "38:12", "deaths": 4, "coached": "true", "assists": 12},
        {"is_radiant": 0, "status": "failed", "failure_reason": "replay_never_recorded", "match_id": "7890123400"}
      ]})";
    const GameAnalysisResponseModel page = pageOf(wire);
    const QString written = page.toJsonString();
    const GameAnalysisResponseModel back = pageOf(written.toUtf8());
    // Writing what was read back must give the identical text, so repeated trips through the cache
    // don't drift.
    EXPECT_EQ(back.toJsonString(), written);
    ASSERT_EQ(back.matches.size(), 2);
    EXPECT_TRUE(back.matches.at(0).isRadiant);
    EXPECT_FALSE(back.matches.at(1).isRadiant);
    EXPECT_TRUE(back.matches.at(0).coached);
    // The id came in as a number and is held as text, so after the first write it stays text.
    EXPECT_EQ(back.matches.at(0).matchId, "7890123456");
    EXPECT_EQ(back.matches.at(0).facet, "Shock");
    EXPECT_FALSE(back.matches.at(1).facet.has_value());
    EXPECT_TRUE(back.matches.at(1).hasNoReplay());
    EXPECT_EQ(back.stats.mostPlayedHero.heroName, "Storm Spirit");
    EXPECT_EQ(back.recent20.kestrevanScoreTrend, (QList<double>{61.5, 70.0, 58.25}));
    EXPECT_EQ(back.totalMatches, 42);

    // QJsonObject sorts its keys, so the written order can't be seen through it; the order index
    // is built from the text itself.
    const JsonOrderIndex order = JsonOrderIndex::fromJson(written.toUtf8());
    EXPECT_EQ(order.keys(), (QStringList{"matches", "pagination", "recent_20", "stats", "steam_id", "state",
                                         "data_status"}));
    EXPECT_EQ(order.member(u"stats").keys(),
              (QStringList{"avg_gpm", "avg_kda", "avg_xpm", "games_with_kestrevan", "most_played_hero",
                           "most_played_role", "overall_score", "total_games", "win_rate"}));
    EXPECT_EQ(order.member(u"stats").member(u"most_played_hero").keys(),
              (QStringList{"hero_id", "hero_name", "matches"}));
    EXPECT_EQ(order.member(u"recent_20").keys(), (QStringList{"losses", "kestrevan_score_trend", "win_rate", "wins"}));
    EXPECT_EQ(order.member(u"pagination").keys(), (QStringList{"has_more", "limit", "offset", "total"}));
    EXPECT_EQ(order.member(u"data_status").keys(),
              (QStringList{"matches_analyzed", "matches_failed", "matches_pending", "total_matches"}));
    // The second match is used because it arrived with four members: the full set of keys must be
    // written even for values that were never supplied. The order is fixed rather than
    // alphabetical, with failure_reason and is_radiant at the end.
    EXPECT_EQ(order.member(u"matches").at(1).keys(),
              (QStringList{"assists", "coached", "deaths", "duration", "facet", "gpm", "hero_id", "hero_name", "kda",
                           "kills", "match_id", "kestrevan_score", "net_worth", "result", "role", "start_time",
                           "status", "xpm", "failure_reason", "is_radiant"}));
    // Reals keep a fraction part; absent texts are written as null.
    EXPECT_TRUE(written.contains(QStringLiteral("\"kestrevan_score\":71.0")));
    // The score arrived as 66 and must leave as 66.0, so whole-valued reals stay recognisable as
    // reals in the text.
    EXPECT_TRUE(written.contains(QStringLiteral("\"overall_score\":66.0")));
    EXPECT_TRUE(written.contains(QStringLiteral("\"kestrevan_score_trend\":[61.5,70.0,58.25]")));
    // This comes from the second match, whose input had no facet at all: the key is kept with null
    // instead of being left out.
    EXPECT_TRUE(written.contains(QStringLiteral("\"facet\":null")));
}

} // namespace
