#pragma once

#include "data/models/player_stats/most_played_hero_model.h"

#include <QList>

namespace kestrevan {

class HeroSorter {
public:
    // A new list: most games played first, then highest win rate. The input is not changed.
    static QList<MostPlayedHeroModel> sortByPopularityAndWinrate(const QList<MostPlayedHeroModel> &heroes);
};

} // namespace kestrevan
