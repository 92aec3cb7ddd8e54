#pragma once

#include "data/models/role_insights/role_insights_data.h"

namespace kestrevan::test {

// A sheet with `perf` performance stats and `all` stats in all.
inline RiRoleSheet riSheet(int games, int perf, int all)
{
    RiRoleSheet sheet;
    sheet.gamesInWindow = games;
    for (int i = 0; i < all; ++i) {
        RiStat stat;
        stat.key = QStringLiteral("stat_%1").arg(i);
        stat.judged = true;
        sheet.allStats.append(stat);
        if (i < perf)
            sheet.perfStats.append(stat);
    }
    return sheet;
}

// Mid and offlane unlocked with 8 games each, carry with 3 games and no sheet, the supports
// missing from the games map.
inline RoleInsightsData riChromeData()
{
    RoleInsightsData data;
    data.playerName = QStringLiteral("Nightfall");
    data.rankName = QStringLiteral("Legend");
    data.gamesByRole = {{RiRole::carry, 3}, {RiRole::mid, 8}, {RiRole::offlane, 8}};
    data.sheets = {{RiRole::mid, riSheet(8, 9, 31)}, {RiRole::offlane, riSheet(8, 7, 28)}};
    return data;
}

} // namespace kestrevan::test
