#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace kestrevan {

// The coach's callout rules as the callouts editor works with them: the coach's catalog of
// built-in rules, the facts conditional rules may test, the coach's capabilities and the user's
// own rules as the backend keeps them. Plain values, replaced whole after every load and write.
//
// The readers share one set of rules. A required text that is missing or not a text, an optional
// text of another type, a list of objects or an object of another type fails the whole read with
// JsonTypeError. Integers are read leniently (readIntOrNull), flags are true only for the JSON
// true, "enabled" is false only for the JSON false, and role lists fall back to ["all"].

// A JSON integer as it is, any other number truncated toward zero; anything else none.
std::optional<int> readIntOrNull(const QJsonValue &value);
// Role keys from a list: texts only; missing, null or left empty: ["all"].
QStringList readRoles(const QJsonValue &value);

// When a built-in rule or a timed prompt fires.
struct CalloutTrigger {
    QString type = QStringLiteral("time"); // "time", "event" or "condition"
    std::optional<int> atTimeSeconds;
    bool countdown = false; // countdown rules take no part in overlap checks
    std::optional<int> repeatIntervalSeconds; // repeats only when above 0
    std::optional<int> repeatUntilSeconds;
    std::optional<QList<int>> fireTimes;
    std::optional<QString> description;
    // A built-in condition: its fact, operator, threshold and timing.
    std::optional<QString> fact;
    std::optional<QString> op;
    std::optional<int> value;
    std::optional<int> durationSeconds;
    std::optional<int> rearmSeconds;
    std::optional<int> maxFiresPerMatch;
    std::optional<int> notBeforeSeconds;

    static CalloutTrigger fromJson(const QJsonObject &json);
    // "type", "at_time_seconds", "repeat_interval_seconds", "repeat_until_seconds"; none as null.
    OrderedJsonObject toJson() const;
};

// Which parts of a built-in rule the user may change.
struct UserEditable {
    bool time = false;
    bool enabled = false;
    bool threshold = false;
    bool duration = false;
    bool text = false;
};

// One built-in rule of the coach's catalog.
struct CatalogRule {
    QString id;
    QString role; // a label: "Carry" ... "All Roles"
    QString text;
    CalloutTrigger trigger;
    UserEditable userEditable;
    std::optional<QString> section;

    bool isTimeBased() const { return trigger.type == QLatin1String("time"); }
    bool isCondition() const { return trigger.type == QLatin1String("condition"); }

    static CatalogRule fromJson(const QJsonObject &json);
};

// The user's change to one built-in rule. All five absent: reset the rule to its default.
struct BuiltinOverride {
    std::optional<int> atTimeSeconds;
    std::optional<bool> enabled;
    std::optional<int> value;
    std::optional<int> durationSeconds;
    std::optional<QString> text;

    bool isEmpty() const { return !atTimeSeconds && !enabled && !value && !durationSeconds && !text; }
    bool operator==(const BuiltinOverride &) const = default;

    static BuiltinOverride fromJson(const QJsonObject &json);
};

// One condition of a conditional prompt: a fact, an operator and a boolean or integer value.
struct RuleCondition {
    QString fact; // "player.gold", or "item.<item>.<property>"
    QString op = QStringLiteral("eq"); // "eq", "lt", "gt", "gte"
    std::variant<int, bool> value = 0;

    bool operator==(const RuleCondition &) const = default;

    static RuleCondition fromJson(const QJsonObject &json);
    // "fact", "op", "value".
    OrderedJsonObject toJson() const;
};

// When a conditional prompt fires.
struct ConditionalTrigger {
    static constexpr int kDefaultRearmSeconds = 120;
    static constexpr int kDefaultMaxFiresPerMatch = 5;

    QList<RuleCondition> all; // every one must hold
    int rearmSeconds = kDefaultRearmSeconds;
    int maxFiresPerMatch = kDefaultMaxFiresPerMatch;
    int durationSeconds = 0;
    int fromSeconds = 0;
    std::optional<int> toSeconds;

    bool operator==(const ConditionalTrigger &) const = default;

    static ConditionalTrigger fromJson(const QJsonObject &json);
    // "type": "condition", "when": {"all"}, "rearm_seconds", "max_fires_per_match",
    // "duration_seconds", "active_window": {"from_seconds", "to_seconds"}.
    OrderedJsonObject toJson() const;
};

// A user's prompt: timed (CalloutTrigger) or conditional (ConditionalTrigger).
template <class Trigger>
struct UserPrompt {
    QString id;
    QString text;
    Trigger trigger;
    QStringList roles{QStringLiteral("all")};
    bool enabled = true;
    bool chime = false;     // a chime plays just before the voice
    bool quietGate = false; // waits for a calm moment

    static UserPrompt fromJson(const QJsonObject &json);
};

using CustomPrompt = UserPrompt<CalloutTrigger>;
using ConditionalPrompt = UserPrompt<ConditionalTrigger>;

struct CatalogFact {
    QString key;
    QString label;
    QString group = QStringLiteral("other");
    QString type = QStringLiteral("number"); // "number", "bool", "duration"
    std::optional<int> min;
    std::optional<int> max;
    std::optional<int> defaultDurationSeconds;
    std::optional<int> defaultNotBeforeSeconds;
    bool instant = false;

    static CatalogFact fromJson(const QJsonObject &json);
};

struct CatalogItemProperty {
    QString key;
    std::optional<int> min;
    std::optional<int> max;

    static CatalogItemProperty fromJson(const QJsonObject &json);
};

struct CatalogItem {
    QString key;
    QString label;
    bool active = false; // has an active ability with a cooldown

    static CatalogItem fromJson(const QJsonObject &json);
};

// What conditional rules may test.
struct FactCatalog {
    QList<CatalogFact> facts;
    QList<CatalogItemProperty> itemProperties;
    QList<CatalogItem> items;
    std::optional<QString> version;

    static FactCatalog fromJson(const QJsonObject &json);
};

// Everything the editor shows, from one merged object: "catalog", "fact_catalog",
// "capabilities" and "user_rules".
struct CalloutRulesState {
    QList<CatalogRule> rules;
    FactCatalog factCatalog;
    QMap<QString, BuiltinOverride> builtinOverrides; // by rule key: an id, or "<role>:<id>"
    QList<CustomPrompt> customPrompts;
    QList<ConditionalPrompt> conditionalPrompts;
    QSet<QString> capabilities;

    // "builtin_text", "role_scoped", "chime", "quiet_gate".
    bool supports(const QString &capability) const { return capabilities.contains(capability); }
    std::optional<BuiltinOverride> savedOverride(const QString &key) const;

    static CalloutRulesState fromJson(const QJsonObject &json);
};

} // namespace kestrevan
