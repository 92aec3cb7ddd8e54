/*
 * Checks the player statistics model: reading it from a server document, writing its cache form
 * and copying it. Reading fills in defaults for what is absent, is tolerant with numbers and
 * strict with texts, and normalises role names. Some parts are also kept raw, so that member order
 * and the written form of numbers survive the trip through the cache. The tests therefore compare
 * exact text as well as values, and the copy test looks at shared storage besides equality.
 */
#include "core/utils/json_errors.h"
#include "data/models/player_stats/player_stats_response_model.h"
#include "stats_service_fixtures.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Takes the bytes straight to the model's own parser, so malformed text raises an exception here
// instead of turning into an empty object.
PlayerStatsResponseModel read(const QByteArray &json)
{
    return PlayerStatsResponseModel::fromJsonString(json);
}

// No key is required. Absent texts are empty, numbers are 0, lists are empty and roles are unset.
TEST(PlayerStatsResponseModel, AnEmptyObjectIsACompleteDefaultModel)
{
    const PlayerStatsResponseModel model = read("{}");
    EXPECT_EQ(model, PlayerStatsResponseModel{});
    EXPECT_EQ(model.playerName, "");
    EXPECT_EQ(model.rankInfo, 0);
    EXPECT_TRUE(model.matchTrends.isEmpty());
    EXPECT_TRUE(model.mostPlayedHeroes.isEmpty());
    EXPECT_EQ(model.aiInsights, AiInsightsModel{});
    EXPECT_FALSE(model.roleDistribution.carry || model.roleDistribution.mid ||
                 model.roleDistribution.offlane || model.roleDistribution.softSupport ||
                 model.roleDistribution.hardSupport);
    // Raw values have a separate "none" state for a key that was never sent.
    EXPECT_TRUE(model.playerSteamId.isNone());
    EXPECT_TRUE(model.statClassification.isNone());
    EXPECT_TRUE(model.aiInsightsRaw.isNone());
    // The improvement is the exception among the raw values: when absent it still has a value,
    // written as a plain 0.
    EXPECT_EQ(model.kestrevanMetrics.kestrevanImprovementPercentage.toJson(), "0");
}

TEST(PlayerStatsResponseModel, ReadsNumbersTolerantlyAndTextsStrictly)
{
    struct Row {
        const char *json;
        qint64 rankInfo;
    };
    // Text holding a number is parsed and a fraction is cut, so "72" and 72.9 both give 72. Text
    // without a number and a flag fall back to 0 and do not throw.
    for (const Row &row : {Row{R"({"rank_info": "72"})", 72}, Row{R"({"rank_info": 72.9})", 72},
                           Row{R"({"rank_info": "abc"})", 0}, Row{R"({"rank_info": true})", 0}}) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(read(row.json).rankInfo, row.rankInfo);
    }
    // Null is the one non-text value shown to be accepted for a name; the number 5 below is
    // refused.
    EXPECT_EQ(read(R"({"player_name": null})").playerName, "");
    // Covers wrong types at several depths, then a document that is a list and one that is not
    // JSON. Any exception will do in this loop; the exact type is pinned for the player name
    // below.
    for (const char *bad : {R"({"player_name": 5})", R"({"ai_insights": []})", R"({"match_trends": [1]})",
                            R"({"match_trends": {}})", R"({"most_played_heroes": [{"roles": [1]}]})",
                            R"({"ai_insights": {"mid": "x"}})", R"({"stat_classification": [1]})",
                            R"({"role_distribution": {"mid": {"heroes": {}}}})", "[1]", "{broken"}) {
        SCOPED_TRACE(bad);
        EXPECT_ANY_THROW(read(bad));
    }
    EXPECT_THROW(read(R"({"player_name": 5})"), JsonTypeError);
}

// "Carry", "carry" and "CARRY" name the same role, so one document can hold it several times.
TEST(PlayerStatsResponseModel, RoleKeysNormaliseAndTheLaterOneWins)
{
    const auto games = [](const char *json) {
        // The reference is bound to a member of the temporary returned by read(), which keeps the
        // whole temporary alive until the lambda returns.
        const std::optional<RoleStatsModel> &carry = read(json).roleDistribution.carry;
        // -1 means the role is absent, which keeps it apart from a role with 0 games.
        return carry ? carry->games : -1;
    };
    // Later means later in the text. QJsonObject sorts its keys and puts "Carry" ahead of "carry",
    // so a walk over it would give 2 for both of these samples; the second one expects 1.
    EXPECT_EQ(games(R"({"role_distribution": {"Carry": {"games": 1}, "carry": {"games": 2}}})"), 2);
    EXPECT_EQ(games(R"({"role_distribution": {"carry": {"games": 2}, "Carry": {"games": 1}}})"), 1);
    // The list does not count as a role, yet as the later entry it still replaces the earlier one,
    // leaving no carry at all.
    EXPECT_EQ(games(R"({"role_distribution": {"Carry": {"games": 1}, "CARRY": []}})"), -1)
        << "the later, a list";

    // A role name may use a space or an underscore. The win rates cover text with a number, text
    // without one, and none at all.
    const RoleDistributionModel roles =
        read(R"({"role_distribution": {"Soft Support": {"games": 3}, "hard_support":
        {"games": 4, "win_rate": "50"}, "Mid": [1, 2], "offlane": {"games": 5, "win_rate": "n/a"}}})")
            .roleDistribution;
    ASSERT_TRUE(roles.softSupport && roles.hardSupport && roles.offlane);
    EXPECT_FALSE(roles.mid) << "a role given as a list is absent, the others are read";
    EXPECT_EQ(roles.softSupport->games, 3);
    // Win rates read numeric text too, but "n/a" leaves the value unset, where the rank number
    // would become 0.
    EXPECT_EQ(roles.hardSupport->winRate, 50.0);
    EXPECT_FALSE(roles.offlane->winRate);
    EXPECT_FALSE(roles.softSupport->winRate);
    EXPECT_FALSE(roles.softSupport->toJson().contains("win_rate")) << "a missing win rate is not written";
}

TEST(PlayerStatsResponseModel, AverageWinRateIsTheMeanOfTheHeroes)
{
    // The role is copied out of the temporary model, so it can be used after this statement.
    // value() throws if mid was not read.
    const RoleStatsModel role =
        read(R"({"role_distribution": {"mid": {"heroes": [{"win_rate": 40}, {"win_rate": 61}]}}})")
            .roleDistribution.mid.value();
    EXPECT_FALSE(role.winRate);
    // (40 + 61) / 2 = 50.5. The mean is worked out on request and does not fill winRate, which
    // stays unset.
    EXPECT_DOUBLE_EQ(role.averageWinRate(), 50.5);
    // With no heroes the mean is 0, so there is no division by zero.
    EXPECT_EQ(RoleStatsModel{}.averageWinRate(), 0);
}

TEST(PlayerStatsResponseModel, ImprovementIsKeptAsSentAndCoachedReadsItsOwnWords)
{
    // Keys that were not sent are written with their defaults, next to the 12.5 that was.
    EXPECT_EQ(read(R"({"kestrevan_metrics": {"kestrevan_improvement_percentage": 12.5}})")
                  .toJson()
                  .value("kestrevan_metrics"),
              QJsonObject({{"avg_kestrevan_score", 0.0},
                           {"last_kestrevan_score", 0.0},
                           {"kestrevan_improvement_percentage", 12.5},
                           {"hidden", false}}));
    EXPECT_TRUE(read(R"({"kestrevan_metrics": {}})")
                    .toJsonString()
                    .contains(R"("kestrevan_improvement_percentage":0,)"));
    // This flag accepts "Yes", whereas coached below rejects "yes": the two flags do not share one
    // list of words.
    EXPECT_TRUE(read(R"({"kestrevan_metrics": {"hidden": "Yes"}})").kestrevanMetrics.hidden);

    struct Row {
        const char *value;
        bool coached;
    };
    // Letter case is ignored, but spaces are not trimmed, so " true" is false. A number counts
    // when it is not 0, which makes 2.0 true.
    const Row rows[] = {{R"("TRUE")", true}, {R"("1")", true},    {"2.0", true},
                        {"true", true},      {R"("yes")", false}, {R"(" true")", false},
                        {"0", false},        {"null", false},     {"{}", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        // The leading QByteArray is needed: a string literal and a const char pointer cannot be
        // joined with +.
        const QByteArray json = QByteArray(R"({"match_trends": [{"coached": )") + row.value + "}]}";
        EXPECT_EQ(read(json).matchTrends.value(0).coached, row.coached);
    }
    EXPECT_FALSE(read(R"({"match_trends": [{}]})").matchTrends.value(0).coached) << "missing";
    const MatchTrendModel trend =
        read(R"({"match_trends": [{"match_id": 7890123456789, "result": 1.0}]})").matchTrends.value(0);
    // The id is too large for 32 bits and must come out as plain digits, without an exponent.
    EXPECT_EQ(trend.matchId, "7890123456789");
    // Numbers turned into text keep the decimal point they were sent with, so 1.0 does not become
    // "1".
    EXPECT_EQ(trend.result, "1.0");
}

// Sends a full document through reading, writing and reading again; the second write must repeat
// the first one character for character.
TEST(PlayerStatsResponseModel, TheCacheFormReadsBackEqual)
{
    const QByteArray sent = profileDocumentText();
    const PlayerStatsResponseModel model = read(sent);
    ASSERT_EQ(model.matchTrends.size(), 2);
    // The id lies above 2^53, where a double cannot hold each integer. At this size doubles are 16
    // apart, so an id ending in 678 would come back ending in 680.
    EXPECT_EQ(model.playerSteamId.toJson(), "76561198012345678");
    EXPECT_EQ(model.mostPlayedHeroes.value(0).kda, "9.8/4.0/12.1");
    EXPECT_TRUE(model.roleDistribution.softSupport);
    EXPECT_EQ(model.aiInsights.mid->areasToImprove, QStringList({"Rune timings", "Map awareness"}));

    const QString cached = model.toJsonString();
    const PlayerStatsResponseModel back = PlayerStatsResponseModel::fromJsonString(cached);
    EXPECT_EQ(back, model);
    EXPECT_EQ(back.toJsonString(), cached);
    EXPECT_EQ(back.playerSteamId.value().toInteger(), 76561198012345678LL);

    // The raw objects come back as sent, member order and real numbers included.
    const QJsonObject sentJson = QJsonDocument::fromJson(sent).object();
    // QJsonObject sorts its members, so the order in which they were sent has to be recorded from
    // the text itself.
    const JsonOrderIndex sentOrder = JsonOrderIndex::fromJson(sent);
    // The expected text is built from the sent document without using the model, so a mistake in
    // the model cannot cancel itself out.
    EXPECT_EQ(
        back.aiInsightsRaw.toJson(),
        toOrderedJson(sentJson.value("ai_insights").toObject(), sentOrder.member(u"ai_insights")).toJson());
    EXPECT_EQ(back.aiInsightsRaw.order().keys(), QStringList({"performance_summary", "mid", "carry"}));
    EXPECT_EQ(back.statClassification.order().keys(), QStringList({"window", "min_games", "mid", "carry"}));
    EXPECT_TRUE(back.statClassification.toJson().startsWith(
        R"({"window":50,"min_games":5,"mid":{"gpm":{"value":610.0,)"));

    // The cache form: keys in their fixed order, then the two raw objects.
    EXPECT_EQ(JsonOrderIndex::fromJson(cached.toUtf8()).keys(),
              QStringList({"ai_insights", "faction_winrates", "match_trends", "kestrevan_metrics",
                           "most_played_heroes", "overview_summary", "player_name", "player_photo",
                           "player_steam_id", "rank_info", "role_distribution", "total_matches_available",
                           "rank_name", "stat_classification", "ai_insights_raw"}));
    // Roles are written under their display names and unset roles are left out. This reads back
    // correctly because role keys are normalised.
    EXPECT_EQ(JsonOrderIndex::fromJson(cached.toUtf8()).member(u"role_distribution").keys(),
              QStringList({"Carry", "Mid", "Soft Support"}));
    // A cached copy keeps the raw insights even where the parsed ones differ.
    EXPECT_EQ(
        read(R"({"ai_insights": {"b": 1, "a": 2}, "ai_insights_raw": {"z": 1}})").aiInsightsRaw.toJson(),
        R"({"z":1})");
}

// Equality would also hold after a deep copy, so the test checks that the containers still share
// their storage.
TEST(PlayerStatsResponseModel, CopyWithReplacesTheTrendsAndSharesTheRest)
{
    const PlayerStatsResponseModel model = read(profileDocumentText());
    const QList<MatchTrendModel> trends{MatchTrendModel{.matchId = "1"}};
    const PlayerStatsResponseModel copy = model.copyWith(trends);
    EXPECT_EQ(copy.matchTrends, trends);
    // Without an argument nothing is replaced, not even the trends.
    EXPECT_EQ(copy.copyWith(), copy);

    PlayerStatsResponseModel expected = model;
    expected.matchTrends = trends;
    EXPECT_EQ(copy, expected);
    // Both models are const, so reading through them does not detach the shared data.
    EXPECT_TRUE(copy.mostPlayedHeroes.isSharedWith(model.mostPlayedHeroes));
    EXPECT_TRUE(copy.roleDistribution.mid->heroes.isSharedWith(model.roleDistribution.mid->heroes));
    EXPECT_TRUE(copy.aiInsights.mid->strengths.isSharedWith(model.aiInsights.mid->strengths));
    EXPECT_TRUE(copy.statClassification.isSharedWith(model.statClassification));
    EXPECT_TRUE(copy.aiInsightsRaw.isSharedWith(model.aiInsightsRaw));
    EXPECT_TRUE(copy.playerSteamId.isSharedWith(model.playerSteamId));
    EXPECT_TRUE(copy.playerName.isSharedWith(model.playerName));
}

TEST(PlayerStatsResponseModel, LastMatchDateIsFormattedAsADayMonthAndYear)
{
    OverviewSummaryModel overview;
    // Local noon is as far as possible from a change of date, so the expected day does not depend
    // on a moment close to midnight.
    overview.lastMatchDate = QDateTime(QDate(2025, 3, 5), QTime(12, 0)).toSecsSinceEpoch();
    EXPECT_EQ(overview.lastMatchDateFormatted(), "5 Mar 2025");
}

} // namespace
