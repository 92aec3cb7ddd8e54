#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// One analysed match of the history. Numbers and flags are read by the match's own lenient rules
// (never failing); texts take any value's text form, so a numeric match id keeps its digits.
struct GameAnalysisMatchModel {
    qint64 assists = 0;
    bool coached = false; // played in a coached session
    qint64 deaths = 0;
    QString duration; // shown as sent
    std::optional<QString> facet;
    qint64 gpm = 0;
    qint64 heroId = 0;
    QString heroName;
    QString kda; // shown as sent
    qint64 kills = 0;
    QString matchId;
    double kestrevanScore = 0.0;
    qint64 netWorth = 0;
    QString result; // "won" for a win
    QString role;
    qint64 startTime = 0; // Unix seconds
    QString status;       // analysis status: "failed", "pending", ...
    qint64 xpm = 0;
    bool isRadiant = false;
    std::optional<QString> failureReason;

    static GameAnalysisMatchModel fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    bool isWon() const;
    // The analysis failed because the game kept no replay: such a match is never listed.
    bool hasNoReplay() const;
    // `matches` without those that have no replay, in their order.
    static QList<GameAnalysisMatchModel> withoutUnrecordedReplays(const QList<GameAnalysisMatchModel> &matches);

private:
    // Looser than the shared readers and never none: a text flag is only "true" or "1" in any
    // letter case, untrimmed; anything unreadable is 0, 0.0 or false.
    static qint64 _asInt(const QJsonValue &value);
    static double _asDouble(const QJsonValue &value);
    static bool _asBool(const QJsonValue &value);

    friend struct GameAnalysisResponseModel; // reads the page's counts by the same rule
};

} // namespace kestrevan
