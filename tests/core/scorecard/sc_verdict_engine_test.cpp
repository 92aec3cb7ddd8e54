/*
 * Pins down how a score key and its value become a verdict, and which caption text a key gets. The
 * verdict tests are tables: one checks tone, label and percent or the absence of a verdict,
 * another walks values across the band limits, and a third feeds in NaN. The tone comes from the
 * value on its key's own scale, while the percent is the same reading stretched to a meter and
 * held between 3 and 100. The caption test is separate and covers the lookup by the last part of a
 * dotted key.
 */
#include "core/scorecard/sc_caption.h"
#include "core/scorecard/sc_verdict_engine.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrevan {
namespace {

// Every graded example: key, value, benchmark → tone, label and percent, or no verdict.
TEST(ScVerdictEngineTest, GradesTheExamples)
{
    using T = ScVerdictTone;
    // An empty verdict means the engine must give none, which is a different result from a weak
    // one. The key is UTF-16 text and is turned into a QString in the loop.
    struct Row {
        const char16_t *key;
        std::optional<double> value;
        std::optional<double> bench;
        std::optional<ScVerdict> verdict;
    };
    // Wraps the verdict in an optional so that graded rows and std::nullopt rows fit the same
    // column.
    const auto vd = [](T tone, const char *label, double percent) {
        return std::optional<ScVerdict>(ScVerdict{tone, QString::fromUtf8(label), percent});
    };
    // The percent depends on the scale: a 0–5 score is divided by 5 (2.9 gives 58), an efficiency
    // ratio is multiplied by 50 so that 1.0 sits mid-meter, and survival_score divides the
    // benchmark by the value, so fewer is better (5 / 4 = 1.25 gives 62.5). Participation up to 1
    // is a fraction, so 1 gives 100 while 1.5 falls to the floor of 3. Keys are case-sensitive:
    // gpm_efficiency gets no verdict.
    const Row rows[] = {
        {u"combat_score", 80, {}, vd(T::elite, "Elite", 80)},
        {u"combat_score", 75, {}, vd(T::elite, "Elite", 75)},
        {u"combat_score", 74.9, {}, vd(T::good, "Strong", 74.9)},
        {u"kill_participation", 0.6, {}, vd(T::good, "Strong", 60)},
        {u"kill_participation", 1, {}, vd(T::elite, "Elite", 100)},
        // Above 1 the value is a percentage already: 1.5 %.
        {u"kill_participation", 1.5, {}, vd(T::weak, "Needs work", 3)},
        {u"teamfight_participation", 45, {}, vd(T::onpar, "On par", 45)},
        {u"gank_participation", 0.455, {}, vd(T::onpar, "On par", 45.5)},
        {u"tempo_setting_score", 0.5, {}, vd(T::onpar, "On par", 50)},
        {u"tempo_setting_score", 2, {}, vd(T::elite, "Elite", 100)},
        {u"early_game_impact_score", 4, {}, vd(T::elite, "Elite", 80)},
        {u"objective_score", 2.9, {}, vd(T::onpar, "On par", 58)},
        {u"damage_output_efficiency_score", 1, {}, vd(T::below, "Below par", 20)},
        {u"scaling_and_farming_efficiency_score", 7, {}, vd(T::elite, "Elite", 100)},
        {u"relative_core_impact_score", -2, {}, vd(T::weak, "Needs work", 3)},
        {u"resilience_score", 0.4, {}, vd(T::weak, "Needs work", 8)},
        {u"resilience_score", 0, {}, vd(T::weak, "Needs work", 3)},
        {u"GPM_efficiency", 1.0, {}, vd(T::onpar, "On par", 50)},
        {u"GPM_efficiency", 2.5, {}, vd(T::elite, "Elite", 100)},
        {u"XPM_efficiency", 1.12, {}, vd(T::good, "Strong", 56)},
        {u"XPM_efficiency", 0.7, {}, vd(T::below, "Below par", 35)},
        {u"survival_score", 4, 5, vd(T::good, "Strong", 62.5)},
        {u"survival_score", 5, 5, vd(T::onpar, "On par", 50)},
        {u"survival_score", 2, 0, vd(T::weak, "Needs work", 3)},
        // The band reads the ratio unclamped (10); the meter is full.
        {u"survival_score", 1, 10, vd(T::elite, "Elite", 100)},
        {u"survival_score", 0, 5, std::nullopt},
        {u"survival_score", -1, 5, std::nullopt},
        {u"survival_score", 4, {}, std::nullopt},
        {u"hero_damage", 1200, {}, std::nullopt},
        {u"gpm_efficiency", 1.3, {}, std::nullopt},
        {u"combat_score", std::nullopt, {}, std::nullopt},
        {u"survival_score", std::nullopt, 5, std::nullopt},
        {u"", 3, {}, std::nullopt},
    };
    for (const Row &row : rows) {
        const QString key = QString::fromUtf16(row.key);
        // Names the row in a failure message, since the assertions are shared by the whole table.
        // -999 merely stands for an absent number in that text.
        SCOPED_TRACE(testing::Message() << key.toStdString() << " " << row.value.value_or(-999) << " bench "
                                        << row.bench.value_or(-999));
        const std::optional<ScVerdict> got =
            ScVerdictEngine::forScoreKey(key, row.value, {.bench = row.bench});
        // Presence is compared first because the checks below dereference both optionals; a
        // mismatch ends the test here.
        ASSERT_EQ(got.has_value(), row.verdict.has_value());
        if (!got)
            continue;
        EXPECT_EQ(got->tone, row.verdict->tone);
        EXPECT_EQ(got->label, row.verdict->label);
        EXPECT_DOUBLE_EQ(got->percent, row.verdict->percent);
        // These bounds hold whatever the row says, so a new row with a percent outside 3 to 100
        // fails even if the engine agrees with it.
        EXPECT_GE(got->percent, 3);
        EXPECT_LE(got->percent, 100);
    }
}

// Each scale's thresholds belong to the higher band; just under one falls to the next.
TEST(ScVerdictEngineTest, ThresholdsBelongToTheHigherBand)
{
    using T = ScVerdictTone;
    // Holds no benchmark and no percent, as these rows are about the choice of band alone.
    struct Row {
        const char16_t *key;
        double value;
        T tone;
    };
    // The rows straddle limits on three scales: 3, 2 and 1 for the 0–5 scores, 55, 40 and 25 for
    // the 0–100 score, and 1.4, 1.12, 0.9 and 0.7 for the efficiency ratios. For example 1 is
    // still below par, but 0.999 is weak.
    const Row rows[] = {
        {u"objective_score", 3, T::good},     {u"objective_score", 2.999, T::onpar},
        {u"objective_score", 2, T::onpar},    {u"objective_score", 1, T::below},
        {u"objective_score", 0.999, T::weak}, {u"combat_score", 55, T::good},
        {u"combat_score", 40, T::onpar},      {u"combat_score", 39.9, T::below},
        {u"combat_score", 25, T::below},      {u"combat_score", 24.9, T::weak},
        {u"GPM_efficiency", 1.4, T::elite},   {u"GPM_efficiency", 1.12, T::good},
        {u"GPM_efficiency", 0.9, T::onpar},   {u"GPM_efficiency", 0.8999, T::below},
        {u"GPM_efficiency", 0.7, T::below},   {u"GPM_efficiency", 0.6999, T::weak},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << QString::fromUtf16(row.key).toStdString() << " " << row.value);
        // The options are left out, so no benchmark is given; these scales do not need one.
        const auto got = ScVerdictEngine::forScoreKey(QString::fromUtf16(row.key), row.value);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->tone, row.tone);
    }
}

// A value that is not a number still gives a meter that is never empty.
TEST(ScVerdictEngineTest, NotANumberIsWeakWithTheSmallestMeter)
{
    // Comparisons such as >= are false for NaN, so it reaches no band limit and ends in the lowest
    // band.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto combat = ScVerdictEngine::forScoreKey(u"combat_score", nan);
    ASSERT_TRUE(combat);
    EXPECT_EQ(combat->tone, ScVerdictTone::weak);
    EXPECT_DOUBLE_EQ(combat->percent, 3);
    // The two operands of the survival ratio differ: a NaN value gives no verdict, like 0 or a
    // negative value, whereas a NaN benchmark is still graded and gets the floor of 3.
    EXPECT_FALSE(ScVerdictEngine::forScoreKey(u"survival_score", nan, {.bench = 5}));
    const auto survival = ScVerdictEngine::forScoreKey(u"survival_score", 4, {.bench = nan});
    ASSERT_TRUE(survival);
    EXPECT_DOUBLE_EQ(survival->percent, 3);
}

TEST(ScCaptionTest, FindsTheCaptionOfAKey)
{
    // The key is optional because an absent key and an empty one are both valid input, and both
    // yield an empty caption.
    struct Row {
        std::optional<QString> key;
        const char *caption;
    };
    // The text after the last dot is what counts: a.b.sen_placed is looked up as sen_placed, and a
    // trailing dot leaves nothing to look up. Matching is exact, so Kills finds nothing although
    // kills does.
    const Row rows[] = {
        {QStringLiteral("vision.obs_placed"), "Observer wards placed for vision"},
        {QStringLiteral("roaming_impact.kills"), "Kills made while roaming"},
        {QStringLiteral("kills"), "Enemy heroes you finished off"},
        {QStringLiteral("a.b.sen_placed"), "Sentry wards placed for detection"},
        {QStringLiteral("early_game_impact_score"), "Lane winning & early aggression (0\u20135)"},
        {QStringLiteral("combat_score"), "All-round fight contribution (0\u2013100)"},
        {QStringLiteral("tempo_setting_score"), "How much you set the game's pace (0\u20131)"},
        {QStringLiteral("obs_placed."), ""},
        {QStringLiteral("vision.unknown"), ""},
        {QStringLiteral("Kills"), ""},
        {QString(), ""},
        {std::nullopt, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key.value_or(QStringLiteral("<absent>")).toStdString());
        // The view borrows the characters of row.key, which stays alive in the table for the whole
        // call.
        const std::optional<QStringView> key = row.key ? std::optional<QStringView>(*row.key) : std::nullopt;
        // QString treats null and empty strings as equal, so "" matches either form of an empty
        // caption.
        EXPECT_EQ(scCaption(key), QString::fromUtf8(row.caption));
    }
}

} // namespace
} // namespace kestrevan
