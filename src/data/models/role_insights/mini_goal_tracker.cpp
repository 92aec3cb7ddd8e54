/*
 * Resolves a mini-goal run into display-ready goals and reduces the loaded document to one tracker
 * state. _resolveGoals takes hits and outcomes from the run and its rules, and the words from the
 * goal sentence helpers. _miniGoalsState looks up the role's latest run itself, so the two
 * functions can be called in either order.
 */
#include "data/models/role_insights/mini_goal_tracker.h"

#include "data/models/role_insights/stat_vocabulary.h"

#include <algorithm>

namespace kestrevan {

namespace {

// The first sheet stat with the key wins, even if its label is empty.
QString riGoalLabel(const QString &key, const QList<RiStat> &sheetStats)
{
    const auto stat = std::find_if(sheetStats.begin(), sheetStats.end(),
                                   [&key](const RiStat &candidate) { return candidate.key == key; });
    if (stat != sheetStats.end())
        return stat->label;
    if (const RiStatTerm *term = riStatTerm(key))
        return term->label;
    return key;
}

} // namespace

QList<RiMiniGoal> _resolveGoals(const std::optional<MiniGoalRun> &run, const MiniGoalRules &rules, RiRole role,
                                const QList<RiStat> &sheetStats)
{
    if (!run)
        return {};
    const QString roleKey = RiRoleX::key(role);
    QList<RiMiniGoal> goals;
    goals.reserve(run->goals.size());
    for (const QString &key : run->goals) {
        RiMiniGoal goal;
        goal.label = riGoalLabel(key, sheetStats);
        // Without a category for this role, categoryLabel stays unset and the goal is still
        // listed.
        if (const std::optional<RiGoalCategory> category = riGoalCategoryFor(roleKey, key))
            goal.categoryLabel = RiGoalCategoryX::label(*category);
        goal.hits = run->hitsFor(key);
        goal.target = rules.hitsToAchieve;
        goal.sentence = riGoalSentence(goal.target, goal.label, key);
        // Adds one entry per match in run order, so the same index means the same match in every
        // goal.
        for (const MiniGoalMatch &match : run->matches)
            goal.perMatch.append(match.hitFor(key));
        const MiniGoalOutcome outcome = miniGoalOutcome(*run, key, rules);
        // Any other outcome leaves both flags false.
        goal.achieved = outcome == MiniGoalOutcome::achieved;
        goal.missed = outcome == MiniGoalOutcome::missed;
        goals.append(std::move(goal));
    }
    return goals;
}

RiMiniGoalsState _miniGoalsState(const std::optional<MiniGoalsDocument> &document, bool loadFailed, RiRole role)
{
    // Must come before the document check, or a failed load without a document would read as
    // loading.
    if (loadFailed)
        return RiMiniGoalsState::unavailable;
    if (!document)
        return RiMiniGoalsState::loading;
    const std::optional<MiniGoalRun> run = document->latestRunFor(RiRoleX::key(role));
    if (!run)
        return RiMiniGoalsState::none;
    return run->isComplete(document->rules) ? RiMiniGoalsState::complete : RiMiniGoalsState::running;
}

} // namespace kestrevan
