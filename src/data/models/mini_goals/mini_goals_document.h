#pragma once

#include "core/utils/json_order_index.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kestrevan {

// How a run is judged: its length in matches and the hits a goal needs. Both at least 1.
struct MiniGoalRules {
    static constexpr int kDefaultRunLength = 10;
    static constexpr int kDefaultHitsToAchieve = 5;

    int runLength = kDefaultRunLength;         // "run_length"
    int hitsToAchieve = kDefaultHitsToAchieve; // "hits_to_achieve"

    // Numbers (whole part taken) when present; missing, null or below 1 takes the default. A
    // value of another JSON kind throws JsonTypeError.
    static MiniGoalRules fromJson(const QJsonObject &json);

    friend bool operator==(const MiniGoalRules &, const MiniGoalRules &) = default;
};

// One match of a run: per goal key, whether the goal was hit (none: not judged).
struct MiniGoalMatch {
    QMap<QString, std::optional<bool>> hits;

    static MiniGoalMatch fromJson(const QJsonObject &json);

    // The stored value for `goal`; none when it is missing or was not a boolean.
    std::optional<bool> hitFor(const QString &goal) const { return hits.value(goal); }

    friend bool operator==(const MiniGoalMatch &, const MiniGoalMatch &) = default;
};

// A short run of matches in one role with the goals the player works on.
struct MiniGoalRun {
    QStringList goals;
    QList<MiniGoalMatch> matches;

    static MiniGoalRun fromJson(const QJsonObject &json);

    int gamesPlayed() const { return int(matches.size()); }
    bool isComplete(const MiniGoalRules &rules) const { return gamesPlayed() >= rules.runLength; }
    // Clamped to 0 … run length.
    int gamesLeft(const MiniGoalRules &rules) const;
    // The matches that hit `goal` (false and unjudged do not count).
    int hitsFor(const QString &goal) const;

    friend bool operator==(const MiniGoalRun &, const MiniGoalRun &) = default;
};

// How one goal of a run stands, as the role insights judge it.
enum class MiniGoalOutcome { achieved, inProgress, missed };

// Achieved at `hitsToAchieve` hits; missed when the games left cannot make up the difference.
MiniGoalOutcome miniGoalOutcome(const MiniGoalRun &run, const QString &goal, const MiniGoalRules &rules);

// The player's mini goals: per role key, the runs oldest first, and the rules. Read leniently:
// entries of an unexpected shape are skipped; only rules of the wrong kind fail the read.
struct MiniGoalsDocument {
    // Role keys in document order.
    QList<std::pair<QString, QList<MiniGoalRun>>> roles;
    MiniGoalRules rules;

    // `order` is the index of `json`'s text; without it role keys come sorted.
    static MiniGoalsDocument fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});

    // The newest run of `role`; none when the role is missing or has no runs.
    std::optional<MiniGoalRun> latestRunFor(const QString &role) const;

    friend bool operator==(const MiniGoalsDocument &, const MiniGoalsDocument &) = default;
};

} // namespace kestrevan
