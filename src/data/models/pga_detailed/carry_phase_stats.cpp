/*
 * Converts a carry's phase statistics between JSON and CarryPhaseStats by means of one field
 * table. fromJson and toJson both hand that table to the shared pga helpers together with the
 * match phase, which decides the rows that apply. FarmingVelocity and DeathSituation are the
 * nested objects the table refers to, and they carry their own conversions.
 */
#include "data/models/pga_detailed/carry_phase_stats.h"

#include "data/models/pga_detailed/pga_read_modes.h"
#include "data/models/pga_detailed/phase_stat_table.h"
#include "data/models/pga_detailed/phase_value_readers.h"

namespace kestrevan {

namespace {

using Carry = CarryPhaseStats;

// Each row ties a key to a member and to the way it is read. A new statistic needs a row here as
// well as a member, or it is neither read nor written. "gpm_diff" has two rows, each bound to one
// phase, because the same key fills different members: read for Minutes10To30, a "gpm_diff" of
// 42.5 lands in gpmDiff1030 and leaves gpmDiff010 unset.
constexpr pga::StatField<Carry> kCarryFields[] = {
    pga::text<&Carry::laneResult>("lane_result"),
    pga::integer<&Carry::networthDiff>("networth_diff"),
    pga::integer<&Carry::goldDiff>("gold_diff"),
    pga::integer<&Carry::deaths10>("deaths_10"),
    pga::integer<&Carry::denies10>("denies_10"),
    pga::integer<&Carry::networth10>("networth_10"),
    pga::integer<&Carry::lh10>("lh_10"),
    pga::integer<&Carry::buildingDamage1030>("building_damage_10_30"),
    pga::integer<&Carry::deaths1030>("deaths_10_30"),
    pga::real<&Carry::gpmDiff010>("gpm_diff", MatchPhase::Minutes0To10),
    pga::real<&Carry::gpmDiff1030>("gpm_diff", MatchPhase::Minutes10To30),
    pga::real<&Carry::teamKillsParticipation>("team_kills_participation"),
    pga::real<&Carry::teamfightImpact>("teamfight_impact"),
    pga::integer<&Carry::heroDamageDealt>("hero_damage_dealt"),
    pga::objectOrNull<&Carry::farmingVelocity>("farming_velocity"),
    pga::objectOrNull<&Carry::deathSituation>("death_situation"),
    pga::map<&Carry::objectiveFocus>("objective_focus"),
    pga::map<&Carry::postAegisObjective>("post_aegis_objective"),
    pga::anyAsObject<&Carry::buybackReadiness>("buyback_readiness"),
    pga::integer<&Carry::kills010>("kills_0_10"),
    pga::integer<&Carry::assists010>("assists_0_10"),
    pga::integer<&Carry::heroDamage010>("hero_damage_0_10"),
    pga::integer<&Carry::towerDamage010>("tower_damage_0_10"),
    pga::integer<&Carry::kills1030>("kills_10_30"),
    pga::integer<&Carry::assists1030>("assists_10_30"),
    pga::integer<&Carry::lastHits1030>("last_hits_10_30"),
    pga::integer<&Carry::networth1030>("networth_10_30"),
    pga::integer<&Carry::heroDamage1030>("hero_damage_10_30"),
    pga::integer<&Carry::kills30Plus>("kills_30_plus"),
    pga::integer<&Carry::deaths30Plus>("deaths_30_plus"),
    pga::integer<&Carry::assists30Plus>("assists_30_plus"),
    pga::integer<&Carry::lastHits30Plus>("last_hits_30_plus"),
    pga::integer<&Carry::networth30Plus>("networth_30_plus"),
    pga::integer<&Carry::towerDamage30Plus>("tower_damage_30_plus"),
};

// The gold and networth keys occur under both "hero" and "opponent", so the same two constants
// serve both sides.
const QString kFarmingGoldKey = QStringLiteral("gold");
const QString kFarmingNetworthKey = QStringLiteral("networth");
const QString kFarmingHeroKey = QStringLiteral("hero");
const QString kFarmingOpponentKey = QStringLiteral("opponent");
const QString kDeathsInTeamfightsKey = QStringLiteral("deaths_in_teamfights");
const QString kDeathsNotInTeamfightsKey = QStringLiteral("deaths_not_in_teamfights");

OrderedJsonArray farmingCurveJson(const QList<qint64> &curve)
{
    OrderedJsonArray array;
    for (const qint64 value : curve)
        array.append(QJsonValue(value));
    return array;
}

// Both sides of the farming data go through here, which keeps their layout the same. An empty
// curve is written as an empty array, not left out.
OrderedJsonObject farmingSideJson(const QList<qint64> &gold, const QList<qint64> &networth)
{
    OrderedJsonObject side;
    side.insert(kFarmingGoldKey, farmingCurveJson(gold));
    side.insert(kFarmingNetworthKey, farmingCurveJson(networth));
    return side;
}

} // namespace

FarmingVelocity FarmingVelocity::fromJson(const QJsonObject &json)
{
    // Both sides are fetched before any curve is read, so a side of the wrong type throws before
    // the lists are built.
    const QJsonObject hero = pga::readObject(json, kFarmingHeroKey);
    const QJsonObject opponent = pga::readObject(json, kFarmingOpponentKey);
    FarmingVelocity velocity;
    // The four curves are read independently of each other. Nothing here makes them equally long,
    // so code that pairs gold with networth by index must check both sizes.
    velocity.heroGold = pga::_toIntList(hero, kFarmingGoldKey);
    velocity.heroNetworth = pga::_toIntList(hero, kFarmingNetworthKey);
    velocity.opponentGold = pga::_toIntList(opponent, kFarmingGoldKey);
    velocity.opponentNetworth = pga::_toIntList(opponent, kFarmingNetworthKey);
    return velocity;
}

OrderedJsonObject FarmingVelocity::toJson() const
{
    OrderedJsonObject json;
    json.insert(kFarmingHeroKey, farmingSideJson(heroGold, heroNetworth));
    json.insert(kFarmingOpponentKey, farmingSideJson(opponentGold, opponentNetworth));
    return json;
}

DeathSituation DeathSituation::fromJson(const QJsonObject &json)
{
    // The values fill the members by position, in the order of their declaration. Both are qint64,
    // so swapping the members in the struct would swap the two counts without a compile error. A
    // count that gives no value becomes 0.
    return {pga::_toInt(json, kDeathsInTeamfightsKey).value_or(0),
            pga::_toInt(json, kDeathsNotInTeamfightsKey).value_or(0)};
}

OrderedJsonObject DeathSituation::toJson() const
{
    OrderedJsonObject json;
    json.insert(kDeathsInTeamfightsKey, deathsInTeamfights);
    json.insert(kDeathsNotInTeamfightsKey, deathsNotInTeamfights);
    return json;
}

CarryPhaseStats CarryPhaseStats::fromJson(const QJsonObject &json, MatchPhase phase)
{
    // The phase comes from the caller and is not taken from the JSON.
    return pga::readStatFields<CarryPhaseStats>(kCarryFields, json, phase);
}

OrderedJsonObject CarryPhaseStats::toJson(MatchPhase phase) const
{
    // Pass the phase the statistics were read for. Writing a Minutes10To30 reading as Minutes0To10
    // would look at gpmDiff010, which is unset, and lose the "gpm_diff" value.
    return pga::writeStatFields(*this, kCarryFields, phase);
}

} // namespace kestrevan
