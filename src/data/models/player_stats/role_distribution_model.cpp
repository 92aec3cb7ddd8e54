/*
 * Reads the player's games by role from an object whose key spelling varies, and writes them back
 * under one fixed spelling per role. A table ties each role's member to the key it is matched by
 * and the key it is written with, and both fromJson and toJson of the distribution loop over it.
 * The display keys normalise to the match keys, so what toJson writes is read back into the same
 * roles.
 */
#include "data/models/player_stats/role_distribution_model.h"

#include "core/utils/json_readers.h"
#include "data/models/player_stats/stats_read_rules.h"

#include <QHash>

#include <array>

namespace kestrevan {

namespace {

struct DistributionRole {
    std::optional<RoleStatsModel> RoleDistributionModel::*member;
    const char *normalised;
    const char *display;
};

// The row order is the insertion order in toJson. Match keys must be lower case with spaces, since
// they are looked up among normalised keys.
constexpr std::array<DistributionRole, 5> kDistributionRoles{{
    {&RoleDistributionModel::carry, "carry", "Carry"},
    {&RoleDistributionModel::mid, "mid", "Mid"},
    {&RoleDistributionModel::offlane, "offlane", "Offlane"},
    {&RoleDistributionModel::softSupport, "soft support", "Soft Support"},
    {&RoleDistributionModel::hardSupport, "hard support", "Hard Support"},
}};

} // namespace

double RoleStatsModel::averageWinRate() const
{
    if (heroes.isEmpty())
        return 0;
    double sum = 0;
    for (const RoleHeroStatsModel &hero : heroes)
        sum += hero.winRate;
    // Each hero weighs the same however many games it has: 60 over 9 games and 40 over 1 give 50,
    // not 58.
    return sum / static_cast<double>(heroes.size());
}

RoleStatsModel RoleStatsModel::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    RoleStatsModel model;
    model.games = stats_json::readInt(json, QStringLiteral("games"));
    model.heroes = stats_json::readModels<RoleHeroStatsModel>(json, QStringLiteral("heroes"), order);
    model.percentage = stats_json::readReal(json, QStringLiteral("percentage"));
    // Kept optional instead of going through readReal, so that an absent rate stays distinct from
    // a real 0 and toJson can leave it out.
    model.winRate = asDouble(json.value(QStringLiteral("win_rate")));
    return model;
}

OrderedJsonObject RoleStatsModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("games"), games);
    json.insert(QStringLiteral("heroes"), stats_json::writeList(heroes));
    stats_json::writeReal(json, QStringLiteral("percentage"), percentage);
    if (winRate)
        stats_json::writeReal(json, QStringLiteral("win_rate"), *winRate);
    return json;
}

const std::optional<RoleStatsModel> &RoleDistributionModel::of(CoachRole role) const
{
    switch (role) {
    case CoachRole::carry:
        return carry;
    case CoachRole::mid:
        return mid;
    case CoachRole::offlane:
        return offlane;
    case CoachRole::softSupport:
        return softSupport;
    case CoachRole::hardSupport:
        return hardSupport;
    }
    return carry;
}

RoleDistributionModel RoleDistributionModel::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    // Walked in document order, so a later key that normalises alike replaces an earlier one.
    QHash<QString, QString> keyOf; // normalised -> the key that wins
    // "Soft_Support" and "soft support" both become "soft support", and insert overwrites, leaving
    // the original spelling of the last one for the lookup in json.
    for (const QString &key : order.orderedKeys(json))
        keyOf.insert(key.toLower().replace(QLatin1Char('_'), QLatin1Char(' ')), key);

    RoleDistributionModel model;
    for (const DistributionRole &role : kDistributionRoles) {
        const auto found = keyOf.constFind(QLatin1String(role.normalised));
        if (found == keyOf.constEnd())
            continue;
        const QJsonValue value = json.value(*found);
        // The winning key is chosen before its value is looked at: "carry" with an object followed
        // by "Carry" with null leaves the role none.
        if (value.isObject())
            model.*role.member = RoleStatsModel::fromJson(value.toObject(), order.member(*found));
    }
    return model;
}

OrderedJsonObject RoleDistributionModel::toJson() const
{
    OrderedJsonObject json;
    for (const DistributionRole &role : kDistributionRoles) {
        if (const std::optional<RoleStatsModel> &stats = this->*role.member)
            json.insert(QString::fromLatin1(role.display), stats->toJson());
    }
    return json;
}

} // namespace kestrevan
