/*
 * Holds the table of benchmark statistics with their shapes and maps a player's rank name to a
 * benchmark bracket. riBenchmarkBracketFor and riBracketReasonFor both start from _rankKey, so
 * they judge the same normalised name: one gives the bracket, the other tells whether another
 * rank's bracket stands in. Immortal borrows divine, while uncalibrated and blank names borrow
 * herald.
 */
#include "data/models/role_insights/benchmark_brackets.h"

#include <QRegularExpression>

namespace kestrevan {

namespace {

using Shape = RiBenchmarkShape;

// Rows are filled by position, and the two names in a row may differ, as in "gpm" and
// "gold_per_min", so their order matters.
constexpr std::array<RiBenchmarkField, 16> kRiBenchmarkFieldRows{{
    {"net_worth", "net_worth", Shape::slow},
    {"last_hits", "last_hits", Shape::fast},
    {"denies", "denies", Shape::plateau},
    {"gpm", "gold_per_min", Shape::flat},
    {"xpm", "xp_per_min", Shape::flat},
    {"kills", "kills", Shape::slow},
    {"assists", "assists", Shape::slow},
    {"deaths", "deaths", Shape::slow},
    {"kda", "kda", Shape::flat},
    {"kill_participation", "kill_participation", Shape::flat},
    {"death_participation", "death_participation", Shape::flat},
    {"obs_placed", "obs_placed", Shape::slow},
    {"sen_placed", "sen_placed", Shape::fast},
    {"hero_damage", "hero_damage", Shape::fast},
    {"tower_damage", "tower_damage", Shape::fast},
    {"total_camps_stacked", "camps_stacked", Shape::coarse},
}};

} // namespace

const std::array<RiBenchmarkField, 16> &riBenchmarkFields()
{
    return kRiBenchmarkFieldRows;
}

// The pointer refers to the constant table and stays valid for the whole run; nullptr means the
// key is not listed.
const RiBenchmarkField *riBenchmarkFieldFor(QStringView statKey)
{
    for (const RiBenchmarkField &row : kRiBenchmarkFieldRows) {
        if (statKey == QLatin1String(row.statKey))
            return &row;
    }
    return nullptr;
}

RiBenchmarkShape riBenchmarkShapeFor(QStringView statKey)
{
    const RiBenchmarkField *row = riBenchmarkFieldFor(statKey);
    return row ? row->shape : RiBenchmarkShape::slow;
}

// Reduces a rank name to its bare rank: "Ancient 5" becomes "ancient_5" and then "ancient".
std::optional<QString> _rankKey(const QString &rankName)
{
    static const QRegularExpression blanks(QStringLiteral(R"(\s+)"));
    static const QRegularExpression stars(QStringLiteral(R"(_?\d+$)"));
    QString key = rankName.trimmed().toLower();
    key.replace(blanks, QStringLiteral("_"));
    // Tested before the digits are cut, so only a blank name is none; "5" gives an empty text
    // instead.
    if (key.isEmpty())
        return std::nullopt;
    key.remove(stars);
    return key;
}

std::optional<QString> riBenchmarkBracketFor(const QString &rankName)
{
    const std::optional<QString> key = _rankKey(rankName);
    if (!key)
        return QStringLiteral("herald");
    QString bracket = *key;
    // Folded before the lookup, so that the borrowed name is the one searched for.
    if (bracket == QLatin1String("immortal"))
        bracket = QStringLiteral("divine");
    else if (bracket == QLatin1String("uncalibrated"))
        bracket = QStringLiteral("herald");
    for (const char *known : kRiBenchmarkBrackets) {
        if (bracket == QLatin1String(known))
            return bracket;
    }
    return std::nullopt;
}

std::optional<RiBracketReason> riBracketReasonFor(const QString &rankName)
{
    const std::optional<QString> key = _rankKey(rankName);
    if (!key || *key == QLatin1String("uncalibrated"))
        return RiBracketReason::entry;
    if (*key == QLatin1String("immortal"))
        return RiBracketReason::folded;
    // Also the answer for a name with no known bracket, so an absent reason does not prove that
    // riBenchmarkBracketFor found one.
    return std::nullopt;
}

} // namespace kestrevan
