/*
 * Reads the mini goals from the document down through roles, runs and matches to the hits per
 * goal, then judges a goal from them. Each level skips entries of the wrong shape, but a rule of
 * the wrong type throws and ends the whole read. miniGoalOutcome combines a run's hits and
 * remaining games with the document's rules.
 */
#include "data/models/mini_goals/mini_goals_document.h"

#include "core/utils/json_errors.h"
#include "data/models/strict_json.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrevan {

namespace {

// A rule's whole part; missing, null or below 1 is the default.
int ruleValue(const QJsonObject &json, const QString &key, int fallback)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isDouble())
        throw JsonTypeError(QStringLiteral("mini goal rule \"%1\" is not a number").arg(key));
    const double whole = std::trunc(value.toDouble());
    // The fraction is cut first, so 7.8 gives 7 and 0.9 becomes 0 and takes the default. The
    // negated test sends NaN to the default as well.
    if (!(whole >= 1))
        return fallback;
    // The limit is applied while the value is still a double, because converting one beyond int's
    // range is undefined; 1e12 gives the largest int.
    return int(std::min(whole, double(std::numeric_limits<int>::max())));
}

} // namespace

MiniGoalRules MiniGoalRules::fromJson(const QJsonObject &json)
{
    return {ruleValue(json, QStringLiteral("run_length"), kDefaultRunLength),
            ruleValue(json, QStringLiteral("hits_to_achieve"), kDefaultHitsToAchieve)};
}

MiniGoalMatch MiniGoalMatch::fromJson(const QJsonObject &json)
{
    MiniGoalMatch match;
    const QJsonValue hits = json.value(QStringLiteral("hits"));
    // A match without readable hits is still returned, and it counts as played in its run.
    if (!hits.isObject())
        return match;
    const QJsonObject object = hits.toObject();
    // A value that is not a boolean keeps its key but is stored as none, meaning not judged.
    for (auto it = object.begin(); it != object.end(); ++it)
        match.hits.insert(it.key(), it->isBool() ? std::optional<bool>(it->toBool()) : std::nullopt);
    return match;
}

MiniGoalRun MiniGoalRun::fromJson(const QJsonObject &json)
{
    MiniGoalRun run;
    const QJsonValue goals = json.value(QStringLiteral("goals"));
    if (goals.isArray()) {
        for (const QJsonValue &goal : goals.toArray())
            run.goals.append(strict::anyValueText(goal));
    }
    const QJsonValue matches = json.value(QStringLiteral("matches"));
    if (matches.isArray()) {
        for (const QJsonValue &match : matches.toArray()) {
            // Entries that are not objects are dropped and so do not use up a game.
            if (match.isObject())
                run.matches.append(MiniGoalMatch::fromJson(match.toObject()));
        }
    }
    return run;
}

int MiniGoalRun::gamesLeft(const MiniGoalRules &rules) const
{
    // A run may hold more matches than the rules ask for: 12 played of 10 gives 0, not -2. The
    // clamp needs a run length of at least 0.
    return std::clamp(rules.runLength - gamesPlayed(), 0, rules.runLength);
}

int MiniGoalRun::hitsFor(const QString &goal) const
{
    // Comparing the optional with true makes none and false both fail.
    return int(std::count_if(matches.begin(), matches.end(),
                             [&goal](const MiniGoalMatch &match) { return match.hitFor(goal) == true; }));
}

MiniGoalOutcome miniGoalOutcome(const MiniGoalRun &run, const QString &goal, const MiniGoalRules &rules)
{
    const int hits = run.hitsFor(goal);
    if (hits >= rules.hitsToAchieve)
        return MiniGoalOutcome::achieved;
    // With 10 games and 5 hits needed, 3 hits after 9 games is missed (3 + 1 < 5), while 4 hits is
    // still in progress. Once no games are left, only achieved or missed can result.
    if (hits + run.gamesLeft(rules) < rules.hitsToAchieve)
        return MiniGoalOutcome::missed;
    return MiniGoalOutcome::inProgress;
}

MiniGoalsDocument MiniGoalsDocument::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    MiniGoalsDocument document;
    const QJsonValue rules = json.value(QStringLiteral("rules"));
    if (rules.isObject())
        document.rules = MiniGoalRules::fromJson(rules.toObject());
    const QJsonValue roles = json.value(QStringLiteral("roles"));
    if (!roles.isObject())
        return document;
    const QJsonObject object = roles.toObject();
    // QJsonObject keeps its keys sorted, so the document's role order has to come from the index.
    for (const QString &role : order.member(QStringLiteral("roles")).orderedKeys(object)) {
        const QJsonValue runs = object.value(role);
        // A role that is no list is left out, while an empty list keeps the role with no runs.
        if (!runs.isArray())
            continue;
        QList<MiniGoalRun> list;
        for (const QJsonValue &run : runs.toArray()) {
            if (run.isObject())
                list.append(MiniGoalRun::fromJson(run.toObject()));
        }
        document.roles.append({role, list});
    }
    return document;
}

std::optional<MiniGoalRun> MiniGoalsDocument::latestRunFor(const QString &role) const
{
    for (const auto &[key, runs] : roles) {
        // Runs are stored oldest first, so the last one is the newest; the empty check must come
        // before last().
        if (key == role)
            return runs.isEmpty() ? std::nullopt : std::optional<MiniGoalRun>(runs.last());
    }
    return std::nullopt;
}

} // namespace kestrevan
