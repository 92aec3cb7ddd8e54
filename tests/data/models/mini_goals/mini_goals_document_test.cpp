/*
 * Tests how goal runs are read per role and how progress is judged against the rules. A document
 * holds roles in the order of its text, a role holds runs, and a run holds matches with a yes or
 * no hit per goal. Reading skips or empties most parts of the wrong kind, but a rule of the wrong
 * kind fails the whole read. From the matches played and the rules follow the games left, and
 * these together with the hits decide the outcome.
 */
#include "core/utils/json_errors.h"
#include "data/models/mini_goals/mini_goals_document.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// The same text is parsed twice because QJsonObject sorts its keys; the order index brings back
// the order in which the roles were written.
MiniGoalsDocument readMiniGoals(const QByteArray &text)
{
    return MiniGoalsDocument::fromJson(QJsonDocument::fromJson(text).object(), JsonOrderIndex::fromJson(text));
}

// The matches are empty, which is enough for the tests that depend on how many were played and not
// on hits.
MiniGoalRun runOfMatches(int count)
{
    MiniGoalRun run;
    for (int i = 0; i < count; ++i)
        run.matches.append(MiniGoalMatch{});
    return run;
}

// The name becomes part of the test name, so it must be unique among the rows and is kept to
// letters and underscores.
struct RulesRow {
    const char *name;
    const char *rules;
    int runLength;
    int hitsToAchieve;
};

class MiniGoalRulesTest : public ::testing::TestWithParam<RulesRow> {};

TEST_P(MiniGoalRulesTest, TakesTheWholePartAndDefaultsBelowOne)
{
    const RulesRow &row = GetParam();
    const MiniGoalRules rules = MiniGoalRules::fromJson(QJsonDocument::fromJson(row.rules).object());
    EXPECT_EQ(rules.runLength, row.runLength);
    EXPECT_EQ(rules.hitsToAchieve, row.hitsToAchieve);
}

// The fraction is cut before the lower bound is tested: 3.9 gives 3, but 0.5 gives 0, which is
// below one and so falls back to 5. A value too large for an int is held at 2147483647 and does
// not fall back to 10.
INSTANTIATE_TEST_SUITE_P(
    Rows, MiniGoalRulesTest,
    ::testing::Values(RulesRow{"zero_and_fraction", R"({"run_length":0,"hits_to_achieve":3.9})", 10, 3},
                      RulesRow{"missing", R"({})", 10, 5},
                      RulesRow{"null", R"({"run_length":null,"hits_to_achieve":null})", 10, 5},
                      RulesRow{"negative", R"({"run_length":-4,"hits_to_achieve":0.5})", 10, 5},
                      RulesRow{"given", R"({"run_length":7,"hits_to_achieve":2})", 7, 2},
                      RulesRow{"huge", R"({"run_length":1e300,"hits_to_achieve":1})", 2147483647, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MiniGoalsDocument, RulesOfAnotherKindFailTheRead)
{
    // The text "10" is not converted, though null and missing members quietly take the defaults.
    EXPECT_THROW(MiniGoalRules::fromJson(QJsonObject{{"run_length", "10"}}), JsonTypeError);
    EXPECT_THROW(MiniGoalRules::fromJson(QJsonObject{{"hits_to_achieve", QJsonArray{}}}), JsonTypeError);
    // The error passes through the document reader, so a single bad rule rejects the roles as
    // well.
    EXPECT_THROW(readMiniGoals(R"({"schema_version":1,"roles":{},"rules":{"run_length":true}})"), JsonTypeError);
}

TEST(MiniGoalsDocument, ReadsLenientlyInDocumentOrder)
{
    // Puts a different defect at each level: a role that is not a list, a run and a match that are
    // not objects, and goals, matches and hits of the wrong kind.
    const MiniGoalsDocument document = readMiniGoals(R"({
        "schema_version": 2, "steam_id": "765",
        "roles": {
            "offlane": [{"goals": ["gpm", 3, true], "matches": [{"match_id": 1, "hits": {"gpm": true, "3": 1}}, 7],
                         "started_at": "2025-01-01T00:00:00Z"}, "not a run"],
            "carry": [],
            "mid": {"not": "a list"},
            "hard_support": [{"goals": "none", "matches": {"x": 1}}, {"matches": [{"hits": []}]}]
        },
        "rules": "not an object"})");

    // Of the four roles, mid is dropped because it is an object, while carry stays although its
    // list is empty.
    ASSERT_EQ(document.roles.size(), 3);
    EXPECT_EQ(document.roles[0].first, "offlane") << "document order, not sorted";
    EXPECT_EQ(document.roles[1].first, "carry");
    EXPECT_EQ(document.roles[2].first, "hard_support");
    // Rules that are not an object at all give the defaults, in contrast to a wrong value inside a
    // rules object, which throws.
    EXPECT_EQ(document.rules, MiniGoalRules{});

    const QList<MiniGoalRun> &offlane = document.roles[0].second;
    ASSERT_EQ(offlane.size(), 1) << "the text element is skipped";
    // Goals are converted to text, which lets the goal "3" be looked up below under the same name
    // as in hits.
    EXPECT_EQ(offlane[0].goals, (QStringList{"gpm", "3", "true"}));
    ASSERT_EQ(offlane[0].gamesPlayed(), 1) << "the number element is skipped";
    EXPECT_EQ(offlane[0].matches[0].hitFor("gpm"), true);
    EXPECT_EQ(offlane[0].matches[0].hitFor("3"), std::nullopt) << "a number is not a boolean";

    const QList<MiniGoalRun> &support = document.roles[2].second;
    // Both runs survive although their contents are unusable: wrong kinds inside a run empty that
    // part and don't remove the run.
    ASSERT_EQ(support.size(), 2);
    EXPECT_TRUE(support[0].goals.isEmpty());
    EXPECT_TRUE(support[0].matches.isEmpty());
    ASSERT_EQ(support[1].gamesPlayed(), 1);
    EXPECT_TRUE(support[1].matches[0].hits.isEmpty());
}

TEST(MiniGoalsDocument, LatestRunIsTheLastOfItsRole)
{
    const MiniGoalsDocument document = readMiniGoals(
        R"({"schema_version":1,"roles":{"mid":[{"goals":["a"]},{"goals":["b"]}],"carry":[]}})");
    // The assertion stops the test if there is no run, so the next line doesn't dereference an
    // empty result.
    ASSERT_TRUE(document.latestRunFor("mid"));
    EXPECT_EQ(document.latestRunFor("mid")->goals, QStringList{"b"});
    EXPECT_FALSE(document.latestRunFor("carry")) << "an empty list";
    EXPECT_FALSE(document.latestRunFor("offlane")) << "a missing role";
}

TEST(MiniGoalsDocument, GamesLeftAndCompletion)
{
    // A run of five matches with three hits needed; only the first number matters in this test.
    const MiniGoalRules rules{5, 3};
    EXPECT_EQ(runOfMatches(4).gamesPlayed(), 4);
    EXPECT_EQ(runOfMatches(4).gamesLeft(rules), 1);
    EXPECT_FALSE(runOfMatches(4).isComplete(rules));
    EXPECT_EQ(runOfMatches(5).gamesLeft(rules), 0);
    EXPECT_TRUE(runOfMatches(5).isComplete(rules));
    // Playing beyond the run length gives 0 and not 5 - 7 = -2, and the run still counts as
    // complete.
    EXPECT_EQ(runOfMatches(7).gamesLeft(rules), 0);
    EXPECT_TRUE(runOfMatches(7).isComplete(rules));
    EXPECT_EQ(runOfMatches(0).gamesLeft(rules), 5);
}

TEST(MiniGoalsDocument, OnlyTrueHitsCountAndDecideTheOutcome)
{
    // Builds four matches whose record for gpm is true, false, null and absent, in this order.
    MiniGoalRun run;
    for (const QJsonObject &hits : {QJsonObject{{"gpm", true}}, QJsonObject{{"gpm", false}},
                                    QJsonObject{{"gpm", QJsonValue::Null}}, QJsonObject{{"kda", true}}})
        run.matches.append(MiniGoalMatch::fromJson(QJsonObject{{"hits", hits}}));
    EXPECT_EQ(run.hitsFor("gpm"), 1);
    // A null hit and a missing goal both read as unknown, which is distinct from a recorded false.
    // Neither adds to the count.
    EXPECT_EQ(run.matches[2].hitFor("gpm"), std::nullopt);
    EXPECT_EQ(run.matches[3].hitFor("gpm"), std::nullopt);

    // Four played of five: one game left.
    EXPECT_EQ(miniGoalOutcome(run, "gpm", {5, 2}), MiniGoalOutcome::inProgress) << "1 hit + 1 left reaches 2";
    EXPECT_EQ(miniGoalOutcome(run, "gpm", {5, 3}), MiniGoalOutcome::missed) << "1 hit + 1 left is below 3";
    // One hit already meets the target of 1, so the goal is achieved while a game is still left;
    // the outcome does not wait for the run to end.
    EXPECT_EQ(miniGoalOutcome(run, "gpm", {5, 1}), MiniGoalOutcome::achieved);
}

} // namespace
