#pragma once

#include "data/models/coach_callouts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan::builtin_callout {

// What a built-in rule's row shows, from the catalog rule and the override shown (none when the
// user changed nothing). Pure functions; the rows only lay the results out.

inline const QString kUnsavedTag = QStringLiteral("Unsaved");

// The override changes at least one field.
bool modified(const std::optional<BuiltinOverride> &override);
// Off only when the override turns the callout off.
bool isOn(const std::optional<BuiltinOverride> &override);
// The override's words when it has its own, else the catalog's.
QString spokenText(const CatalogRule &rule, const std::optional<BuiltinOverride> &override);

// The time a timed rule fires at: the override's, else the catalog's, else 0.
int effectiveTime(const CatalogRule &rule, const std::optional<BuiltinOverride> &override);
// The catalog's fire times moved as far as the override moves the rule's time, never below 0.
QList<int> shiftedFireTimes(const CatalogRule &rule, const std::optional<BuiltinOverride> &override);
QStringList timedTags(const CatalogRule &rule, const std::optional<BuiltinOverride> &override, bool pending);
// The phrase line's suffix; none when there is nothing to add.
std::optional<QString> timedDetail(const CatalogRule &rule, const std::optional<BuiltinOverride> &override);

// "player.gold" -> "unspent gold", "hero.health_percent" -> "health percent", none -> "value".
QString noun(const std::optional<QString> &fact);
// "gte", "gt" -> "goes over"; "lte", "lt" -> "drops below"; anything else "is".
QString opWord(const std::optional<QString> &op);
int effectiveThreshold(const CatalogRule &rule, const std::optional<BuiltinOverride> &override);
int effectiveHold(const CatalogRule &rule, const std::optional<BuiltinOverride> &override);
// "Speaks when <noun> <op word>".
QString conditionLead(const CatalogRule &rule);
QStringList conditionTags(const std::optional<BuiltinOverride> &override, bool pending);
std::optional<QString> conditionDetail(const CatalogRule &rule, const std::optional<BuiltinOverride> &override);

// When in the match an event rule plays, for its information hint.
QString momentPhrase(const QString &ruleId);
// "Plays <moment phrase>."
QString eventHint(const QString &ruleId);
// The tags after the information hint; `scopeTag` ("Carry only") last when given.
QStringList eventTags(const std::optional<BuiltinOverride> &override, bool pending,
                      const std::optional<QString> &scopeTag);

} // namespace kestrevan::builtin_callout
