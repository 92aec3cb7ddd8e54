/*
 * Holds the per-role tables of permitted stats and web sectors, and sorts a stat list into sectors
 * or category runs. The tables are built on first use and handed out by const reference, so
 * callers share one copy. The payload reader filters its input by the allowlist and then collects
 * sector stats from what is left, so a sector key missing from the role's allowlist would stay
 * empty in a parsed sheet.
 */
#include "data/models/role_insights/role_stat_tables.h"

#include "data/models/role_insights/stat_vocabulary.h"

#include <QHash>

#include <array>

namespace kestrevan {

namespace {

QStringList riKeys(std::initializer_list<const char *> keys)
{
    QStringList list;
    list.reserve(qsizetype(keys.size()));
    for (const char *key : keys)
        list.append(QString::fromLatin1(key));
    return list;
}

// The shared keys come first and the role's own follow. The order is visible: placeholders are
// added in it, and the later sort by category keeps it within a category.
QStringList riAllowlistOf(std::initializer_list<const char *> roleKeys)
{
    // Both spellings of each ward stat are listed, so a payload may use either one.
    static const QStringList shared = riKeys({
        "net_worth", "last_hits", "denies", "denies_at_10", "kills", "assists", "hero_damage",
        "kill_participation", "kda", "xpm", "building_damage_10_30", "building_damage", "deaths", "death_type",
        "death_participation", "obs_placed", "observer_wards_placed", "sen_placed", "sentry_wards_placed",
        "total_dewards", "smoke_used", "shrine_of_wisdom_pct", "total_camps_stacked",
    });
    return shared + riKeys(roleKeys);
}

// The sectors every role has.
RiPerfGroup riEconomyGroup() { return {QStringLiteral("Economy"), 0xFF8BC34A, riKeys({"net_worth", "last_hits"})}; }
RiPerfGroup riHeroImpactGroup()
{
    return {QStringLiteral("Hero Impact"), 0xFF42A5F5,
            riKeys({"kills", "assists", "hero_damage", "kill_participation", "xpm"})};
}
RiPerfGroup riSurvivalGroup() { return {QStringLiteral("Survival"), 0xFF8E5CF7, riKeys({"deaths", "death_type"})}; }

// A core role's sectors: the shared four, then its own lane sector.
QList<RiPerfGroup> riCoreGroups(std::initializer_list<const char *> laneImpactKeys)
{
    // Economy, Hero Impact and Survival come from the helpers the support sectors use as well, so
    // changing one of those helpers changes the web of all five roles.
    return {
        riEconomyGroup(),
        riHeroImpactGroup(),
        {QStringLiteral("Objective\nImpact"), 0xFFF5A623, riKeys({"building_damage"})},
        riSurvivalGroup(),
        {QStringLiteral("Lane Impact"), 0xFFEC5F87, riKeys(laneImpactKeys)},
    };
}

} // namespace

const QStringList &riRoleStatAllowlist(RiRole role)
{
    // Indexed by the role's numeric value, carry first, so the entries must follow the declaration
    // order of CoachRole. The two support entries are equal but separate; a change meant for both
    // must be made twice.
    static const std::array<QStringList, 5> allowlists{
        riAllowlistOf({"last_hits_at_10", "lane_farm_efficiency", "net_worth_at_10", "first_item_timing",
                       "net_worth_difference_at_10", "gpm_efficiency"}),
        riAllowlistOf({"last_hits_at_10", "net_worth_at_10", "tower_take_down_time", "runes_secured_pct",
                       "net_worth_difference_at_10", "gpm_efficiency"}),
        riAllowlistOf({"last_hits_at_10", "net_worth_at_10", "tower_take_down_time", "enemy_carry_cs_at_10",
                       "first_item_timing", "gpm_efficiency"}),
        riAllowlistOf({"runes_secured_pct", "support_contribution", "watchers_captured"}),
        riAllowlistOf({"runes_secured_pct", "support_contribution", "watchers_captured"}),
    };
    return allowlists[size_t(role)];
}

const QList<RiPerfGroup> &riPerfGroups(RiRole role)
{
    // Must be declared before the array below, which copies it into both support slots.
    static const QList<RiPerfGroup> supports{
        riEconomyGroup(),
        riHeroImpactGroup(),
        riSurvivalGroup(),
        {QStringLiteral("Support Contribution"), 0xFFE0C341,
         riKeys({"obs_placed", "sen_placed", "total_dewards", "smoke_used", "support_contribution"})},
        {QStringLiteral("Map Presence"), 0xFF26C6DA,
         riKeys({"shrine_of_wisdom_pct", "total_camps_stacked", "watchers_captured", "denies_at_10",
                 "runes_secured_pct"})},
    };
    // Indexed by role value like the allowlists. The order of keys within a sector is the order in
    // which riPerfGroupedStats collects its stats.
    static const std::array<QList<RiPerfGroup>, 5> groups{
        riCoreGroups({"first_item_timing", "net_worth_difference_at_10", "last_hits_at_10",
                                   "denies_at_10", "net_worth_at_10", "lane_farm_efficiency", "gpm_efficiency"}),
        riCoreGroups({"runes_secured_pct", "net_worth_difference_at_10", "gpm_efficiency",
                                   "last_hits_at_10", "net_worth_at_10", "denies_at_10", "tower_take_down_time"}),
        riCoreGroups({"gpm_efficiency", "net_worth_at_10", "last_hits_at_10", "denies_at_10",
                                   "enemy_carry_cs_at_10", "first_item_timing", "tower_take_down_time"}),
        supports,
        supports,
    };
    return groups[size_t(role)];
}

QList<RiPerfGroupStats> riPerfGroupedStats(RiRole role, const QList<RiStat> &stats)
{
    // The pointers refer to elements of the caller's list, which stays unchanged during the call;
    // the stats are copied when collected, so the result does not depend on that list afterwards.
    QHash<QString, const RiStat *> byKey; // a repeated key: the later stat wins
    byKey.reserve(stats.size());
    for (const RiStat &stat : stats)
        byKey.insert(stat.key, &stat);

    QList<RiPerfGroupStats> grouped;
    for (const RiPerfGroup &group : riPerfGroups(role)) {
        QList<RiStat> collected;
        for (const QString &key : group.keys) {
            const RiStat *stat = byKey.value(key);
            // The alias is tried only when the key has no stat of its own. If the list holds just
            // "observer_wards_placed", the "obs_placed" slot takes that stat, and the copy still
            // carries its long key.
            if (const QString target = riWardAliasTarget(key); !stat && !target.isEmpty())
                stat = byKey.value(target);
            if (stat)
                collected.append(*stat);
        }
        // Because empty sectors are skipped, a position in this result need not match the same
        // position in riPerfGroups.
        if (!collected.isEmpty())
            grouped.append({group, std::move(collected)});
    }
    return grouped;
}

QList<RiCategoryGroup> riGroupsOf(const QList<RiStat> &stats)
{
    QList<RiCategoryGroup> groups;
    for (int i = 0; i < stats.size(); ++i) {
        // Either extends the open run or starts a new one of length one. Economy, economy,
        // survival, economy gives 0–1, 2–2 and 3–3; an empty list gives no groups.
        if (!groups.isEmpty() && groups.last().category == stats[i].category)
            groups.last().end = i;
        else
            groups.append({stats[i].category, i, i});
    }
    return groups;
}

} // namespace kestrevan
