#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QString>

namespace kestrevan {

// The hero the player played most, in the history's aggregate statistics.
struct GameAnalysisMostPlayedHero {
    qint64 heroId = 0;
    QString heroName;
    qint64 matches = 0; // games on that hero

    static GameAnalysisMostPlayedHero fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
};

// The history's aggregate statistics. Numbers are read tolerantly (unreadable: 0); a text or the
// hero of another JSON kind fails the page (JsonTypeError).
struct GameAnalysisStatsModel {
    qint64 avgGpm = 0;
    QString avgKda = QStringLiteral("0/0/0");
    qint64 avgXpm = 0;
    qint64 gamesWithKestrevan = 0;
    GameAnalysisMostPlayedHero mostPlayedHero;
    QString mostPlayedRole;
    double overallScore = 0.0;
    qint64 totalGames = 0;
    double winRate = 0.0; // percent

    static GameAnalysisStatsModel fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
};

} // namespace kestrevan
