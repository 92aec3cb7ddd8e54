/*
 * Maps an offlaner's phase statistics, and the crowd-control durations nested in them, between
 * JSON and structs. As a table pairs each key with its member, reading and writing cannot drift
 * apart. Some rows also carry a phase, so the phase given by the caller decides which member such
 * a key fills or is written from. A record should therefore be written for the phase it was read
 * for.
 */
#include "data/models/pga_detailed/offlane_phase_stats.h"

#include "data/models/pga_detailed/phase_stat_table.h"
#include "data/models/pga_detailed/phase_value_readers.h"

namespace kestrevan {

namespace {

using Offlane = OfflanePhaseStats;

// "teamfight_participation" and "cc_duration_dealt" each have two rows with the same key, told
// apart only by their phase. Reading a value of 0.6 for Minutes30Plus sets
// teamfightParticipation30Plus and leaves teamfightParticipation1030 unset. Rows without a phase
// apply in each phase, so their keys must be unique in the table.
constexpr pga::StatField<Offlane> kOfflaneFields[] = {
    pga::text<&Offlane::laneResult>("lane_result"),
    pga::integer<&Offlane::lastHitsAt10>("last_hits_at_10"),
    pga::integer<&Offlane::deathsAt10>("deaths_at_10"),
    pga::integer<&Offlane::deniesAt10>("denies_at_10"),
    pga::integer<&Offlane::enemyCarryCsAt10>("enemy_carry_cs_at_10"),
    pga::integer<&Offlane::enemyCarryNwAt10>("enemy_carry_nw_at_10"),
    pga::integer<&Offlane::heroDamage010>("hero_damage_0_10"),
    pga::integer<&Offlane::killsAt10>("kills_at_10"),
    pga::integer<&Offlane::deaths1030>("deaths_10_30"),
    pga::integer<&Offlane::damageTaken1030>("damage_taken_10_30"),
    pga::integer<&Offlane::heroDamage1030>("hero_damage_10_30"),
    pga::integer<&Offlane::towerDamage1030>("tower_damage_10_30"),
    pga::integer<&Offlane::damageTaken30Plus>("damage_taken_30_plus"),
    pga::real<&Offlane::teamfightParticipation1030>("teamfight_participation", MatchPhase::Minutes10To30),
    pga::real<&Offlane::teamfightParticipation30Plus>("teamfight_participation", MatchPhase::Minutes30Plus),
    pga::real<&Offlane::killParticipation>("kill_participation"),
    pga::object<&Offlane::levelAt10>("level_at_10"),
    pga::object<&Offlane::ccDurationDealt1030>("cc_duration_dealt", MatchPhase::Minutes10To30),
    pga::object<&Offlane::ccDurationDealt30Plus>("cc_duration_dealt", MatchPhase::Minutes30Plus),
    pga::object<&Offlane::buybackReadiness>("buyback_readiness"),
    pga::integer<&Offlane::assists010>("assists_0_10"),
    pga::integer<&Offlane::networth010>("networth_0_10"),
    pga::integer<&Offlane::towerDamage010>("tower_damage_0_10"),
    pga::integer<&Offlane::kills1030>("kills_10_30"),
    pga::integer<&Offlane::assists1030>("assists_10_30"),
    pga::integer<&Offlane::lastHits1030>("last_hits_10_30"),
    pga::integer<&Offlane::networth1030>("networth_10_30"),
    pga::integer<&Offlane::kills30Plus>("kills_30_plus"),
    pga::integer<&Offlane::deaths30Plus>("deaths_30_plus"),
    pga::integer<&Offlane::assists30Plus>("assists_30_plus"),
    pga::integer<&Offlane::lastHits30Plus>("last_hits_30_plus"),
    pga::integer<&Offlane::networth30Plus>("networth_30_plus"),
    pga::integer<&Offlane::towerDamage30Plus>("tower_damage_30_plus"),
    pga::integer<&Offlane::heroDamage30Plus>("hero_damage_30_plus"),
};

// The durations, read and written in this order.
struct CcDuration {
    QLatin1StringView key;
    double CcDurationDealt::*member;
};

// Adding a duration takes a member and a row; both loops below pick it up.
constexpr CcDuration kCcDurations[] = {
    {QLatin1StringView("stun"), &CcDurationDealt::stun},
    {QLatin1StringView("slow"), &CcDurationDealt::slow},
    {QLatin1StringView("total"), &CcDurationDealt::total},
};

} // namespace

CcDurationDealt CcDurationDealt::fromJson(const QJsonObject &json)
{
    CcDurationDealt cc;
    // Each duration is read on its own and a missing one becomes 0.0. The total is not summed from
    // the others: {"stun": 3.5} gives stun 3.5, slow 0.0 and total 0.0.
    for (const CcDuration &duration : kCcDurations)
        cc.*duration.member = pga::_toDouble(json, duration.key).value_or(0.0);
    return cc;
}

OrderedJsonObject CcDurationDealt::toJson() const
{
    OrderedJsonObject json;
    for (const CcDuration &duration : kCcDurations)
        json.insert(duration.key, JsonDecimal::shortest(this->*duration.member));
    return json;
}

OfflanePhaseStats OfflanePhaseStats::fromJson(const QJsonObject &json, MatchPhase phase)
{
    // For Minutes0To10 neither row of a phase-bound pair matches, so those four members stay unset
    // even when the keys are present.
    return pga::readStatFields<OfflanePhaseStats>(kOfflaneFields, json, phase);
}

OrderedJsonObject OfflanePhaseStats::toJson(MatchPhase phase) const
{
    // Writing for another phase than the one read drops the phase-bound values: a record read for
    // Minutes10To30 has nothing in its 30Plus pair to write for Minutes30Plus.
    return pga::writeStatFields(*this, kOfflaneFields, phase);
}

} // namespace kestrevan
