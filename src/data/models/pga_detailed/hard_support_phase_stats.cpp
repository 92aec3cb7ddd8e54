#include "data/models/pga_detailed/hard_support_phase_stats.h"

#include "data/models/pga_detailed/phase_stat_table.h"

namespace kestrevan {

namespace {

using HardSupport = HardSupportPhaseStats;

constexpr MatchPhase kHardFirst = MatchPhase::Minutes0To10;
constexpr MatchPhase kHardSecond = MatchPhase::Minutes10To30;
constexpr MatchPhase kHardThird = MatchPhase::Minutes30Plus;

constexpr pga::StatField<HardSupport> kHardSupportFields[] = {
    pga::text<&HardSupport::laneResult>("lane_result"),
    pga::object<&HardSupport::kdaInfo010>("KDA_info", kHardFirst),
    pga::object<&HardSupport::wardsInformation010>("wards_information", kHardFirst),
    pga::integer<&HardSupport::campsStacked010>("camps_stacked", kHardFirst),
    pga::object<&HardSupport::damageAndHealing010>("damage_and_healing", kHardFirst),
    pga::array<&HardSupport::shrineOfWisdomTime010>("shrine_of_wisdom_time", kHardFirst),
    pga::integer<&HardSupport::lastHits010>("last_hits_0_10", kHardFirst),
    pga::object<&HardSupport::kdaInfo1030>("KDA_info", kHardSecond),
    pga::object<&HardSupport::wardsInformation1030>("wards_information", kHardSecond),
    pga::integer<&HardSupport::campsStacked1030>("camps_stacked", kHardSecond),
    pga::object<&HardSupport::damageAndHealing1030>("damage_and_healing", kHardSecond),
    pga::real<&HardSupport::teamfightParticipation1030>("teamfight_participation", kHardSecond),
    pga::array<&HardSupport::shrineOfWisdomTime1030>("shrine_of_wisdom_time", kHardSecond),
    pga::integer<&HardSupport::lastHits1030>("last_hits_10_30", kHardSecond),
    pga::object<&HardSupport::kdaInfo30Plus>("KDA_info", kHardThird),
    pga::object<&HardSupport::wardsInformation30Plus>("wards_information", kHardThird),
    pga::integer<&HardSupport::campsStacked30Plus>("camps_stacked", kHardThird),
    pga::object<&HardSupport::damageAndHealing30Plus>("damage_and_healing", kHardThird),
    pga::real<&HardSupport::teamfightParticipation30Plus>("teamfight_participation", kHardThird),
    pga::array<&HardSupport::shrineOfWisdomTime30Plus>("shrine_of_wisdom_time", kHardThird),
    pga::integer<&HardSupport::lastHits30Plus>("last_hits_30_plus", kHardThird),
    pga::object<&HardSupport::buybackReadiness>("buyback_readiness", kHardThird),
};

constexpr pga::ValueField<KdaInfo, qint64> kKdaFields[] = {
    {QLatin1StringView("kills"), &KdaInfo::kills},
    {QLatin1StringView("deaths"), &KdaInfo::deaths},
    {QLatin1StringView("assists"), &KdaInfo::assists},
};

constexpr pga::ValueField<WardsInformation, qint64> kWardFields[] = {
    {QLatin1StringView("obs_planted"), &WardsInformation::obsPlanted},
    {QLatin1StringView("sen_planted"), &WardsInformation::senPlanted},
    {QLatin1StringView("dewarded"), &WardsInformation::dewarded},
};

constexpr pga::ValueField<DamageAndHealing, qint64> kDamageAndHealingFields[] = {
    {QLatin1StringView("hero_damage"), &DamageAndHealing::heroDamage},
    {QLatin1StringView("hero_healing"), &DamageAndHealing::heroHealing},
};

} // namespace

KdaInfo KdaInfo::fromJson(const QJsonObject &json)
{
    return pga::readValueFields(json, kKdaFields);
}

OrderedJsonObject KdaInfo::toJson() const
{
    return pga::writeValueFields(*this, kKdaFields);
}

WardsInformation WardsInformation::fromJson(const QJsonObject &json)
{
    return pga::readValueFields(json, kWardFields);
}

OrderedJsonObject WardsInformation::toJson() const
{
    return pga::writeValueFields(*this, kWardFields);
}

DamageAndHealing DamageAndHealing::fromJson(const QJsonObject &json)
{
    return pga::readValueFields(json, kDamageAndHealingFields);
}

OrderedJsonObject DamageAndHealing::toJson() const
{
    return pga::writeValueFields(*this, kDamageAndHealingFields);
}

HardSupportPhaseStats HardSupportPhaseStats::fromJson(const QJsonObject &json, MatchPhase phase)
{
    return pga::readStatFields<HardSupportPhaseStats>(kHardSupportFields, json, phase);
}

OrderedJsonObject HardSupportPhaseStats::toJson(MatchPhase phase) const
{
    return pga::writeStatFields(*this, kHardSupportFields, phase);
}

} // namespace kestrevan
