/*
 * Checks the metrics section of a role: which metrics class the role selects, how values are
 * converted or refused, and the exact text written back. Tests read through readRoleWise, then
 * either look at one class's members through metricsAs or compare the output of toJson. Absent
 * scores, optional blocks and label metadata each have their own rule for being written, and the
 * row table in the middle pins them role by role.
 */
#include "data/models/pga_detailed/core_role_metrics.h"
#include "data/models/pga_detailed/role_wise_metrics.h"
#include "data/models/pga_detailed/support_role_metrics.h"

#include "core/utils/json_errors.h"
#include "core/utils/json_order_index.h"
#include "console_capture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace kestrevan {
namespace {

// The role text selects the metrics class. As the parsed object has sorted keys, the index built
// from the same text supplies the source order.
RoleWiseMetricsModel readRoleWise(const QByteArray &text, const QString &role = QStringLiteral("carry"))
{
    return RoleWiseMetricsModel::fromJson(QJsonDocument::fromJson(text).object(), role, JsonOrderIndex::fromJson(text));
}

QByteArray writtenRoleWise(const QByteArray &text, const QString &role)
{
    return readRoleWise(text, role).toJson().toJson();
}

// Throws when the model holds another class, so a wrong selection fails the test instead of
// dereferencing null. The reference points into an object held by the model; with a temporary
// model, use it within the same expression.
template <typename Metrics> const Metrics &metricsAs(const RoleWiseMetricsModel &model)
{
    const auto *metrics = dynamic_cast<const Metrics *>(model.metrics.get());
    if (!metrics)
        throw std::logic_error("another metrics class");
    return *metrics;
}

TEST(RoleWiseMetricsTest, EarlyGameImpactIsNeverNegative)
{
    // -0.4 is raised to 0.0 and 2 stays 2.0, while an absent score remains unset and is not turned
    // into 0.
    EXPECT_EQ(metricsAs<CoreRoleMetrics>(readRoleWise(R"({"early_game_impact_score": -0.4})")).earlyGameImpactScore, 0.0);
    EXPECT_EQ(metricsAs<CoreRoleMetrics>(readRoleWise(R"({"early_game_impact_score": 2})")).earlyGameImpactScore, 2.0);
    EXPECT_EQ(metricsAs<CoreRoleMetrics>(readRoleWise("{}")).earlyGameImpactScore, std::nullopt);
    // JSON has no NaN, so the helper is called directly. NaN has to pass through: std::max(0.0, x)
    // would return 0.0 for it, as comparisons with NaN are false.
    EXPECT_TRUE(std::isnan(*_nonNegativeDouble(std::nan(""))));
}

// The Scorecard walks the written form: key order and which absent keys come as null decide its rows.
TEST(RoleWiseMetricsTest, WrittenKeysAndNulls)
{
    struct Row {
        const char *role;
        QByteArray json;
        QByteArray written;
    };
    // Core roles write their four scores as null when absent, but rune_control and metadata only
    // when given. hard_support leaves out what is absent, so {} stays {}; there a "vision" or
    // "dewarding" that is not an object is dropped without an error, and 4.9 camps become 4.
    // soft_support mixes both ways, with three scores as null and the blocks left out. Once a
    // block of counters is present, its missing counters are written as 0, as in rune_control.
    const Row rows[] = {
        {"carry", "{}",
         R"({"scaling_and_farming_efficiency_score":null,"relative_core_impact_score":null,"resilience_score":null,"early_game_impact_score":null})"},
        {"mid", R"({"rune_control": {"total_power_runes": 2}, "resilience_score": 3, "metadata": {}})",
         R"({"scaling_and_farming_efficiency_score":null,"relative_core_impact_score":null,"resilience_score":3.0,"early_game_impact_score":null,)"
         R"("rune_control":{"total_bounty_runes":0,"total_power_runes":2,"total_water_runes":0},"metadata":{}})"},
        {"hard_support", "{}", "{}"},
        {"hard_support", R"({"survival_score": {"raw": 1.2}, "camps_stacked": 4.9, "vision": [1], "dewarding": 3})",
         R"({"camps_stacked":4,"survival_score":{"raw":1.2}})"},
        {"hard_support",
         R"({"dewarding": {"total_dewards": 2, "sentry_effectiveness": {"observers_killed": {"my_kills": 1}}}, "watchers_captured": 1})",
         R"({"dewarding":{"total_dewards":2,"sentry_effectiveness":{"total_observers_revealed":0,)"
         R"("observers_killed":{"my_kills":1,"ally_kills":0}}},"watchers_captured":1})"},
        {"soft_support", "{}", R"({"gank_participation":null,"tempo_setting_score":null,"resilience_score":null})"},
        {"soft_support",
         R"({"vision": {"obs_placed": 4}, "roaming_impact": {"kills": 2}, "hero_healing_provided": {"healing": 300}, "gank_participation": 0.5})",
         R"({"gank_participation":0.5,"tempo_setting_score":null,"roaming_impact":{"kills":2,"assists":0},"resilience_score":null,)"
         R"("hero_healing_provided":{"healing":300},"vision":{"dust_purchased":0,"gem_purchased":0,"obs_dewarded":0,)"
         R"("obs_placed":4,"sen_placed":0,"smoke_used":0}})"},
    };
    for (const Row &row : rows) {
        // The checks below stream no text of their own, so the trace is what names the failing
        // row.
        SCOPED_TRACE(row.json.constData());
        const QString role = QString::fromLatin1(row.role);
        EXPECT_EQ(writtenRoleWise(row.json, role), row.written);
        const RoleWiseMetricsModel read = readRoleWise(row.json, role);
        // A null in the output must read back as an unset value, or the models would differ.
        EXPECT_EQ(readRoleWise(read.toJson().toJson(), role), read);
    }
}

TEST(RoleWiseMetricsTest, MetadataLabelsByLowerCasedKey)
{
    const RoleWiseMetricsModel model = readRoleWise(
        R"({"metadata": {"_description": "Scores", "GPM_Score": {"display_name": "GPM", "_description": "Gold per minute",)"
        R"( "Sub": {"display_name": "Part"}}, "loose": "text"}})");
    // The lines below dereference the metadata and later its children, so each is asserted before
    // use.
    ASSERT_TRUE(model.metadata);
    EXPECT_EQ(model.metadata->description, "Scores");
    // "loose" holds a text and not an object, so it gets no entry and is missing from the output
    // too.
    EXPECT_EQ(model.metadata->details.keys(), QStringList{"gpm_score"});
    const MetaDetail *gpm = model.metadata->details.value(u"gpm_score");
    ASSERT_TRUE(gpm);
    EXPECT_EQ(gpm->toolTip, "Gold per minute");
    ASSERT_TRUE(gpm->children);
    EXPECT_EQ(gpm->children->keys(), QStringList{"sub"});
    const QByteArray written = model.toJson().toJson();
    // Only the end is compared, since the four core scores come first as nulls. Sub has no tip of
    // its own and gets an empty one, not its parent's.
    EXPECT_TRUE(written.endsWith(R"("metadata":{"_description":"Scores","gpm_score":{"display_name":"GPM",)"
                                 R"("tool_tip":"Gold per minute","sub":{"display_name":"Part","tool_tip":""}}}})"))
        << written.constData();
    EXPECT_FALSE(written.contains("loose"));
    // Null leaves the metadata unset, unlike an empty object, which is kept and written as {}.
    EXPECT_FALSE(readRoleWise(R"({"metadata": null})").metadata);
}

TEST(RoleWiseMetricsTest, WrongTypesFailTheRead)
{
    // Values inside a block are strict at any depth tried here, down to my_kills three levels in,
    // although hard_support forgives a dewarding block that is itself of the wrong type. Metadata
    // that is a list is refused, whereas the metadata of a single match phase accepts a number in
    // its place.
    const std::pair<const char *, QByteArray> failing[] = {
        {"carry", R"({"resilience_score": "7"})"},
        {"hard_support", R"({"dewarding": {"sentry_effectiveness": {"observers_killed": {"my_kills": "1"}}}})"},
        {"hard_support", R"({"camps_stacked": "4"})"},
        {"soft_support", R"({"vision": {"obs_placed": true}})"},
        {"carry", R"({"metadata": []})"},
        {"carry", R"({"metadata": {"_description": 3}})"},
        {"carry", R"({"metadata": {"x": {"display_name": 1}}})"},
        {"carry", R"({"metadata": {"x": {"tool_tip": []}}})"},
    };
    for (const auto &[role, json] : failing)
        EXPECT_THROW(readRoleWise(json, QString::fromLatin1(role)), JsonTypeError) << json.constData();
}

TEST(RoleWiseMetricsTest, UnmatchedRoleFallsBackToCoreWithALine)
{
    // The capture has to exist before the read, because the line is printed while the role is
    // being matched.
    test::ConsoleCapture console;
    // The role is reported as 'support', so case and spaces, even the inner one, are removed
    // before matching. Even then it equals neither soft_support nor hard_support and gets the core
    // class.
    EXPECT_TRUE(dynamic_cast<const CoreRoleMetrics *>(readRoleWise("{}", QStringLiteral(" Sup Port ")).metrics.get()));
    // The whole list is compared, so the fallback must print this line once and nothing else.
    EXPECT_EQ(console.lines(),
              QStringList{"[PGA] DEBUG RoleWiseMetrics: Role 'support' did not match any. Defaulting to CoreRoleMetrics."});
}

} // namespace
} // namespace kestrevan
