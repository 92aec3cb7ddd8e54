#pragma once

#include "data/models/role_insights/role_insights_data.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kestrevan {

// Which stats a role shows and where: the per-role allowlist, the performance web's sectors and
// the category runs of a stat list. Constant tables, shared process-wide.

// The keys a role's sheet may hold, in placeholder fill-in order. "tower_damage" is in none.
const QStringList &riRoleStatAllowlist(RiRole role);

// One sector of the performance web.
struct RiPerfGroup {
    QString title;
    quint32 color = 0;
    QStringList keys;

    friend bool operator==(const RiPerfGroup &, const RiPerfGroup &) = default;
};

// The sectors of a role, in web order. Both supports share one list.
const QList<RiPerfGroup> &riPerfGroups(RiRole role);

struct RiPerfGroupStats {
    RiPerfGroup group;
    QList<RiStat> stats;
};

// The role's sectors with the stats they collect, empty sectors left out. A ward key takes the
// stat of its alias target ("obs_placed" reads "observer_wards_placed") when it has none itself.
QList<RiPerfGroupStats> riPerfGroupedStats(RiRole role, const QList<RiStat> &stats);

// A run of adjacent stats of one category: indexes of its first and last stat, both inclusive.
struct RiCategoryGroup {
    RiCategory category = RiCategory::otherStats;
    int start = 0;
    int end = 0;

    friend bool operator==(const RiCategoryGroup &, const RiCategoryGroup &) = default;
};

// Only adjacent stats merge: a category that comes back later opens another group.
QList<RiCategoryGroup> riGroupsOf(const QList<RiStat> &stats);

} // namespace kestrevan
