/*
 * Reads and writes the flat player record by walking one table, whose rows name a JSON key, a way
 * of reading it and the member that holds it. Reading switches on the row's kind, because two
 * members of the same C++ type may need different readers. Writing ignores the kind and goes by
 * the member's type alone. The two directions therefore stay in step as long as each row's kind
 * fits its member.
 */
#include "data/models/pga_detailed/hero_specific_info.h"

#include "data/models/pga_detailed/pga_read_modes.h"

#include <variant>

namespace kestrevan {

namespace {

// One key of the record: how it is read and written, and where it is held.
struct HeroField {
    // The member's type can't replace this: Integer and SteamId both fill a qint64, and Text and
    // AnyText both fill a QString, yet each has its own reader.
    enum Kind { Integer, Real, Text, AnyText, SteamId };
    using Member =
        std::variant<qint64 HeroSpecificInfo::*, double HeroSpecificInfo::*, QString HeroSpecificInfo::*>;

    // Overload resolution picks the constructor from the member pointer, which sets the
    // alternative held in `member`. The kind is not checked against it, so a qint64 member must be
    // given Integer or SteamId; with another kind the row still compiles, but std::get throws
    // std::bad_variant_access when it is read.
    constexpr HeroField(QLatin1StringView name, Kind how, qint64 HeroSpecificInfo::*field)
        : key(name), kind(how), member(field)
    {
    }
    // A double member goes with Real.
    constexpr HeroField(QLatin1StringView name, Kind how, double HeroSpecificInfo::*field)
        : key(name), kind(how), member(field)
    {
    }
    // A QString member goes with Text or AnyText.
    constexpr HeroField(QLatin1StringView name, Kind how, QString HeroSpecificInfo::*field)
        : key(name), kind(how), member(field)
    {
    }

    QLatin1StringView key;
    Kind kind;
    // The alternative held here decides how the value is written, and it must be the one that
    // fromJson asks for under the row's kind.
    Member member;
};

// The one table behind both the reader and the writer, in the written order.
const HeroField kHeroFields[] = {
    {QLatin1StringView("GPM"), HeroField::Integer, &HeroSpecificInfo::gpm},
    {QLatin1StringView("GPM_efficiency"), HeroField::Real, &HeroSpecificInfo::gpmEfficiency},
    {QLatin1StringView("KDA"), HeroField::Real, &HeroSpecificInfo::kda},
    {QLatin1StringView("XPM"), HeroField::Integer, &HeroSpecificInfo::xpm},
    {QLatin1StringView("XPM_efficiency"), HeroField::Real, &HeroSpecificInfo::xpmEfficiency},
    {QLatin1StringView("actual_position"), HeroField::Text, &HeroSpecificInfo::actualPosition},
    {QLatin1StringView("assists_at_10"), HeroField::Integer, &HeroSpecificInfo::assistsAt10},
    {QLatin1StringView("bps_score"), HeroField::Real, &HeroSpecificInfo::bpsScore},
    {QLatin1StringView("bps_score_0_10"), HeroField::Real, &HeroSpecificInfo::bpsScore010},
    {QLatin1StringView("bps_score_10_30"), HeroField::Real, &HeroSpecificInfo::bpsScore1030},
    {QLatin1StringView("bps_score_30_plus"), HeroField::Real, &HeroSpecificInfo::bpsScore30Plus},
    {QLatin1StringView("comparison_rank"), HeroField::AnyText, &HeroSpecificInfo::comparisonRank},
    {QLatin1StringView("damage_output_efficiency_score"), HeroField::Real,
     &HeroSpecificInfo::damageOutputEfficiencyScore},
    {QLatin1StringView("das_score"), HeroField::Real, &HeroSpecificInfo::dasScore},
    {QLatin1StringView("das_score_0_10"), HeroField::Real, &HeroSpecificInfo::dasScore010},
    {QLatin1StringView("das_score_10_30"), HeroField::Real, &HeroSpecificInfo::dasScore1030},
    {QLatin1StringView("das_score_30_plus"), HeroField::Real, &HeroSpecificInfo::dasScore30Plus},
    {QLatin1StringView("death_participation"), HeroField::Real, &HeroSpecificInfo::deathParticipation},
    {QLatin1StringView("deaths_at_10"), HeroField::Integer, &HeroSpecificInfo::deathsAt10},
    {QLatin1StringView("denies_at_10"), HeroField::Integer, &HeroSpecificInfo::deniesAt10},
    {QLatin1StringView("dn_efficiency"), HeroField::Real, &HeroSpecificInfo::dnEfficiency},
    {QLatin1StringView("end_time"), HeroField::Integer, &HeroSpecificInfo::endTime},
    {QLatin1StringView("facet_id"), HeroField::Integer, &HeroSpecificInfo::facetId},
    {QLatin1StringView("facet_name"), HeroField::Text, &HeroSpecificInfo::facetName},
    {QLatin1StringView("game_score_contribution"), HeroField::Real, &HeroSpecificInfo::gameScoreContribution},
    {QLatin1StringView("gold_difference_at_10"), HeroField::Integer, &HeroSpecificInfo::goldDifferenceAt10},
    {QLatin1StringView("gold_efficiency"), HeroField::Real, &HeroSpecificInfo::goldEfficiency},
    {QLatin1StringView("hero"), HeroField::Text, &HeroSpecificInfo::hero},
    {QLatin1StringView("hero_damage"), HeroField::Integer, &HeroSpecificInfo::heroDamage},
    {QLatin1StringView("hero_healing"), HeroField::Integer, &HeroSpecificInfo::heroHealing},
    {QLatin1StringView("hero_id"), HeroField::Integer, &HeroSpecificInfo::heroId},
    {QLatin1StringView("kill_participation"), HeroField::Real, &HeroSpecificInfo::killParticipation},
    {QLatin1StringView("kills_at_10"), HeroField::Integer, &HeroSpecificInfo::killsAt10},
    {QLatin1StringView("lane_result"), HeroField::Text, &HeroSpecificInfo::laneResult},
    {QLatin1StringView("last_hits_at_10"), HeroField::Integer, &HeroSpecificInfo::lastHitsAt10},
    {QLatin1StringView("lh_efficiency"), HeroField::Real, &HeroSpecificInfo::lhEfficiency},
    {QLatin1StringView("match_id"), HeroField::Integer, &HeroSpecificInfo::matchId},
    {QLatin1StringView("kestrevan_score"), HeroField::Real, &HeroSpecificInfo::kestrevanScore},
    {QLatin1StringView("kestrevan_score_0_10"), HeroField::Real, &HeroSpecificInfo::kestrevanScore010},
    {QLatin1StringView("kestrevan_score_10_30"), HeroField::Real, &HeroSpecificInfo::kestrevanScore1030},
    {QLatin1StringView("kestrevan_score_30_plus"), HeroField::Real, &HeroSpecificInfo::kestrevanScore30Plus},
    {QLatin1StringView("net_worth"), HeroField::Integer, &HeroSpecificInfo::netWorth},
    {QLatin1StringView("net_worth_difference_at_10"), HeroField::Integer,
     &HeroSpecificInfo::netWorthDifferenceAt10},
    {QLatin1StringView("objective_score"), HeroField::Real, &HeroSpecificInfo::objectiveScore},
    {QLatin1StringView("player_assists"), HeroField::Integer, &HeroSpecificInfo::playerAssists},
    {QLatin1StringView("player_deaths"), HeroField::Integer, &HeroSpecificInfo::playerDeaths},
    {QLatin1StringView("player_kills"), HeroField::Integer, &HeroSpecificInfo::playerKills},
    {QLatin1StringView("player_team"), HeroField::Text, &HeroSpecificInfo::playerTeam},
    {QLatin1StringView("position"), HeroField::Text, &HeroSpecificInfo::position},
    {QLatin1StringView("result"), HeroField::Text, &HeroSpecificInfo::result},
    {QLatin1StringView("start_time"), HeroField::Integer, &HeroSpecificInfo::startTime},
    {QLatin1StringView("steam_id"), HeroField::SteamId, &HeroSpecificInfo::steamId},
    {QLatin1StringView("team_score_contribution"), HeroField::Real, &HeroSpecificInfo::teamScoreContribution},
    {QLatin1StringView("teamfight_participation"), HeroField::Real,
     &HeroSpecificInfo::teamfightParticipation},
    {QLatin1StringView("total_camps_stacked"), HeroField::Integer, &HeroSpecificInfo::totalCampsStacked},
    {QLatin1StringView("total_dh"), HeroField::Integer, &HeroSpecificInfo::totalDh},
    {QLatin1StringView("total_lh"), HeroField::Integer, &HeroSpecificInfo::totalLh},
    {QLatin1StringView("total_obs_placed"), HeroField::Integer, &HeroSpecificInfo::totalObsPlaced},
    {QLatin1StringView("total_sen_placed"), HeroField::Integer, &HeroSpecificInfo::totalSenPlaced},
    {QLatin1StringView("total_xp"), HeroField::Integer, &HeroSpecificInfo::totalXp},
    {QLatin1StringView("tower_damage"), HeroField::Integer, &HeroSpecificInfo::towerDamage},
    {QLatin1StringView("watchers_captured"), HeroField::Integer, &HeroSpecificInfo::watchersCaptured},
    {QLatin1StringView("xp_efficiency"), HeroField::Real, &HeroSpecificInfo::xpEfficiency},
};

} // namespace

// A strictly read key of the wrong type throws out of the loop, so the caller gets either a
// complete record or none, never a half-filled one. `order` is needed by just two kinds, SteamId
// and AnyText; the other readers work from `json` alone.
HeroSpecificInfo HeroSpecificInfo::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    HeroSpecificInfo info;
    for (const HeroField &field : kHeroFields) {
        const QString key = field.key;
        switch (field.kind) {
        case HeroField::Integer:
            info.*std::get<qint64 HeroSpecificInfo::*>(field.member) = pga::readInt(json, key);
            break;
        case HeroField::SteamId:
            // The id has a kind of its own because it must stay exact. A double holds whole
            // numbers without loss only up to 2^53, so 9007199254740993 would turn into
            // 9007199254740992 on the way through one.
            info.*std::get<qint64 HeroSpecificInfo::*>(field.member) = pga::readSteamId(json, key, order);
            break;
        case HeroField::Real:
            info.*std::get<double HeroSpecificInfo::*>(field.member) = pga::readReal(json, key);
            break;
        case HeroField::Text:
            info.*std::get<QString HeroSpecificInfo::*>(field.member) = pga::readText(json, key);
            break;
        case HeroField::AnyText:
            // This reader takes a value of any JSON type and keeps its text form, so a rank may
            // arrive as a number or as a string without failing the whole record.
            info.*std::get<QString HeroSpecificInfo::*>(field.member) = pga::readAnyText(json, key, order);
            break;
        }
    }
    return info;
}

// Keys come out in the table's order, and members still at their defaults are written as well, so
// a record read from an empty object gives every key. A "comparison_rank" received as a number
// goes out as a string, since only its text was kept.
OrderedJsonObject HeroSpecificInfo::toJson() const
{
    OrderedJsonObject json;
    for (const HeroField &field : kHeroFields) {
        // The generic lambda is compiled once for each of the three pointer types, so
        // `this->*member` has the member's real type and no switch is needed. A fourth type in the
        // variant would take the QJsonValue branch unless it got its own.
        std::visit(
            [&](auto member) {
                // Reals go through JsonDecimal so that a whole value such as 3.0 keeps its
                // fraction part; as a plain QJsonValue it could be written as 3 and then look like
                // an integer. The parameter is taken by value, so decltype gives the bare pointer
                // type and the comparison matches.
                if constexpr (std::is_same_v<decltype(member), double HeroSpecificInfo::*>)
                    json.insert(field.key, JsonDecimal::shortest(this->*member));
                else
                    json.insert(field.key, QJsonValue(this->*member));
            },
            field.member);
    }
    return json;
}

} // namespace kestrevan
