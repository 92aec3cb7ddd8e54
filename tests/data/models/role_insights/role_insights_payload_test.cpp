/*
 * Parses small hand-written server replies into RoleInsightsData and checks what is kept,
 * defaulted, dropped or refused. One JSON map holds the statistics, with stat sheets and the role
 * distribution, and another the coaching texts. The statistics are also handed over as an index of
 * the order in which keys were written, because several rules depend on which key came first or
 * last. Wrong types at certain places make the whole parse fail with an error text, while stray
 * values at other places are skipped; two groups of cases near the end mark that border.
 */
#include "core/utils/ordered_json.h"
#include "data/models/role_insights/role_insights_payload.h"
#include "data/models/role_insights/role_stat_tables.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrevan;

namespace {

// QJsonObject sorts its keys, so the order index is built from the raw bytes. Both arguments must
// come from the same text, or the index would describe another object.
RoleInsightsParseResult riPayloadParse(const QByteArray &statistics, const QByteArray &insights = "{}")
{
    return RoleInsightsPayload::parse(QJsonDocument::fromJson(statistics).object(),
                                      QJsonDocument::fromJson(insights).object(), JsonOrderIndex::fromJson(statistics));
}

// For input that should parse. A failure is recorded with its error text, and default data is
// returned so that the calling test runs on instead of reading an empty optional.
RoleInsightsData riPayloadData(const QByteArray &statistics, const QByteArray &insights = "{}")
{
    const RoleInsightsParseResult result = riPayloadParse(statistics, insights);
    EXPECT_TRUE(result.ok()) << result.error.toStdString();
    return result.data.value_or(RoleInsightsData{});
}

// A statistics map with one role sheet whose categories are `categories` (JSON object members).
QByteArray riPayloadSheet(const char *role, const char *categories, const char *classification = "")
{
    // The classification text is put in front of the role's key, so if it isn't empty it must end
    // with a comma, as in "min_games":3, and the like. The sheet reports 9 games in its window.
    return QByteArray(R"({"stat_classification":{)") + classification + "\"" + role +
           R"(":{"games_in_window":9,"categories":{)" + categories + "}}}}";
}

// Returns nullptr if no stat has the key. The pointer leads into the list's own storage, so it may
// be used only as long as that storage is alive and unchanged.
const RiStat *riPayloadStat(const QList<RiStat> &stats, const QString &key)
{
    const auto found = std::find_if(stats.begin(), stats.end(), [&key](const RiStat &stat) { return stat.key == key; });
    return found == stats.end() ? nullptr : &*found;
}

QStringList riPayloadKeys(const QList<RiStat> &stats)
{
    QStringList keys;
    for (const RiStat &stat : stats)
        keys.append(stat.key);
    return keys;
}

} // namespace

TEST(RoleInsightsPayload, AnEmptyMapTakesTheDefaults)
{
    const RoleInsightsData data = riPayloadData("{}");
    EXPECT_EQ(data.window, 50);
    EXPECT_EQ(data.minGames, 5);
    EXPECT_TRUE(data.sheets.isEmpty());
    EXPECT_TRUE(data.summaries.isEmpty());
    EXPECT_TRUE(data.coaching.isEmpty());
    // The games map has an entry for each of the five roles even without input, unlike sheets and
    // summaries, which stay empty.
    EXPECT_EQ(data.gamesByRole.size(), 5);
    for (const int games : data.gamesByRole)
        EXPECT_EQ(games, 0);
    EXPECT_EQ(data.totalMatchesAnalyzed, 0);
    EXPECT_EQ(data.playerName, "Player");
    EXPECT_EQ(data.rankName, "");
}

// One stat as the server might send it, with the outcome expected of it. The name becomes the
// suffix of the test's name, so it must be unique and made of letters, digits and underscores.
struct RiJudgedRow {
    const char *name;
    const char *stat;
    bool judged;
    std::optional<RiVerdict> verdict;
};

class RoleInsightsPayloadJudgedTest : public ::testing::TestWithParam<RiJudgedRow> {};

// Places the row's stat in a carry sheet under a category called "a". The expected category is
// hero impact all the same, so it comes from the stat's key and not from the server's grouping.
TEST_P(RoleInsightsPayloadJudgedTest, JudgesOnlyTaggedStatsWithAVerdictOrEnoughGames)
{
    const RiJudgedRow &row = GetParam();
    const RoleInsightsData data =
        riPayloadData(riPayloadSheet("carry", (QByteArray(R"("a":{"stats":{"kills":)") + row.stat + "}}").constData()));
    const RiStat *kills = riPayloadStat(data.sheets.value(RiRole::carry).allStats, QStringLiteral("kills"));
    ASSERT_NE(kills, nullptr);
    EXPECT_EQ(kills->judged, row.judged);
    EXPECT_EQ(kills->verdict, row.verdict);
    EXPECT_EQ(kills->label, "Kills");
    EXPECT_EQ(kills->shortLabel, "K");
    EXPECT_EQ(kills->category, RiCategory::heroImpact);
    // The percentages are whole numbers: 60.9 is cut to 60, not rounded to 61. Tags missing from
    // the JSON count as 0.
    if (row.judged) {
        EXPECT_DOUBLE_EQ(kills->score, 7.5);
        EXPECT_EQ(kills->goodPct, 60);
        EXPECT_EQ(kills->badPct, 20);
        EXPECT_EQ(kills->tags, (RiTagCounts{2, 0, 1, 0}));
    } else {
        // Comparing the whole struct makes sure that no score, percentage or tag of an unjudged
        // stat leaks into the placeholder.
        EXPECT_EQ(*kills, RiStat::noData(RiCategory::heroImpact, "kills", "Kills", "K")) << "its numbers are dropped";
    }
}

// Joined to the neighbouring literals by the compiler, so each row's first part must end with a
// comma and the closing brace follows. The space before the macro name matters: without it the
// name would be read as a literal suffix.
#define RI_STAT_NUMBERS R"("score":7.5,"good_pct":60.9,"bad_pct":20,"tags":{"standout":2,"opportunity":1})"

// The rows separate three conditions: source, verdict and games. With the tagged source, a known
// verdict is enough even at n = 0; otherwise n must reach the default minimum of 5, so 4 fails and
// 5.8 passes. The unknown verdict "great" counts as none and leaves the choice to n: 2 fails, 6
// passes. With a different, missing or non-text source, neither a verdict nor 9 games helps.
INSTANTIATE_TEST_SUITE_P(
    Rows, RoleInsightsPayloadJudgedTest,
    ::testing::Values(
        RiJudgedRow{"n_below_min_games", R"({"source":"kst992_tagged","n":4,)" RI_STAT_NUMBERS "}", false, {}},
        RiJudgedRow{"n_at_min_games", R"({"source":"kst992_tagged","n":5.8,)" RI_STAT_NUMBERS "}", true, {}},
        RiJudgedRow{"verdict_without_games",
                    R"({"source":"kst992_tagged","verdict":"strength","n":0,)" RI_STAT_NUMBERS "}", true,
                    RiVerdict::strength},
        RiJudgedRow{"other_source", R"({"source":"legacy","verdict":"strength","n":9,)" RI_STAT_NUMBERS "}", false,
                    {}},
        RiJudgedRow{"source_not_text", R"({"source":1,"verdict":"strength","n":9,)" RI_STAT_NUMBERS "}", false, {}},
        RiJudgedRow{"no_source", R"({"verdict":"inconsistent","n":9,)" RI_STAT_NUMBERS "}", false, {}},
        RiJudgedRow{"unknown_verdict_few_games",
                    R"({"source":"kst992_tagged","verdict":"great","n":2,)" RI_STAT_NUMBERS "}", false, {}},
        RiJudgedRow{"unknown_verdict_enough_games",
                    R"({"source":"kst992_tagged","verdict":"great","n":6,)" RI_STAT_NUMBERS "}", true, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RoleInsightsPayload, MinGamesIsTheJudgedThreshold)
{
    // Three games would fail the default minimum of 5, so this passes only if the min_games in the
    // same map is applied to the stats.
    const RoleInsightsData data = riPayloadData(
        riPayloadSheet("mid", R"("a":{"stats":{"kills":{"source":"kst992_tagged","n":3}}})", R"("min_games":3,)"));
    EXPECT_EQ(data.minGames, 3);
    EXPECT_TRUE(riPayloadStat(data.sheets.value(RiRole::mid).allStats, QStringLiteral("kills"))->judged);
}

TEST(RoleInsightsPayload, ASheetHoldsItsAllowlistAndNothingElse)
{
    // Tower damage arrives with everything needed to be judged, yet it is dropped because the
    // allowlist of the role lacks it. An unknown key goes the same way.
    const RoleInsightsData data = riPayloadData(riPayloadSheet(
        "carry", R"("objective":{"stats":{"tower_damage":{"source":"kst992_tagged","n":9},"made_up":{}}})"));
    const RiRoleSheet sheet = data.sheets.value(RiRole::carry);
    EXPECT_EQ(sheet.gamesInWindow, 9);
    EXPECT_EQ(riPayloadStat(sheet.allStats, QStringLiteral("tower_damage")), nullptr);
    EXPECT_EQ(riPayloadStat(sheet.perfStats, QStringLiteral("tower_damage")), nullptr);
    EXPECT_EQ(riPayloadStat(sheet.allStats, QStringLiteral("made_up")), nullptr);
    // The 29 allowed keys less the two the ward aliases stand for, all placeholders.
    EXPECT_EQ(sheet.allStats.size(), riRoleStatAllowlist(RiRole::carry).size() - 2);
    // The number is written out beside the computed size, so a change of the allowlist itself also
    // shows up here.
    EXPECT_EQ(sheet.allStats.size(), 27);
    EXPECT_TRUE(std::none_of(sheet.allStats.begin(), sheet.allStats.end(), [](const RiStat &s) { return s.judged; }));
    // Consumers can rely on stats of one category standing together, in the order of the
    // RiCategory values.
    EXPECT_TRUE(std::is_sorted(sheet.allStats.begin(), sheet.allStats.end(),
                               [](const RiStat &a, const RiStat &b) { return a.category < b.category; }));
}

TEST(RoleInsightsPayload, WardAliasesFillInOnlyOnce)
{
    // Returns the keys of a soft support sheet, placeholders included, for the given categories.
    const auto supportKeys = [](const char *categories) {
        return riPayloadKeys(riPayloadData(riPayloadSheet("soft_support", categories)).sheets.value(RiRole::softSupport).allStats);
    };
    // A short key that arrived, even with an empty object, keeps its long alias from being added
    // as a second placeholder for the same wards.
    const QStringList withShortKey = supportKeys(R"("v":{"stats":{"obs_placed":{}}})");
    EXPECT_EQ(withShortKey.count("obs_placed"), 1);
    EXPECT_FALSE(withShortKey.contains("observer_wards_placed"));

    // When neither form arrives, the placeholder gets the short key, so that each kind of ward
    // appears exactly once.
    const QStringList withNeither = supportKeys("");
    EXPECT_EQ(withNeither.count("obs_placed"), 1);
    EXPECT_EQ(withNeither.count("sen_placed"), 1);
    EXPECT_FALSE(withNeither.contains("observer_wards_placed"));
    EXPECT_FALSE(withNeither.contains("sentry_wards_placed"));

    // A long key that arrived is kept under its own name and suppresses the short placeholder. The
    // two kinds of ward are handled separately: sentries still get theirs.
    const QStringList withLongKey = supportKeys(R"("v":{"stats":{"observer_wards_placed":{}}})");
    EXPECT_TRUE(withLongKey.contains("observer_wards_placed"));
    EXPECT_FALSE(withLongKey.contains("obs_placed"));
    EXPECT_EQ(withLongKey.count("sen_placed"), 1);
}

TEST(RoleInsightsPayload, StatsKeepTheirFirstOccurrenceAndArrivalOrderWithinACategory)
{
    // The text puts "impact" before "economy" and "net_worth" before "denies", both against the
    // alphabet. A parser that walked the sorted QJsonObject would meet the economy block first and
    // take the kills score of 2 instead of 7.
    const QByteArray statistics = riPayloadSheet("carry", R"(
        "impact": {"stats": {"kills": {"source": "kst992_tagged", "n": 9, "score": 7}, "net_worth": {},
                             "building_damage": 12}},
        "economy": {"stats": {"denies": {"source": "kst992_tagged", "n": 9, "score": 1},
                              "kills": {"source": "kst992_tagged", "n": 9, "score": 2},
                              "building_damage": {"source": "kst992_tagged", "n": 9}}})");
    const RiRoleSheet sheet = riPayloadData(statistics).sheets.value(RiRole::carry);

    ASSERT_NE(riPayloadStat(sheet.allStats, "kills"), nullptr);
    EXPECT_DOUBLE_EQ(riPayloadStat(sheet.allStats, "kills")->score, 7) << "the first occurrence wins";
    EXPECT_EQ(riPayloadKeys(sheet.allStats).count("kills"), 1);
    EXPECT_EQ(riPayloadStat(sheet.allStats, "building_damage"), nullptr)
        << "a key seen with a value that is not an object is neither read again nor filled in";

    // Economy first: net worth and denies as they arrived (not sorted), then the placeholders in
    // allowlist order.
    const QStringList keys = riPayloadKeys(sheet.allStats);
    // Net worth was sent under "impact" but is listed with economy, again by its own key. The
    // remaining four are economy stats the server did not send.
    EXPECT_EQ(keys.mid(0, 6), (QStringList{"net_worth", "denies", "last_hits", "denies_at_10", "last_hits_at_10",
                                           "lane_farm_efficiency"}));
    EXPECT_EQ(keys.indexOf("kills"), keys.indexOf("net_worth_at_10") + 1) << "hero impact follows economy";

    // The performance web's axes: the carry's groups, "building_damage" missing from its own.
    EXPECT_EQ(riPayloadKeys(sheet.perfStats).mid(0, 9),
              (QStringList{"net_worth", "last_hits", "kills", "assists", "hero_damage", "kill_participation", "xpm",
                           "deaths", "death_type"}));

    // The maps as the profile assembles them keep the same order.
    OrderedJsonObject assembled;
    // The index has to be narrowed to the same member as the object; with the index of the outer
    // map the nested keys would not match their order.
    assembled.insert(QStringLiteral("stat_classification"),
                     toOrderedJson(QJsonDocument::fromJson(statistics).object().value(u"stat_classification").toObject(),
                                   JsonOrderIndex::fromJson(statistics).member(u"stat_classification")));
    // This overload takes maps that already carry their order and so needs no separate index. An
    // empty map stands for missing insights.
    const RoleInsightsParseResult fromOrdered = RoleInsightsPayload::parse(assembled, OrderedJsonObject());
    ASSERT_TRUE(fromOrdered.ok()) << fromOrdered.error.toStdString();
    // Equality covers the order of both stat lists as well, so the two ways into the parser can't
    // drift apart unnoticed.
    EXPECT_EQ(fromOrdered.data->sheets.value(RiRole::carry), sheet);
}

TEST(RoleInsightsPayload, ReadsTheRoleDistribution)
{
    // Role names are matched after normalising, so "Soft Support" and "offlane" both find their
    // role, while "Jungle" finds none and its 99 games are ignored. "carry" is written before
    // "Carry" on purpose: sorted by character code they would change places, and the result would
    // be 1 game instead of 4.
    const RoleInsightsData data = riPayloadData(R"({
        "stat_classification": {"offlane": {"games_in_window": 6, "categories": {}}},
        "role_distribution": {
            "Soft Support": {"games": 12, "win_rate": 55.5,
                             "heroes": [{"hero_id": 1, "games_played": 3, "win_rate": 10},
                                        {"hero_id": 0, "games_played": 9}, {"hero_id": 4, "games_played": 0},
                                        "stray", {"hero_id": 7, "games_played": 5},
                                        {"hero_id": 8, "games_played": 3.9, "win_rate": 40}]},
            "offlane": {"heroes": []},
            "carry": {"games": 1},
            "Carry": {"games": 4},
            "Jungle": {"games": 99}
        },
        "overview_summary": {"total_matches_analyzed": 0},
        "player_name": "Ana", "rank_name": "legend"})");

    EXPECT_EQ(data.gamesByRole.value(RiRole::softSupport), 12);
    EXPECT_EQ(data.gamesByRole.value(RiRole::offlane), 6) << "no games: the sheet's games in window";
    EXPECT_EQ(data.gamesByRole.value(RiRole::carry), 4) << "the later of two names that normalise alike";
    EXPECT_EQ(data.gamesByRole.value(RiRole::mid), 0);
    // Offlane gets a summary although its entry has no games, whereas mid, which is absent from
    // the distribution, gets none.
    EXPECT_EQ(data.summaries.keys(), (QList<RiRole>{RiRole::carry, RiRole::offlane, RiRole::softSupport}));

    const RiRoleSummary support = data.summaries.value(RiRole::softSupport);
    EXPECT_EQ(support.reportedWinRate, 55.5);
    // Games are cut to whole numbers before sorting. Hero 8 has 3.9 games, which become 3 and tie
    // with hero 1; compared uncut, it would move ahead. Hero 7 sent no win rate and gets 0.
    EXPECT_EQ(support.heroes, (QList<RiHeroTally>{{7, 5, 0}, {1, 3, 10}, {8, 3, 40}}))
        << "id 0 and 0 games dropped; most games first, ties in server order";
    // The summary keeps the 0 games of the distribution; the 6 from the sheet go into gamesByRole
    // only.
    EXPECT_EQ(data.summaries.value(RiRole::offlane).games, 0);
    EXPECT_EQ(data.summaries.value(RiRole::offlane).reportedWinRate, std::nullopt);

    // The sum is taken over the summaries: 12 + 4 + 0 = 16. Adding up gamesByRole would give 22,
    // because offlane has its 6 fallback games there.
    EXPECT_EQ(data.totalMatchesAnalyzed, 16) << "0 is replaced by the roles' games";
    EXPECT_EQ(data.playerName, "Ana");
    EXPECT_EQ(data.rankName, "Legend");

    // A total other than 0 is kept and cut to 40, even though the roles add up to just 3.
    EXPECT_EQ(riPayloadData(R"({"overview_summary": {"total_matches_analyzed": 40.7},
                                "role_distribution": {"mid": {"games": 3}}})")
                  .totalMatchesAnalyzed,
              40);
}

TEST(RoleInsightsPayload, ReadsTheCoachingPoints)
{
    // Category texts are trimmed and compared without regard to case, so " Hero Impact " and
    // "UTILITY" both match a label. The 7 among the strengths is skipped, and a role whose value
    // is not an object gets no entry.
    const RoleInsightsData data = riPayloadData(R"({"player_name": "", "rank_name": ""})", R"({"ai_insights": {
        "insights_v2": {
            "mid": {"strengths": [{"category": " Hero Impact ", "headline": "Fights", "explanation": "Good"},
                                  7, {"category": "UTILITY"}],
                    "inconsistent": [{"category": "luck", "headline": "Runes"}]},
            "carry": "not an object"}}})");
    EXPECT_EQ(data.playerName, "") << "only an absent name becomes Player";
    EXPECT_EQ(data.rankName, "");
    EXPECT_EQ(data.coaching.keys(), QList<RiRole>{RiRole::mid});
    const RiRoleCoaching mid = data.coaching.value(RiRole::mid);
    EXPECT_EQ(mid.strengths, (QList<RiCoachingBullet>{{"Fights", "Good", RiCategory::heroImpact},
                                                      {"", "", RiCategory::supportContribution}}));
    EXPECT_TRUE(mid.areasToImprove.isEmpty());
    // An unknown category does not cost the bullet: "luck" leaves the category unset and the
    // headline stays. Missing texts become empty ones.
    EXPECT_EQ(mid.inconsistent, (QList<RiCoachingBullet>{{"Runes", "", std::nullopt}}));
}

// A pair of inputs of which one holds a single value of the wrong type; the other is an empty map,
// so the error can have just one cause.
struct RiFormatRow {
    const char *name;
    const char *statistics;
    const char *insights;
};

class RoleInsightsPayloadFormatTest : public ::testing::TestWithParam<RiFormatRow> {};

// A refusal is reported through the result and not thrown, and it must carry an error text for the
// caller to show or log.
TEST_P(RoleInsightsPayloadFormatTest, RefusesAValueOfTheWrongType)
{
    const RiFormatRow &row = GetParam();
    const RoleInsightsParseResult result = riPayloadParse(row.statistics, row.insights);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error.isEmpty());
}

// Each row breaks one level of the structure, from whole blocks down to single texts. The type of
// a verdict is checked even for a stat without a source, which would not be judged anyway. A
// coaching category of 5 is refused, whereas an unknown text in that place is accepted.
INSTANTIATE_TEST_SUITE_P(
    Rows, RoleInsightsPayloadFormatTest,
    ::testing::Values(
        RiFormatRow{"window_as_text", R"({"stat_classification":{"window":"50"}})", "{}"},
        RiFormatRow{"classification_not_object", R"({"stat_classification":[]})", "{}"},
        RiFormatRow{"distribution_entry", R"({"role_distribution":{"Mid":5}})", "{}"},
        RiFormatRow{"category", R"({"stat_classification":{"mid":{"categories":{"a":[]}}}})", "{}"},
        RiFormatRow{"stats", R"({"stat_classification":{"mid":{"categories":{"a":{"stats":1}}}}})", "{}"},
        RiFormatRow{"verdict", R"({"stat_classification":{"mid":{"categories":{"a":{"stats":{"kills":{"verdict":1}}}}}}})",
                    "{}"},
        RiFormatRow{"heroes", R"({"role_distribution":{"Mid":{"heroes":{}}}})", "{}"},
        RiFormatRow{"rank_name", R"({"rank_name":3})", "{}"},
        RiFormatRow{"player_name", R"({"player_name":false})", "{}"},
        RiFormatRow{"bullet_list", "{}", R"({"ai_insights":{"insights_v2":{"mid":{"strengths":{}}}}})"},
        RiFormatRow{"headline", "{}", R"({"ai_insights":{"insights_v2":{"mid":{"strengths":[{"headline":2}]}}}})"},
        RiFormatRow{"explanation", "{}",
                    R"({"ai_insights":{"insights_v2":{"mid":{"inconsistent":[{"explanation":[]}]}}}})"},
        RiFormatRow{"coaching_category", "{}",
                    R"({"ai_insights":{"insights_v2":{"mid":{"strengths":[{"category":5}]}}}})"}),
    [](const auto &info) { return std::string(info.param.name); });

// The counterpart of the refusals above: a stray role value in the classification, a stat that is
// not an object, and loose items in the hero and bullet lists are passed over while their
// neighbours are still read. A maintainer who tightens a type check should expect this test to
// fail first.
TEST(RoleInsightsPayload, SkipsTheToleratedStrayShapes)
{
    const RoleInsightsParseResult result = riPayloadParse(
        R"({"stat_classification": {"carry": 3, "mid": {"categories": {"a": {"stats": {"kills": "x"}}}}},
            "role_distribution": {"Mid": {"heroes": [1, {"hero_id": 2, "games_played": 1}]}}})",
        R"({"ai_insights": {"insights_v2": {"carry": [], "mid": {"strengths": ["x"]}}}})");
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.data->sheets.keys(), QList<RiRole>{RiRole::mid});
    // "kills" is on the allowlist, but having been seen with an unusable value it gets no
    // placeholder either.
    EXPECT_EQ(riPayloadStat(result.data->sheets.value(RiRole::mid).allStats, "kills"), nullptr);
    EXPECT_EQ(result.data->summaries.value(RiRole::mid).heroes.size(), 1);
    EXPECT_TRUE(result.data->coaching.value(RiRole::mid).strengths.isEmpty());
}
