#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QString>

namespace kestrevan {

// The team scores of "team_wise_score" (capitalised keys "Dire" and "Radiant").
struct TeamWiseScore {
    double dire = 0;
    double radiant = 0;

    // Throws JsonTypeError when a present score is not a number.
    static TeamWiseScore fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const TeamWiseScore &, const TeamWiseScore &) = default;
};

// The match facts of an analysis ("general_match_info").
struct GeneralMatchInfo {
    QString benchmarkInterval;
    double combinedScore = 0;
    qint64 comparisonRank = 0; // the rank bracket the player is compared with
    qint64 direScore = 0;
    QString durationDisplay;
    qint64 durationSeconds = 0;
    QString gameMode;
    QString lobbyType;
    qint64 matchId = 0;
    qint64 radiantScore = 0;
    bool radiantWin = false;
    TeamWiseScore teamWiseScore;

    // Throws JsonTypeError when a key holds another JSON type than its own ("radiant_win" never).
    static GeneralMatchInfo fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const GeneralMatchInfo &, const GeneralMatchInfo &) = default;
};

} // namespace kestrevan
