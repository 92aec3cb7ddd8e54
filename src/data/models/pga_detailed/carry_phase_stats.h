#pragma once

#include "core/utils/ordered_json.h"
#include "data/models/pga_detailed/buyback_readiness.h"
#include "data/models/pga_detailed/match_phase.h"
#include "data/models/pga_detailed/phase_stats.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// The gold and net-worth curves of the player ("hero") and the lane opponent ("opponent").
struct FarmingVelocity {
    QList<qint64> heroGold;
    QList<qint64> heroNetworth;
    QList<qint64> opponentGold;
    QList<qint64> opponentNetworth;

    // Throws JsonTypeError when "hero" or "opponent" is not an object or a curve holds a
    // non-number; a curve that is not an array is empty.
    static FarmingVelocity fromJson(const QJsonObject &json);
    // Both sides, each with both curves, always.
    OrderedJsonObject toJson() const;

    friend bool operator==(const FarmingVelocity &, const FarmingVelocity &) = default;
};

// Where the player died.
struct DeathSituation {
    qint64 deathsInTeamfights = 0;
    qint64 deathsNotInTeamfights = 0;

    static DeathSituation fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const DeathSituation &, const DeathSituation &) = default;
};

// A carry's statistics in one phase. Every key is read in every phase, except "gpm_diff": it fills
// gpmDiff010 in the first phase, gpmDiff1030 in the second, and nothing in the third.
struct CarryPhaseStats final : PhaseStats {
    std::optional<QString> laneResult;
    std::optional<qint64> networthDiff;
    std::optional<qint64> goldDiff;
    std::optional<qint64> deaths10;
    std::optional<qint64> denies10;
    std::optional<qint64> networth10;
    std::optional<qint64> lh10;
    std::optional<qint64> buildingDamage1030;
    std::optional<qint64> deaths1030;
    std::optional<double> gpmDiff010;
    std::optional<double> gpmDiff1030;
    std::optional<double> teamKillsParticipation;
    std::optional<double> teamfightImpact;
    std::optional<qint64> heroDamageDealt;
    std::optional<FarmingVelocity> farmingVelocity; // null when not an object
    std::optional<DeathSituation> deathSituation;   // null when not an object
    QJsonObject objectiveFocus;                     // as read; empty for a non-object or "Empty"
    QJsonObject postAegisObjective;                 // as read; empty for a non-object or "Empty"
    std::optional<BuybackReadiness> buybackReadiness; // zeros when present but not an object
    std::optional<qint64> kills010;
    std::optional<qint64> assists010;
    std::optional<qint64> heroDamage010;
    std::optional<qint64> towerDamage010;
    std::optional<qint64> kills1030;
    std::optional<qint64> assists1030;
    std::optional<qint64> lastHits1030;
    std::optional<qint64> networth1030;
    std::optional<qint64> heroDamage1030;
    std::optional<qint64> kills30Plus;
    std::optional<qint64> deaths30Plus;
    std::optional<qint64> assists30Plus;
    std::optional<qint64> lastHits30Plus;
    std::optional<qint64> networth30Plus;
    std::optional<qint64> towerDamage30Plus;

    // Throws JsonTypeError when a statistic has another JSON type than its own.
    static CarryPhaseStats fromJson(const QJsonObject &json, MatchPhase phase);
    // The set statistics; "gpm_diff" only for the first two phases, the objective objects only
    // when not empty.
    OrderedJsonObject toJson(MatchPhase phase) const override;
    bool equals(const PhaseStats &other) const override { return sameStats(*this, other); }

    friend bool operator==(const CarryPhaseStats &, const CarryPhaseStats &) = default;
};

} // namespace kestrevan
