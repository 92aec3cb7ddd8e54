#pragma once

#include "core/utils/ordered_json.h"
#include "data/models/pga_detailed/buyback_readiness.h"
#include "data/models/pga_detailed/level_at_ten.h"
#include "data/models/pga_detailed/match_phase.h"
#include "data/models/pga_detailed/phase_stats.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrevan {

// The crowd-control time the player applied to enemies in a phase, in seconds.
struct CcDurationDealt {
    double stun = 0.0;
    double slow = 0.0;
    double total = 0.0;

    // Throws JsonTypeError when a duration is not a number.
    static CcDurationDealt fromJson(const QJsonObject &json);
    // Every key, always, as reals.
    OrderedJsonObject toJson() const;

    friend bool operator==(const CcDurationDealt &, const CcDurationDealt &) = default;
};

// An offlaner's statistics in one phase. Every key is read in every phase, except
// "teamfight_participation" and "cc_duration_dealt": they fill the 1030 fields in the second
// phase, the 30Plus fields in the third, and nothing in the first.
struct OfflanePhaseStats final : PhaseStats {
    std::optional<QString> laneResult;
    std::optional<qint64> lastHitsAt10;
    std::optional<qint64> deathsAt10;
    std::optional<qint64> deniesAt10;
    std::optional<qint64> enemyCarryCsAt10;
    std::optional<qint64> enemyCarryNwAt10;
    std::optional<qint64> heroDamage010;
    std::optional<qint64> killsAt10;
    std::optional<qint64> deaths1030;
    std::optional<qint64> damageTaken1030;
    std::optional<qint64> heroDamage1030;
    std::optional<qint64> towerDamage1030;
    std::optional<qint64> damageTaken30Plus;
    std::optional<double> teamfightParticipation1030;
    std::optional<double> teamfightParticipation30Plus;
    std::optional<double> killParticipation;
    std::optional<LevelAtTen> levelAt10;
    std::optional<CcDurationDealt> ccDurationDealt1030;
    std::optional<CcDurationDealt> ccDurationDealt30Plus;
    std::optional<BuybackReadiness> buybackReadiness;
    std::optional<qint64> assists010;
    std::optional<qint64> networth010;
    std::optional<qint64> towerDamage010;
    std::optional<qint64> kills1030;
    std::optional<qint64> assists1030;
    std::optional<qint64> lastHits1030;
    std::optional<qint64> networth1030;
    std::optional<qint64> kills30Plus;
    std::optional<qint64> deaths30Plus;
    std::optional<qint64> assists30Plus;
    std::optional<qint64> lastHits30Plus;
    std::optional<qint64> networth30Plus;
    std::optional<qint64> towerDamage30Plus;
    std::optional<qint64> heroDamage30Plus;

    // Throws JsonTypeError when a statistic read in `phase` has another JSON type than its own.
    static OfflanePhaseStats fromJson(const QJsonObject &json, MatchPhase phase);
    // The set statistics; the phase-bound ones only for their phase.
    OrderedJsonObject toJson(MatchPhase phase) const override;
    bool equals(const PhaseStats &other) const override { return sameStats(*this, other); }

    friend bool operator==(const OfflanePhaseStats &, const OfflanePhaseStats &) = default;
};

} // namespace kestrevan
