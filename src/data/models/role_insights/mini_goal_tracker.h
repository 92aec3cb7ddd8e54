#pragma once

#include "data/models/mini_goals/mini_goals_document.h"
#include "data/models/role_insights/goal_sentences.h"
#include "data/models/role_insights/role_insights_data.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// One goal of a role's latest mini-goal run, resolved for the role card.
struct RiMiniGoal {
    QString label;
    std::optional<QString> categoryLabel;
    QList<RiGoalSegment> sentence;
    int hits = 0;
    int target = 0;
    QList<std::optional<bool>> perMatch; // per match of the run: hit, missed or not recorded
    bool achieved = false;
    bool missed = false; // the target can no longer be reached in this run

    friend bool operator==(const RiMiniGoal &, const RiMiniGoal &) = default;
};

// The goals of `run` in its order, labelled from the role's sheet stats (`sheetStats`, empty
// when the role has no sheet), else the vocabulary, else the key. No run: no goals.
QList<RiMiniGoal> _resolveGoals(const std::optional<MiniGoalRun> &run, const MiniGoalRules &rules, RiRole role,
                                const QList<RiStat> &sheetStats);

// Where the role's goal tracker stands: unavailable after a failed load (even with a document),
// loading before the document arrives, none without a run, else running or complete.
RiMiniGoalsState _miniGoalsState(const std::optional<MiniGoalsDocument> &document, bool loadFailed, RiRole role);

} // namespace kestrevan
