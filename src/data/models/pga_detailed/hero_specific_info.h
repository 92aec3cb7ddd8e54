#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QString>

namespace kestrevan {

// The flat record of the player in one match ("hero_specific_info").
struct HeroSpecificInfo {
    qint64 gpm = 0;
    double gpmEfficiency = 0;
    double kda = 0;
    qint64 xpm = 0;
    double xpmEfficiency = 0;
    QString actualPosition; // the position played; shown when `position` is empty
    qint64 assistsAt10 = 0;
    double bpsScore = 0;
    double bpsScore010 = 0;
    double bpsScore1030 = 0;
    double bpsScore30Plus = 0;
    QString comparisonRank; // any JSON value in its text form
    double damageOutputEfficiencyScore = 0;
    double dasScore = 0;
    double dasScore010 = 0;
    double dasScore1030 = 0;
    double dasScore30Plus = 0;
    double deathParticipation = 0;
    qint64 deathsAt10 = 0;
    qint64 deniesAt10 = 0;
    double dnEfficiency = 0;
    qint64 endTime = 0;
    qint64 facetId = 0;
    QString facetName;
    double gameScoreContribution = 0;
    qint64 goldDifferenceAt10 = 0;
    double goldEfficiency = 0;
    QString hero;
    qint64 heroDamage = 0;
    qint64 heroHealing = 0;
    qint64 heroId = 0;
    double killParticipation = 0;
    qint64 killsAt10 = 0;
    QString laneResult;
    qint64 lastHitsAt10 = 0;
    double lhEfficiency = 0;
    qint64 matchId = 0;
    double kestrevanScore = 0;
    double kestrevanScore010 = 0;
    double kestrevanScore1030 = 0;
    double kestrevanScore30Plus = 0;
    qint64 netWorth = 0;
    qint64 netWorthDifferenceAt10 = 0;
    double objectiveScore = 0;
    qint64 playerAssists = 0;
    qint64 playerDeaths = 0;
    qint64 playerKills = 0;
    QString playerTeam;   // "Radiant" (exact case) is the Radiant side; anything else Dire
    QString position;     // the role text
    QString result;       // "won" in any case is a win
    qint64 startTime = 0; // Unix seconds
    qint64 steamId = 0;   // exact; 0 when not a decimal integer
    double teamScoreContribution = 0;
    double teamfightParticipation = 0; // a fraction
    qint64 totalCampsStacked = 0;
    qint64 totalDh = 0;
    qint64 totalLh = 0;
    qint64 totalObsPlaced = 0;
    qint64 totalSenPlaced = 0;
    qint64 totalXp = 0;
    qint64 towerDamage = 0;
    qint64 watchersCaptured = 0;
    double xpEfficiency = 0;

    // Throws JsonTypeError when a strictly read key holds another JSON type ("comparison_rank"
    // and "steam_id" never fail).
    static HeroSpecificInfo fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    // All keys, defaults included; "comparison_rank" as a string, "steam_id" as an integer.
    OrderedJsonObject toJson() const;

    friend bool operator==(const HeroSpecificInfo &, const HeroSpecificInfo &) = default;
};

} // namespace kestrevan
