/*
 * Checks how edits to built-in callouts become staged overrides in the provider, before anything
 * is saved. An edit starts from the override in force, changes one field and stages the result
 * under the rule's key, or under a role-prefixed key such as "carry:power_rune_reminder". A field
 * equal to the catalog's value is dropped, and a result equal to the saved override leaves nothing
 * pending. Scripted dialogs supply the answers and log the questions, so the tests can also check
 * what each dialog was opened with and in which order.
 */
#include "presentation/screens/settings/coach_callouts/builtin/builtin_callout_edits.h"

#include "builtin_callouts_fixture.h"

#include <QFuture>

using namespace kestrevan;

namespace {

// Answers every question at once with what the test set, and remembers what was asked.
class BuiltinEditsScriptedDialogs final : public BuiltinEditDialogs {
public:
    // The log holds the title, the time the picker starts at and its limit in minutes. An unset
    // `time` plays a dismissed picker.
    QFuture<std::optional<int>> pickTime(const QString &title, int seconds, int maxMinutes) override
    {
        asked.append(QStringLiteral("time %1 %2 %3").arg(title).arg(seconds).arg(maxMinutes));
        return QtFuture::makeReadyFuture(time);
    }
    QFuture<std::optional<int>> askThreshold(const CatalogRule &rule, int current) override
    {
        asked.append(QStringLiteral("threshold %1 %2").arg(rule.id).arg(current));
        // The text goes through the real parser, so threshold tests cover its validation too;
        // rejected text arrives as nullopt, just like a dismissed dialog.
        return QtFuture::makeReadyFuture(BuiltinCalloutEdits::parseThreshold(thresholdText));
    }
    QFuture<std::optional<QString>> reword(const CatalogRule &rule, const QString &current) override
    {
        asked.append(QStringLiteral("reword %1 %2").arg(rule.id, current));
        return QtFuture::makeReadyFuture(words);
    }
    QFuture<std::optional<CalloutScope>> chooseScope(const QString &action, const QString &ruleName,
                                                     const QString &roleLabel) override
    {
        asked.append(QStringLiteral("scope %1 %2 %3").arg(action, ruleName, roleLabel));
        return QtFuture::makeReadyFuture(scope);
    }

    std::optional<int> time;
    QString thresholdText;
    std::optional<QString> words;
    std::optional<CalloutScope> scope;
    QStringList asked;
};

class BuiltinCalloutEditsTest : public test::BuiltinCalloutsFixture {
protected:
    // Runs an edit and lets its dialog's answer arrive.
    void run(const std::function<void()> &edit)
    {
        edit();
        test::drainEvents();
    }

    // Returns the pending override for exactly this key, role prefix included. nullopt means
    // nothing is staged, whereas a staged reset returns an override that is present but empty.
    std::optional<BuiltinOverride> staged(const QString &key) const
    {
        for (const StagedOverride &change : provider.pendingBuiltins())
            if (change.key == key)
                return change.value;
        return std::nullopt;
    }

    // Declared before `edits`, which is built with it and destroyed first.
    BuiltinEditsScriptedDialogs dialogs;
    BuiltinCalloutEdits edits{provider, dialogs};
};

} // namespace

TEST_F(BuiltinCalloutEditsTest, NudgesStayWithinTheLimitsAndGoingBackStagesNothing)
{
    load();
    struct Case {
        const char *rule;
        QList<int> steps;
        std::optional<int> staged; // the staged time; none when nothing is staged
    };
    // The limit is 90 s for countdown rules and 5400 s for other timed ones. So 80 + 15 = 95 is
    // cut to 90, 5390 + 15 = 5405 to 5400, and 10 - 15 = -5 is raised to 0. For stack_camps, 600 +
    // 15 - 15 is the catalog's 600 again, so the staged entry disappears.
    const QList<Case> cases{
        {"horn_countdown", {15}, 90},       // a countdown rule stops at 1:30
        {"horn_countdown", {15, 15}, 90},   // and a further step stages nothing new
        {"late_game_check", {15}, 5400},    // 89:50 reaches 90:00
        {"late_game_check", {15, 15}, 5400},
        {"early_pull", {-15}, 0},           // 0:10 goes to 0:00
        {"stack_camps", {15}, 615},
        {"stack_camps", {15, -15}, std::nullopt}, // back at the catalog's time
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " x" + std::to_string(c.steps.size()));
        // All cases share one provider, so a leftover change would become the starting point of
        // the next case.
        provider.discardPending();
        // The rule passed in still carries the catalog's time. A second step nevertheless builds
        // on the staged one, which is how 615 gets back to 600.
        for (const int step : c.steps)
            edits.nudge(rule(c.rule), step);
        if (!c.staged) {
            EXPECT_FALSE(provider.hasUnsavedChanges());
            continue;
        }
        ASSERT_TRUE(provider.isBuiltinPending(c.rule));
        EXPECT_EQ(staged(c.rule)->atTimeSeconds, c.staged);
    }
    EXPECT_EQ(BuiltinCalloutEdits::timeLimit(rule("horn_countdown")), 90);
    EXPECT_EQ(BuiltinCalloutEdits::timeLimit(rule("stack_camps")), 5400);
}

TEST_F(BuiltinCalloutEditsTest, ATimeFromTheWheelsIsStagedAndTheCatalogTimeClearsIt)
{
    // The saved time (630) differs from the catalog's (600), so the test can tell which of the two
    // an edit starts from and which one clears the override.
    load({{"stack_camps", QJsonObject{{"at_time_seconds", 630}, {"enabled", false}}}});
    dialogs.time = 700;
    run([&] { edits.editTime(rule("stack_camps")); });
    // The picker opens at the saved 630 and not at the catalog's 600. The 90 is its limit in
    // minutes.
    EXPECT_EQ(dialogs.asked.last(), "time Stack camps 630 90");
    EXPECT_EQ(staged("stack_camps")->atTimeSeconds, 700);
    EXPECT_EQ(staged("stack_camps")->enabled, false) << "the other fields are kept";

    dialogs.time = 600;
    run([&] { edits.editTime(rule("stack_camps")); });
    // Something is still staged here: the time is gone from the override, but enabled=false
    // remains, and that differs from what is saved.
    EXPECT_EQ(staged("stack_camps")->atTimeSeconds, std::nullopt) << "the catalog's time";

    provider.discardPending();
    dialogs.time = std::nullopt;
    run([&] { edits.editTime(rule("horn_countdown")); });
    EXPECT_EQ(dialogs.asked.last(), "time Horn countdown 80 1") << "countdown rules pick up to 1:59";
    EXPECT_FALSE(provider.hasUnsavedChanges()) << "a dismissed picker stages nothing";
    // Equal to the saved override's time, so the edit changes nothing, although 630 is not the
    // catalog's time.
    dialogs.time = 630;
    run([&] { edits.editTime(rule("stack_camps")); });
    EXPECT_FALSE(provider.hasUnsavedChanges()) << "the time it already has";
}

TEST_F(BuiltinCalloutEditsTest, OnlyWholeThresholdsInRangeAreStaged)
{
    load();
    struct Case {
        const char *text;
        std::optional<int> staged;
    };
    // 0 and 99999 are the ends of the accepted range, and spaces around the number are ignored.
    // 3000 is valid but stages nothing for a different reason: it is the catalog's own value.
    for (const Case &c : {Case{"abc", std::nullopt}, Case{"", std::nullopt}, Case{"-5", std::nullopt},
                          Case{"100000", std::nullopt}, Case{" 0 ", 0}, Case{"99999", 99999}, Case{"3000", std::nullopt},
                          Case{"2.5", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        provider.discardPending();
        dialogs.thresholdText = c.text;
        run([&] { edits.editThreshold(rule("gold_bank")); });
        EXPECT_EQ(dialogs.asked.last(), "threshold gold_bank 3000");
        EXPECT_EQ(provider.hasUnsavedChanges(), c.staged.has_value());
        if (c.staged)
            EXPECT_EQ(staged("gold_bank")->value, c.staged);
    }

    dialogs.thresholdText = "4000";
    run([&] { edits.editThreshold(rule("gold_bank")); });
    // Sets the value without a dialog. With 4000 staged and nothing saved, returning to 3000
    // leaves an empty override, so the pending entry goes away.
    edits.setThreshold(rule("gold_bank"), 3000);
    EXPECT_FALSE(provider.hasUnsavedChanges()) << "the catalog's value clears it";
}

TEST_F(BuiltinCalloutEditsTest, HoldTogglesAndResetsCopyTheEffectiveOverride)
{
    // A saved threshold, so that each edit below can show it keeps fields it does not touch.
    load({{"gold_bank", QJsonObject{{"value", 4000}}}});
    dialogs.time = 25;
    run([&] { edits.editHold(rule("gold_bank")); });
    // The first 10 is the catalog's hold in seconds, the second the picker's limit in minutes.
    EXPECT_EQ(dialogs.asked.last(), "time Gold bank: must stay true for 10 10");
    EXPECT_EQ(staged("gold_bank")->durationSeconds, 25);
    EXPECT_EQ(staged("gold_bank")->value, 4000);
    // Dropping the hold leaves {value: 4000}, which is exactly the saved override, so no change
    // remains pending.
    edits.setHold(rule("gold_bank"), 10);
    EXPECT_FALSE(provider.hasUnsavedChanges()) << "the catalog's hold: back to what is saved";

    edits.toggle(rule("gold_bank"), false);
    EXPECT_EQ(staged("gold_bank")->enabled, false);
    EXPECT_EQ(staged("gold_bank")->value, 4000);
    edits.toggle(rule("gold_bank"), true);
    EXPECT_FALSE(provider.hasUnsavedChanges()) << "back to what is saved";

    edits.reset("gold_bank");
    ASSERT_TRUE(provider.isBuiltinPending("gold_bank"));
    // A reset of a rule with a saved override stages an empty one. It has to count as a change,
    // because saving it is what removes the stored override.
    EXPECT_TRUE(staged("gold_bank")->isEmpty());
}

TEST_F(BuiltinCalloutEditsTest, RewordingStagesTheWordsAndUseDefaultClearsThem)
{
    load({{"stack_camps", QJsonObject{{"text", "Stack now"}}}});
    dialogs.words = QStringLiteral("Stack both camps");
    run([&] { edits.editText(rule("stack_camps")); });
    EXPECT_EQ(dialogs.asked.last(), "reword stack_camps Stack now");
    EXPECT_EQ(staged("stack_camps")->text, "Stack both camps");

    dialogs.words = QStringLiteral("Stack the camps now"); // "Use default"
    run([&] { edits.editText(rule("stack_camps")); });
    // The catalog's words clear the text field, yet the change stays pending because "Stack now"
    // is still saved and has to be removed.
    ASSERT_TRUE(provider.isBuiltinPending("stack_camps"));
    EXPECT_EQ(staged("stack_camps")->text, std::nullopt);

    provider.discardPending();
    dialogs.words = std::nullopt;
    run([&] { edits.editText(rule("stack_camps")); });
    dialogs.words = QStringLiteral("Stack now");
    run([&] { edits.editText(rule("stack_camps")); });
    EXPECT_FALSE(provider.hasUnsavedChanges()) << "dismissed, then the same words";
}

TEST_F(BuiltinCalloutEditsTest, AnAllRolesEventIsMutedForTheScopeTheUserPicks)
{
    load({{"power_rune_reminder", QJsonObject{{"text", "Rune soon"}}}});
    // Held as a copy, so it stays usable through the second load further down.
    const CatalogRule rune = rule("power_rune_reminder");
    // The key is the role in lower case with an underscore for the space. A name that is not a
    // known role, such as "Support", falls back to "all".
    EXPECT_EQ(BuiltinCalloutEdits::roleKey("Soft Support"), "soft_support");
    EXPECT_EQ(BuiltinCalloutEdits::roleKey("All Roles"), "all");
    EXPECT_EQ(BuiltinCalloutEdits::roleKey("Support"), "all");
    ASSERT_TRUE(edits.scopeSupported());

    dialogs.scope = CalloutScope::ThisRole;
    run([&] { edits.toggleEvent(rune, false); });
    EXPECT_EQ(dialogs.asked.last(), "scope Mute Power rune reminder Carry");
    ASSERT_TRUE(staged("carry:power_rune_reminder"));
    EXPECT_EQ(staged("carry:power_rune_reminder")->enabled, false);
    // The scoped key starts from its own override, which is empty. "Rune soon" belongs to the key
    // for every role and is not copied over.
    EXPECT_EQ(staged("carry:power_rune_reminder")->text, std::nullopt) << "the words of that key";
    EXPECT_TRUE(edits.resolveEvent(rune).scoped);
    run([&] { edits.toggleEvent(rune, true); });
    EXPECT_FALSE(provider.hasUnsavedChanges()) << "unmuting what was only staged";

    dialogs.scope = CalloutScope::AllRoles;
    run([&] { edits.toggleEvent(rune, false); });
    EXPECT_EQ(staged("power_rune_reminder")->enabled, false);
    // Here the edit does start from that key's override, so the saved words stay beside the mute.
    EXPECT_EQ(staged("power_rune_reminder")->text, "Rune soon");

    provider.discardPending();
    dialogs.scope = std::nullopt;
    run([&] { edits.toggleEvent(rune, false); });
    EXPECT_FALSE(provider.hasUnsavedChanges()) << "no answer";

    // A saved Carry mute, unmuted.
    load({{"power_rune_reminder", QJsonObject{{"text", "Rune soon"}}},
          {"carry:power_rune_reminder", QJsonObject{{"enabled", false}}}});
    ASSERT_TRUE(edits.resolveEvent(rune).scoped);
    run([&] { edits.toggleEvent(rune, true); });
    ASSERT_TRUE(provider.isBuiltinPending("carry:power_rune_reminder")) << "the same key";
    // The mute is saved under the Carry key, so unmuting stages an empty override there; this
    // removes the exception instead of adding a change for every role.
    EXPECT_TRUE(staged("carry:power_rune_reminder")->isEmpty());
    EXPECT_FALSE(edits.resolveEvent(rune).scoped) << "the row falls back to every role's override";
    EXPECT_EQ(edits.resolveEvent(rune).override->text, "Rune soon");
}

TEST_F(BuiltinCalloutEditsTest, AnAllRolesEventIsRewordedAndResetUnderItsKey)
{
    load({{"mid:power_rune_reminder", QJsonObject{{"enabled", false}}}});
    const CatalogRule rune = rule("power_rune_reminder");
    edits.setRole("Mid");
    ASSERT_TRUE(edits.resolveEvent(rune).scoped);

    dialogs.words = QStringLiteral("Rune in the river");
    dialogs.scope = CalloutScope::ThisRole;
    run([&] { edits.editTextEvent(rune); });
    // The words are asked first and the scope second. The dialog opens with the catalog's words
    // because the Mid override holds a mute but no text.
    EXPECT_EQ(dialogs.asked.mid(dialogs.asked.size() - 2),
              QStringList({"reword power_rune_reminder Power rune soon", "scope Reword Power rune reminder Mid"}));
    EXPECT_EQ(staged("mid:power_rune_reminder")->text, "Rune in the river");
    EXPECT_EQ(staged("mid:power_rune_reminder")->enabled, false) << "the mute of that key stays";

    dialogs.words = QStringLiteral("Power rune soon");
    run([&] { edits.editTextEvent(rune); });
    // Without the text the Mid override is {enabled: false} again, the same as the saved one.
    EXPECT_FALSE(provider.hasUnsavedChanges()) << "the catalog's words: back to the saved mute";

    provider.discardPending();
    const qsizetype before = dialogs.asked.size();
    dialogs.words = QStringLiteral("Power rune soon");
    run([&] { edits.editTextEvent(rune); });
    EXPECT_EQ(dialogs.asked.size(), before + 1) << "the same words ask no scope";
    EXPECT_FALSE(provider.hasUnsavedChanges());

    edits.resetEvent(rune);
    EXPECT_TRUE(provider.isBuiltinPending("mid:power_rune_reminder"));
    // The reset goes to the key in force for Mid, the scoped one, and empties the saved mute.
    EXPECT_TRUE(staged("mid:power_rune_reminder")->isEmpty());
}

TEST_F(BuiltinCalloutEditsTest, WithoutRoleScopesNoEventIsScoped)
{
    load({}, {});
    EXPECT_FALSE(edits.scopeSupported());
    // Building the key does not depend on the capability; scopeSupported() is what tells whether
    // it may be used. The role is Carry until setRole() is called.
    EXPECT_EQ(edits.scopedKey(rule("power_rune_reminder")), "carry:power_rune_reminder");
}
