/*
 * Supplies the explanation of a stat as two texts: what it measures and how it is judged. A
 * default table covers the stats for every role, and a small override replaces the wording where
 * it depends on the role. The single lookup and the whole-table copy both go through the same
 * override, so they agree on the text for any key in the table. A key found in neither place has
 * no rubric.
 */
#include "data/models/role_insights/stat_rubrics.h"

namespace kestrevan {

namespace {

// One sentence shared by every rubric made with riBenchmarkRubric, the role overrides included;
// editing it changes all of them at once.
QString riBenchmarkJudging() { return QStringLiteral("Judged against the benchmark median for your hero, position and rank."); }

// For stats judged against the benchmark. The measure text must be UTF-8. Stats judged in another
// way, such as "deaths", spell out both texts in the table instead, measure first and judging
// second.
RiRubric riBenchmarkRubric(const char *measures) { return {QString::fromUtf8(measures), riBenchmarkJudging()}; }

const RiRubrics &riDefaultRubrics()
{
    // Each ward text serves two keys, the short and the long spelling ("obs_placed" and
    // "observer_wards_placed"), so the explanation is the same whichever one a sheet holds.
    // Keeping the text in one place stops the two entries drifting apart.
    static const char *const kObserverWards = "The total number of Observer Wards you placed on the map during the "
                                              "match to provide vision for your team.";
    static const char *const kSentryWards =
        "The total number of Sentry Wards you placed on the map during the match to provide True Sight";
    // Built once and shared by all roles, so role wording must not be written into it. Entry order
    // is the order riRubricsFor returns. Limits quoted in the wording, such as 60% and 30% for
    // shrines, are only text: nothing here compares a value with them, so a change in grading
    // needs a matching edit. An entry does not make a stat appear: "tower_damage" has one although
    // no role's allowlist contains it.
    static const RiRubrics rubrics{
        {QStringLiteral("net_worth"),
         riBenchmarkRubric("Total economic value at the end of the match - your current gold in hand + total purchase "
                           "cost of all items in your inventory and on your courier")},
        {QStringLiteral("last_hits"), riBenchmarkRubric("Creeps you last-hit across the whole match.")},
        {QStringLiteral("denies"),
         riBenchmarkRubric("Allied creeps you denied to starve the enemy lane of gold and XP.")},
        {QStringLiteral("kills"), riBenchmarkRubric("Enemy heroes you directly killed during the match.")},
        {QStringLiteral("assists"),
         riBenchmarkRubric("Enemy hero kills you contributed to without getting the final killing blow.")},
        {QStringLiteral("hero_damage"),
         riBenchmarkRubric("Total damage you dealt to enemy heroes over the whole match.")},
        {QStringLiteral("kill_participation"), riBenchmarkRubric("Share of your team's total kills you were part of")},
        {QStringLiteral("deaths"),
         {QStringLiteral("The number of times your hero was killed."),
          QStringLiteral("Fewer is better; a good death trades for kills, objectives or space.")}},
        {QStringLiteral("obs_placed"), riBenchmarkRubric(kObserverWards)},
        {QStringLiteral("sen_placed"), riBenchmarkRubric(kSentryWards)},
        {QStringLiteral("total_dewards"),
         {QStringLiteral("The total number of enemy Observer and Sentry Wards you successfully destroyed during the "
                         "match"),
          QStringLiteral("Counted from wards killed whose placer was not you.")}},
        {QStringLiteral("smoke_used"),
         {QStringLiteral("Smokes of Deceit you bought for ganks and rotations."),
          QStringLiteral("Counted from the purchase log.")}},
        {QStringLiteral("shrine_of_wisdom_pct"),
         {QStringLiteral("The percentage of Shrines of Wisdom secured by you out of the total Shrines available "
                         "during the match."),
          QStringLiteral("Good above 60% pick rate; bad below 30%.")}},
        {QStringLiteral("total_camps_stacked"),
         {QStringLiteral("The total number of neutral creep camps you successfully stacked during the match."),
          QStringLiteral("Bad under 2 stacks, ok 2–5, good above 5.")}},
        {QStringLiteral("xpm"),
         riBenchmarkRubric("The average amount of experience your hero gained per minute throughout the match.")},
        {QStringLiteral("gpm_efficiency"),
         riBenchmarkRubric("The percentage of your actual Gold Per Minute (GPM) compared to the benchmark GPM for "
                           "your hero, role and rank.")},
        {QStringLiteral("kda"),
         riBenchmarkRubric("A statistical measure of a player's combat participation and survival")},
        {QStringLiteral("death_participation"),
         {QStringLiteral("The percentage of your team's total deaths that were your own deaths."),
          QStringLiteral("Lower is better — dying less than your share of the team.")}},
        {QStringLiteral("tower_damage"), riBenchmarkRubric("Damage you dealt to towers and other buildings combined.")},
        {QStringLiteral("building_damage"),
         riBenchmarkRubric("Total damage you dealt to enemy towers and buildings.")},
        {QStringLiteral("building_damage_10_30"),
         riBenchmarkRubric("Damage to enemy buildings between minutes 10 and 30")},
        {QStringLiteral("enemy_carry_cs_at_10"),
         riBenchmarkRubric("The enemy Carry's last hits at 10 minutes, used to measure how effectively your lane "
                           "pressure limited their farm during the laning phase.")},
        {QStringLiteral("denies_at_10"),
         {QStringLiteral("Allied creeps you denied to starve the enemy lane of gold and XP by minute 10."),
          QStringLiteral("Graded vs rank-agnostic laning thresholds.")}},
        {QStringLiteral("last_hits_at_10"),
         {QStringLiteral("Creeps you last-hit by minute 10."), QStringLiteral("Graded vs rank-agnostic laning thresholds.")}},
        {QStringLiteral("net_worth_at_10"),
         riBenchmarkRubric("Total economic value at minute 10 - your current gold in hand + total purchase cost of "
                           "all items in your inventory and on your courier")},
        {QStringLiteral("net_worth_difference_at_10"),
         {QStringLiteral("The difference between your net worth and the enemy laning opponent's net worth at 10 "
                         "minutes."),
          QStringLiteral("Positive means you won the lane economically.")}},
        {QStringLiteral("first_item_timing"),
         riBenchmarkRubric("The game time at which you completed your first core item")},
        {QStringLiteral("lane_farm_efficiency"),
         riBenchmarkRubric("The percentage of available lane creeps that you successfully secured as last hits "
                           "during the laning phase.")},
        {QStringLiteral("runes_secured_pct"), riBenchmarkRubric("Share of contestable power runes that you secured.")},
        {QStringLiteral("tower_take_down_time"),
         riBenchmarkRubric("How quickly the enemy tower in your lane was destroyed")},
        {QStringLiteral("death_type"),
         {QStringLiteral("The quality of your deaths, with each death judged as Good, OK, or Bad based on the "
                         "context and circumstances in which it happened."),
          QStringLiteral("More good/ok deaths, fewer bad ones.")}},
        {QStringLiteral("watchers_captured"), riBenchmarkRubric("Watchers you captured for map information.")},
        {QStringLiteral("support_contribution"),
         riBenchmarkRubric("The total gold spent on team-utility items such as Observer Wards, Sentry Wards, Dust of "
                           "Appearance, Gem of True Sight, and Smoke of Deceit.")},
        {QStringLiteral("observer_wards_placed"), riBenchmarkRubric(kObserverWards)},
        {QStringLiteral("sentry_wards_placed"), riBenchmarkRubric(kSentryWards)},
    };
    return rubrics;
}

// The one key a role words differently.
std::optional<RiRubric> riRoleOverride(RiRole role, QStringView key)
{
    // Leaves early for every other key. Giving a second key its own role wording means changing
    // this guard as well as the switch.
    if (key != u"runes_secured_pct")
        return std::nullopt;
    // Listing every role without a default label lets compilers that check enum switches warn when
    // a role is added and not handled here.
    switch (role) {
    case RiRole::mid:
        return riBenchmarkRubric("Number of power runes personally picked up by the player.");
    // Both supports share one text, about runes secured for the mid hero, while mid's own text
    // counts runes picked up by the player.
    case RiRole::softSupport:
    case RiRole::hardSupport:
        return riBenchmarkRubric("The number of Power Runes secured for your Mid hero by the 10-minute mark.");
    case RiRole::carry:
    case RiRole::offlane:
        // Carry and offlane end with no override, so they keep the default text about the share of
        // contestable runes.
        break;
    }
    return std::nullopt;
}

} // namespace

// Looks up one stat. The result is a copy, so a caller may change it without touching the shared
// table.
std::optional<RiRubric> riRubricFor(RiRole role, QStringView key)
{
    // Has to come before the table search: "runes_secured_pct" also has a default entry, which
    // would otherwise hide the role's wording.
    if (std::optional<RiRubric> own = riRoleOverride(role, key))
        return own;
    // A linear scan that returns the first match, so a key entered twice would never reach its
    // second text here, though riRubricsFor would return both entries.
    for (const auto &[rubricKey, rubric] : riDefaultRubrics()) {
        if (rubricKey == key)
            return rubric;
    }
    // Reached for a key the table does not know; the caller has to cope with a stat that has no
    // explanation.
    return std::nullopt;
}

RiRubrics riRubricsFor(RiRole role)
{
    // Works on a copy. Writing the overrides into the shared table would carry one role's wording
    // over to the next role asked for.
    RiRubrics rubrics = riDefaultRubrics();
    for (auto &[key, rubric] : rubrics) {
        // Only the text of an existing entry changes; keys, order and length stay those of the
        // default table. For mid that is the single "runes_secured_pct" entry, for carry none. An
        // override whose key had no default entry would be found by riRubricFor but would not show
        // up here.
        if (std::optional<RiRubric> own = riRoleOverride(role, key))
            rubric = *own;
    }
    return rubrics;
}

} // namespace kestrevan
