/*
 * Checks how callout times expand into lists of seconds and which pairs of callouts count as a
 * clash, which here means firing less than ten seconds apart for overlapping roles. The builders
 * below fill in only the fields a case needs, and the clash tests place the results in a
 * CalloutRulesState. Coverage moves from plain fire times, to one prompt against the saved state,
 * to staged built-in overrides laid over that state. Expected clashes are compared as whole lists,
 * so label wording and order matter as much as the times.
 */
#include "data/models/callout_clash.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::callout_clash;

namespace {

// An argument left out stays nullopt, which means no repeat or no end, and is not the same as 0.
// The type keeps its default, "time", so a test that wants another kind of trigger has to set it
// afterwards.
CalloutTrigger clashTimeTrigger(std::optional<int> at, std::optional<int> every = std::nullopt,
                                std::optional<int> until = std::nullopt)
{
    CalloutTrigger trigger;
    trigger.atTimeSeconds = at;
    trigger.repeatIntervalSeconds = every;
    trigger.repeatUntilSeconds = until;
    return trigger;
}

// The role is the display name used in the catalog, such as "Carry", while prompts use keys such
// as "carry". No text is set because clash labels are built from the id: "ward_check" shows up as
// "Ward check".
CatalogRule clashBuiltin(const QString &id, const QString &role, int at)
{
    CatalogRule rule;
    rule.id = id;
    rule.role = role;
    rule.trigger = clashTimeTrigger(at);
    return rule;
}

// Leaves enabled at its default of true, so a prompt takes part in clashes until a test turns it
// off.
CustomPrompt clashPrompt(const QString &id, const QString &text, int at, QStringList roles = {"all"})
{
    CustomPrompt prompt;
    prompt.id = id;
    prompt.text = text;
    prompt.trigger = clashTimeTrigger(at);
    prompt.roles = std::move(roles);
    return prompt;
}

// Sets nothing but the time, so the rule stays on and only its start moves.
BuiltinOverride clashMovedTo(std::optional<int> at)
{
    BuiltinOverride change;
    change.atTimeSeconds = at;
    return change;
}

// Carries no time, which lets the tests tell a rule that is switched off from one that is moved.
BuiltinOverride clashTurnedOff()
{
    BuiltinOverride change;
    change.enabled = false;
    return change;
}

// The count includes the start, so clashSeries(720, 300, 10) ends at 720 + 9 * 300 = 3420.
QList<int> clashSeries(int from, int step, int count)
{
    QList<int> times;
    for (int i = 0; i < count; ++i)
        times.append(from + i * step);
    return times;
}

} // namespace

// Two limits end a repeat that has no end of its own. From 720 every 300 the tenth time is 3420,
// and the next, 3720, would pass the hour. From 0 every 60 the list stops at 20 entries, the last
// being 1140, long before the hour.
TEST(CalloutClashTest, PromptFireTimesRepeatUpToTheirEndOrTheCap)
{
    struct Case {
        const char *name;
        CalloutTrigger trigger;
        QList<int> times;
    };
    // A prompt without a start is taken to fire at 0, whereas a built-in without a time, tested
    // below, does not fire.
    CalloutTrigger noStart;
    noStart.atTimeSeconds.reset();
    const Case cases[] = {
        {"12:00 every 5:00 without end", clashTimeTrigger(720, 300), clashSeries(720, 300, 10)},
        {"every minute from 0", clashTimeTrigger(0, 60), clashSeries(0, 60, 20)},
        {"an end before the start", clashTimeTrigger(600, 60, 300), {}},
        {"an end on a repeat", clashTimeTrigger(600, 60, 720), {600, 660, 720}},
        {"no repeat", clashTimeTrigger(600), {600}},
        {"an interval of 0", clashTimeTrigger(600, 0), {600}},
        {"no start", noStart, {0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolveCustomFireTimes(c.trigger), c.times) << c.name;
}

// An override moves a listed rule as a block: 130 against a catalog time of 100 shifts each entry
// by 30, and 0 shifts each by -100, giving 0, 60, 120. A repeating rule starts again from the
// override instead, so 3500 gives one time, because 3800 lies past 3600.
TEST(CalloutClashTest, BuiltinFireTimesFollowTheOverrideAndIgnoreTheCatalogEnd)
{
    CatalogRule listed = clashBuiltin("stack", "Carry", 100);
    listed.trigger.fireTimes = QList<int>{100, 160, 220};
    // The end equals the start here, so obeying it would leave just 3000; the expected 3300 and
    // 3600 prove it is ignored. 3600 itself still counts.
    CatalogRule repeating = clashBuiltin("rune", "Mid", 3000);
    repeating.trigger.repeatIntervalSeconds = 300;
    repeating.trigger.repeatUntilSeconds = 3000; // plays no part
    CatalogRule countdown = clashBuiltin("tormentor", "Mid", 900);
    countdown.trigger.countdown = true;
    CatalogRule event = clashBuiltin("roshan", "Mid", 900);
    event.trigger.type = "event";
    // Built with 0 and then cleared, because an absent time gives no fire times, while 0 would be
    // a real start.
    CatalogRule untimed = clashBuiltin("none", "Mid", 0);
    untimed.trigger.atTimeSeconds.reset();

    // The rule is held by reference, so the rules above must outlive the array.
    struct Case {
        const char *name;
        const CatalogRule &rule;
        std::optional<int> overrideAt;
        QList<int> times;
    };
    const Case cases[] = {
        {"a list as it is", listed, std::nullopt, {100, 160, 220}},
        {"a list shifted by the override", listed, 130, {130, 190, 250}},
        {"a list shifted below 0 stops at 0", listed, 0, {0, 60, 120}},
        {"repeats up to the hour", repeating, std::nullopt, {3000, 3300, 3600}},
        {"repeats from the override", repeating, 3500, {3500}},
        {"a countdown", countdown, std::nullopt, {}},
        {"an event", event, std::nullopt, {}},
        {"no time", untimed, std::nullopt, {}},
        {"no time but an override", untimed, 400, {400}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(builtinFireTimes(c.rule, c.overrideAt), c.times) << c.name;

    // Catalog role names become the keys that prompts use. A name that is not recognised widens to
    // "all", so such a rule is checked against prompts of every role instead of dropping out.
    EXPECT_EQ(builtinRoles("Soft Support"), QStringList{"soft_support"});
    EXPECT_EQ(builtinRoles("All Roles"), QStringList{"all"});
    EXPECT_EQ(builtinRoles("Jungle"), QStringList{"all"});
}

// The prompt fires at 600 throughout. The distance must be below ten in either direction: 609 and
// 591 clash, 610 does not. The second reported is that of the built-in, not the prompt's 600.
TEST(CalloutClashTest, APromptMeetsCalloutsWithinTenSecondsForAnOverlappingRole)
{
    struct Case {
        const char *name;
        QString builtinRole;
        int builtinAt;
        QStringList promptRoles;
        QList<CalloutClash> clashes;
    };
    const Case cases[] = {
        {"another role", "Carry", 605, {"mid"}, {}},
        {"all roles", "All Roles", 605, {"mid"}, {{"Ward check (All Roles built-in)", 605}}},
        {"the same role", "Mid", 605, {"mid"}, {{"Ward check (Mid built-in)", 605}}},
        {"a prompt for all", "Carry", 605, {"all"}, {{"Ward check (Carry built-in)", 605}}},
        {"10 s apart", "Mid", 610, {"mid"}, {}},
        {"9 s apart", "Mid", 609, {"mid"}, {{"Ward check (Mid built-in)", 609}}},
        {"9 s before", "Mid", 591, {"mid"}, {{"Ward check (Mid built-in)", 591}}},
    };
    for (const Case &c : cases) {
        CalloutRulesState state;
        state.rules = {clashBuiltin("ward_check", c.builtinRole, c.builtinAt)};
        // The nullopt means that no saved prompt is being edited, so none is left out of the
        // comparison.
        EXPECT_EQ(findCalloutClashes(c.promptRoles, {600}, std::nullopt, state), c.clashes) << c.name;
    }
}

// All the callouts lie within four seconds of 600, so time alone would report each of them; only
// being edited, disabled or muted keeps one out.
TEST(CalloutClashTest, OnlyOtherActiveCalloutsTakePart)
{
    CalloutRulesState state;
    CustomPrompt off = clashPrompt("p2", "Pull the camp", 602);
    off.enabled = false;
    state.customPrompts = {clashPrompt("p1", "Stack now", 600), off};
    state.rules = {clashBuiltin("muted_rule", "All Roles", 603), clashBuiltin("kept_rule", "All Roles", 604)};
    state.builtinOverrides.insert("muted_rule", clashTurnedOff());

    // Passing "p1" leaves out the saved copy of the prompt being edited, which would otherwise
    // clash with itself at 600.
    EXPECT_EQ(findCalloutClashes({"all"}, {600}, QString("p1"), state),
              (QList<CalloutClash>{{"Kept rule (All Roles built-in)", 604}}))
        << "the edited prompt, the disabled prompt and the muted built-in never appear";
    EXPECT_EQ(findCalloutClashes({"all"}, {600}, std::nullopt, state),
              (QList<CalloutClash>{{"\u201CStack now\u201D", 600}, {"Kept rule (All Roles built-in)", 604}}))
        << "a new prompt meets the saved one";
}

// 603 is near both 600 and 605 yet is listed once, and the rules are stored late first so that the
// expected order can only come from sorting by time.
TEST(CalloutClashTest, RepeatedTimesReportEachClashOnceInTimeOrder)
{
    CalloutRulesState state;
    state.rules = {clashBuiltin("late", "All Roles", 1205), clashBuiltin("early", "All Roles", 603)};
    const QList<CalloutClash> found = findCalloutClashes({"carry"}, {600, 605, 1200}, std::nullopt, state);
    EXPECT_EQ(found, (QList<CalloutClash>{{"Early (All Roles built-in)", 603}, {"Late (All Roles built-in)", 1205}}));

    // Entries that share only their time, a and c at 10, both stay; b at 20 is repeated in full
    // and is kept once.
    EXPECT_EQ(dedupSort({{"b", 20}, {"a", 10}, {"b", 20}, {"c", 10}}),
              (QList<CalloutClash>{{"a", 10}, {"c", 10}, {"b", 20}}));
    // An empty role list overlaps with any role, just as "all" does.
    EXPECT_TRUE(rolesOverlap({}, {"mid"}));
    EXPECT_TRUE(rolesOverlap({"carry", "mid"}, {"mid"}));
    EXPECT_FALSE(rolesOverlap({"carry"}, {"mid", "offlane"}));
}

// A pair is reported only if the save brings it together. Catalog times 600 and 608 were already 8
// s apart, so moving to 605 reports nothing. Catalog times 600 and 610 were apart, and 605 against
// the saved 608 is 3 s, so that pair is new.
TEST(CalloutClashTest, StagedBuiltinTimesMeetOnlyBuiltinsThatWereApartInTheCatalog)
{
    struct Case {
        const char *name;
        int otherCatalogAt;
        std::optional<int> otherOverrideAt;
        bool clash;
    };
    // "bounty" moves from 10:00 to 10:05; "stack" fires at 10:08.
    const Case cases[] = {
        {"catalog times 8 s apart", 608, std::nullopt, false},
        {"catalog times 10 s apart, moved to 10:08", 610, 608, true},
        {"catalog times far apart, moved to 10:08", 900, 608, true},
    };
    for (const Case &c : cases) {
        CalloutRulesState state;
        state.rules = {clashBuiltin("bounty", "All Roles", 600), clashBuiltin("stack", "All Roles", c.otherCatalogAt)};
        if (c.otherOverrideAt)
            state.builtinOverrides.insert("stack", clashMovedTo(c.otherOverrideAt));
        const StagedBuiltinOverrides staged{{"bounty", clashMovedTo(605)}};
        // The label names the moved rule first and the one it meets second, and the time is that
        // of the second, 608 instead of 605.
        const QList<CalloutClash> expected =
            c.clash ? QList<CalloutClash>{{"Bounty \u2192 Stack (All Roles built-in)", 608}} : QList<CalloutClash>{};
        EXPECT_EQ(findBuiltinSaveClashes(staged, state), expected) << c.name;
    }
}

// Each staged entry in the first part would land within four seconds of something in the state, so
// an empty result shows that the entry itself was skipped and not merely out of reach.
TEST(CalloutClashTest, OnlyStagedTimeChangesOfTimedCatalogRulesAreChecked)
{
    CalloutRulesState state;
    CatalogRule countdown = clashBuiltin("tormentor", "All Roles", 1200);
    countdown.trigger.countdown = true;
    state.rules = {clashBuiltin("bounty", "All Roles", 600), countdown, clashBuiltin("other", "All Roles", 1500)};
    state.customPrompts = {clashPrompt("p1", "Buy wards", 1502), clashPrompt("p2", "Smoke", 1204)};

    const StagedBuiltinOverrides staged{
        {"bounty", clashTurnedOff()},           // no time change
        {"carry:bounty", clashMovedTo(1500)}, // a role-scoped key
        {"tormentor", clashMovedTo(1200)},    // a countdown
        {"missing", clashMovedTo(1500)},
        {"other", std::nullopt},
    };
    EXPECT_TRUE(findBuiltinSaveClashes(staged, state).isEmpty());

    // A staged reset of another rule restores its catalog time in the pool; a staged turn-off
    // drops it.
    state.rules.append(clashBuiltin("moved", "All Roles", 300));
    // Saved at 100, "other" is far from the move to 1498; its staged reset puts it back at 1500, 2
    // s away. The reset is not checked as a move of its own: 1500 is also 2 s from the prompt at
    // 1502, yet no row starting with "Other" is expected.
    state.builtinOverrides.insert("other", clashMovedTo(100));
    const StagedBuiltinOverrides moving{{"moved", clashMovedTo(1498)}, {"other", std::nullopt}};
    EXPECT_EQ(findBuiltinSaveClashes(moving, state),
              (QList<CalloutClash>{{"Moved \u2192 Other (All Roles built-in)", 1500},
                                   {"Moved \u2192 \u201CBuy wards\u201D", 1502}}));
    // With "other" switched off, the prompt at 1502 is the one callout left near 1498.
    const StagedBuiltinOverrides muting{{"moved", clashMovedTo(1498)},
                                        {"other", clashTurnedOff()}};
    EXPECT_EQ(findBuiltinSaveClashes(muting, state), (QList<CalloutClash>{{"Moved \u2192 \u201CBuy wards\u201D", 1502}}));
}
