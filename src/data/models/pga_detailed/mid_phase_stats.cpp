/*
 * Maps a mid's phase statistics, and the rune counts nested in them, between JSON and structs. The
 * work is driven by tables that pair a key with a member: the shared stat-table functions walk the
 * statistics, and small loops here walk the rune counts. A statistic stays an optional and may be
 * unset, while a rune count falls back to 0. No row is tied to a phase, so reading and writing are
 * the same in each one.
 */
#include "data/models/pga_detailed/mid_phase_stats.h"

#include "core/utils/json_errors.h"
#include "data/models/pga_detailed/pga_read_modes.h"
#include "data/models/pga_detailed/phase_stat_table.h"
#include "data/models/pga_detailed/phase_value_readers.h"
#include "data/models/strict_json.h"

namespace kestrevan {

namespace {

using Mid = MidPhaseStats;

// One table serves fromJson() and toJson(), so a new statistic needs a member and one row here.
// The helper in a row must fit the member's type. integerIn takes the enclosing object's key first
// and then the key inside it, so both "objective_damage" rows share one nested object.
constexpr pga::StatField<Mid> kMidFields[] = {
    pga::text<&Mid::laneResult>("lane_result"),
    pga::integer<&Mid::killsAt10>("kills_at_10"),
    pga::integer<&Mid::deathsAt10>("deaths_at_10"),
    pga::integer<&Mid::lastHitsAt10>("last_hits_at_10"),
    pga::integer<&Mid::deniesAt10>("denies_at_10"),
    pga::integer<&Mid::goldDiffVsOpponent>("gold_diff_vs_opponent"),
    pga::integer<&Mid::xpDiffVsOpponent>("xp_diff_vs_opponent"),
    pga::integer<&Mid::heroDamage010>("hero_damage_0_10"),
    pga::integer<&Mid::deaths1030>("deaths_10_30"),
    pga::integer<&Mid::towerDamage1030>("tower_damage_10_30"),
    pga::integer<&Mid::totalHeroDamage30Plus>("total_hero_damage_30_plus"),
    pga::integer<&Mid::teamfightDamage>("teamfight_damage"),
    pga::integerIn<&Mid::buildingDamage>("objective_damage", "building_damage"),
    pga::integerIn<&Mid::roshanParticipation>("objective_damage", "roshan_participation"),
    pga::real<&Mid::killParticipation>("kill_participation"),
    pga::real<&Mid::gpmDiffVsOpponent>("gpm_diff_vs_opponent"),
    pga::real<&Mid::teamfightParticipation>("teamfight_participation"),
    pga::object<&Mid::levelAt10>("level_at_10"),
    pga::object<&Mid::runesSecured010>("runes_secured_0_10"),
    pga::object<&Mid::runesSecured1030>("runes_secured_10_30"),
    pga::object<&Mid::buybackReadiness>("buyback_readiness"),
    pga::integer<&Mid::assists010>("assists_0_10"),
    pga::integer<&Mid::networth010>("networth_0_10"),
    pga::integer<&Mid::towerDamage010>("tower_damage_0_10"),
    pga::integer<&Mid::kills1030>("kills_10_30"),
    pga::integer<&Mid::assists1030>("assists_10_30"),
    pga::integer<&Mid::lastHits1030>("last_hits_10_30"),
    pga::integer<&Mid::networth1030>("networth_10_30"),
    pga::integer<&Mid::heroDamage1030>("hero_damage_10_30"),
    pga::integer<&Mid::kills30Plus>("kills_30_plus"),
    pga::integer<&Mid::deaths30Plus>("deaths_30_plus"),
    pga::integer<&Mid::assists30Plus>("assists_30_plus"),
    pga::integer<&Mid::lastHits30Plus>("last_hits_30_plus"),
    pga::integer<&Mid::networth30Plus>("networth_30_plus"),
    pga::integer<&Mid::towerDamage30Plus>("tower_damage_30_plus"),
};

// The rune counts, read and written in this order.
struct RuneCount {
    QLatin1StringView key;
    // A pointer to member lets the same row be a target when reading and a source when writing.
    qint64 RunesSecured::*member;
};

constexpr RuneCount kRuneCounts[] = {
    {QLatin1StringView("total_power_runes"), &RunesSecured::totalPowerRunes},
    {QLatin1StringView("total_bounty_runes"), &RunesSecured::totalBountyRunes},
    {QLatin1StringView("total_water_runes"), &RunesSecured::totalWaterRunes},
    {QLatin1StringView("total_wisdom_runes"), &RunesSecured::totalWisdomRunes},
};

const QString kRuneBreakdownKey = QStringLiteral("rune_breakdown");

} // namespace

RunesSecured RunesSecured::fromJson(const QJsonObject &json)
{
    RunesSecured runes;
    for (const RuneCount &count : kRuneCounts)
        runes.*count.member = pga::_toInt(json, count.key).value_or(0);
    // The breakdown has no fixed key list: whatever names the object holds become map keys, and an
    // empty object leaves the map empty.
    const QJsonObject breakdown = pga::readObject(json, kRuneBreakdownKey);
    for (auto it = breakdown.begin(); it != breakdown.end(); ++it) {
        // Unlike the counts, a null rune is no count at all.
        const std::optional<qint64> count = pga::_toInt(breakdown, it.key());
        // One bad value rejects the whole object: with {"Arcane": 2, "Haste": null} the 2 is
        // already stored when "Haste" throws, and the partly filled result is lost with the
        // exception. The message names the rune's own key.
        if (!count)
            throw JsonTypeError(strict::typeErrorMessage(it.key(), QStringLiteral("a number")));
        runes.runeBreakdown.insert(it.key(), *count);
    }
    return runes;
}

OrderedJsonObject RunesSecured::toJson() const
{
    OrderedJsonObject json;
    for (const RuneCount &count : kRuneCounts)
        json.insert(count.key, this->*count.member);
    // QMap iterates in key order, so the runes are written sorted by name whatever order they were
    // read in: "Arcane" comes before "Haste".
    OrderedJsonObject breakdown;
    for (auto it = runeBreakdown.begin(); it != runeBreakdown.end(); ++it)
        breakdown.insert(it.key(), it.value());
    // Inserted even when no rune was counted, which keeps the key present in the output.
    json.insert(kRuneBreakdownKey, breakdown);
    return json;
}

MidPhaseStats MidPhaseStats::fromJson(const QJsonObject &json)
{
    // nullopt means that no phase is given. That suffices only while no row of kMidFields names a
    // phase.
    return pga::readStatFields<MidPhaseStats>(kMidFields, json, std::nullopt);
}

OrderedJsonObject MidPhaseStats::toJson(MatchPhase) const
{
    // The phase is left unnamed because it has no effect here; the parameter is there to match the
    // base class's signature.
    return pga::writeStatFields(*this, kMidFields, std::nullopt);
}

} // namespace kestrevan
