#pragma once

#include "data/models/coach_callouts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kestrevan {

// The coach speaks one callout at a time, so a callout that falls due while another plays is
// delayed. Before a timed prompt or staged built-in times are saved, the editor looks for other
// active callouts that fire within 10 s of the new times for an overlapping role. Pure functions.

// One callout that would overlap.
struct CalloutClash {
    QString label;
    int atSeconds = 0;

    friend bool operator==(const CalloutClash &, const CalloutClash &) = default;
};

// Built-in changes not saved yet, by rule key, in the order they were staged. A none resets the
// rule to its default.
using StagedBuiltinOverrides = QList<std::pair<QString, std::optional<BuiltinOverride>>>;

inline constexpr int kCalloutClashWindowSeconds = 10;
// Computed repeat lists stop after this many entries; an explicit fire_times list is taken whole.
inline constexpr int kCalloutRepeatCap = 20;
// Where repeats without an end time stop.
inline constexpr int kCalloutRepeatHorizonSeconds = 3600;

// The fire times of a timed prompt.
QList<int> resolveCustomFireTimes(const CalloutTrigger &trigger);

// The clashes of a timed prompt about to be saved for `roles` at `fireTimes`; `editedId` is the
// prompt's own id when it is a saved one being edited, so that it never meets its saved copy.
QList<CalloutClash> findCalloutClashes(const QStringList &roles, const QList<int> &fireTimes,
                                       const std::optional<QString> &editedId, const CalloutRulesState &state);

// The clashes that staged built-in time changes would bring. Built-ins that already sat within
// 10 s of each other in the coach's own catalog are not reported against each other.
QList<CalloutClash> findBuiltinSaveClashes(const StagedBuiltinOverrides &staged, const CalloutRulesState &state);

namespace callout_clash {

// One fire time of one existing callout.
struct PoolEntry {
    int atSeconds = 0;
    QString label;
    QStringList roles;
    bool isBuiltin = false;
    std::optional<int> catalogAtSeconds; // a built-in's own catalog time

    friend bool operator==(const PoolEntry &, const PoolEntry &) = default;
};

// The fire times of a built-in rule, moved to `overrideAt` when the user changed its time.
QList<int> builtinFireTimes(const CatalogRule &rule, std::optional<int> overrideAt);
// A built-in's role label as a role key: "Carry" -> "carry" … "All Roles" -> "all"; else "all".
QStringList builtinRoles(const QString &roleLabel);
// True when either list is empty or holds "all", or both share a role.
bool rolesOverlap(const QStringList &a, const QStringList &b);
// Every fire time of every other active callout: enabled timed prompts first, then the time-based
// catalog rules not turned off by their staged or saved override.
QList<PoolEntry> buildPool(const CalloutRulesState &state, const StagedBuiltinOverrides &staged,
                           const std::optional<QString> &excludeBuiltinId,
                           const std::optional<QString> &excludeCustomId);
// The first clash of each label and time, sorted by time.
QList<CalloutClash> dedupSort(const QList<CalloutClash> &clashes);

} // namespace callout_clash

} // namespace kestrevan
