#pragma once

#include "data/models/pga_detailed/role_wise_metrics.h"

#include <QJsonObject>

#include <optional>

namespace kestrevan {

struct RuneControl {
    qint64 totalBountyRunes = 0;
    qint64 totalPowerRunes = 0;
    qint64 totalWaterRunes = 0;

    static RuneControl fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const RuneControl &, const RuneControl &) = default;
};

// Carry, mid and offlane.
struct CoreRoleMetrics final : RoleWiseMetrics {
    std::optional<double> scalingAndFarmingEfficiencyScore;
    std::optional<double> relativeCoreImpactScore;
    std::optional<double> resilienceScore;
    std::optional<double> earlyGameImpactScore; // never negative
    std::optional<RuneControl> runeControl;     // absent unless an object

    static CoreRoleMetrics fromJson(const QJsonObject &json);
    // The four scores always (null when absent), then "rune_control" when present.
    OrderedJsonObject toJson() const override;
    bool equals(const RoleWiseMetrics &other) const override { return sameMetrics(*this, other); }

    friend bool operator==(const CoreRoleMetrics &, const CoreRoleMetrics &) = default;
};

} // namespace kestrevan
