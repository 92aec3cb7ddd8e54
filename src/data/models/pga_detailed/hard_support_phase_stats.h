#pragma once

#include "core/utils/ordered_json.h"
#include "data/models/pga_detailed/buyback_readiness.h"
#include "data/models/pga_detailed/match_phase.h"
#include "data/models/pga_detailed/phase_stats.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrevan {

// Kills, deaths and assists of a phase ("KDA_info").
struct KdaInfo {
    qint64 kills = 0;
    qint64 deaths = 0;
    qint64 assists = 0;

    // Throws JsonTypeError when a count is not a number.
    static KdaInfo fromJson(const QJsonObject &json);
    // Every key, always.
    OrderedJsonObject toJson() const;

    friend bool operator==(const KdaInfo &, const KdaInfo &) = default;
};

// The wards of a phase.
struct WardsInformation {
    qint64 obsPlanted = 0;
    qint64 senPlanted = 0;
    qint64 dewarded = 0;

    // Throws JsonTypeError when a count is not a number.
    static WardsInformation fromJson(const QJsonObject &json);
    // Every key, always.
    OrderedJsonObject toJson() const;

    friend bool operator==(const WardsInformation &, const WardsInformation &) = default;
};

// The damage dealt to and the healing done on heroes in a phase.
struct DamageAndHealing {
    qint64 heroDamage = 0;
    qint64 heroHealing = 0;

    // Throws JsonTypeError when an amount is not a number.
    static DamageAndHealing fromJson(const QJsonObject &json);
    // Every key, always.
    OrderedJsonObject toJson() const;

    friend bool operator==(const DamageAndHealing &, const DamageAndHealing &) = default;
};

// A hard support's statistics in one phase. The backend uses the same keys in every phase, so
// the class keeps one set of fields per phase and fills only the set of the phase it reads;
// only "lane_result" is read in every phase.
struct HardSupportPhaseStats final : PhaseStats {
    std::optional<QString> laneResult;
    std::optional<KdaInfo> kdaInfo010;
    std::optional<WardsInformation> wardsInformation010;
    std::optional<qint64> campsStacked010;
    std::optional<DamageAndHealing> damageAndHealing010;
    QJsonArray shrineOfWisdomTime010; // as received; empty when absent, null or another phase
    std::optional<qint64> lastHits010;
    std::optional<KdaInfo> kdaInfo1030;
    std::optional<WardsInformation> wardsInformation1030;
    std::optional<qint64> campsStacked1030;
    std::optional<DamageAndHealing> damageAndHealing1030;
    std::optional<double> teamfightParticipation1030;
    QJsonArray shrineOfWisdomTime1030;
    std::optional<qint64> lastHits1030;
    std::optional<KdaInfo> kdaInfo30Plus;
    std::optional<WardsInformation> wardsInformation30Plus;
    std::optional<qint64> campsStacked30Plus;
    std::optional<DamageAndHealing> damageAndHealing30Plus;
    std::optional<double> teamfightParticipation30Plus;
    QJsonArray shrineOfWisdomTime30Plus;
    std::optional<qint64> lastHits30Plus;
    std::optional<BuybackReadiness> buybackReadiness; // third phase only

    // Throws JsonTypeError when "lane_result" or a statistic of `phase` has another JSON type
    // than its own; keys of the other phases are not looked at.
    static HardSupportPhaseStats fromJson(const QJsonObject &json, MatchPhase phase);
    // "lane_result" and the set statistics of `phase`; "shrine_of_wisdom_time" only when not empty.
    OrderedJsonObject toJson(MatchPhase phase) const override;
    bool equals(const PhaseStats &other) const override { return sameStats(*this, other); }

    friend bool operator==(const HardSupportPhaseStats &, const HardSupportPhaseStats &) = default;
};

} // namespace kestrevan
