/*
 * Converts the support role figures of an analysis between JSON and plain structs, with a fromJson
 * and toJson pair for each struct. The two role structs are the roots and hand each inner object
 * to the struct for it, so reading walks down the tree and writing builds it up again from the
 * inner objects. Counts inside the inner objects are always written, while optional scores and
 * objects carry their absence through to the output or show it as null. No state is kept besides
 * the constant key names, so calls do not depend on each other.
 */
#include "data/models/pga_detailed/support_role_metrics.h"

#include "data/models/pga_detailed/phase_value_readers.h"
#include "data/models/pga_detailed/role_metric_values.h"

namespace kestrevan {

namespace {

// Reader and writer take each key from the same constant, so a change of spelling reaches both
// sides at once. kVisionKey serves both role structs.
const QString kRoamKillsKey = QStringLiteral("kills");
const QString kRoamAssistsKey = QStringLiteral("assists");
const QString kKillParticipationKey = QStringLiteral("kill_participation");
const QString kHealingKey = QStringLiteral("healing");
const QString kDustKey = QStringLiteral("dust_purchased");
const QString kGemKey = QStringLiteral("gem_purchased");
const QString kObsDewardedKey = QStringLiteral("obs_dewarded");
const QString kObsPlacedKey = QStringLiteral("obs_placed");
const QString kSenPlacedKey = QStringLiteral("sen_placed");
const QString kSmokeUsedKey = QStringLiteral("smoke_used");
const QString kMyKillsKey = QStringLiteral("my_kills");
const QString kAllyKillsKey = QStringLiteral("ally_kills");
const QString kObserversRevealedKey = QStringLiteral("total_observers_revealed");
const QString kObserversKilledKey = QStringLiteral("observers_killed");
const QString kTotalDewardsKey = QStringLiteral("total_dewards");
const QString kSentryEffectivenessKey = QStringLiteral("sentry_effectiveness");
const QString kSurvivalRawKey = QStringLiteral("raw");
const QString kSurvivalBenchmarkKey = QStringLiteral("benchmark");
const QString kGankParticipationKey = QStringLiteral("gank_participation");
const QString kTempoSettingKey = QStringLiteral("tempo_setting_score");
const QString kRoamingImpactKey = QStringLiteral("roaming_impact");
const QString kSupportResilienceKey = QStringLiteral("resilience_score");
const QString kHeroHealingKey = QStringLiteral("hero_healing_provided");
const QString kVisionKey = QStringLiteral("vision");
const QString kDewardingKey = QStringLiteral("dewarding");
const QString kWatchersCapturedKey = QStringLiteral("watchers_captured");
const QString kCampsStackedKey = QStringLiteral("camps_stacked");
const QString kCombatScoreKey = QStringLiteral("combat_score");
const QString kSurvivalScoreKey = QStringLiteral("survival_score");

} // namespace

RoamingImpact RoamingImpact::fromJson(const QJsonObject &json)
{
    // The values fill the members by position, so this list must follow the declaration order in
    // the header: swapping the two counts would still compile and exchange kills with assists.
    return {pga::readInt(json, kRoamKillsKey), pga::readInt(json, kRoamAssistsKey),
            pga::_toDouble(json, kKillParticipationKey)};
}

OrderedJsonObject RoamingImpact::toJson() const
{
    OrderedJsonObject json;
    json.insert(kRoamKillsKey, QJsonValue(kills));
    json.insert(kRoamAssistsKey, QJsonValue(assists));
    // Left out when no value was read, which lets a later reader tell an unknown participation
    // from one of 0; a 0 that was read is written.
    pga::role_metrics::insertRealIfSet(json, kKillParticipationKey, killParticipation);
    return json;
}

HeroHealingProvided HeroHealingProvided::fromJson(const QJsonObject &json)
{
    // An empty object still gives a result: {} reads as healing 0 and is written back as
    // {"healing": 0}, whereas an absent object leaves the owner's whole key out.
    return {pga::readInt(json, kHealingKey)};
}

OrderedJsonObject HeroHealingProvided::toJson() const
{
    OrderedJsonObject json;
    json.insert(kHealingKey, QJsonValue(healing));
    return json;
}

VisionStats VisionStats::fromJson(const QJsonObject &json)
{
    // Six members of the same type are filled by position, so the compiler cannot notice a wrong
    // order. From {"obs_placed": 5} the fourth member becomes 5 and the other five are 0.
    return {pga::readInt(json, kDustKey),      pga::readInt(json, kGemKey),
            pga::readInt(json, kObsDewardedKey), pga::readInt(json, kObsPlacedKey),
            pga::readInt(json, kSenPlacedKey), pga::readInt(json, kSmokeUsedKey)};
}

OrderedJsonObject VisionStats::toJson() const
{
    OrderedJsonObject json;
    json.insert(kDustKey, QJsonValue(dustPurchased));
    json.insert(kGemKey, QJsonValue(gemPurchased));
    json.insert(kObsDewardedKey, QJsonValue(obsDewarded));
    json.insert(kObsPlacedKey, QJsonValue(obsPlaced));
    json.insert(kSenPlacedKey, QJsonValue(senPlaced));
    json.insert(kSmokeUsedKey, QJsonValue(smokeUsed));
    return json;
}

ObserversKilled ObserversKilled::fromJson(const QJsonObject &json)
{
    // Position decides here too: the player's own kills come first, the allies' second, as
    // declared.
    return {pga::readInt(json, kMyKillsKey), pga::readInt(json, kAllyKillsKey)};
}

OrderedJsonObject ObserversKilled::toJson() const
{
    OrderedJsonObject json;
    json.insert(kMyKillsKey, QJsonValue(myKills));
    json.insert(kAllyKillsKey, QJsonValue(allyKills));
    return json;
}

SentryEffectiveness SentryEffectiveness::fromJson(const QJsonObject &json)
{
    // The two values fail differently. A text under "total_observers_revealed" stops the read,
    // while a list under "observers_killed" only leaves that member empty; once it is an object,
    // its own counts are strict again.
    return {pga::readInt(json, kObserversRevealedKey), pga::role_metrics::nested<ObserversKilled>(json, kObserversKilledKey)};
}

OrderedJsonObject SentryEffectiveness::toJson() const
{
    OrderedJsonObject json;
    json.insert(kObserversRevealedKey, QJsonValue(totalObserversRevealed));
    pga::role_metrics::insertIfSet(json, kObserversKilledKey, observersKilled);
    return json;
}

Dewarding Dewarding::fromJson(const QJsonObject &json)
{
    // Reading goes three levels deep from here. With "total_dewards" 4 and a
    // "sentry_effectiveness" that holds 6 revealed and an "observers_killed" of 3 and 1, the
    // result is totalDewards 4, totalObserversRevealed 6, myKills 3 and allyKills 1.
    return {pga::readInt(json, kTotalDewardsKey), pga::role_metrics::nested<SentryEffectiveness>(json, kSentryEffectivenessKey)};
}

OrderedJsonObject Dewarding::toJson() const
{
    OrderedJsonObject json;
    json.insert(kTotalDewardsKey, QJsonValue(totalDewards));
    // An empty member drops the key with everything under it, so {"total_dewards": 4} is written
    // back just as it came.
    pga::role_metrics::insertIfSet(json, kSentryEffectivenessKey, sentryEffectiveness);
    return json;
}

SurvivalScore SurvivalScore::fromJson(const QJsonObject &json)
{
    // The two numbers are independent: from {"raw": 0.8} the benchmark stays empty, and toJson
    // writes "raw" alone.
    return {pga::_toDouble(json, kSurvivalRawKey), pga::_toDouble(json, kSurvivalBenchmarkKey)};
}

OrderedJsonObject SurvivalScore::toJson() const
{
    OrderedJsonObject json;
    pga::role_metrics::insertRealIfSet(json, kSurvivalRawKey, raw);
    pga::role_metrics::insertRealIfSet(json, kSurvivalBenchmarkKey, benchmark);
    return json;
}

SoftSupportRoleMetrics SoftSupportRoleMetrics::fromJson(const QJsonObject &json)
{
    // Filled by name rather than by a braced list, because a struct with a virtual base interface
    // is not an aggregate. Members that find no value keep their empty default.
    SoftSupportRoleMetrics metrics;
    metrics.gankParticipation = pga::_toDouble(json, kGankParticipationKey);
    metrics.tempoSettingScore = pga::_toDouble(json, kTempoSettingKey);
    metrics.roamingImpact = pga::role_metrics::nested<RoamingImpact>(json, kRoamingImpactKey);
    metrics.resilienceScore = pga::_toDouble(json, kSupportResilienceKey);
    metrics.heroHealingProvided = pga::role_metrics::nested<HeroHealingProvided>(json, kHeroHealingKey);
    metrics.vision = pga::role_metrics::nested<VisionStats>(json, kVisionKey);
    return metrics;
}

OrderedJsonObject SoftSupportRoleMetrics::toJson() const
{
    OrderedJsonObject json;
    // The scores use the OrNull helper and the objects the IfSet one, so a default-built struct
    // gives the three score keys with null and no object key. Changing one helper for the other
    // changes the shape of the output.
    pga::role_metrics::insertRealOrNull(json, kGankParticipationKey, gankParticipation);
    pga::role_metrics::insertRealOrNull(json, kTempoSettingKey, tempoSettingScore);
    pga::role_metrics::insertIfSet(json, kRoamingImpactKey, roamingImpact);
    pga::role_metrics::insertRealOrNull(json, kSupportResilienceKey, resilienceScore);
    pga::role_metrics::insertIfSet(json, kHeroHealingKey, heroHealingProvided);
    pga::role_metrics::insertIfSet(json, kVisionKey, vision);
    return json;
}

HardSupportRoleMetrics HardSupportRoleMetrics::fromJson(const QJsonObject &json)
{
    HardSupportRoleMetrics metrics;
    metrics.vision = pga::role_metrics::nested<VisionStats>(json, kVisionKey);
    metrics.dewarding = pga::role_metrics::nested<Dewarding>(json, kDewardingKey);
    // These two counts go into optionals, unlike the readInt counts of the inner structs, so "no
    // count" stays distinct from 0.
    metrics.watchersCaptured = pga::_toInt(json, kWatchersCapturedKey);
    metrics.campsStacked = pga::_toInt(json, kCampsStackedKey);
    metrics.combatScore = pga::_toDouble(json, kCombatScoreKey);
    metrics.survivalScore = pga::role_metrics::nested<SurvivalScore>(json, kSurvivalScoreKey);
    return metrics;
}

OrderedJsonObject HardSupportRoleMetrics::toJson() const
{
    OrderedJsonObject json;
    pga::role_metrics::insertIfSet(json, kVisionKey, vision);
    pga::role_metrics::insertIfSet(json, kDewardingKey, dewarding);
    // The test asks whether a count is present, not whether it is above zero: a count of 0 is
    // written, and only an empty one leaves the key out. The same holds for the stacked camps
    // below.
    if (watchersCaptured)
        json.insert(kWatchersCapturedKey, QJsonValue(*watchersCaptured));
    if (campsStacked)
        json.insert(kCampsStackedKey, QJsonValue(*campsStacked));
    // Unlike the soft support scores, an absent score gives no key here, so a default-built struct
    // is written as an empty object.
    pga::role_metrics::insertRealIfSet(json, kCombatScoreKey, combatScore);
    pga::role_metrics::insertIfSet(json, kSurvivalScoreKey, survivalScore);
    return json;
}

} // namespace kestrevan
