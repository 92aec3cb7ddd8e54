/*
 * Reads and writes a hard support's statistics for one match phase by walking a table that ties
 * each JSON key to a member and, for all but one row, to a phase. The phase passed in selects the
 * rows, so one key can fill a different member in each phase. The nested values work the same way
 * on a smaller scale, with a short table of counts for each type. As both directions use the same
 * tables, a row added or removed changes reading and writing together.
 */
#include "data/models/pga_detailed/hard_support_phase_stats.h"

#include "data/models/pga_detailed/phase_stat_table.h"
#include "data/models/pga_detailed/phase_value_readers.h"

namespace kestrevan {

namespace {

using HardSupport = HardSupportPhaseStats;

constexpr MatchPhase kHardFirst = MatchPhase::Minutes0To10;
constexpr MatchPhase kHardSecond = MatchPhase::Minutes10To30;
constexpr MatchPhase kHardThird = MatchPhase::Minutes30Plus;

// Rows that share a key differ in their phase: reading Minutes10To30 puts "camps_stacked" into
// campsStacked1030 and leaves campsStacked010 and campsStacked30Plus unset. "lane_result" names no
// phase and so applies to all of them. The last hits are the exception among the repeated
// statistics, with the phase in the key itself. A new statistic needs a member and a row here, or
// it is neither read nor written.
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

// A count of a nested value, read with _toInt (absent or null: 0) and always written.
template <typename Value> struct HardSupportCount {
    // The view owns no characters; it stays valid because the tables below build it from string
    // literals, which live as long as the program.
    QLatin1StringView key;
    qint64 Value::*member;
};

template <typename Value, std::size_t N> Value readCounts(const QJsonObject &json, const HardSupportCount<Value> (&counts)[N])
{
    Value value;
    // Members start at their defaults and each row then overwrites one, so {"kills": 7, "deaths":
    // null} gives 7, 0, 0. A sent zero and a missing count can't be told apart afterwards.
    for (const HardSupportCount<Value> &count : counts)
        value.*count.member = pga::_toInt(json, count.key).value_or(0);
    return value;
}

template <typename Value, std::size_t N>
OrderedJsonObject writeCounts(const Value &value, const HardSupportCount<Value> (&counts)[N])
{
    OrderedJsonObject json;
    // Zeros are written too, so a count that was absent on reading comes out as 0.
    for (const HardSupportCount<Value> &count : counts)
        json.insert(count.key, value.*count.member);
    return json;
}

// A count left out of its table would stay 0 after reading and be missing from the output, with no
// error to show it.
constexpr HardSupportCount<KdaInfo> kKdaCounts[] = {
    {QLatin1StringView("kills"), &KdaInfo::kills},
    {QLatin1StringView("deaths"), &KdaInfo::deaths},
    {QLatin1StringView("assists"), &KdaInfo::assists},
};

constexpr HardSupportCount<WardsInformation> kWardCounts[] = {
    {QLatin1StringView("obs_planted"), &WardsInformation::obsPlanted},
    {QLatin1StringView("sen_planted"), &WardsInformation::senPlanted},
    {QLatin1StringView("dewarded"), &WardsInformation::dewarded},
};

constexpr HardSupportCount<DamageAndHealing> kDamageAndHealingCounts[] = {
    {QLatin1StringView("hero_damage"), &DamageAndHealing::heroDamage},
    {QLatin1StringView("hero_healing"), &DamageAndHealing::heroHealing},
};

} // namespace

KdaInfo KdaInfo::fromJson(const QJsonObject &json)
{
    return readCounts(json, kKdaCounts);
}

OrderedJsonObject KdaInfo::toJson() const
{
    return writeCounts(*this, kKdaCounts);
}

WardsInformation WardsInformation::fromJson(const QJsonObject &json)
{
    return readCounts(json, kWardCounts);
}

OrderedJsonObject WardsInformation::toJson() const
{
    return writeCounts(*this, kWardCounts);
}

DamageAndHealing DamageAndHealing::fromJson(const QJsonObject &json)
{
    return readCounts(json, kDamageAndHealingCounts);
}

OrderedJsonObject DamageAndHealing::toJson() const
{
    return writeCounts(*this, kDamageAndHealingCounts);
}

HardSupportPhaseStats HardSupportPhaseStats::fromJson(const QJsonObject &json, MatchPhase phase)
{
    return pga::readStatFields<HardSupportPhaseStats>(kHardSupportFields, json, phase);
}

// Pass the phase the value was read with: for another one the matching members are unset, and only
// "lane_result" can appear.
OrderedJsonObject HardSupportPhaseStats::toJson(MatchPhase phase) const
{
    return pga::writeStatFields(*this, kHardSupportFields, phase);
}

} // namespace kestrevan
