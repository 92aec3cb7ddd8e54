#pragma once

#include <QJsonValue>

namespace kestrevan {

// One hero of the player's statistics in a role.
struct RoleHeroStatsModel {
    qint64 heroId = 0;
    qint64 gamesPlayed = 0;
    double winRate = 0; // percent

    // Tolerant: a missing or mistyped "hero_id", "games_played" or "win_rate" reads as 0.
    static RoleHeroStatsModel fromJson(const QJsonValue &json);
};

} // namespace kestrevan
