/*
 * Checks how a goal becomes a readable sentence and how a run of matches is judged against its
 * goals. A sentence is a list of segments, each with an emphasis, and its wording depends on the
 * stat: hit a benchmark, stay under it, reach a floor or keep to a ceiling. The tracker takes the
 * latest run of a role, counts the hits for each goal and attaches the label, category and
 * sentence. A separate state tells whether a role's tracker is loading, unavailable, empty,
 * running or complete.
 */
#include "data/models/role_insights/goal_sentences.h"
#include "data/models/role_insights/mini_goal_tracker.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// Joins the segments without adding anything, so the spaces between them have to be part of the
// segment texts.
QString riSentenceText(const QList<RiGoalSegment> &segments)
{
    QString text;
    for (const RiGoalSegment &segment : segments)
        text += segment.text;
    return text;
}

QList<RiGoalEmphasis> riSentenceEmphases(const QList<RiGoalSegment> &segments)
{
    QList<RiGoalEmphasis> emphases;
    for (const RiGoalSegment &segment : segments)
        emphases.append(segment.emphasis);
    return emphases;
}

// Values and member order come from two separate parses, so both must be given the same bytes.
MiniGoalsDocument riGoalsDocument(const QByteArray &json)
{
    return MiniGoalsDocument::fromJson(QJsonDocument::fromJson(json).object(), JsonOrderIndex::fromJson(json));
}

} // namespace

// One row of the sentence table. The name becomes part of the test's name, so it must be unique
// and made of letters, digits and underscores.
struct RiSentenceRow {
    const char *name;
    int target;
    const char *label;
    const char *key;
    const char *text;
};

class GoalSentencesTest : public ::testing::TestWithParam<RiSentenceRow> {};

TEST_P(GoalSentencesTest, ComposesTheSentence)
{
    const RiSentenceRow &row = GetParam();
    EXPECT_EQ(riSentenceText(riGoalSentence(row.target, QString::fromUtf8(row.label), QString::fromLatin1(row.key))),
              QString::fromUtf8(row.text));
}

// A target of 1 gives "game", while 0 and the others give "games". Stats where less is better say
// "Stay under". In the ceiling row the label does not appear at all, because that stat has its own
// wording.
INSTANTIATE_TEST_SUITE_P(
    Rows, GoalSentencesTest,
    ::testing::Values(
        RiSentenceRow{"one_game", 1, "Last hits", "last_hits", "Hit the benchmark for last hits in 1 game"},
        RiSentenceRow{"no_games", 0, "Last hits", "last_hits", "Hit the benchmark for last hits in 0 games"},
        RiSentenceRow{"lower_is_better", 5, "Deaths", "deaths", "Stay under the benchmark for deaths in 5 games"},
        RiSentenceRow{"death_share", 3, "Death participation", "death_participation",
                      "Stay under the benchmark for death participation in 3 games"},
        RiSentenceRow{"abbreviation", 5, "KDA", "kda", "Hit the benchmark for KDA in 5 games"},
        RiSentenceRow{"floor", 5, "GPM efficiency", "gpm_efficiency", "Reach 100%+ GPM efficiency in 5 games"},
        RiSentenceRow{"floor_lowered", 4, "Net worth diff vs lane", "net_worth_difference_at_10",
                      "Reach +500 or more net worth diff vs lane in 4 games"},
        RiSentenceRow{"ceiling", 5, "Pressure on enemy carry", "enemy_carry_cs_at_10",
                      "Keep the enemy carry's 10-minute CS at 45 or fewer in 5 games"}),
    [](const auto &info) { return std::string(info.param.name); });

// Each kind of sentence has five segments, with plain text around the two that stand out.
TEST(GoalSentences, SegmentsCarryTheirEmphasis)
{
    using E = RiGoalEmphasis;
    const QList<RiGoalSegment> plain = riGoalSentence(5, QStringLiteral("Last hits"), u"last_hits");
    EXPECT_EQ(riSentenceEmphases(plain), (QList<E>{E::plain, E::benchmarkLink, E::plain, E::stat, E::plain}));
    EXPECT_EQ(plain[1].toString(), "the benchmark (benchmarkLink)");
    // A fixed floor puts its value where the benchmark link would be, so this sentence has no
    // link.
    EXPECT_EQ(riSentenceEmphases(riGoalSentence(5, QStringLiteral("GPM efficiency"), u"gpm_efficiency")),
              (QList<E>{E::plain, E::value, E::plain, E::stat, E::plain}));
    // With a ceiling the stat comes before the value. The label can be anything here, as this
    // wording does not use it.
    EXPECT_EQ(riSentenceEmphases(riGoalSentence(5, QStringLiteral("x"), u"enemy_carry_cs_at_10")),
              (QList<E>{E::plain, E::stat, E::plain, E::value, E::plain}));
}

// Labels are written to stand alone, so their capital has to go inside a sentence, unless the word
// is an abbreviation such as GPM.
TEST(GoalSentences, MidSentenceLowersAllButAbbreviations)
{
    EXPECT_EQ(_midSentence(""), "");
    EXPECT_EQ(_midSentence("Last hits"), "last hits");
    EXPECT_EQ(_midSentence("Net worth @10"), "net worth @10");
    EXPECT_EQ(_midSentence("GPM efficiency"), "GPM efficiency");
    EXPECT_EQ(_midSentence("XPM"), "XPM");
    EXPECT_EQ(_midSentence("K stat"), "k stat") << "one capital is not an abbreviation";
}

// The category depends on role and stat together: last_hits_at_10 is lane pressure for the offlane
// but laning for mid. A pair without an entry, or an unknown role, gives no category.
TEST(GoalSentences, GoalCategoriesByRole)
{
    using G = RiGoalCategory;
    EXPECT_EQ(riGoalCategoryFor(u"offlane", u"last_hits_at_10"), G::lanePressure);
    EXPECT_EQ(riGoalCategoryFor(u"mid", u"last_hits_at_10"), G::laning);
    EXPECT_EQ(riGoalCategoryFor(u"hard_support", u"denies_at_10"), G::heroImpact);
    EXPECT_EQ(riGoalCategoryFor(u"soft_support", u"watchers_captured"), G::mapControl);
    EXPECT_EQ(riGoalCategoryFor(u"soft_support", u"last_hits"), std::nullopt);
    EXPECT_EQ(riGoalCategoryFor(u"carry", u"xpm"), std::nullopt);
    EXPECT_EQ(riGoalCategoryFor(u"jungle", u"kills"), std::nullopt);
    EXPECT_EQ(RiGoalCategoryX::label(G::objectiveFocus), "OBJ. FOCUS");
    // Goal categories are finer than the general ones, and each maps to the general category it
    // belongs to.
    EXPECT_EQ(RiGoalCategoryX::category(G::visionControl), RiCategory::supportContribution);
    EXPECT_TRUE(riLowerIsBetter(u"death_participation"));
    EXPECT_FALSE(riLowerIsBetter(u"kills"));
}

TEST(MiniGoalTracker, ResolvesEachGoalOfTheRun)
{
    // Seven matches: last hits hit once, kills twice, deaths five times; the last match recorded
    // nothing.
    QByteArray matches;
    for (int i = 0; i < 7; ++i) {
        // True for the first matches of the run, as many as asked for: hit(2) is true for i = 0
        // and 1.
        const auto hit = [i](int times) { return i < times ? "true" : "false"; };
        // The last match is added without a trailing comma, which would make the list invalid
        // JSON.
        matches += i == 6 ? QByteArray(R"({"hits":{}})")
                          : QByteArray(R"({"hits":{"last_hits":)") + hit(1) + R"(,"kills":)" + hit(2) +
                                R"(,"deaths":)" + hit(5) + "}},";
    }
    const MiniGoalRun run = riGoalsDocument(R"({"roles":{"offlane":[{"goals":["last_hits","kills","deaths","mystery"],
                                               "matches":[)" + matches + "]}]}}")
                                .latestRunFor(QStringLiteral("offlane"))
                                .value();
    ASSERT_EQ(run.gamesPlayed(), 7);
    // The sheet knows kills alone, so the other goals have to find their label elsewhere.
    const QList<RiStat> sheet{RiStat::noData(RiCategory::heroImpact, "kills", "Kills landed", "K")};

    // Goals come back in the order of the run's goal list, which is why they are addressed by
    // position below.
    const QList<RiMiniGoal> goals = _resolveGoals(run, MiniGoalRules{}, RiRole::offlane, sheet);
    ASSERT_EQ(goals.size(), 4);
    const RiMiniGoal &lastHits = goals[0];
    EXPECT_EQ(lastHits.label, "Last hits") << "the vocabulary without a sheet stat";
    EXPECT_EQ(lastHits.categoryLabel, "ECONOMY");
    EXPECT_EQ(lastHits.hits, 1);
    EXPECT_EQ(lastHits.target, 5);
    // Missed means the target is out of reach, not merely unmet: 1 + 3 = 4 is below 5.
    EXPECT_TRUE(lastHits.missed) << "1 hit + 3 games left < 5";
    EXPECT_FALSE(lastHits.achieved);
    // A match without a record is unset, not false, so it can be told apart from a goal that was
    // not hit.
    EXPECT_EQ(lastHits.perMatch,
              (QList<std::optional<bool>>{true, false, false, false, false, false, std::nullopt}));

    EXPECT_EQ(goals[1].label, "Kills landed") << "the sheet's label first";
    EXPECT_EQ(goals[1].hits, 2);
    // Two hits plus the three games left make exactly 5, so the target can still be reached.
    EXPECT_FALSE(goals[1].missed) << "still in progress";
    EXPECT_FALSE(goals[1].achieved);
    EXPECT_EQ(riSentenceText(goals[1].sentence), "Hit the benchmark for kills landed in 5 games");

    // The target is met after five matches; the later miss and the empty match do not undo it.
    EXPECT_EQ(goals[2].hits, 5);
    EXPECT_TRUE(goals[2].achieved);
    EXPECT_EQ(goals[2].sentence, riGoalSentence(5, "Deaths", u"deaths"));

    // For an unknown stat the key itself serves as the label, and the goal stays in the list
    // without a category.
    EXPECT_EQ(goals[3].label, "mystery");
    EXPECT_EQ(goals[3].categoryLabel, std::nullopt);
    EXPECT_EQ(goals[3].hits, 0);

    // Without a run the result is an empty list, even though the sheet has stats.
    EXPECT_TRUE(_resolveGoals(std::nullopt, MiniGoalRules{}, RiRole::offlane, sheet).isEmpty());
    // The target comes from the rules passed in, not from the run.
    EXPECT_EQ(_resolveGoals(run, MiniGoalRules{7, 2}, RiRole::offlane, sheet)[1].target, 2);
}

TEST(MiniGoalTracker, StateOfTheRolesTracker)
{
    const MiniGoalsDocument document = riGoalsDocument(R"({"roles": {
        "carry": [{"goals": ["kills"], "matches": [{}, {}, {}]}],
        "mid": [{"matches": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}]}],
        "offlane": []}})");
    // The flag outranks the document: when it is set, the state is unavailable even though this
    // role has a run.
    EXPECT_EQ(_miniGoalsState(document, true, RiRole::carry), RiMiniGoalsState::unavailable);
    EXPECT_EQ(_miniGoalsState(std::nullopt, true, RiRole::carry), RiMiniGoalsState::unavailable);
    // With the flag off, a missing document means it is still on its way.
    EXPECT_EQ(_miniGoalsState(std::nullopt, false, RiRole::carry), RiMiniGoalsState::loading);
    // An empty list of runs and a role missing from the document give the same state.
    EXPECT_EQ(_miniGoalsState(document, false, RiRole::offlane), RiMiniGoalsState::none);
    EXPECT_EQ(_miniGoalsState(document, false, RiRole::hardSupport), RiMiniGoalsState::none);
    // This document sets no rules, so the default length applies: three matches leave the run
    // open, while mid's ten complete it.
    EXPECT_EQ(_miniGoalsState(document, false, RiRole::carry), RiMiniGoalsState::running);
    EXPECT_EQ(_miniGoalsState(document, false, RiRole::mid), RiMiniGoalsState::complete);

    // Works on a copy with a run length of 3, where carry's same three matches are enough. The
    // length is therefore taken from the document's rules.
    MiniGoalsDocument shortRuns = document;
    shortRuns.rules.runLength = 3;
    EXPECT_EQ(_miniGoalsState(shortRuns, false, RiRole::carry), RiMiniGoalsState::complete);
}
