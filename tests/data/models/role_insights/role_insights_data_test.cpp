/*
 * Pins down the figures that the role insights types derive from their own fields: stat timelines
 * and tones, win rates, wins and losses, shares, the order of roles and the locks on them. No JSON
 * is involved; two small builders fill the structs by hand, and the tests change single fields
 * afterwards to reach the edge cases. Stats and role summaries are checked alone first, then
 * RoleInsightsData, which combines summaries, sheets and the games per role. Extreme, empty and
 * negative input is used to show where results are clamped.
 */
#include "data/models/role_insights/role_insights_data.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrevan;

namespace {

// The key doubles as label and short label, since these tests look at the tags alone. The counts
// run in the order standout, solid, opportunity, critical.
RiStat riDataStat(const QString &key, RiTagCounts tags)
{
    RiStat stat = RiStat::noData(RiCategory::survival, key, key, key);
    stat.tags = tags;
    return stat;
}

// Leaves the reported win rate unset, so winRate() has to work from the heroes until a test
// assigns one.
RiRoleSummary riDataSummary(int games, QList<RiHeroTally> heroes = {})
{
    return {games, std::nullopt, std::move(heroes)};
}

} // namespace

TEST(RoleInsightsEnums, LookUpEveryValue)
{
    EXPECT_EQ(RiRoleX::key(RiRole::softSupport), "soft_support");
    EXPECT_EQ(RiRoleX::label(RiRole::hardSupport), "Hard Support");
    EXPECT_EQ(RiVerdictX::fromKey(u"area_to_improve"), RiVerdict::areaToImprove);
    EXPECT_EQ(RiVerdictX::fromKey(u"Strength"), std::nullopt) << "keys match exactly";
    EXPECT_EQ(RiVerdictX::fromKey(u""), std::nullopt);
    EXPECT_EQ(RiVerdictX::color(RiVerdict::inconsistent), 0xFFFFE03Du);
    EXPECT_EQ(RiVerdictX::dockName(RiVerdict::strength), "Consistent strength");
    EXPECT_EQ(RiCategoryX::label(RiCategory::supportContribution), "Utility");
    EXPECT_EQ(RiCategoryX::label(RiCategory::otherStats), "Other Stats");
}

TEST(RiStat, TimelineShufflesTheTagsTheSameWayOnEveryRun)
{
    using T = RiTag;
    // One tag of each kind, so the expected list shows the pure order. Comparing with a
    // written-out list, not just one call with another, also catches a shuffle that differs
    // between program runs.
    const RiStat deaths = riDataStat(QStringLiteral("deaths"), {1, 1, 1, 1});
    const QList<RiTag> expected{T::standout, T::critical, T::solid, T::opportunity};
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(deaths.timeline(), expected);
    // Counts {2, 0, 0, 1} give a timeline of 2 + 1 = 3 entries; kinds with a zero count add
    // nothing.
    EXPECT_EQ(riDataStat(QStringLiteral("kills"), {2, 0, 0, 1}).timeline(),
              (QList<RiTag>{T::standout, T::standout, T::critical}));
    EXPECT_TRUE(riDataStat(QStringLiteral("deaths"), kRiNoTags).timeline().isEmpty());
}

TEST(RiStat, ToneAndNeutralShare)
{
    RiStat stat = RiStat::noData(RiCategory::economy, QStringLiteral("net_worth"), QStringLiteral("Net worth"),
                                 QStringLiteral("NW"));
    EXPECT_EQ(stat.tone(), 0xFF64748Bu) << "a placeholder";
    EXPECT_FALSE(stat.judged);
    // The same stat gets another neutral tone once it is judged, even without a verdict; a verdict
    // then sets the colour.
    stat.judged = true;
    EXPECT_EQ(stat.tone(), 0xFFCBD5E1u);
    stat.verdict = RiVerdict::areaToImprove;
    EXPECT_EQ(stat.tone(), 0xFFFF6E6Eu);

    // The neutral share is what is left of 100, held between 0 and 100. Here 100 - 70 - 50 = -20
    // becomes 0.
    stat.goodPct = 70;
    stat.badPct = 50;
    EXPECT_EQ(stat.neutralPct(), 0);
    stat.goodPct = 20;
    stat.badPct = 30;
    EXPECT_EQ(stat.neutralPct(), 50);
    // The upper clamp: 100 + 40 - 0 = 140 becomes 100.
    stat.goodPct = -40;
    stat.badPct = 0;
    EXPECT_EQ(stat.neutralPct(), 100);
}

TEST(RiRoleSummary, WinRateFromTheHeroesWhenNoneIsReported)
{
    const RiRoleSummary mixed = riDataSummary(20, {{1, 10, 60}, {2, 10, 40}});
    EXPECT_DOUBLE_EQ(mixed.winRate(), 50);
    EXPECT_TRUE(mixed.hasWinRate());

    // (3 * 100 + 1 * 0) / 4 = 75, where a plain mean of the two rates would give 50.
    const RiRoleSummary weighted = riDataSummary(4, {{1, 3, 100}, {2, 1, 0}});
    EXPECT_DOUBLE_EQ(weighted.winRate(), 75) << "weighted by games, not a mean of rates";

    // A rate of 0 is ambiguous, so hasWinRate() tells a role without data from one whose reported
    // rate really is 0.
    const RiRoleSummary bare = riDataSummary(6);
    EXPECT_EQ(bare.winRate(), 0);
    EXPECT_FALSE(bare.hasWinRate());

    RiRoleSummary reported = riDataSummary(6, {{1, 10, 60}});
    reported.reportedWinRate = 0;
    EXPECT_EQ(reported.winRate(), 0) << "a reported rate wins, even 0";
    EXPECT_TRUE(reported.hasWinRate());
}

TEST(RiRoleSummary, WinsRoundHalfAwayFromZero)
{
    // 7 games at 50% are 3.5 wins, rounded to 4. Losses are the remaining 3, not a second
    // rounding, so the two still add up to the games.
    RiRoleSummary summary = riDataSummary(7);
    summary.reportedWinRate = 50;
    EXPECT_EQ(summary.wins(), 4);
    EXPECT_EQ(summary.losses(), 3);

    const RiHeroTally hero{7, 7, 50};
    EXPECT_EQ(hero.wins(), 4);
    EXPECT_EQ(hero.losses(), 3);
    EXPECT_EQ((RiHeroTally{7, 3, 0}).wins(), 0);
}

TEST(RiRoleSummary, HugeServerCountsStayInRange)
{
    // Two heroes with the largest int each would overflow a plain int sum; the counted games stop
    // at the maximum instead.
    constexpr int kMax = std::numeric_limits<int>::max();
    RiRoleSummary summary = riDataSummary(kMax, {{1, kMax, 100}, {2, kMax, 100}});
    EXPECT_EQ(summary.countedGames(), kMax);
    EXPECT_DOUBLE_EQ(summary.winRate(), 100);
    // A negative rate must not produce negative wins, because subtracting those from the largest
    // int would overflow the losses.
    summary.reportedWinRate = -100;
    EXPECT_EQ(summary.losses(), kMax);
    EXPECT_EQ((RiHeroTally{1, kMax, -100}).losses(), kMax);
}

TEST(RiRoleSummary, ShareStaysWithinOne)
{
    // The argument is the total to divide by. Zero or less gives 0 instead of a division, 5 of 20
    // gives 0.25, and 30 of 20 would be 1.5 but is capped at 1.
    EXPECT_EQ(riDataSummary(5).shareOf(0), 0);
    EXPECT_EQ(riDataSummary(5).shareOf(-3), 0);
    EXPECT_DOUBLE_EQ(riDataSummary(5).shareOf(20), 0.25);
    EXPECT_EQ(riDataSummary(30).shareOf(20), 1);
}

TEST(RoleInsightsData, RolesByGamesKeepRoleOrderOnTies)
{
    RoleInsightsData data;
    // Mid and offlane tie at 8 and stay in role order. The support roles have no entry and count
    // as 0, so they follow at the end and the result still lists five roles.
    data.gamesByRole = {{RiRole::carry, 3}, {RiRole::mid, 8}, {RiRole::offlane, 8}};
    EXPECT_EQ(data.rolesByGames(), (QList<RiRole>{RiRole::mid, RiRole::offlane, RiRole::carry, RiRole::softSupport,
                                                  RiRole::hardSupport}));
    EXPECT_EQ(RoleInsightsData{}.rolesByGames(), (QList<RiRole>{RiRole::carry, RiRole::mid, RiRole::offlane,
                                                               RiRole::softSupport, RiRole::hardSupport}));
}

TEST(RoleInsightsData, MostPlayedRoleIsTheFirstStrictlyLargest)
{
    RoleInsightsData data;
    data.summaries = {{RiRole::carry, riDataSummary(4)}, {RiRole::offlane, riDataSummary(4)}};
    EXPECT_EQ(data.mostPlayedRole(), RiRole::carry);
    data.summaries.insert(RiRole::hardSupport, riDataSummary(5));
    EXPECT_EQ(data.mostPlayedRole(), RiRole::hardSupport);

    // Roles with 0 games do not qualify, so a map with entries can still have no most played role.
    data.summaries = {{RiRole::mid, riDataSummary(0)}, {RiRole::offlane, riDataSummary(0)}};
    EXPECT_EQ(data.mostPlayedRole(), std::nullopt);
    EXPECT_EQ(RoleInsightsData{}.mostPlayedRole(), std::nullopt);
}

TEST(RoleInsightsData, LockFollowsTheSheetsGamesOverTheDistribution)
{
    RoleInsightsData data;
    data.minGames = 5;
    data.gamesByRole = {{RiRole::carry, 40}, {RiRole::mid, 40}, {RiRole::offlane, 2}};
    data.sheets.insert(RiRole::carry, RiRoleSheet{3, {}, {}});
    // Exactly minGames is enough: 5 sheet games unlock mid, while the 3 of carry do not.
    data.sheets.insert(RiRole::mid, RiRoleSheet{5, {}, {}});

    EXPECT_EQ(data.lockGames(RiRole::carry), 3);
    EXPECT_TRUE(data.isLocked(RiRole::carry)) << "the distribution's 40 games do not unlock a thin sheet";
    EXPECT_FALSE(data.isLocked(RiRole::mid));
    // Without a sheet the count falls back to the distribution, and to 0 when the role is in
    // neither map.
    EXPECT_EQ(data.lockGames(RiRole::offlane), 2);
    EXPECT_TRUE(data.isLocked(RiRole::offlane));
    EXPECT_EQ(data.lockGames(RiRole::hardSupport), 0);

    data.gamesByRole.insert(RiRole::offlane, 50);
    EXPECT_TRUE(data.isLocked(RiRole::offlane)) << "no sheet: locked whatever the games";
}
