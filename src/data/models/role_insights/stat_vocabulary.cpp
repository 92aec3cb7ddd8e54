/*
 * Turns a stat key into its display term and category by looking it up in a single hash that is
 * built on first use and constant from then on. riStatTerm does the lookup, and riStatCategory
 * calls it and adds a fallback for keys it does not find. riWardAliasTarget stands apart: it
 * compares the key with two fixed texts and does not read the hash. Since the hash does not
 * change, a term pointer handed out stays valid until the program's statics are destroyed.
 */
#include "data/models/role_insights/stat_vocabulary.h"

#include <QHash>

namespace kestrevan {

namespace {

// The hash is a function-local static, so it is filled on the first call, exactly once even when
// several threads arrive together, and is ready for callers that run during static initialisation
// elsewhere.
const QHash<QString, RiStatTerm> &riStatTerms()
{
    using C = RiCategory;
    // Each key may stand here once: QHash keeps the last of two equal keys and drops the earlier
    // without a word. The hash has no useful iteration order, so this list cannot serve as a
    // display order. The short ward keys have entries of their own that repeat the label, short
    // label and category of the long keys, so a change to one of a pair has to be made to the
    // other too.
    static const QHash<QString, RiStatTerm> terms{
        {QStringLiteral("net_worth"), {QStringLiteral("Net worth"), QStringLiteral("NW"), C::economy}},
        {QStringLiteral("last_hits"), {QStringLiteral("Last hits"), QStringLiteral("LH"), C::economy}},
        {QStringLiteral("denies"), {QStringLiteral("Denies"), QStringLiteral("DEN"), C::economy}},
        {QStringLiteral("kills"), {QStringLiteral("Kills"), QStringLiteral("K"), C::heroImpact}},
        {QStringLiteral("assists"), {QStringLiteral("Assists"), QStringLiteral("A"), C::heroImpact}},
        {QStringLiteral("hero_damage"), {QStringLiteral("Hero damage"), QStringLiteral("HD"), C::heroImpact}},
        {QStringLiteral("kill_participation"),
         {QStringLiteral("Kill participation"), QStringLiteral("KP"), C::heroImpact}},
        {QStringLiteral("deaths"), {QStringLiteral("Deaths"), QStringLiteral("D"), C::survival}},
        {QStringLiteral("observer_wards_placed"),
         {QStringLiteral("Observer wards"), QStringLiteral("OBS"), C::supportContribution}},
        {QStringLiteral("sentry_wards_placed"),
         {QStringLiteral("Sentry wards"), QStringLiteral("SEN"), C::supportContribution}},
        {QStringLiteral("obs_placed"), {QStringLiteral("Observer wards"), QStringLiteral("OBS"), C::supportContribution}},
        {QStringLiteral("sen_placed"), {QStringLiteral("Sentry wards"), QStringLiteral("SEN"), C::supportContribution}},
        {QStringLiteral("total_dewards"),
         {QStringLiteral("Dewards (obs + sen)"), QStringLiteral("DWRD"), C::supportContribution}},
        {QStringLiteral("smoke_used"), {QStringLiteral("Smoke used"), QStringLiteral("SMK"), C::supportContribution}},
        {QStringLiteral("shrine_of_wisdom_pct"),
         {QStringLiteral("Shrine of wisdom"), QStringLiteral("SHRN"), C::supportContribution}},
        {QStringLiteral("total_camps_stacked"),
         {QStringLiteral("Camps stacked"), QStringLiteral("STK"), C::supportContribution}},
        {QStringLiteral("xpm"), {QStringLiteral("XPM"), QStringLiteral("XPM"), C::heroImpact}},
        {QStringLiteral("kda"), {QStringLiteral("KDA"), QStringLiteral("KDA"), C::heroImpact}},
        {QStringLiteral("death_participation"),
         {QStringLiteral("Death participation"), QStringLiteral("DP"), C::survival}},
        {QStringLiteral("tower_damage"), {QStringLiteral("Tower damage"), QStringLiteral("TWR"), C::objectiveImpact}},
        {QStringLiteral("building_damage"),
         {QStringLiteral("Building damage"), QStringLiteral("BLDG"), C::objectiveImpact}},
        {QStringLiteral("building_damage_10_30"),
         {QStringLiteral("Building damage (10-30 min)"), QStringLiteral("BD30"), C::objectiveImpact}},
        {QStringLiteral("enemy_carry_cs_at_10"),
         {QStringLiteral("Pressure on enemy carry"), QStringLiteral("ECS"), C::heroImpact}},
        {QStringLiteral("denies_at_10"), {QStringLiteral("Denies @10"), QStringLiteral("DN10"), C::economy}},
        {QStringLiteral("last_hits_at_10"), {QStringLiteral("Last hits @10"), QStringLiteral("LH10"), C::economy}},
        {QStringLiteral("gpm_efficiency"), {QStringLiteral("GPM efficiency"), QStringLiteral("GPM"), C::otherStats}},
        {QStringLiteral("net_worth_at_10"), {QStringLiteral("Net worth @10"), QStringLiteral("NW10"), C::economy}},
        {QStringLiteral("net_worth_difference_at_10"),
         {QStringLiteral("Net worth diff vs lane"), QStringLiteral("ΔNW10"), C::otherStats}},
        {QStringLiteral("first_item_timing"),
         {QStringLiteral("First item timing"), QStringLiteral("ITEM"), C::otherStats}},
        {QStringLiteral("lane_farm_efficiency"),
         {QStringLiteral("Lane farm efficiency"), QStringLiteral("LANE"), C::economy}},
        {QStringLiteral("runes_secured_pct"), {QStringLiteral("Runes secured %"), QStringLiteral("RUNE"), C::otherStats}},
        {QStringLiteral("tower_take_down_time"),
         {QStringLiteral("Tower takedown time"), QStringLiteral("TTD"), C::objectiveImpact}},
        {QStringLiteral("death_type"), {QStringLiteral("Death quality"), QStringLiteral("DQ"), C::survival}},
        {QStringLiteral("watchers_captured"),
         {QStringLiteral("Watchers taken"), QStringLiteral("WTCH"), C::supportContribution}},
        {QStringLiteral("support_contribution"),
         {QStringLiteral("Support contribution (gold)"), QStringLiteral("SUP"), C::supportContribution}},
    };
    return terms;
}

} // namespace

// The match is exact and case-sensitive: "net_worth" finds its term, "Net_Worth" and an empty key
// give null. The pointer leads into the shared table, so the caller must check it and must not
// delete it.
const RiStatTerm *riStatTerm(QStringView key)
{
    const QHash<QString, RiStatTerm> &terms = riStatTerms();
    // The hash is keyed by QString, so the view is copied into one for the lookup. constFind does
    // not insert an entry for an unknown key.
    const auto found = terms.constFind(key.toString());
    return found == terms.constEnd() ? nullptr : &*found;
}

// A result of otherStats does not prove that the key is unknown: "gpm_efficiency" is filed there
// by its own term. Ask riStatTerm when the difference matters.
RiCategory riStatCategory(QStringView key)
{
    const RiStatTerm *term = riStatTerm(key);
    return term ? term->category : RiCategory::otherStats;
}

// Works in one direction only: "obs_placed" gives "observer_wards_placed", while
// "observer_wards_placed" itself gives an empty text. A caller must therefore keep its own key
// when the result is empty.
QString riWardAliasTarget(QStringView key)
{
    if (key == u"obs_placed")
        return QStringLiteral("observer_wards_placed");
    if (key == u"sen_placed")
        return QStringLiteral("sentry_wards_placed");
    return {};
}

} // namespace kestrevan
