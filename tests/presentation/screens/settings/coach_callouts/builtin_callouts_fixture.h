/*
 * Gives the callout tests a provider filled through its normal loading path, with faked answers in
 * place of the backend and the coach. The backend supplies the saved overrides, the coach supplies
 * the catalog and its capabilities, and a load combines both into the provider's state. Both
 * answers must therefore be in place before loadProvider() runs; load() does this in the right
 * order. A test that needs another catalog or a failing answer calls the single steps itself.
 */
#pragma once

#include "presentation/providers/coach_callouts_provider.h"

#include "../../../../data/datasources/remote/callouts_fakes.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kestrevan::test {

// A provider loaded from the backend and the fake coach with a small catalog of built-in rules:
// timed, smart and event rules for Carry, Mid and every role, one hidden event rule, and the
// capabilities and saved overrides each test asks for.
class BuiltinCalloutsFixture : public CalloutsFakes {
protected:
    // Many values here sit close to a limit the tests check: early_pull at 0:10 is less than one
    // 15 s step from zero, late_game_check at 5390 is 10 s short of 90:00, and horn_countdown at
    // 80 is 10 s short of its 90 s limit. The id stack_camps appears for Carry and for Offlane, so
    // an id alone does not identify one entry. Adding or moving a rule changes the counts, row
    // lists and overlaps expected by the tab tests.
    static QJsonArray builtinCatalogRules()
    {
        // If this text stopped being valid JSON, the parse would give an empty array without an
        // error, and the tests would then fail for want of rules.
        return QJsonDocument::fromJson(R"([
            {"id": "stack_camps", "role": "Carry", "text": "Stack the camps now",
             "trigger": {"type": "time", "at_time_seconds": 600},
             "user_editable": {"time": true, "enabled": true, "text": true}},
            {"id": "early_pull", "role": "Carry", "text": "Pull the small camp",
             "trigger": {"type": "time", "at_time_seconds": 10},
             "user_editable": {"time": true, "enabled": true}},
            {"id": "late_game_check", "role": "Carry", "text": "Check your buyback",
             "trigger": {"type": "time", "at_time_seconds": 5390},
             "user_editable": {"time": true, "enabled": true}},
            {"id": "lasthit_good", "role": "Carry", "text": "Nice farming",
             "trigger": {"type": "event"}, "user_editable": {"enabled": true, "text": true}},
            {"id": "stack_camps", "role": "Offlane", "text": "Stack the camps now",
             "trigger": {"type": "time", "at_time_seconds": 600},
             "user_editable": {"time": true, "enabled": true, "text": true}},
            {"id": "mid_rune_check", "role": "Mid", "text": "Check the rune",
             "trigger": {"type": "time", "at_time_seconds": 360}, "user_editable": {"time": true, "enabled": true}},
            {"id": "gold_bank", "role": "Mid", "text": "Spend your gold",
             "trigger": {"type": "condition", "fact": "player.gold", "op": "gte", "value": 3000,
                         "duration_seconds": 10, "rearm_seconds": 120},
             "user_editable": {"threshold": true, "duration": true, "enabled": true, "text": true}},
            {"id": "mid_rune_control", "role": "Mid", "text": "Control the runes",
             "trigger": {"type": "event"}, "user_editable": {"enabled": true}},
            {"id": "bounty_runes", "role": "All Roles", "text": "Bounty runes soon",
             "trigger": {"type": "time", "at_time_seconds": 60, "fire_times": [60, 120, 180, 240]},
             "user_editable": {"time": true, "enabled": true}},
            {"id": "horn_countdown", "role": "All Roles", "text": "Get ready",
             "trigger": {"type": "time", "at_time_seconds": 80, "countdown": true},
             "user_editable": {"time": true, "enabled": true}},
            {"id": "low_health", "role": "All Roles", "text": "Back off",
             "trigger": {"type": "condition", "fact": "hero.health_percent", "op": "lt", "value": 30},
             "user_editable": {"enabled": true}},
            {"id": "power_rune_reminder", "role": "All Roles", "text": "Power rune soon",
             "trigger": {"type": "event"}, "user_editable": {"enabled": true, "text": true}},
            {"id": "welcome", "role": "All Roles", "text": "Welcome back",
             "trigger": {"type": "event"}, "user_editable": {"enabled": true}}
        ])")
            .array();
    }

    // What the backend keeps for the user: `overrides` by rule key, and one timed prompt.
    void backendKeeps(const QJsonObject &overrides = {})
    {
        // Keys of `overrides` are a rule id for every role, or a role key, a colon and the id for
        // one role, as in "mid:gold_bank".
        backend.reply("GET", "/callouts/rules",
                      FakeBackend::json(200, QJsonObject{{"user_rules",
                                                          QJsonObject{{"builtin_overrides", overrides},
                                                                      {"custom_prompts",
                                                                       QJsonArray{QJsonObject{{"id", "p1"},
                                                                                              {"text", "Stack"}}}}}}}));
    }

    // The coach's catalog with these capabilities.
    void coachOffers(const QStringList &capabilities, const QJsonArray &rules = builtinCatalogRules())
    {
        // The capabilities travel in the same answer as the rules, so changing them for a provider
        // that is already loaded takes another load.
        coachAnswers({{"status", "success"},
                      {"catalog", QJsonObject{{"rules", rules}}},
                      {"capabilities", QJsonArray::fromStringList(capabilities)}});
    }

    void loadProvider()
    {
        bool done = false;
        provider.loadRules(true, [&] { done = true; });
        // A failed ASSERT leaves just this helper, not the calling test, which would go on with a
        // provider that is not loaded.
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(provider.state());
        ASSERT_EQ(provider.error(), std::nullopt);
    }

    // Loads the catalog with every capability the tab uses and the given saved overrides.
    void load(const QJsonObject &overrides = {},
              const QStringList &capabilities = {"builtin_text", "role_scoped"})
    {
        // This replaces the saved overrides as well, so a second load() in a test starts from the
        // new ones; the default argument means none are saved.
        backendKeeps(overrides);
        coachOffers(capabilities);
        loadProvider();
    }

    // Returns the first rule with this id, so "stack_camps" gives the Carry entry and not the
    // Offlane one.
    const CatalogRule &rule(const QString &id) const
    {
        for (const CatalogRule &r : provider.state()->rules)
            if (r.id == id)
                return r;
        // ASSERT cannot be used in a function that returns a value. The static empty rule gives
        // the caller a valid reference, while ADD_FAILURE still marks the test as failed.
        static const CatalogRule none;
        ADD_FAILURE() << "no rule " << id.toStdString();
        return none;
    }

    // Built from the fakes in the base class, which are constructed before it and destroyed after
    // it.
    CoachCalloutsProvider provider{makeDatasource()};

    // The token is set in the constructor, so it is in place before any test starts a load.
    BuiltinCalloutsFixture() { provider.updateAuth(kToken); }
};

} // namespace kestrevan::test
