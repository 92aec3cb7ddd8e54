/*
 * Checks the fixed tables behind the role sheets: which stats a role may show, how they are sorted
 * into the sectors of its performance web, how a sorted list is cut into category runs, and which
 * explanation belongs to a stat. Sizes, first and last keys and some full texts are written out,
 * so an edit to a table has to be repeated here on purpose. Grouping is tested with bare
 * placeholder stats, because it goes by key and category and not by whether a stat was judged.
 */
#include "data/models/role_insights/role_stat_tables.h"
#include "data/models/role_insights/stat_rubrics.h"

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// The score serves as a mark to tell two stats with the same key apart. The default category is
// good enough where grouping goes by key.
RiStat riTableStat(const QString &key, RiCategory category = RiCategory::otherStats, double score = 0)
{
    RiStat stat = RiStat::noData(category, key, key, key);
    stat.score = score;
    return stat;
}

// Titles come back in group order, so one comparison shows both which groups exist and how they
// are arranged.
QStringList riTableTitles(const QList<RiPerfGroupStats> &groups)
{
    QStringList titles;
    for (const RiPerfGroupStats &group : groups)
        titles.append(group.group.title);
    return titles;
}

} // namespace

TEST(RoleStatTables, AllowlistsShareTheirHeadAndLeaveOutTowerDamage)
{
    // Carry is the yardstick for the other roles: the first 23 keys are common to them, which
    // leaves 29 - 23 = 6 of its own for carry and 3 for hard support.
    const QStringList &carry = riRoleStatAllowlist(RiRole::carry);
    EXPECT_EQ(carry.size(), 29);
    EXPECT_EQ(carry.first(), "net_worth");
    EXPECT_EQ(carry.last(), "gpm_efficiency");
    EXPECT_EQ(riRoleStatAllowlist(RiRole::hardSupport).size(), 26);
    for (const RiRole role : RiRoleX::all()) {
        EXPECT_EQ(riRoleStatAllowlist(role).mid(0, 23), carry.mid(0, 23));
        EXPECT_FALSE(riRoleStatAllowlist(role).contains("tower_damage"));
    }
    // Order counts as well as content, since placeholders are filled in following the allowlist.
    EXPECT_EQ(riRoleStatAllowlist(RiRole::mid).mid(23),
              (QStringList{"last_hits_at_10", "net_worth_at_10", "tower_take_down_time", "runes_secured_pct",
                           "net_worth_difference_at_10", "gpm_efficiency"}));
}

TEST(RoleStatTables, PerfGroupsTakeTheWardAliasAndLeaveOutEmptyGroups)
{
    // Four stats go in and three come out: the long ward key is accepted in the slot of the short
    // one, and tower damage belongs to no sector of this role. Sectors left without a stat
    // disappear.
    const QList<RiStat> stats{riTableStat("deaths"), riTableStat("observer_wards_placed"), riTableStat("smoke_used"),
                              riTableStat("tower_damage")};
    const QList<RiPerfGroupStats> grouped = riPerfGroupedStats(RiRole::softSupport, stats);
    ASSERT_EQ(riTableTitles(grouped), (QStringList{"Survival", "Support Contribution"}));
    EXPECT_EQ(grouped[0].stats, QList<RiStat>{stats[0]});
    EXPECT_EQ(grouped[1].stats, (QList<RiStat>{stats[1], stats[2]})) << "at the place of obs_placed";
    EXPECT_EQ(grouped[1].group.color, 0xFFE0C341u);

    // The short key wins over its alias target; of a repeated key the later stat.
    const QList<RiPerfGroupStats> both = riPerfGroupedStats(
        RiRole::hardSupport, {riTableStat("observer_wards_placed"), riTableStat("obs_placed", {}, 1),
                              riTableStat("obs_placed", {}, 2)});
    ASSERT_EQ(both.size(), 1);
    ASSERT_EQ(both[0].stats.size(), 1);
    EXPECT_EQ(both[0].stats[0].key, "obs_placed");
    EXPECT_EQ(both[0].stats[0].score, 2);

    EXPECT_TRUE(riPerfGroupedStats(RiRole::carry, {riTableStat("observer_wards_placed")}).isEmpty())
        << "no carry sector holds wards";
    // The sectors keep the order of the table. Objective Impact is missing from the titles because
    // none of the four stats belongs to it.
    EXPECT_EQ(riTableTitles(riPerfGroupedStats(RiRole::carry, {riTableStat("net_worth"), riTableStat("kills"),
                                                               riTableStat("deaths"),
                                                               riTableStat("gpm_efficiency")})),
              (QStringList{"Economy", "Hero Impact", "Survival", "Lane Impact"}));
    // The line break is part of the title, so code that compares or prints titles must expect it.
    EXPECT_EQ(riPerfGroups(RiRole::mid)[2].title, "Objective\nImpact");
    EXPECT_EQ(riPerfGroups(RiRole::offlane)[4].keys.first(), "gpm_efficiency");
}

TEST(RoleStatTables, CategoryGroupsMergeOnlyAdjacentStats)
{
    using C = RiCategory;
    // Both ends of a range are inclusive indices into the list: a and b form 0 to 1, c forms 2 to
    // 2. d is economy again but starts a new group at 3, so callers who want one group per
    // category must sort first.
    const QList<RiStat> stats{riTableStat("a", C::economy), riTableStat("b", C::economy),
                              riTableStat("c", C::heroImpact), riTableStat("d", C::economy)};
    EXPECT_EQ(riGroupsOf(stats),
              (QList<RiCategoryGroup>{{C::economy, 0, 1}, {C::heroImpact, 2, 2}, {C::economy, 3, 3}}));
    EXPECT_TRUE(riGroupsOf({}).isEmpty());
}

TEST(StatRubrics, RoleOverridesLayOverTheDefaults)
{
    const QString benchmark = QStringLiteral("Judged against the benchmark median for your hero, position and rank.");
    // The same key has a different text for mid than for carry, while the sentence on how it is
    // judged stays the same.
    EXPECT_EQ(riRubricFor(RiRole::mid, u"runes_secured_pct"),
              (RiRubric{"Number of power runes personally picked up by the player.", benchmark}));
    EXPECT_EQ(riRubricFor(RiRole::carry, u"runes_secured_pct"),
              (RiRubric{"Share of contestable power runes that you secured.", benchmark}));
    // A stat without a rubric yields no value, so callers must test the result before reading it.
    EXPECT_EQ(riRubricFor(RiRole::carry, u"gpm"), std::nullopt);
    EXPECT_EQ(riRubricFor(RiRole::carry, u"deaths")->judgedBy,
              "Fewer is better; a good death trades for kills, objectives or space.");
    // The long ward key has to lead to the same explanation as the short one, as either can appear
    // on a sheet.
    EXPECT_EQ(riRubricFor(RiRole::offlane, u"observer_wards_placed"), riRubricFor(RiRole::offlane, u"obs_placed"));

    const RiRubrics carry = riRubricsFor(RiRole::carry);
    const RiRubrics support = riRubricsFor(RiRole::softSupport);
    ASSERT_EQ(support.size(), 35);
    ASSERT_EQ(carry.size(), 35);
    // Comparing by index works because an override replaces the text in place. Of the 35 entries,
    // just the power runes one differs between these two roles.
    for (qsizetype i = 0; i < support.size(); ++i) {
        EXPECT_EQ(support[i].first, carry[i].first) << "an override keeps its position";
        if (support[i].first == u"runes_secured_pct")
            EXPECT_EQ(support[i].second.measures,
                      "The number of Power Runes secured for your Mid hero by the 10-minute mark.");
        else
            EXPECT_EQ(support[i].second, carry[i].second);
    }
    EXPECT_EQ(carry.first().first, "net_worth");
    EXPECT_EQ(carry.last().first, "sentry_wards_placed");
}
