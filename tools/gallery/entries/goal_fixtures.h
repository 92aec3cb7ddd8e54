#pragma once

// Shared by the gallery pages of the goal-setting views.
#include "core/utils/game_data/hero_icon_helper.h"
#include "data/models/player_stats/role_hero_stats_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace kestrevan::gallery {

// The hero table, so portraits and names show (bounded wait).
inline void loadHeroes()
{
    if (HeroIconHelper::isLoaded())
        return;
    HeroIconHelper::initialize();
    QElapsedTimer waited;
    waited.start();
    while (!HeroIconHelper::isLoaded() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

inline RoleHeroStatsModel hero(qint64 id, qint64 games, double winRate)
{
    RoleHeroStatsModel h;
    h.heroId = id;
    h.gamesPlayed = games;
    h.winRate = winRate;
    return h;
}

} // namespace kestrevan::gallery
