/*
 * Reads and writes the role metrics of core players: four optional scores and an optional
 * RuneControl object. A score without a value is kept apart from a score of zero, whereas the rune
 * counts are plain numbers without an absent state. Both directions use the same key constants, so
 * a renamed key changes in one place.
 */
#include "data/models/pga_detailed/core_role_metrics.h"

#include "data/models/pga_detailed/phase_value_readers.h"
#include "data/models/pga_detailed/role_metric_values.h"

namespace kestrevan {

namespace {

const QString kBountyRunesKey = QStringLiteral("total_bounty_runes");
const QString kPowerRunesKey = QStringLiteral("total_power_runes");
const QString kWaterRunesKey = QStringLiteral("total_water_runes");
const QString kScalingScoreKey = QStringLiteral("scaling_and_farming_efficiency_score");
const QString kRelativeImpactKey = QStringLiteral("relative_core_impact_score");
const QString kCoreResilienceKey = QStringLiteral("resilience_score");
const QString kEarlyImpactKey = QStringLiteral("early_game_impact_score");
const QString kRuneControlKey = QStringLiteral("rune_control");

} // namespace

RuneControl RuneControl::fromJson(const QJsonObject &json)
{
    // Filled by position, so the calls must follow the declaration order bounty, power, water. All
    // three are qint64, and the compiler would not notice a mix-up.
    return {pga::readInt(json, kBountyRunesKey), pga::readInt(json, kPowerRunesKey),
            pga::readInt(json, kWaterRunesKey)};
}

OrderedJsonObject RuneControl::toJson() const
{
    OrderedJsonObject json;
    json.insert(kBountyRunesKey, QJsonValue(totalBountyRunes));
    json.insert(kPowerRunesKey, QJsonValue(totalPowerRunes));
    json.insert(kWaterRunesKey, QJsonValue(totalWaterRunes));
    return json;
}

CoreRoleMetrics CoreRoleMetrics::fromJson(const QJsonObject &json)
{
    CoreRoleMetrics metrics;
    metrics.scalingAndFarmingEfficiencyScore = pga::_toDouble(json, kScalingScoreKey);
    metrics.relativeCoreImpactScore = pga::_toDouble(json, kRelativeImpactKey);
    metrics.resilienceScore = pga::_toDouble(json, kCoreResilienceKey);
    // Only this score goes through _nonNegativeDouble, which upholds the rule that it is never
    // negative. The other three are stored as read and may be below zero.
    metrics.earlyGameImpactScore = _nonNegativeDouble(pga::_toDouble(json, kEarlyImpactKey));
    metrics.runeControl = pga::role_metrics::nested<RuneControl>(json, kRuneControlKey);
    return metrics;
}

OrderedJsonObject CoreRoleMetrics::toJson() const
{
    using namespace pga::role_metrics;
    OrderedJsonObject json;
    insertRealOrNull(json, kScalingScoreKey, scalingAndFarmingEfficiencyScore);
    insertRealOrNull(json, kRelativeImpactKey, relativeCoreImpactScore);
    insertRealOrNull(json, kCoreResilienceKey, resilienceScore);
    insertRealOrNull(json, kEarlyImpactKey, earlyGameImpactScore);
    // Unlike the scores above, an absent rune control leaves no key behind, not even a null.
    insertIfSet(json, kRuneControlKey, runeControl);
    return json;
}

} // namespace kestrevan
