#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QList>

namespace kestrevan {

// The results of the player's last 20 matches and their Kestrevan scores, oldest first.
struct GameAnalysisRecent20Model {
    qint64 losses = 0;
    QList<double> kestrevanScoreTrend; // an unreadable score counts as 0.0
    double winRate = 0.0;              // percent
    qint64 wins = 0;

    // A trend of another JSON kind than a list fails the page (JsonTypeError).
    static GameAnalysisRecent20Model fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
};

} // namespace kestrevan
