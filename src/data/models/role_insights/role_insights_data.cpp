/*
 * Derives the figures shown for roles, heroes and stats from the parsed values, without changing
 * them. Win and loss counts are computed from rates and game totals, and the lock state from a
 * role's sheet and its games. Counts pass through two helpers that keep results within int. A
 * stat's timeline is a repeatable shuffle, so it depends only on the key and tag counts.
 */
#include "data/models/role_insights/role_insights_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrevan {

namespace {

// Counts come from the server: sums and differences are taken wide and held within int.
int riClampedCount(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Rounded half away from zero, held within int.
int riRoundedCount(double value)
{
    const double rounded = std::round(value);
    // std::clamp lets NaN through, and converting NaN to int is undefined, so it is caught first.
    // Infinities are handled by the clamp.
    if (std::isnan(rounded))
        return 0;
    return int(std::clamp(rounded, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

// Score, counts and verdict keep their defaults, and judged stays false, which gives the
// placeholder tone.
RiStat RiStat::noData(RiCategory category, const QString &key, const QString &label, const QString &shortLabel)
{
    RiStat stat;
    stat.key = key;
    stat.label = label;
    stat.shortLabel = shortLabel;
    stat.category = category;
    return stat;
}

quint32 RiStat::tone() const
{
    if (verdict)
        return RiVerdictX::color(*verdict);
    return judged ? kJudgedTone : kPlaceholderTone;
}

int RiStat::neutralPct() const
{
    // 100LL widens the subtraction so extreme percentages cannot overflow. 60 good and 30 bad
    // leave 10; 70 and 40 would give -10 and become 0.
    return int(std::clamp(100LL - goodPct - badPct, 0LL, 100LL));
}

QList<RiTag> RiStat::timeline() const
{
    QList<RiTag> tags;
    // A zero or negative count adds nothing.
    const auto add = [&tags](RiTag tag, int count) {
        for (int i = 0; i < count; ++i)
            tags.append(tag);
    };
    add(RiTag::standout, this->tags.standout);
    add(RiTag::solid, this->tags.solid);
    add(RiTag::opportunity, this->tags.opportunity);
    add(RiTag::critical, this->tags.critical);

    // Seeded by the key's 32-bit FNV-1a, shuffled by Fisher–Yates on a 32-bit LCG.
    quint32 h = 0x811C9DC5u;
    for (const QChar c : key)
        h = (h ^ c.unicode()) * 0x01000193u;
    // The product shifted down by 32 bits is always in 0 to i: h = 0x80000000 with i = 3 gives j =
    // 2. Changing the hash, the constants or the order in which tags are added reorders the
    // timelines.
    for (qsizetype i = tags.size() - 1; i >= 1; --i) {
        h = h * 1664525u + 1013904223u;
        const auto j = qsizetype((quint64(h) * quint64(i + 1)) >> 32); // floor(h / 2^32 × (i + 1))
        tags.swapItemsAt(i, j);
    }
    return tags;
}

// 55 percent of 9 games is 4.95, so 5 wins. Losses are the remainder, 4, so the two add up to the
// games played.
int RiHeroTally::wins() const
{
    return riRoundedCount(winRate / 100.0 * gamesPlayed);
}

int RiHeroTally::losses() const
{
    return riClampedCount(qint64(gamesPlayed) - wins());
}

int RiRoleSummary::countedGames() const
{
    qint64 counted = 0;
    for (const RiHeroTally &hero : heroes)
        counted += hero.gamesPlayed;
    return riClampedCount(counted);
}

// Weighting by games matters: 10 games at 60 percent and 30 at 40 percent give 18 wins of 40, or
// 45 percent, not the plain average of 50.
double RiRoleSummary::winRate() const
{
    if (reportedWinRate)
        return *reportedWinRate;
    double counted = 0;
    double won = 0;
    for (const RiHeroTally &hero : heroes) {
        counted += hero.gamesPlayed;
        won += hero.gamesPlayed * hero.winRate / 100.0;
    }
    return counted == 0 ? 0 : won / counted * 100.0;
}

// Applies the rate to the role's own game total, which may differ from the sum over its heroes.
int RiRoleSummary::wins() const
{
    return riRoundedCount(winRate() / 100.0 * games);
}

int RiRoleSummary::losses() const
{
    return riClampedCount(qint64(games) - wins());
}

// A total below 1 gives 0, which avoids dividing by zero.
double RiRoleSummary::shareOf(int total) const
{
    if (total < 1)
        return 0;
    return std::clamp(double(games) / total, 0.0, 1.0);
}

// An existing sheet decides even when its window holds 0 games; the overall count is not consulted
// then.
int RoleInsightsData::lockGames(RiRole role) const
{
    const auto sheet = sheets.constFind(role);
    return sheet != sheets.constEnd() ? sheet->gamesInWindow : gamesByRole.value(role, 0);
}

// A role without a sheet stays locked however many games it has. With minGames 5, a sheet with
// exactly 5 games is unlocked.
bool RoleInsightsData::isLocked(RiRole role) const
{
    return !sheets.contains(role) || lockGames(role) < minGames;
}

QList<RiRole> RoleInsightsData::rolesByGames() const
{
    QList<RiRole> roles(RiRoleX::all().begin(), RiRoleX::all().end());
    std::stable_sort(roles.begin(), roles.end(),
                     [this](RiRole a, RiRole b) { return gamesByRole.value(a, 0) > gamesByRole.value(b, 0); });
    return roles;
}

std::optional<RiRole> RoleInsightsData::mostPlayedRole() const
{
    std::optional<RiRole> most;
    int mostGames = 0;
    // The map is walked in role order and only a strictly larger count replaces the leader, so a
    // tie goes to the earlier role. Starting from 0 leaves out roles without games.
    for (auto it = summaries.constBegin(); it != summaries.constEnd(); ++it) {
        if (it->games > mostGames) {
            most = it.key();
            mostGames = it->games;
        }
    }
    return most;
}

} // namespace kestrevan
