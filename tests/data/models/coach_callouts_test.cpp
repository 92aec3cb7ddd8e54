/*
 * Checks how the callout rules model reads the merged JSON state and writes triggers back. Reading
 * is lenient for some members, where a wrong type falls back to a default, and strict for others,
 * where it throws JsonTypeError and nothing is loaded. The tests fix which member belongs to which
 * group, first for single prompts, then for the full state and the fact catalog. The last test
 * compares written JSON as text, because key order is part of the result.
 */
#include "core/utils/json_errors.h"
#include "data/models/coach_callouts.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// Malformed text yields an empty object without an error, so a typo in a literal shows up as
// default values and not as a parse failure.
QJsonObject parseCalloutJson(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The id is always supplied because a prompt without one throws. The comma is added only when
// there are fields, so an empty string gives a plain object with just the id.
CustomPrompt promptFrom(const char *fields)
{
    return CustomPrompt::fromJson(parseCalloutJson(QByteArray("{\"id\": \"p1\"") + (*fields ? ", " : "") + fields + "}"));
}

// Entries that are not strings are dropped from the roles, and a list left empty becomes "all":
// [1, 2] reads as all, ["mid", 3] as mid. Flags accept only JSON booleans, so 0 and "false" leave
// enabled at true and 1 leaves chime at false. Times are cut toward zero, 90.9 to 90 and -90.9 to
// -90, and a time given as a string counts as absent.
TEST(CalloutRulesModelTest, PromptFieldsFollowTheReadingRules)
{
    struct Case {
        const char *fields;
        QStringList roles;
        bool enabled;
        bool chime;
        std::optional<int> at;
    };
    const Case cases[] = {
        {"", {"all"}, true, false, std::nullopt},
        {R"("roles": [])", {"all"}, true, false, std::nullopt},
        {R"("roles": [1, 2])", {"all"}, true, false, std::nullopt},
        {R"("roles": ["mid", 3])", {"mid"}, true, false, std::nullopt},
        {R"("roles": null)", {"all"}, true, false, std::nullopt},
        {R"("enabled": "false")", {"all"}, true, false, std::nullopt},
        {R"("enabled": false)", {"all"}, false, false, std::nullopt},
        {R"("enabled": 0)", {"all"}, true, false, std::nullopt},
        {R"("chime": "true")", {"all"}, true, false, std::nullopt},
        {R"("chime": 1)", {"all"}, true, false, std::nullopt},
        {R"("chime": true)", {"all"}, true, true, std::nullopt},
        {R"("trigger": {"at_time_seconds": 90.9})", {"all"}, true, false, 90},
        {R"("trigger": {"at_time_seconds": -90.9})", {"all"}, true, false, -90},
        {R"("trigger": {"at_time_seconds": "90"})", {"all"}, true, false, std::nullopt},
        {R"("trigger": {"at_time_seconds": 1200})", {"all"}, true, false, 1200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields);
        const CustomPrompt prompt = promptFrom(c.fields);
        EXPECT_EQ(prompt.roles, c.roles);
        EXPECT_EQ(prompt.enabled, c.enabled);
        EXPECT_EQ(prompt.chime, c.chime);
        EXPECT_EQ(prompt.trigger.atTimeSeconds, c.at);
        EXPECT_EQ(prompt.trigger.type, "time") << "an absent trigger is a time trigger";
    }
}

// Each input has a single fault: a missing or non-string id, a text or role of the wrong type, a
// missing fact key, or a list where an object belongs and the reverse. One such entry throws out
// of CalloutRulesState::fromJson, so the caller gets no partly filled state.
TEST(CalloutRulesModelTest, ATypeErrorAnywhereFailsTheWholeLoad)
{
    const char *bad[] = {
        R"({"user_rules": {"custom_prompts": [{"text": "no id"}]}})",
        R"({"user_rules": {"conditional_prompts": [{"id": 7}]}})",
        R"({"user_rules": {"custom_prompts": [{"id": "a", "text": 5}]}})",
        R"({"user_rules": {"custom_prompts": {"id": "a"}}})",
        R"({"user_rules": {"builtin_overrides": {"k": 5}}})",
        R"({"user_rules": []})",
        R"({"catalog": {"rules": [{"id": "r", "trigger": []}]}})",
        R"({"catalog": {"rules": [{"id": "r", "role": false}]}})",
        R"({"fact_catalog": {"facts": [{"label": "keyless"}]}})",
    };
    for (const char *json : bad) {
        SCOPED_TRACE(json);
        EXPECT_THROW(CalloutRulesState::fromJson(parseCalloutJson(json)), JsonTypeError);
    }
}

// One document mixes sound and odd values to show which are tolerated. The rules list has four
// entries, and the plain string is skipped, leaving three.
TEST(CalloutRulesModelTest, ReadsTheMergedStateWithItsDefaults)
{
    const CalloutRulesState state = CalloutRulesState::fromJson(parseCalloutJson(R"({
        "catalog": {"rules": [
            {"id": "stack_camps", "role": "Carry", "text": "Stack", "section": null,
             "trigger": {"type": "time", "at_time_seconds": 53, "repeat_interval_seconds": 60,
                         "fire_times": [1, "x", 2.7]},
             "user_editable": {"time": true, "text": 1}},
            {"id": "low_hp", "trigger": {"type": "condition", "fact": "hero.hp", "op": "lt", "value": 30}},
            {"id": "roshan", "trigger": {"type": "event"}},
            "not an object"]},
        "fact_catalog": [],
        "capabilities": ["chime", 5, "role_scoped"],
        "user_rules": {
            "builtin_overrides": {"mid:stack_camps": {"enabled": "no", "text": 3, "value": 2.5}, "roshan": null},
            "conditional_prompts": [{"id": "c1", "trigger": {"when": {"all": [
                {"fact": "player.gold", "op": "gte", "value": 2.5},
                {"fact": "item.bkb.ready", "value": true},
                {}]}}}]}
    })"));
    ASSERT_EQ(state.rules.size(), 3);
    const CatalogRule &stack = state.rules[0];
    EXPECT_TRUE(stack.isTimeBased());
    EXPECT_FALSE(stack.isCondition());
    // An entry that is not a number becomes 0 and keeps its place instead of being dropped, unlike
    // the role and capability lists; 2.7 is cut to 2.
    EXPECT_EQ(stack.trigger.fireTimes, (QList<int>{1, 0, 2}));
    EXPECT_TRUE(stack.userEditable.time);
    EXPECT_FALSE(stack.userEditable.text) << "only the JSON true is a flag";
    EXPECT_TRUE(state.rules[1].isCondition());
    EXPECT_EQ(state.rules[1].trigger.value, 30);
    // An event rule is neither kind, so code that branches on these two checks must allow for a
    // third outcome.
    EXPECT_FALSE(state.rules[2].isTimeBased() || state.rules[2].isCondition());
    EXPECT_EQ(state.rules[2].role, "");

    // A fact catalog given as a list reads as an empty catalog, whereas user_rules given as a list
    // throws.
    EXPECT_TRUE(state.factCatalog.facts.isEmpty() && state.factCatalog.items.isEmpty() &&
                state.factCatalog.itemProperties.isEmpty());
    EXPECT_TRUE(state.supports("chime"));
    EXPECT_TRUE(state.supports("role_scoped"));
    EXPECT_FALSE(state.supports("builtin_text"));
    // The 5 in the list is dropped, leaving two of three entries.
    EXPECT_EQ(state.capabilities.size(), 2);

    // Within an override, wrong types leave the member unset and do not throw, so "no" neither
    // enables nor disables the rule; 2.5 is cut to 2.
    const BuiltinOverride scoped = *state.savedOverride("mid:stack_camps");
    EXPECT_EQ(scoped.enabled, std::nullopt);
    EXPECT_EQ(scoped.text, std::nullopt);
    EXPECT_EQ(scoped.value, 2);
    EXPECT_TRUE(state.savedOverride("roshan")->isEmpty()) << "null reads as an override with nothing set";
    // A missing key gives nullopt, while a key stored with null gives an empty override, so
    // callers can tell the two apart.
    EXPECT_EQ(state.savedOverride("nope"), std::nullopt);

    ASSERT_EQ(state.conditionalPrompts.size(), 1);
    const ConditionalTrigger &trigger = state.conditionalPrompts[0].trigger;
    // Stops the test if the count is wrong, since the lines below index into the list. The empty
    // object {} still counts as a condition.
    ASSERT_EQ(trigger.all.size(), 3);
    // The variant type is spelled out so that a number and a boolean cannot pass for each other:
    // 2.5 must arrive as the int 2, and true as a bool.
    EXPECT_EQ(trigger.all[0].value, (std::variant<int, bool>(2)));
    EXPECT_EQ(trigger.all[1].value, (std::variant<int, bool>(true)));
    EXPECT_EQ(trigger.all[1].op, "eq");
    EXPECT_EQ(trigger.all[2].value, (std::variant<int, bool>(0)));
    EXPECT_EQ(trigger.all[2].fact, "");
    // None of these are in the JSON, so they are the defaults: rearm after 120 seconds, at most 5
    // fires, and a window from 0 without an end.
    EXPECT_EQ(trigger.rearmSeconds, 120);
    EXPECT_EQ(trigger.maxFiresPerMatch, 5);
    EXPECT_EQ(trigger.fromSeconds, 0);
    EXPECT_EQ(trigger.toSeconds, std::nullopt);
}

// A missing label falls back to the key, a missing group to "other" and a missing type to
// "number". The maximum of 99999.9 is cut to 99999. A version given as a string does not stop the
// read.
TEST(CalloutRulesModelTest, FactCatalogEntriesTakeTheirDefaults)
{
    const FactCatalog catalog = FactCatalog::fromJson(parseCalloutJson(R"({
        "version": "3", "operators": {"number": ["lt"]},
        "facts": [{"key": "player.gold", "min": 0, "max": 99999.9, "instant": true}],
        "item_properties": [{"key": "ready", "active_only": true}],
        "items": [{"key": "bkb", "active": true}, {"key": "wand", "label": "Magic Wand"}]})"));
    ASSERT_EQ(catalog.facts.size(), 1);
    EXPECT_EQ(catalog.facts[0].label, "player.gold");
    EXPECT_EQ(catalog.facts[0].group, "other");
    EXPECT_EQ(catalog.facts[0].type, "number");
    EXPECT_EQ(catalog.facts[0].max, 99999);
    EXPECT_TRUE(catalog.facts[0].instant);
    EXPECT_EQ(catalog.itemProperties[0].key, "ready");
    EXPECT_EQ(catalog.items[0].label, "bkb");
    EXPECT_TRUE(catalog.items[0].active);
    EXPECT_EQ(catalog.items[1].label, "Magic Wand");
    EXPECT_FALSE(catalog.items[1].active);
}

// Texts are compared because QJsonObject sorts its keys and would hide the written order.
TEST(CalloutRulesModelTest, WritersKeepTheirKeyOrder)
{
    CalloutTrigger oneShot;
    oneShot.atTimeSeconds = 1200;
    // Unset members are written as null and not left out, so the reader sees the same keys for
    // one-shot and repeating triggers.
    EXPECT_EQ(oneShot.toJson().toJson(),
              R"({"type":"time","at_time_seconds":1200,"repeat_interval_seconds":null,"repeat_until_seconds":null})");

    // Read without "rearm_seconds": written back as 120.
    const ConditionalTrigger read = ConditionalTrigger::fromJson(
        parseCalloutJson(R"({"type": "ignored", "when": {"all": [{"fact": "hero.hp", "op": "lt", "value": 30}]},
                  "active_window": {"from_seconds": 600, "to_seconds": 1800}})"));
    // The type is written as "condition" whatever was read, here "ignored", and the limits that
    // were absent are filled in with their defaults.
    EXPECT_EQ(read.toJson().toJson(),
              R"({"type":"condition","when":{"all":[{"fact":"hero.hp","op":"lt","value":30}]},"rearm_seconds":120,)"
              R"("max_fires_per_match":5,"duration_seconds":0,"active_window":{"from_seconds":600,"to_seconds":1800}})");

    ConditionalTrigger open;
    open.all = {RuleCondition{"item.bkb.ready", "eq", true}};
    EXPECT_EQ(open.toJson().toJson(),
              R"({"type":"condition","when":{"all":[{"fact":"item.bkb.ready","op":"eq","value":true}]},)"
              R"("rearm_seconds":120,"max_fires_per_match":5,"duration_seconds":0,)"
              R"("active_window":{"from_seconds":0,"to_seconds":null}})");
    EXPECT_EQ(ConditionalTrigger::fromJson(open.toJson().toJsonObject()), open) << "a written trigger reads back";
}

} // namespace
