/*
 * Holds the figures of the two support roles as value types that can be read, written and
 * compared. The two structs derived from RoleWiseMetrics are the roots, and the others are the
 * inner objects below them, with VisionStats used by both. An empty optional means that no value
 * was read, and comparison keeps that apart from 0. Code that holds only the base reaches toJson
 * and equals through virtual calls, while fromJson is static and needs the concrete type.
 */
#pragma once

#include "data/models/pga_detailed/role_wise_metrics.h"

#include <QJsonObject>

#include <optional>

namespace kestrevan {

// The nested objects below are absent unless their value is an object; their integers are strict
// (another type than a number fails the analysis) and default to 0.

struct RoamingImpact {
    qint64 kills = 0;
    qint64 assists = 0;
    // Empty when no value was read; unlike the counts it has no 0 to fall back on.
    std::optional<double> killParticipation;

    static RoamingImpact fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    // Compares member by member, with the double compared exactly and an empty value unequal to 0.
    friend bool operator==(const RoamingImpact &, const RoamingImpact &) = default;
};

struct HeroHealingProvided {
    qint64 healing = 0;

    static HeroHealingProvided fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const HeroHealingProvided &, const HeroHealingProvided &) = default;
};

// Note the keys differ from the match's vision section ("obs_placed", not "total_obs_placed").
struct VisionStats {
    // fromJson fills these six by position, so a member that is added or moved here must be added
    // or moved in its braced list too.
    qint64 dustPurchased = 0;
    qint64 gemPurchased = 0;
    qint64 obsDewarded = 0;
    qint64 obsPlaced = 0;
    qint64 senPlaced = 0;
    qint64 smokeUsed = 0;

    static VisionStats fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const VisionStats &, const VisionStats &) = default;
};

struct ObserversKilled {
    qint64 myKills = 0;
    qint64 allyKills = 0;

    static ObserversKilled fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const ObserversKilled &, const ObserversKilled &) = default;
};

struct SentryEffectiveness {
    qint64 totalObserversRevealed = 0;
    // Empty differs from two zeros: the first leaves the key out, the second is written as
    // {"my_kills": 0, "ally_kills": 0}.
    std::optional<ObserversKilled> observersKilled;

    static SentryEffectiveness fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const SentryEffectiveness &, const SentryEffectiveness &) = default;
};

struct Dewarding {
    qint64 totalDewards = 0;
    std::optional<SentryEffectiveness> sentryEffectiveness;

    static Dewarding fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const Dewarding &, const Dewarding &) = default;
};

struct SurvivalScore {
    std::optional<double> raw;
    std::optional<double> benchmark;

    static SurvivalScore fromJson(const QJsonObject &json);
    // Each only when present.
    OrderedJsonObject toJson() const;

    friend bool operator==(const SurvivalScore &, const SurvivalScore &) = default;
};

struct SoftSupportRoleMetrics final : RoleWiseMetrics {
    std::optional<double> gankParticipation;
    std::optional<double> tempoSettingScore;
    std::optional<RoamingImpact> roamingImpact;
    std::optional<double> resilienceScore;
    std::optional<HeroHealingProvided> heroHealingProvided;
    std::optional<VisionStats> vision;

    static SoftSupportRoleMetrics fromJson(const QJsonObject &json);
    // The three scores always (null when absent), the objects only when present.
    OrderedJsonObject toJson() const override;
    // Lets two metrics be compared through base references, where the operator below, which takes
    // this exact type on both sides, cannot be called.
    bool equals(const RoleWiseMetrics &other) const override { return sameMetrics(*this, other); }

    // The defaulted comparison covers the RoleWiseMetrics base as well as the members, so a new
    // member joins it without further code.
    friend bool operator==(const SoftSupportRoleMetrics &, const SoftSupportRoleMetrics &) = default;
};

struct HardSupportRoleMetrics final : RoleWiseMetrics {
    std::optional<VisionStats> vision;
    std::optional<Dewarding> dewarding;
    // Optional, though the counts of the inner structs are plain integers, because toJson leaves
    // these keys out when there is no count.
    std::optional<qint64> watchersCaptured;
    std::optional<qint64> campsStacked;
    std::optional<double> combatScore;
    std::optional<SurvivalScore> survivalScore;

    static HardSupportRoleMetrics fromJson(const QJsonObject &json);
    // Every member only when present.
    OrderedJsonObject toJson() const override;
    bool equals(const RoleWiseMetrics &other) const override { return sameMetrics(*this, other); }

    friend bool operator==(const HardSupportRoleMetrics &, const HardSupportRoleMetrics &) = default;
};

} // namespace kestrevan
