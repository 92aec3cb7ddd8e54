/*
 * Sorts a copy by games played, then win rate: 10 games come before 9 whatever the win rates. The
 * sort is stable, so heroes equal in both keep their input order.
 */
#include "core/utils/game_data/hero_sorter.h"

#include <algorithm>

namespace kestrevan {

QList<MostPlayedHeroModel> HeroSorter::sortByPopularityAndWinrate(const QList<MostPlayedHeroModel> &heroes)
{
    QList<MostPlayedHeroModel> sorted = heroes;
    std::stable_sort(sorted.begin(), sorted.end(), [](const MostPlayedHeroModel &a, const MostPlayedHeroModel &b) {
        if (a.gamesPlayed != b.gamesPlayed)
            return a.gamesPlayed > b.gamesPlayed;
        return a.winRate > b.winRate;
    });
    return sorted;
}

} // namespace kestrevan
