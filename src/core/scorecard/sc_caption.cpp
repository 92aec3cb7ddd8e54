/*
 * Looks up the one-line text for a scorecard stat in a fixed list of key and caption pairs. The
 * first lookup copies the list into one hash that lives until the program ends, and later calls
 * only read it. A key is tried whole first and then by its last dotted part, so a specific entry
 * wins over a general one. A miss ends in an empty string, with no error or log.
 */
#include "core/scorecard/sc_caption.h"

#include <QHash>

#include <utility>

namespace kestrevan {

namespace {

// The dashes in "(0–5)", "(0–100)" and "(0–1)" are en dashes.
constexpr std::pair<const char16_t *, const char16_t *> kScCaptions[] = {
    {u"net_worth", u"Gold value of your hero & items"},
    {u"xpm", u"Experience earned per minute"},
    {u"last_hits", u"Creeps last-hit for gold"},
    {u"denies", u"Enemy creeps denied to starve them"},
    {u"kills", u"Enemy heroes you finished off"},
    {u"deaths", u"Times you died, fewer is better"},
    {u"assists", u"Kills you helped your team secure"},
    {u"kill_participation", u"Share of team kills you joined"},
    {u"death_participation", u"Share of team deaths that were yours, lower is better"},
    {u"observer_wards_placed", u"Wards giving your team sight"},
    {u"sentry_wards_placed", u"Sentries to blind the enemy"},
    {u"GPM_efficiency", u"Gold income vs your rank's pace (1.0 = on pace)"},
    {u"XPM_efficiency", u"XP gain vs your rank's pace (1.0 = on pace)"},
    {u"damage_output_efficiency_score", u"Hero damage relative to your net worth"},
    {u"teamfight_participation", u"Teamfights you showed up for"},
    {u"objective_score", u"Pressure on towers, Roshan & buildings"},
    {u"early_game_impact_score", u"Lane winning & early aggression (0–5)"},
    {u"relative_core_impact_score", u"Your impact vs other cores (0–5)"},
    {u"resilience_score", u"Positioning & staying alive in fights (0–5)"},
    {u"scaling_and_farming_efficiency_score", u"Farm speed vs your hero's potential (0–5)"},
    {u"camps_stacked", u"Neutral camps stacked for your cores"},
    {u"combat_score", u"All-round fight contribution (0–100)"},
    {u"survival_score", u"Your death rate vs the expected rate"},
    {u"watchers_captured", u"Watcher outposts your team secured"},
    {u"gank_participation", u"Coordinated kill attempts you joined"},
    {u"tempo_setting_score", u"How much you set the game's pace (0–1)"},
    {u"total_bounty_runes", u"Bounty runes secured"},
    {u"total_power_runes", u"Power runes secured"},
    {u"total_water_runes", u"Water runes secured"},
    {u"total_dewards", u"Enemy observer wards destroyed"},
    {u"total_observers_revealed", u"Enemy observers your sentries revealed"},
    {u"my_kills", u"Revealed observers you destroyed yourself"},
    {u"ally_kills", u"Revealed observers an ally finished"},
    {u"dust_purchased", u"Dust bought to reveal invisibles"},
    {u"gem_purchased", u"Gems bought for true sight"},
    {u"obs_dewarded", u"Enemy observers you destroyed"},
    {u"obs_placed", u"Observer wards placed for vision"},
    {u"sen_placed", u"Sentry wards placed for detection"},
    {u"smoke_used", u"Smokes used to set up ganks"},
    {u"healing", u"Health restored to allied heroes"},
    {u"roaming_impact.kills", u"Kills made while roaming"},
    {u"roaming_impact.assists", u"Assists made while roaming"},
    {u"roaming_impact.kill_participation", u"Team kills joined via roams"},
};

// The hash keys are views over the string literals above, which live as long as the program, so no
// key text is copied. A key built from temporary text would leave a dangling view here.
const QHash<QStringView, QString> &scCaptionTable()
{
    // A function-local static is built once, on first use; C++ makes other threads wait until it
    // is complete.
    static const QHash<QStringView, QString> table = [] {
        QHash<QStringView, QString> out;
        for (const auto &[key, caption] : kScCaptions)
            out.insert(QStringView(key), QString::fromUtf16(caption));
        return out;
    }();
    return table;
}

} // namespace

QString scCaption(std::optional<QStringView> key)
{
    if (!key || key->isEmpty())
        return {};
    const QHash<QStringView, QString> &table = scCaptionTable();
    // The whole key must go first: "roaming_impact.kills" has its own caption, while its last
    // part, "kills", would give "Enemy heroes you finished off".
    if (const auto found = table.constFind(*key); found != table.cend())
        return *found;
    // "vision.obs_placed" reads as "obs_placed"; a key ending in "." names nothing.
    const qsizetype dot = key->lastIndexOf(u'.');
    // Without a dot the whole key has already missed, so there is nothing left to try.
    if (dot < 0 || dot == key->size() - 1)
        return {};
    // Only the last part is tried: "a.b.kills" looks up "kills", not "b.kills". An unknown part
    // gives the default empty string.
    return table.value(key->mid(dot + 1));
}

} // namespace kestrevan
