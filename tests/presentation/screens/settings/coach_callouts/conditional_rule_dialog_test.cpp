/*
 * Builds the add and edit form for a conditional rule directly, without a host window or network,
 * and drives it through its own buttons and fields. A blank form or a saved rule goes in, the
 * tests change subjects, numbers, message and timing, and _save hands back either a complete
 * result or nothing plus an error. One constant fact catalog supplies both the form and the
 * subject lookup, so drafts put into a row match what the form knows. Several steps drain the
 * event queue before rows or buttons are read again, because those widgets come and go as
 * conditions change.
 */
#include "presentation/screens/settings/coach_callouts/conditional/conditional_rule_dialog.h"

#include "presentation/screens/settings/coach_callouts/builtin/builtin_row_parts.h"
#include "presentation/screens/settings/coach_callouts/conditional/condition_sentence_row.h"
#include "presentation/screens/settings/coach_callouts/conditional/subject_picker_dialog.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_delivery_toggle.h"
#include "presentation/screens/settings/coach_callouts/widget/mmss_picker_field.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/display/display_text.h"

#include "conditional_catalog_fixture.h"
#include "wait.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kestrevan;

namespace {

class ConditionalRuleDialogTest : public ::testing::Test {
protected:
    // Passing no rule gives the add form and passing one gives the edit form. The caller owns the
    // dialog, which has no parent widget. With the default empty capability set the delivery
    // section is absent.
    std::unique_ptr<ConditionalRuleDialog> open(std::optional<ConditionalPrompt> existing = std::nullopt,
                                                QSet<QString> capabilities = {})
    {
        // The callback answers true at once, so nothing in these tests waits for a reply from it.
        auto dialog = std::make_unique<ConditionalRuleDialog>(ConditionalRuleDialogInputs{
            catalog, std::move(existing), std::move(capabilities), [](const QString &, auto done) { done(true); },
            1280});
        dialog->resize(900, 900);
        test::drainEvents();
        return dialog;
    }

    // A saved rule: health below 30 %, max fires `maxFires`, with the given start and hold.
    static ConditionalPrompt savedRule(int maxFires = 1, int from = 0, int hold = 0)
    {
        // The rearm gap of 90 seconds is what later shows as "1:30" in the timing summary. Message
        // and condition are both valid, so a dialog opened from this rule can be saved as it
        // stands, and a failing save must come from what the test changed.
        ConditionalPrompt rule;
        rule.id = "c1";
        rule.text = "Back off now";
        rule.roles = {"carry", "mid"};
        rule.chime = true;
        rule.quietGate = true;
        rule.trigger.all = {RuleCondition{"hero.health_percent", "lt", 30}};
        rule.trigger.maxFiresPerMatch = maxFires;
        rule.trigger.fromSeconds = from;
        rule.trigger.durationSeconds = hold;
        rule.trigger.rearmSeconds = 90;
        return rule;
    }

    // Finds a ready-made draft by its visible label, walking the groups the picker builds for an
    // empty search text. ADD_FAILURE does not stop the test, so an unknown label marks it failed
    // and carries on with an empty draft.
    DraftCondition subject(const char *label) const
    {
        for (const SubjectPickerGroup &group : SubjectPickerDialog::_group(catalog, QString()))
            for (const SubjectPickerEntry &entry : group.entries)
                if (entry.label == QLatin1String(label))
                    return entry.draft;
        ADD_FAILURE() << "no subject " << label;
        return {};
    }

    static void type(SettingsField *field, const QString &text) { field->lineEdit()->setText(text); }

    const FactCatalog catalog = test::conditionalCatalog();
};

} // namespace

TEST_F(ConditionalRuleDialogTest, ANewRuleStartsWithOneEmptyConditionForEveryRoleOnce)
{
    auto dialog = open();
    EXPECT_EQ(dialog->titleText()->text(), "Add conditional rule");
    ASSERT_EQ(dialog->rows().size(), 1);
    EXPECT_EQ(dialog->rows()[0]->subjectPill()->text(), "choose a stat or item\u2026");
    // A lone row has no remove button, and its lead reads "If" where added rows read "and if".
    EXPECT_EQ(dialog->rows()[0]->leadText()->text(), "If");
    EXPECT_EQ(dialog->rows()[0]->removeButton(), nullptr);
    EXPECT_EQ(dialog->roles(), QStringList({"all"}));
    EXPECT_EQ(dialog->timingTexts().rearm, "2:00");
    EXPECT_FALSE(dialog->advancedOpen());
    EXPECT_EQ(dialog->_advancedTiming()->summaryText()->text(), "fires once per match");
    // The fields exist only while the section is open, which is why other tests activate the
    // header before they touch them.
    EXPECT_EQ(dialog->_advancedTiming()->rearmField(), nullptr) << "closed timing shows no fields";
}

TEST_F(ConditionalRuleDialogTest, TimingOpensForAnEditedRuleWithLimits)
{
    // The section starts open when a limit differs from a plain single fire: more than one fire, a
    // start time or a hold. The second case still carries the 90 second gap from savedRule yet
    // stays closed, so the gap alone does not count. In the third, 600 seconds reads as 10:00.
    const struct {
        int maxFires, from, hold;
        bool open;
        const char *summary;
    } cases[] = {
        {5, 0, 0, true, "fires up to 5 times, every 1:30"},
        {1, 0, 0, false, "fires once per match"},
        {1, 600, 0, true, "fires once per match, not before 10:00"},
        {1, 0, 20, true, "fires once per match, holds 0:20 first"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.summary);
        auto dialog = open(savedRule(c.maxFires, c.from, c.hold));
        EXPECT_EQ(dialog->titleText()->text(), "Edit conditional rule");
        EXPECT_EQ(dialog->advancedOpen(), c.open);
        EXPECT_EQ(dialog->_advancedTiming()->summaryText()->text(), c.summary);
    }
}

TEST_F(ConditionalRuleDialogTest, FiveConditionsAtMostAndOneCannotBeRemoved)
{
    auto dialog = open();
    // Counting starts at 1 because the form already holds one row; four presses bring it to five.
    // The button is fetched anew on each pass since it becomes null once the limit is reached.
    for (int i = 1; i < 5; ++i) {
        ASSERT_NE(dialog->andIfButton(), nullptr);
        dialog->andIfButton()->activate();
        test::drainEvents();
    }
    EXPECT_EQ(dialog->rows().size(), 5);
    EXPECT_EQ(dialog->andIfButton(), nullptr);
    EXPECT_EQ(dialog->rows()[1]->leadText()->text(), "and if");
    for (ConditionSentenceRow *row : dialog->rows())
        EXPECT_NE(row->removeButton(), nullptr);

    // Four removals take five rows back to one. Asking for last() each time matters, because the
    // previous last row is gone after every press.
    for (int i = 0; i < 4; ++i) {
        dialog->rows().last()->removeButton()->activate();
        test::drainEvents();
    }
    ASSERT_EQ(dialog->rows().size(), 1);
    EXPECT_EQ(dialog->rows()[0]->removeButton(), nullptr);
    EXPECT_NE(dialog->andIfButton(), nullptr);
}

TEST_F(ConditionalRuleDialogTest, TimesPerMatchStaysWithinOneToTwenty)
{
    auto dialog = open();
    // Opening the section comes first, since the step buttons and the gap field are needed below.
    dialog->_advancedTiming()->header()->activate();
    AdvancedTimingSection *timing = dialog->_advancedTiming();
    ASSERT_NE(timing->minus(), nullptr);
    EXPECT_FALSE(timing->minus()->isEnabled());
    EXPECT_FALSE(timing->rearmField()->options().enabled) << "the gap is ignored at one fire";
    EXPECT_EQ(timing->rearmField()->options().footnote, "Not needed, it fires once");
    // From 1 it takes 19 presses to reach 20, so 25 tries run past the limit. The enabled check
    // skips the remaining six.
    for (int i = 0; i < 25; ++i)
        if (timing->plus()->isEnabled())
            timing->plus()->activate();
    EXPECT_EQ(dialog->timingTexts().timesPerMatch, 20);
    EXPECT_FALSE(timing->plus()->isEnabled());
    EXPECT_TRUE(timing->minus()->isEnabled());
    EXPECT_TRUE(timing->rearmField()->options().enabled);
    EXPECT_EQ(timing->rearmField()->options().footnote, std::nullopt);
    EXPECT_EQ(timing->summaryText()->text(), "fires up to 20 times, every 2:00");
    // Calling stepTimes directly goes around the disabled button: 20 plus 5 must still end at 20,
    // so the limit holds in the step itself and not just in the button state.
    timing->stepTimes(5);
    EXPECT_EQ(dialog->timingTexts().timesPerMatch, 20);
}

TEST_F(ConditionalRuleDialogTest, SaveChecksTheTimingLimitsInOrder)
{
    // Each limit is probed at its edge: the gap accepts 0:30 and refuses 0:29 and 60:01, the start
    // accepts 90:00 and refuses 90:01, the hold accepts 10:00 and refuses 10:01. Text that is no
    // time, such as "soon", and negative input give the same error as a value out of range.
    const struct {
        const char *rearm, *start, *hold;
        std::optional<QString> error;
    } cases[] = {
        {"0:29", "0:00", "0:00", ConditionalRuleDialog::kRearmError},
        {"0:30", "0:00", "0:00", std::nullopt},
        {"60:01", "0:00", "0:00", ConditionalRuleDialog::kRearmError},
        {"2:00", "90:00", "0:00", std::nullopt},
        {"2:00", "90:01", "0:00", ConditionalRuleDialog::kStartError},
        {"2:00", "soon", "0:00", ConditionalRuleDialog::kStartError},
        {"2:00", "-30", "0:00", ConditionalRuleDialog::kStartError},
        {"2:00", "0:00", "10:00", std::nullopt},
        {"2:00", "0:00", "10:01", ConditionalRuleDialog::kHoldError},
        {"2:00", "0:00", "-5", ConditionalRuleDialog::kHoldError},
        // The first failing check wins.
        {"0:10", "99:00", "11:00", ConditionalRuleDialog::kRearmError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.rearm) + " " + c.start + " " + c.hold);
        // A new dialog for each case keeps the shake count at zero beforehand, so one failed save
        // must give exactly 1.
        auto dialog = open(savedRule());
        dialog->_advancedTiming()->header()->activate();
        AdvancedTimingSection *timing = dialog->_advancedTiming();
        timing->rearmField()->setText(c.rearm);
        timing->startField()->setText(c.start);
        timing->holdField()->setText(c.hold);
        const std::optional<ConditionalRuleResult> result = dialog->_save();
        EXPECT_EQ(dialog->error(), c.error);
        EXPECT_EQ(result.has_value(), !c.error);
        EXPECT_EQ(dialog->shakeCount(), c.error ? 1 : 0);
        if (c.error) {
            EXPECT_EQ(dialog->errorText()->text(), *c.error);
        }
    }
}

TEST_F(ConditionalRuleDialogTest, AnInvalidMessageShowsOnlyItsOwnErrorBeforeTheConditions)
{
    auto dialog = open();
    // The message is valid here and no subject is chosen, so the first save gets as far as the
    // conditions and fails there, with one shake.
    type(dialog->messageField(), "Back off");
    dialog->_save();
    EXPECT_EQ(dialog->error(), "Pick something for every condition.");
    EXPECT_EQ(dialog->messageError(), std::nullopt);

    // The digit makes the message invalid while the condition is still empty. The message is
    // checked first and ends the save, so the earlier general error must go and the shake count
    // must stay at 1.
    type(dialog->messageField(), "Back off 2");
    EXPECT_EQ(dialog->_save(), std::nullopt);
    ASSERT_TRUE(dialog->messageError().has_value());
    EXPECT_TRUE(dialog->messageField()->isInError());
    EXPECT_EQ(dialog->error(), std::nullopt) << "the general error is cleared";
    EXPECT_EQ(dialog->shakeCount(), 1) << "the conditions were not checked again";
}

TEST_F(ConditionalRuleDialogTest, ResultCarriesEverythingAndKeepsTheWindowEnd)
{
    // No delivery capabilities: no section, and the stored values go back.
    ConditionalPrompt rule = savedRule(3, 60, 0);
    // Nothing in this test edits the window end, so 1800 has to travel through the dialog
    // untouched. The comparison of the whole trigger below would catch its loss.
    rule.trigger.toSeconds = 1800;
    auto dialog = open(rule);
    EXPECT_EQ(dialog->deliverySection(), nullptr);
    const std::optional<ConditionalRuleResult> result = dialog->_save();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->chime);
    EXPECT_TRUE(result->quietGate);
    EXPECT_EQ(result->roles, QStringList({"carry", "mid"}));
    EXPECT_EQ(result->text, "Back off now");
    ConditionalTrigger expected = rule.trigger;
    EXPECT_EQ(result->trigger, expected);

    // With both capabilities the toggles exist. Only the quiet one is switched, so chime must come
    // back false, and the spaces around the message are trimmed. The trigger gets the new-rule
    // defaults: one fire, a 120 second gap and no window end.
    auto fresh = open(std::nullopt, {"chime", "quiet_gate"});
    ASSERT_NE(fresh->chimeToggle(), nullptr);
    ASSERT_NE(fresh->quietToggle(), nullptr);
    fresh->setSubject(0, subject("stunned"));
    type(fresh->messageField(), "  Stay calm  ");
    fresh->quietToggle()->switchControl()->activate();
    const std::optional<ConditionalRuleResult> added = fresh->_save();
    ASSERT_TRUE(added.has_value());
    EXPECT_FALSE(added->chime);
    EXPECT_TRUE(added->quietGate);
    EXPECT_EQ(added->text, "Stay calm");
    EXPECT_EQ(added->trigger.toSeconds, std::nullopt);
    EXPECT_EQ(added->trigger.all, QList<RuleCondition>({RuleCondition{"hero.stunned", "eq", true}}));
    EXPECT_EQ(added->trigger.maxFiresPerMatch, 1);
    EXPECT_EQ(added->trigger.rearmSeconds, 120);
}

TEST_F(ConditionalRuleDialogTest, RemovingARowKeepsEachRemainingRowsOwnValue)
{
    auto dialog = open();
    dialog->andIfButton()->activate();
    test::drainEvents();
    dialog->andIfButton()->activate();
    test::drainEvents();
    // Three rows share one subject, so only their numbers tell them apart.
    const char *texts[] = {"10", "20", "30"};
    for (int i = 0; i < 3; ++i) {
        dialog->setSubject(i, subject("Health"));
        test::drainEvents();
    }
    for (int i = 0; i < 3; ++i) {
        SettingsField *field = dialog->rows()[i]->numberField();
        ASSERT_NE(field, nullptr);
        // The object name contains the row index and the fact key, for example
        // "val_1_fact_hero.health_percent" for the middle row.
        EXPECT_EQ(field->objectName(), QStringLiteral("val_%1_fact_hero.health_percent").arg(i));
        type(field, texts[i]);
    }
    // Taking out the middle row shifts the third to index 1. It must show 30; a value kept by
    // position would show 20.
    dialog->rows()[1]->removeButton()->activate();
    test::drainEvents();
    ASSERT_EQ(dialog->rows().size(), 2);
    EXPECT_EQ(dialog->rows()[0]->numberField()->text(), "10");
    EXPECT_EQ(dialog->rows()[1]->numberField()->text(), "30");

    // Typing into a remaining row still reaches its own condition.
    type(dialog->rows()[1]->numberField(), "35");
    type(dialog->messageField(), "Back off");
    const std::optional<ConditionalRuleResult> result = dialog->_save();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->trigger.all, QList<RuleCondition>({RuleCondition{"hero.health_percent", "lt", 10},
                                                         RuleCondition{"hero.health_percent", "lt", 35}}));
}

TEST_F(ConditionalRuleDialogTest, ANewRulesTimingFollowsTheFactsUntilTyped)
{
    auto dialog = open();
    // This subject brings its own timing, a 20 second hold and a start at 2:00, and the closed
    // section already reports both.
    dialog->setSubject(0, subject("Unspent gold"));
    EXPECT_EQ(dialog->timingTexts().hold, "0:20");
    EXPECT_EQ(dialog->timingTexts().notBefore, "2:00");
    EXPECT_EQ(dialog->_advancedTiming()->summaryText()->text(), "fires once per match, holds 0:20 first, not before 2:00");

    // Nobody has typed a timing value, so a change of subject replaces the hold of 0:20 with 0:00
    // instead of keeping it.
    dialog->setSubject(0, subject("stunned"));
    EXPECT_EQ(dialog->timingTexts().hold, "0:00");
    EXPECT_EQ(dialog->advisoryTexts(), QStringList({ConditionDrafts::kInstantAdvisory}));

    // The number field shows its unit and the phrase pill offers the phrases with "…".
    dialog->setSubject(0, subject("Health"));
    test::drainEvents();
    ConditionSentenceRow *row = dialog->rows()[0];
    EXPECT_EQ(row->phrasePill()->text(), "drops below");
    // The 30 is a hint, not text entered in the field.
    EXPECT_EQ(row->numberField()->options().hint, "30");
    row->openPhraseMenu();
    ASSERT_NE(row->menu(), nullptr);
    ASSERT_EQ(row->menu()->items().size(), 2);
    EXPECT_EQ(row->menu()->items()[1]->accessibleName(), "reaches\u2026");
    row->menu()->items()[1]->activate();
    test::drainEvents();
    // The choice is checked in the draft as well as on the pill, and the row is fetched again
    // after the events have run. The "…" belongs to the menu item and is absent from the pill.
    EXPECT_EQ(dialog->conditions()[0].phraseIndex, 1);
    EXPECT_EQ(dialog->rows()[0]->phrasePill()->text(), "reaches");
}
