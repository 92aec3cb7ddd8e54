#pragma once

#include "core/utils/ordered_json.h"
#include "data/models/pga_detailed/buyback_readiness.h"
#include "data/models/pga_detailed/level_at_ten.h"
#include "data/models/pga_detailed/match_phase.h"
#include "data/models/pga_detailed/phase_stats.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace kestrevan {

// The runes the player took in a phase.
struct RunesSecured {
    qint64 totalPowerRunes = 0;
    qint64 totalBountyRunes = 0;
    qint64 totalWaterRunes = 0;
    qint64 totalWisdomRunes = 0;
    QMap<QString, qint64> runeBreakdown; // power rune name ("Haste", "Arcane", ...) to count

    // Throws JsonTypeError when a count is not a number, "rune_breakdown" is not an object, or a
    // value in it is not a number (null included).
    static RunesSecured fromJson(const QJsonObject &json);
    // Every key, always.
    OrderedJsonObject toJson() const;

    friend bool operator==(const RunesSecured &, const RunesSecured &) = default;
};

// A mid's statistics in one phase. Unlike the other roles, every key is read in every phase and
// written in every phase.
struct MidPhaseStats final : PhaseStats {
    std::optional<QString> laneResult;
    std::optional<qint64> killsAt10;
    std::optional<qint64> deathsAt10;
    std::optional<qint64> lastHitsAt10;
    std::optional<qint64> deniesAt10;
    std::optional<qint64> goldDiffVsOpponent;
    std::optional<qint64> xpDiffVsOpponent;
    std::optional<qint64> heroDamage010;
    std::optional<qint64> deaths1030;
    std::optional<qint64> towerDamage1030;
    std::optional<qint64> totalHeroDamage30Plus;
    std::optional<qint64> teamfightDamage;
    std::optional<qint64> buildingDamage;      // inside "objective_damage"
    std::optional<qint64> roshanParticipation; // inside "objective_damage"
    std::optional<double> killParticipation;
    std::optional<double> gpmDiffVsOpponent;
    std::optional<double> teamfightParticipation;
    std::optional<LevelAtTen> levelAt10;
    std::optional<RunesSecured> runesSecured010;
    std::optional<RunesSecured> runesSecured1030;
    std::optional<BuybackReadiness> buybackReadiness;
    std::optional<qint64> assists010;
    std::optional<qint64> networth010;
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

    // Throws JsonTypeError when a statistic or nested object has another JSON type than its own.
    static MidPhaseStats fromJson(const QJsonObject &json);
    // The set statistics; the same for every phase. "objective_damage" only when one of its two
    // statistics is set.
    OrderedJsonObject toJson(MatchPhase phase) const override;
    bool equals(const PhaseStats &other) const override { return sameStats(*this, other); }

    friend bool operator==(const MidPhaseStats &, const MidPhaseStats &) = default;
};

} // namespace kestrevan
