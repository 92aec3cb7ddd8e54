#pragma once

#include "core/utils/ordered_json.h"
#include "data/models/game_analysis/game_analysis_match_model.h"
#include "data/models/game_analysis/game_analysis_pagination_model.h"
#include "data/models/game_analysis/game_analysis_recent20_model.h"
#include "data/models/game_analysis/game_analysis_stats_model.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace kestrevan {

// One page of the player's analysed matches with the history's aggregates. The cache form uses
// the wire keys, so reading it back gives the same values. A text, object or list of the wrong
// JSON kind fails the whole page (JsonTypeError); odd numbers fall back to their defaults.
struct GameAnalysisResponseModel {
    QList<GameAnalysisMatchModel> matches;
    GameAnalysisPaginationModel pagination;
    GameAnalysisRecent20Model recent20;
    GameAnalysisStatsModel stats;
    QString steamId;
    QString state;
    qint64 matchesAnalyzed = 0; // the four counts of "data_status"
    qint64 matchesFailed = 0;
    qint64 matchesPending = 0;
    qint64 totalMatches = 0;

    static GameAnalysisResponseModel fromJson(const QJsonObject &json);
    // The text must hold an object (else JsonFormatError).
    static GameAnalysisResponseModel fromJsonString(const QByteArray &json);
    static GameAnalysisResponseModel fromJsonString(const QString &json) { return fromJsonString(json.toUtf8()); }
    OrderedJsonObject toJson() const;
    QString toJsonString() const;
};

} // namespace kestrevan
