/*
 * Pins the decision rules behind the debrief: headline choice, team side, role, phase verdicts,
 * proof rows and key item placement. Most tests walk a table of literal inputs and expected
 * outputs, so a changed threshold shows up as one failing row. Phase stats enter as small JSON
 * strings and are parsed by the real model code, which ties the rules to the field names each role
 * uses. The helpers build takes and phases from scratch on each call, so no state passes between
 * tests.
 */
#include "core/theme/pga_debrief_styles.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/adapter/pga_v3_data_adapter.h"
#include "presentation/widgets/pga_v3/debrief/key_items/debrief_key_item_layout.h"
#include "presentation/widgets/pga_v3/debrief/pga_debrief_facts.h"
#include "presentation/widgets/pga_v3/debrief/phase_take/debrief_phase_rules.h"
#include "presentation/widgets/pga_v3/proof/pga_v3_radial_phase_score.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace kestrevan {
namespace {

// Text that does not parse to an object yields an empty QJsonObject rather than an error, so a
// typo in a table row shows up as missing stats, not as a parse failure.
QJsonObject debriefRulesJson(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Builds a take with placeholder texts. Only the key and score vary, and the score defaults to 0
// for tests that care only about which phase the key selects.
PgaV3PhaseTake debriefRulesTake(const char *key, double score = 0)
{
    PgaV3PhaseTake take{QString::fromLatin1(key), QStringLiteral("range"), QStringLiteral("Laning"), AiPhase{}};
    take.phase.score = score;
    return take;
}

QList<PgaV3PhaseTake> debriefRulesTakes(const QList<double> &scores)
{
    // Every take gets the same key, so only the order of the list can tell phraseFor which score
    // opened the match and which one closed it.
    QList<PgaV3PhaseTake> takes;
    for (double score : scores)
        takes.append(debriefRulesTake("0_10_min", score));
    return takes;
}

// --- Headline ------------------------------------------------------------------------------

TEST(PgaDebriefFactsTest, PhraseForTable)
{
    // plain has no defining statement, so its rows exercise the score rules. stated has one, and
    // its row repeats the scores and result of the first plain row to show that the statement wins
    // over them.
    PGADetailsModel plain;
    PGADetailsModel stated;
    stated.summary.definingStatement = QStringLiteral("Your blink timing won the match.");
    // A clear swing picks the phrase ahead of the result: 8.0 down to 5.9 is a strong opening even
    // in a win, and 4.0 up to 7.0 is a slow start even in a loss. A rise that stops at 5.5, or a
    // drop that starts there, falls back to won or lost. So do lists with one score or none. In
    // {0, 7.5, 5.0} the 0 is passed over as unscored; taken as the opening it would make the match
    // look like a rise.
    const struct {
        const PGADetailsModel *record;
        QList<double> scores;
        bool won;
        QString expected;
    } cases[] = {
        {&stated, {8.0, 6.0, 5.9}, true, QStringLiteral("Your blink timing won the match.")},
        {&plain, {8.0, 6.0, 5.9}, true, PgaDebriefFacts::kOpenedStrong},
        {&plain, {4.0, 7.0}, false, PgaDebriefFacts::kStartedSlow},
        {&plain, {4.0, 5.5}, true, PgaDebriefFacts::kWon},
        {&plain, {4.0, 5.5}, false, PgaDebriefFacts::kLost},
        {&plain, {5.5, 4.0}, false, PgaDebriefFacts::kLost},
        {&plain, {0, 7.5, 5.0}, false, PgaDebriefFacts::kOpenedStrong},
        {&plain, {9.0}, true, PgaDebriefFacts::kWon},
        {&plain, {2.0}, false, PgaDebriefFacts::kLost},
        {&plain, {}, false, PgaDebriefFacts::kLost},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PgaDebriefFacts::phraseFor(*c.record, debriefRulesTakes(c.scores), c.won), c.expected)
            << c.scores.size() << " scores, won " << c.won;
}

// One reading of playerTeam must drive both the order of the score and the chip, or the header
// could show one side's colours with the other side's kills.
TEST(PgaDebriefFactsTest, OneSideRuleDecidesScoreOrderAndChip)
{
    // Letter case does not matter for the team name. An empty team still gets a score order, with
    // the Dire score of 18 taken as its own, but no chip, so the two outputs differ only there.
    const struct {
        const char *team;
        qint64 own;
        qint64 enemy;
        PgaDebriefTeam chip;
    } cases[] = {
        {"Radiant", 31, 18, PgaDebriefTeam::radiant},
        {"radiant", 31, 18, PgaDebriefTeam::radiant},
        {"RADIANT", 31, 18, PgaDebriefTeam::radiant},
        {"Dire", 18, 31, PgaDebriefTeam::dire},
        {"", 18, 31, PgaDebriefTeam::none},
    };
    for (const auto &c : cases) {
        PGADetailsModel record;
        // The two scores differ on purpose: with equal values a swapped order would pass
        // unnoticed.
        record.generalMatchInfo.radiantScore = 31;
        record.generalMatchInfo.direScore = 18;
        record.heroSpecificInfo.playerTeam = QString::fromLatin1(c.team);
        const PgaDebriefFacts facts = PgaDebriefFacts::of(record);
        EXPECT_EQ(facts.ownScore, c.own) << c.team;
        EXPECT_EQ(facts.enemyScore, c.enemy) << c.team;
        EXPECT_EQ(facts.team, c.chip) << c.team;
    }
}

TEST(PgaDebriefFactsTest, WonAndRoleComeFromTheHero)
{
    PGADetailsModel record;
    record.heroSpecificInfo.result = QStringLiteral("WON");
    // Only actualPosition is filled at this point, so the role has to come from it: "pos 5" reads
    // as hard support.
    record.heroSpecificInfo.actualPosition = QStringLiteral("pos 5");
    EXPECT_TRUE(PgaDebriefFacts::of(record).won);
    EXPECT_EQ(PgaDebriefFacts::of(record).role, CoachRole::hardSupport);
    // Both positions are now set and disagree. The expected mid shows that position takes
    // precedence and actualPosition is just the fallback.
    record.heroSpecificInfo.position = QStringLiteral("mid");
    // A null result counts as not won, so there is no third, unknown outcome. The "WON" above
    // shows that the match ignores case.
    record.heroSpecificInfo.result = QString();
    EXPECT_FALSE(PgaDebriefFacts::of(record).won);
    EXPECT_EQ(PgaDebriefFacts::of(record).role, CoachRole::mid);
}

// --- Phase takes -----------------------------------------------------------------------------

TEST(DebriefPhaseRulesTest, VerdictAndRingTable)
{
    // Both lower bounds are inclusive: 7.0 is a keep and 5.0 a tighten. The raw score is compared,
    // not the printed one, so 6.99 prints as 7.0 yet stays at caution. A score of 0 splits the two
    // outputs: the verdict is the milder tighten while the ring takes the bad tone. Above 10 the
    // fill stops at 1.0, but the text still prints 11.5.
    const struct {
        double score;
        QString word;
        PgaDebriefTone verdict;
        PgaDebriefTone ring;
        double fill;
        QString printed;
    } cases[] = {
        {7.0, DebriefPhaseRules::kKeep, PgaDebriefTone::good, PgaDebriefTone::good, 0.7, "7.0"},
        {6.99, DebriefPhaseRules::kTighten, PgaDebriefTone::caution, PgaDebriefTone::caution, 0.699, "7.0"},
        {5.0, DebriefPhaseRules::kTighten, PgaDebriefTone::caution, PgaDebriefTone::caution, 0.5, "5.0"},
        {4.99, DebriefPhaseRules::kFix, PgaDebriefTone::bad, PgaDebriefTone::bad, 0.499, "5.0"},
        {0.0, DebriefPhaseRules::kTighten, PgaDebriefTone::caution, PgaDebriefTone::bad, 0.0, "0.0"},
        {11.5, DebriefPhaseRules::kKeep, PgaDebriefTone::good, PgaDebriefTone::good, 1.0, "11.5"},
    };
    const PgaDebriefStyle &st = pgaDebriefStyle();
    for (const auto &c : cases) {
        EXPECT_EQ(DebriefPhaseRules::verdictFor(c.score), (DebriefVerdict{c.word, c.verdict})) << c.score;
        EXPECT_EQ(PgaV3RadialPhaseScore::toneFor(c.score), c.ring) << c.score;
        EXPECT_DOUBLE_EQ(PgaV3RadialPhaseScore::fractionFor(c.score), c.fill) << c.score;
        PgaV3RadialPhaseScore ring(c.score);
        EXPECT_EQ(ring.scoreText(), c.printed) << c.score;
        EXPECT_EQ(ring.ring().color(), st.toneColor(c.ring)) << c.score;
        // A fill of 0 must draw no arc at all, so the 0.0 row expects false here although its ring
        // still has a tone.
        EXPECT_EQ(ring.ring().drawsArc(), c.fill > 0) << c.score;
    }
    // The loop compares the ring with toneColor itself and would pass with any palette. These
    // literals fix the actual colours.
    EXPECT_EQ(st.toneColor(PgaDebriefTone::good), 0xFF44D37Au);
    EXPECT_EQ(st.toneColor(PgaDebriefTone::caution), 0xFFF5C542u);
    EXPECT_EQ(st.toneColor(PgaDebriefTone::bad), 0xFFFF4D4Du);
}

TEST(DebriefPhaseRulesTest, JustificationFallsBackToTheScore)
{
    // 7.25 is exact in binary, so it is a true tie at one decimal. The expected 7.3 fixes rounding
    // up, where half-to-even would give 7.2.
    PgaV3PhaseTake take = debriefRulesTake("0_10_min", 7.25);
    take.label = QStringLiteral("Laning");
    EXPECT_EQ(DebriefPhaseRules::justificationFor(take), "Laning scored 7.3/10, your strongest stretch.");
    take.phase.score = 0;
    // A justification made only of spaces counts as missing, so the sentence built from the label
    // and score is used. Real text replaces that sentence and is trimmed at both ends.
    take.phase.scoreJustification = QStringLiteral("   ");
    EXPECT_EQ(DebriefPhaseRules::justificationFor(take), "Laning scored 0.0/10, room to grow.");
    take.phase.scoreJustification = QStringLiteral("  Clean lane.  ");
    EXPECT_EQ(DebriefPhaseRules::justificationFor(take), "Clean lane.");
}

// The role and phase go in with the JSON because they decide which field names are read: deaths in
// the first ten minutes are deaths_10 for a carry but deaths_at_10 for a mid.
PhaseData debriefRulesPhase(const char *json, const char *role, MatchPhase phase)
{
    return PhaseData::fromJson(debriefRulesJson(json), QString::fromLatin1(role), phase);
}

TEST(DebriefPhaseRulesTest, StrengthAndConcernTable)
{
    using Row = std::optional<DebriefProofRow>;
    // Decodes as UTF-8 because some expected values hold an em dash, which fromLatin1 would turn
    // into three wrong characters. A nullopt in the table means that no row is shown at all,
    // unlike a row whose value is a dash.
    const auto row = [](const char *name, const char *value) {
        return Row(DebriefProofRow{QString::fromUtf8(name), QString::fromUtf8(value)});
    };
    // setUp runs on a fresh hero and on the take's phase just before the rule is called, so a row
    // can add hero totals or server findings that the stats JSON cannot carry.
    struct Case {
        const char *what;
        const char *key;
        const char *stats;
        const char *role;
        std::function<void(HeroSpecificInfo &, AiPhase &)> setUp;
        Row strength;
        Row concern;
    };
    // Strength depends on the phase: last hits, then GPM, then hero damage. The hero's own 61 last
    // hits beat the 48 in the stats, and a missing count shows a dash. For concerns, a net worth
    // deficit comes before deaths in laning, and two deaths come before a GPM gap in the middle
    // phase, where a single death is let through. Limits are strict and tested before rounding:
    // 0.5 participation passes and 0.42 does not, while an impact of 49.6 is a concern that prints
    // as 50.
    const Case cases[] = {
        {"laning carry lh_10", "0_10_min", R"({"lh_10": 48})", "carry", [](HeroSpecificInfo &, AiPhase &) {},
         row("Last hits @ 10", "48"), std::nullopt},
        {"laning own last hits win", "0_10_min", R"({"lh_10": 48})", "carry",
         [](HeroSpecificInfo &h, AiPhase &) { h.lastHitsAt10 = 61; }, row("Last hits @ 10", "61"), std::nullopt},
        {"laning no last hits", "0_10_min", "{}", "mid", [](HeroSpecificInfo &, AiPhase &) {},
         row("Last hits @ 10", "\u2014"), std::nullopt},
        {"nw deficit", "0_10_min", R"({"deaths_10": 2})", "carry",
         [](HeroSpecificInfo &h, AiPhase &) { h.netWorthDifferenceAt10 = -1200; }, row("Last hits @ 10", "\u2014"),
         row("NW deficit @ 10", "-1200")},
        {"no deficit, deaths", "0_10_min", R"({"deaths_10": 2})", "carry", [](HeroSpecificInfo &, AiPhase &) {},
         row("Last hits @ 10", "\u2014"), row("Deaths", "2")},
        {"laning gpm gap", "0_10_min", R"({"gpm_diff": -12.4})", "carry", [](HeroSpecificInfo &, AiPhase &) {},
         row("Last hits @ 10", "\u2014"), row("GPM deficit", "-12")},
        {"mid one death carry gap", "10_30_min", R"({"deaths_10_30": 1, "gpm_diff": -35.6})", "carry",
         [](HeroSpecificInfo &h, AiPhase &) { h.gpm = 512; }, row("GPM", "512"), row("GPM deficit", "-36")},
        {"mid two deaths", "10_30_min", R"({"deaths_10_30": 2, "gpm_diff": -35.6})", "carry",
         [](HeroSpecificInfo &, AiPhase &) {}, row("GPM", "0"), row("Deaths", "2")},
        {"mid role gap", "10_30_min", R"({"gpm_diff_vs_opponent": -20})", "mid", [](HeroSpecificInfo &, AiPhase &) {},
         row("GPM", "0"), row("GPM deficit", "-20")},
        {"teamfight 0.5", "10_30_min", "{}", "offlane",
         [](HeroSpecificInfo &h, AiPhase &) { h.teamfightParticipation = 0.5; }, row("GPM", "0"), std::nullopt},
        {"teamfight 0.42", "10_30_min", "{}", "offlane",
         [](HeroSpecificInfo &h, AiPhase &) { h.teamfightParticipation = 0.42; }, row("GPM", "0"),
         row("Teamfight %", "42%")},
        {"late impact 50", "30_plus_min", R"({"teamfight_impact": 50})", "carry",
         [](HeroSpecificInfo &h, AiPhase &) { h.heroDamage = 23400; }, row("Hero damage", "23.4k"), std::nullopt},
        {"late impact 49.6", "30_plus_min", R"({"teamfight_impact": 49.6})", "carry",
         [](HeroSpecificInfo &, AiPhase &) {}, row("Hero damage", "0"), row("Teamfight impact", "50")},
        {"late deaths", "30_plus_min", R"({"deaths_30_plus": 3, "teamfight_impact": 10})", "carry",
         [](HeroSpecificInfo &, AiPhase &) {}, row("Hero damage", "0"), row("Deaths", "3")},
        {"server key stat and concern", "10_30_min", R"({"deaths_10_30": 4})", "carry",
         [](HeroSpecificInfo &, AiPhase &p) {
             // Server findings replace the computed rows, even with four deaths in the stats, and
             // underscores in their names become spaces. The two kinds treat an empty name
             // differently: a nameless concern falls back to the computed one, while a nameless
             // key stat is still shown.
             p.keyStat = AiKeyStat{{}, QStringLiteral("stacked_camps"), QStringLiteral("9")};
             p.concern = AiConcern{QStringLiteral("lost_lane"), QStringLiteral("yes"), {}};
         },
         row("stacked camps", "9"), row("lost lane", "yes")},
        {"empty concern name falls back", "10_30_min", R"({"deaths_10_30": 4})", "carry",
         [](HeroSpecificInfo &, AiPhase &p) { p.concern = AiConcern{QString(), QStringLiteral("x"), {}}; },
         row("GPM", "0"), row("Deaths", "4")},
        {"empty key stat name still shows", "10_30_min", "{}", "carry",
         [](HeroSpecificInfo &, AiPhase &p) { p.keyStat = AiKeyStat{{}, QString(), QStringLiteral("7")}; },
         row("", "7"), std::nullopt},
        {"empty phase", "30_plus_min", R"({"Empty": "Match ended before this phase"})", "carry",
         [](HeroSpecificInfo &, AiPhase &) {}, row("Hero damage", "0"), std::nullopt},
        {"unknown key", "overtime", R"({"deaths_30_plus": 3})", "carry", [](HeroSpecificInfo &, AiPhase &) {},
         std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        PgaV3PhaseTake take = debriefRulesTake(c.key);
        HeroSpecificInfo hero;
        c.setUp(hero, take.phase);
        // The stats are parsed for the phase that the take's key maps to, so a row cannot pair a
        // key with another phase's fields. The unknown key "overtime" goes through this mapping
        // too and must end with neither row.
        const PhaseData phase = debriefRulesPhase(c.stats, c.role, DebriefPhaseRules::statsPhaseFor(take.key));
        const DebriefProofStats proof = DebriefPhaseRules::strengthAndConcern(take, hero, phase);
        EXPECT_EQ(proof.strength, c.strength) << c.what;
        EXPECT_EQ(proof.concern, c.concern) << c.what;
    }
}

TEST(DebriefPhaseRulesTest, DeathsForPhaseByRoleClass)
{
    // Carry, mid, offlane and soft support rows use a deaths field tied to the phase, while hard
    // support reads KDA_info.deaths in all three phases. Missing fields and a phase marked "Empty"
    // both count as 0 deaths.
    const struct {
        const char *role;
        const char *json;
        MatchPhase phase;
        qint64 deaths;
    } cases[] = {
        {"carry", R"({"deaths_10": 1})", MatchPhase::Minutes0To10, 1},
        {"carry", R"({"deaths_10_30": 2})", MatchPhase::Minutes10To30, 2},
        {"carry", R"({"deaths_30_plus": 3})", MatchPhase::Minutes30Plus, 3},
        {"carry", "{}", MatchPhase::Minutes10To30, 0},
        {"mid", R"({"deaths_at_10": 4})", MatchPhase::Minutes0To10, 4},
        {"offlane", R"({"deaths_10_30": 5})", MatchPhase::Minutes10To30, 5},
        {"soft_support", R"({"deaths_30_plus": 6})", MatchPhase::Minutes30Plus, 6},
        {"hard_support", R"({"KDA_info": {"deaths": 7}})", MatchPhase::Minutes0To10, 7},
        {"hard_support", R"({"KDA_info": {"deaths": 8}})", MatchPhase::Minutes10To30, 8},
        {"hard_support", R"({"KDA_info": {"deaths": 9}})", MatchPhase::Minutes30Plus, 9},
        {"hard_support", "{}", MatchPhase::Minutes30Plus, 0},
        {"carry", R"({"Empty": "Match ended before this phase"})", MatchPhase::Minutes30Plus, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DebriefPhaseRules::deathsForPhase(debriefRulesPhase(c.json, c.role, c.phase), c.phase), c.deaths)
            << c.role << " " << c.json;
}

// --- Key item timeline -----------------------------------------------------------------------

TEST(DebriefKeyItemLayoutTest, PlacementTable)
{
    // A time maps to time / length * axis, and neighbours are kept 54 apart: two items at 600 of
    // 1200 land on 250 and 304. Ten items cannot fit on an axis of 300, so spacing holds from the
    // right end, 300, 246 and on down to 30; the next would be -24, so the remaining four share 0.
    // Times outside the match are clamped to the ends, and a length of 0 gives no positions.
    const struct {
        const char *what;
        QList<qint64> times;
        qint64 length;
        double axis;
        QList<double> expected;
    } cases[] = {
        {"ten early items", {30, 33, 36, 40, 43, 46, 50, 53, 56, 60}, 2400, 300,
         {0, 0, 0, 0, 30, 84, 138, 192, 246, 300}},
        {"last second on the axis end", {2400}, 2400, 500, {500}},
        {"same second with room", {600, 600}, 1200, 500, {250, 304}},
        {"past the end and before the start", {-30, 5000}, 2400, 500, {0, 500}},
        {"no length", {10}, 0, 500, {}},
    };
    for (const auto &c : cases) {
        const QList<double> x = DebriefKeyItemLayout::positions(c.times, c.length, c.axis);
        // ASSERT rather than EXPECT, because the loop below indexes both lists and must not run
        // when their sizes differ.
        ASSERT_EQ(x.size(), c.expected.size()) << c.what;
        for (qsizetype k = 0; k < x.size(); ++k)
            EXPECT_NEAR(x[k], c.expected[k], 1e-9) << c.what << " item " << k;
    }
    // The axis is 48 shorter than the strip, which leaves room for an icon whose left edge sits at
    // the very end. A strip of 48 leaves nothing, and a match without a length has no scale, so
    // both give nullopt instead of 0.
    EXPECT_EQ(DebriefKeyItemLayout::axisLength(548, 2400), 500);
    EXPECT_EQ(DebriefKeyItemLayout::axisLength(48, 2400), std::nullopt);
    EXPECT_EQ(DebriefKeyItemLayout::axisLength(548, 0), std::nullopt);
}

TEST(DebriefKeyItemLayoutTest, MarkersClockAndSummary)
{
    // A marker appears only when the match runs past its minute. At exactly 600 or 1800 seconds it
    // would sit on the end of the axis, so it is left out.
    EXPECT_EQ(DebriefKeyItemLayout::markerMinutes(600), QList<int>{});
    EXPECT_EQ(DebriefKeyItemLayout::markerMinutes(601), QList<int>{10});
    EXPECT_EQ(DebriefKeyItemLayout::markerMinutes(1800), QList<int>{10});
    EXPECT_EQ(DebriefKeyItemLayout::markerMinutes(1801), (QList<int>{10, 30}));
    EXPECT_EQ(DebriefKeyItemLayout::fmt(65), "01:05");
    EXPECT_EQ(DebriefKeyItemLayout::fmt(2712), "45:12");
    // Minutes do not roll over into hours, so 6000 seconds stays 100:00.
    EXPECT_EQ(DebriefKeyItemLayout::fmt(6000), "100:00");
    EXPECT_EQ(DebriefKeyItemLayout::fmt(-5), "00:55");
    EXPECT_EQ(DebriefKeyItemLayout::summary({}), "");
    // The later item is listed first on purpose: first and last are found by time, not by position
    // in the list.
    EXPECT_EQ(DebriefKeyItemLayout::summary({{"b", 2712, 2, 1}, {"a", 65, 1, 1}}),
              QString::fromUtf8("FIRST @ 01:05 \u00B7 LAST @ 45:12"));
}

} // namespace
} // namespace kestrevan
