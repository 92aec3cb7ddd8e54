#pragma once

#include <QJsonObject>

namespace kestrevan {

// One row of the player's most-played heroes (the fields the hero sorter reads).
struct MostPlayedHeroModel {
    qint64 gamesPlayed = 0;
    double winRate = 0;

    // Tolerant: "games_played" and "win_rate" default to 0.
    static MostPlayedHeroModel fromJson(const QJsonObject &json);
};

} // namespace kestrevan
