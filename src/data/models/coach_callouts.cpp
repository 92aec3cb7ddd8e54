/*
 * Turns the merged JSON object behind the callouts editor into plain values, and writes triggers
 * and conditions back as ordered JSON. Reading runs top down from CalloutRulesState::fromJson,
 * which picks out the catalog, the fact catalog, the user's rules and the capabilities and hands
 * nested objects to the fromJson of their type, lists through objectsAt. The small readers at the
 * top decide what an absent or mistyped member means, so changing one of them shifts many fields
 * at once. Nothing here catches an exception, so a failure at any depth leaves the caller with no
 * partial state.
 */
#include "data/models/coach_callouts.h"

#include "core/utils/json_errors.h"
#include "core/utils/json_readers.h"
#include "data/models/strict_json.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrevan {

namespace {

// QJsonObject::value gives Undefined for a missing key and Null for a JSON null; both count as
// absent here.
bool nullish(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

[[noreturn]] void failRead(const QString &key, const QString &expected, const QJsonValue &found)
{
    // All three texts go into one arg call, so a "%2" inside a key is not taken for a placeholder.
    // Keys can be arbitrary, since builtin_overrides passes its own member names.
    throw JsonTypeError(QStringLiteral("\"%1\" must be %2, got %3").arg(key, expected, jsonTypeName(found)));
}

// Null fails like a missing member, but an empty text passes: only the type is checked.
QString requiredText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        failRead(key, QStringLiteral("a string"), value);
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject &json, const QString &key)
{
    return strict::optionalString(json, key);
}

// The fallback stands in only when optionalText gives none; a member of another type throws there
// instead of falling back.
QString stringOr(const QJsonObject &json, const QString &key, const QString &fallback)
{
    return optionalText(json, key).value_or(fallback);
}

// A missing key arrives as Undefined and gives none, and so does a number written as text, such as
// "30".
std::optional<int> intOf(const QJsonObject &json, const QString &key)
{
    return readIntOrNull(json.value(key));
}

bool flag(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    return value.isBool() && value.toBool();
}

// The mirror of flag, for a member whose default is on: missing, null, 0 and "false" all read as
// enabled.
bool enabledFlag(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    return !(value.isBool() && !value.toBool());
}

// An absent object becomes an empty one, so callers can go on reading its members and get each
// member's own default without checking first.
QJsonObject objectAt(const QJsonObject &json, const QString &key)
{
    return strict::optionalObject(json, key).value_or(QJsonObject());
}

// The object entries of a list; other entries are skipped.
template <class T>
QList<T> objectsAt(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    QList<T> result;
    if (nullish(value))
        return result;
    if (!value.isArray())
        failRead(key, QStringLiteral("a list"), value);
    // Only the entry's type is forgiven, not its content. For rules, [5, {}] skips the 5 and then
    // throws on {}, because CatalogRule requires an "id".
    for (const QJsonValue item : value.toArray())
        if (item.isObject())
            result.append(T::fromJson(item.toObject()));
    return result;
}

} // namespace

std::optional<int> readIntOrNull(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Both int limits are exact as doubles, so the clamped value always fits the cast. -2.7 gives
    // -2, and 3e10 gives 2147483647.
    constexpr double kMin = std::numeric_limits<int>::min();
    constexpr double kMax = std::numeric_limits<int>::max();
    // Game seconds and thresholds: a value beyond int is clamped rather than wrapped.
    return int(std::clamp(std::trunc(value.toDouble()), kMin, kMax));
}

QStringList readRoles(const QJsonValue &value)
{
    QStringList roles;
    if (value.isArray()) {
        for (const QJsonValue item : value.toArray())
            if (item.isString())
                roles.append(item.toString());
    } else if (!nullish(value)) {
        failRead(QStringLiteral("roles"), QStringLiteral("a list"), value);
    }
    // Tested after the loop, so a list without one usable entry also falls back: ["mid", 3] gives
    // ["mid"], while [3] gives ["all"]. Keys are not compared with the known roles, and duplicates
    // stay.
    if (roles.isEmpty())
        roles.append(QStringLiteral("all"));
    return roles;
}

// An empty object is valid input: it gives type "time" with every optional member none. The type
// is not used to decide which members are read.
CalloutTrigger CalloutTrigger::fromJson(const QJsonObject &json)
{
    CalloutTrigger t;
    t.type = stringOr(json, QStringLiteral("type"), QStringLiteral("time"));
    t.atTimeSeconds = intOf(json, QStringLiteral("at_time_seconds"));
    t.countdown = flag(json, QStringLiteral("countdown"));
    t.repeatIntervalSeconds = intOf(json, QStringLiteral("repeat_interval_seconds"));
    t.repeatUntilSeconds = intOf(json, QStringLiteral("repeat_until_seconds"));
    const QJsonValue times = json.value(QStringLiteral("fire_times"));
    if (times.isArray()) {
        QList<int> list;
        // An entry that is not a number becomes 0 rather than being dropped, so the length and
        // positions match the JSON list: [60, null, 180] gives [60, 0, 180]. An empty list still
        // sets fireTimes, which keeps it apart from an absent one.
        for (const QJsonValue item : times.toArray())
            list.append(readIntOrNull(item).value_or(0));
        t.fireTimes = list;
    } else if (!nullish(times)) {
        failRead(QStringLiteral("fire_times"), QStringLiteral("a list"), times);
    }
    t.description = optionalText(json, QStringLiteral("description"));
    t.fact = optionalText(json, QStringLiteral("fact"));
    t.op = optionalText(json, QStringLiteral("op"));
    t.value = intOf(json, QStringLiteral("value"));
    t.durationSeconds = intOf(json, QStringLiteral("duration_seconds"));
    t.rearmSeconds = intOf(json, QStringLiteral("rearm_seconds"));
    t.maxFiresPerMatch = intOf(json, QStringLiteral("max_fires_per_match"));
    t.notBeforeSeconds = intOf(json, QStringLiteral("not_before_seconds"));
    return t;
}

// Not the inverse of fromJson: countdown, the fire times and the condition members are not
// written, so a trigger that needs them cannot be rebuilt from this output.
OrderedJsonObject CalloutTrigger::toJson() const
{
    // A default-constructed QJsonValue is JSON null, so a none is written as an explicit null and
    // the member stays present.
    const auto orNull = [](const std::optional<int> &v) { return v ? QJsonValue(*v) : QJsonValue(); };
    OrderedJsonObject json;
    json.insert(QStringLiteral("type"), type)
        .insert(QStringLiteral("at_time_seconds"), orNull(atTimeSeconds))
        .insert(QStringLiteral("repeat_interval_seconds"), orNull(repeatIntervalSeconds))
        .insert(QStringLiteral("repeat_until_seconds"), orNull(repeatUntilSeconds));
    return json;
}

CatalogRule CatalogRule::fromJson(const QJsonObject &json)
{
    CatalogRule rule;
    rule.id = requiredText(json, QStringLiteral("id"));
    rule.role = stringOr(json, QStringLiteral("role"), {});
    rule.text = stringOr(json, QStringLiteral("text"), {});
    rule.trigger = CalloutTrigger::fromJson(objectAt(json, QStringLiteral("trigger")));
    // Without "user_editable" every flag reads false, so a rule allows no user changes unless the
    // catalog grants them.
    const QJsonObject editable = objectAt(json, QStringLiteral("user_editable"));
    rule.userEditable.time = flag(editable, QStringLiteral("time"));
    rule.userEditable.enabled = flag(editable, QStringLiteral("enabled"));
    rule.userEditable.threshold = flag(editable, QStringLiteral("threshold"));
    rule.userEditable.duration = flag(editable, QStringLiteral("duration"));
    rule.userEditable.text = flag(editable, QStringLiteral("text"));
    rule.section = optionalText(json, QStringLiteral("section"));
    return rule;
}

BuiltinOverride BuiltinOverride::fromJson(const QJsonObject &json)
{
    BuiltinOverride o;
    o.atTimeSeconds = intOf(json, QStringLiteral("at_time_seconds"));
    // Kept as none unless it is a real boolean, because none (no choice saved) and false (switched
    // off) differ for isEmpty. Neither flag nor enabledFlag could express that.
    if (const QJsonValue enabled = json.value(QStringLiteral("enabled")); enabled.isBool())
        o.enabled = enabled.toBool();
    o.value = intOf(json, QStringLiteral("value"));
    o.durationSeconds = intOf(json, QStringLiteral("duration_seconds"));
    // Checked by hand instead of through optionalText, so a text of another type is left out here
    // and does not throw.
    if (const QJsonValue text = json.value(QStringLiteral("text")); text.isString())
        o.text = text.toString();
    return o;
}

RuleCondition RuleCondition::fromJson(const QJsonObject &json)
{
    RuleCondition c;
    c.fact = stringOr(json, QStringLiteral("fact"), {});
    c.op = stringOr(json, QStringLiteral("op"), QStringLiteral("eq"));
    const QJsonValue value = json.value(QStringLiteral("value"));
    // The boolean test comes first because the variant keeps the two kinds apart: true and 1 are
    // different values to operator==. Anything that is neither boolean nor number, a missing value
    // included, becomes the integer 0.
    if (value.isBool())
        c.value = value.toBool();
    else
        c.value = readIntOrNull(value).value_or(0);
    return c;
}

OrderedJsonObject RuleCondition::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("fact"), fact).insert(QStringLiteral("op"), op);
    // Writing the alternative that is held sends a boolean out as true or false, not 1 or 0, so
    // fromJson reads the same alternative back.
    if (const bool *b = std::get_if<bool>(&value))
        json.insert(QStringLiteral("value"), *b);
    else
        json.insert(QStringLiteral("value"), std::get<int>(value));
    return json;
}

ConditionalTrigger ConditionalTrigger::fromJson(const QJsonObject &json)
{
    ConditionalTrigger t;
    // The conditions sit one level down, under "when". If "when" or its "all" is absent, the list
    // is empty and the read still succeeds.
    t.all = objectsAt<RuleCondition>(objectAt(json, QStringLiteral("when")), QStringLiteral("all"));
    // The defaults replace only an absent or non-numeric member; a stored 0 or negative number is
    // kept as it is.
    t.rearmSeconds = intOf(json, QStringLiteral("rearm_seconds")).value_or(kDefaultRearmSeconds);
    t.maxFiresPerMatch = intOf(json, QStringLiteral("max_fires_per_match")).value_or(kDefaultMaxFiresPerMatch);
    t.durationSeconds = intOf(json, QStringLiteral("duration_seconds")).value_or(0);
    const QJsonObject window = objectAt(json, QStringLiteral("active_window"));
    t.fromSeconds = intOf(window, QStringLiteral("from_seconds")).value_or(0);
    t.toSeconds = intOf(window, QStringLiteral("to_seconds"));
    return t;
}

// Defaults filled in by fromJson are written out explicitly. An empty object read and written
// again has rearm_seconds 120, max_fires_per_match 5, duration_seconds 0 and a window from 0 to
// null.
OrderedJsonObject ConditionalTrigger::toJson() const
{
    OrderedJsonArray conditions;
    for (const RuleCondition &condition : all)
        conditions.append(condition.toJson());
    OrderedJsonObject when;
    when.insert(QStringLiteral("all"), conditions);
    OrderedJsonObject window;
    window.insert(QStringLiteral("from_seconds"), fromSeconds)
        .insert(QStringLiteral("to_seconds"), toSeconds ? QJsonValue(*toSeconds) : QJsonValue());
    OrderedJsonObject json;
    json.insert(QStringLiteral("type"), QStringLiteral("condition"))
        .insert(QStringLiteral("when"), when)
        .insert(QStringLiteral("rearm_seconds"), rearmSeconds)
        .insert(QStringLiteral("max_fires_per_match"), maxFiresPerMatch)
        .insert(QStringLiteral("duration_seconds"), durationSeconds)
        .insert(QStringLiteral("active_window"), window);
    return json;
}

// The template argument alone picks the trigger's reader; the "type" inside the JSON trigger has
// no say. The caller must therefore choose the prompt kind from the list it reads.
template <class Trigger>
UserPrompt<Trigger> UserPrompt<Trigger>::fromJson(const QJsonObject &json)
{
    UserPrompt prompt;
    prompt.id = requiredText(json, QStringLiteral("id"));
    prompt.text = stringOr(json, QStringLiteral("text"), {});
    prompt.trigger = Trigger::fromJson(objectAt(json, QStringLiteral("trigger")));
    prompt.roles = readRoles(json.value(QStringLiteral("roles")));
    prompt.enabled = enabledFlag(json, QStringLiteral("enabled"));
    prompt.chime = flag(json, QStringLiteral("chime"));
    prompt.quietGate = flag(json, QStringLiteral("quiet_gate"));
    return prompt;
}

// The body of fromJson is visible only in this source file, so other files link against these two
// instantiations. A prompt with a new trigger type needs its own line here.
template struct UserPrompt<CalloutTrigger>;
template struct UserPrompt<ConditionalTrigger>;

CatalogFact CatalogFact::fromJson(const QJsonObject &json)
{
    CatalogFact fact;
    fact.key = requiredText(json, QStringLiteral("key"));
    // The key must be read before this line, because it doubles as the label when none is given.
    fact.label = stringOr(json, QStringLiteral("label"), fact.key);
    fact.group = stringOr(json, QStringLiteral("group"), QStringLiteral("other"));
    fact.type = stringOr(json, QStringLiteral("type"), QStringLiteral("number"));
    fact.min = intOf(json, QStringLiteral("min"));
    fact.max = intOf(json, QStringLiteral("max"));
    fact.defaultDurationSeconds = intOf(json, QStringLiteral("default_duration_seconds"));
    fact.defaultNotBeforeSeconds = intOf(json, QStringLiteral("default_not_before_seconds"));
    fact.instant = flag(json, QStringLiteral("instant"));
    // Called only for its type check: a description that is not a text still fails the read.
    optionalText(json, QStringLiteral("description")); // accepted, unused
    return fact;
}

CatalogItemProperty CatalogItemProperty::fromJson(const QJsonObject &json)
{
    CatalogItemProperty property;
    property.key = requiredText(json, QStringLiteral("key"));
    property.min = intOf(json, QStringLiteral("min"));
    property.max = intOf(json, QStringLiteral("max"));
    // These members are not stored, but one of the wrong type still throws.
    for (const char *accepted : {"label", "description", "type"})
        optionalText(json, QString::fromLatin1(accepted));
    return property;
}

CatalogItem CatalogItem::fromJson(const QJsonObject &json)
{
    CatalogItem item;
    item.key = requiredText(json, QStringLiteral("key"));
    item.label = stringOr(json, QStringLiteral("label"), item.key);
    item.active = flag(json, QStringLiteral("active"));
    return item;
}

FactCatalog FactCatalog::fromJson(const QJsonObject &json)
{
    FactCatalog catalog;
    catalog.facts = objectsAt<CatalogFact>(json, QStringLiteral("facts"));
    catalog.itemProperties = objectsAt<CatalogItemProperty>(json, QStringLiteral("item_properties"));
    catalog.items = objectsAt<CatalogItem>(json, QStringLiteral("items"));
    catalog.version = optionalText(json, QStringLiteral("version"));
    return catalog;
}

// Looks for exactly this key and does not fall back from "<role>:<id>" to the plain id. The result
// is a copy, and it may be an empty override, which is not the same as none.
std::optional<BuiltinOverride> CalloutRulesState::savedOverride(const QString &key) const
{
    const auto it = builtinOverrides.constFind(key);
    if (it == builtinOverrides.cend())
        return std::nullopt;
    return *it;
}

CalloutRulesState CalloutRulesState::fromJson(const QJsonObject &json)
{
    CalloutRulesState state;
    state.rules = objectsAt<CatalogRule>(objectAt(json, QStringLiteral("catalog")), QStringLiteral("rules"));
    // More lenient than "catalog" and "user_rules": a fact catalog that is not an object leaves
    // the default empty one in place. Once it is an object, errors inside it do throw.
    if (const QJsonValue facts = json.value(QStringLiteral("fact_catalog")); facts.isObject())
        state.factCatalog = FactCatalog::fromJson(facts.toObject());

    const QJsonObject userRules = objectAt(json, QStringLiteral("user_rules"));
    const QJsonObject overrides = objectAt(userRules, QStringLiteral("builtin_overrides"));
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        const QJsonValue value = it.value();
        // Null is let through because toObject turns it into an empty object. The key then stays
        // in the map with an override whose isEmpty is true.
        if (!value.isNull() && !value.isObject())
            failRead(it.key(), QStringLiteral("an object or null"), value);
        state.builtinOverrides.insert(it.key(), BuiltinOverride::fromJson(value.toObject()));
    }
    state.customPrompts = objectsAt<CustomPrompt>(userRules, QStringLiteral("custom_prompts"));
    state.conditionalPrompts = objectsAt<ConditionalPrompt>(userRules, QStringLiteral("conditional_prompts"));

    // Capabilities never fail the read: a value that is not a list gives an empty set, entries
    // that are not texts are skipped, and the set merges duplicates.
    if (const QJsonValue capabilities = json.value(QStringLiteral("capabilities")); capabilities.isArray())
        for (const QJsonValue item : capabilities.toArray())
            if (item.isString())
                state.capabilities.insert(item.toString());
    return state;
}

} // namespace kestrevan
