/*
 * Exercises the form for prompts tied to a match time, from its starting values to the question
 * asked when two prompts fall on the same time. Most tests hold a bare dialog and call _checked,
 * which validates the fields and returns a result or leaves an error behind. The last one shows
 * the dialog in a window and uses _save, which also looks for clashes and completes the caller's
 * future. Times are typed as text and come back as seconds.
 */
#include "presentation/screens/settings/coach_callouts/timed/custom_prompt_dialog.h"

#include "data/models/callout_text.h"

#include "presentation/screens/settings/coach_callouts/widget/callout_clash_dialog.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_delivery_toggle.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_role_selector.h"
#include "presentation/screens/settings/coach_callouts/widget/mmss_picker_field.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/widgets/custom/styled_text.h"

#include "callout_dialogs.h"
#include "wait.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// Times are in seconds, so 720 appears as 12:00. Without an interval and an end the prompt fires
// once.
CustomPrompt timedPrompt(const QString &id, int at, std::optional<int> every = std::nullopt,
                         std::optional<int> until = std::nullopt, QStringList roles = {"all"})
{
    CustomPrompt prompt;
    prompt.id = id;
    prompt.text = QStringLiteral("check the map");
    prompt.trigger.atTimeSeconds = at;
    prompt.trigger.repeatIntervalSeconds = every;
    prompt.trigger.repeatUntilSeconds = until;
    prompt.roles = std::move(roles);
    return prompt;
}

class CustomPromptDialogTest : public ::testing::Test {
protected:
    // The dialog has no parent and belongs to the caller. Default inputs mean no existing prompt,
    // no template and no capabilities, which gives an empty add form.
    std::unique_ptr<CustomPromptDialog> dialog(CustomPromptDialogInputs inputs = {})
    {
        auto made = std::make_unique<CustomPromptDialog>(std::move(inputs));
        made->resize(made->sizeHint());
        return made;
    }

    // Sets the two inputs that have no default in an empty form. The repeat fields are left alone,
    // since they start at 5:00 and 40:00.
    static void fill(CustomPromptDialog &d, const QString &text, const QString &time)
    {
        d.messageField()->lineEdit()->setText(text);
        d.timeField()->setText(time);
    }
};

} // namespace

TEST_F(CustomPromptDialogTest, ANewDialogStartsEmptyWithTheRepeatDefaults)
{
    auto d = dialog();
    EXPECT_EQ(d->titleText()->text(), "Add custom prompt");
    EXPECT_EQ(d->roles(), QStringList{"all"});
    EXPECT_FALSE(d->repeat());
    EXPECT_TRUE(d->repeatFields()->isHidden());
    EXPECT_EQ(d->text(), "");
    EXPECT_EQ(d->timeText(), "");
    EXPECT_EQ(d->intervalText(), "5:00");
    EXPECT_EQ(d->untilText(), "40:00");
    EXPECT_EQ(d->error(), std::nullopt);
    // Without capabilities neither delivery toggle is created, so callers must expect null here.
    EXPECT_EQ(d->chimeToggle(), nullptr);
    EXPECT_EQ(d->quietToggle(), nullptr);
    // The repeat fields are hidden rather than absent, which is why their texts can be read above
    // while repeating is off.
    d->setRepeat(true);
    EXPECT_FALSE(d->repeatFields()->isHidden());
}

TEST_F(CustomPromptDialogTest, StartsFromTheExistingPromptElseTheTemplate)
{
    // Existing prompt and template are both given, with different times, to show which one wins:
    // the form must read 12:00 from 720 and not 1:00 from 60.
    CustomPrompt saved = timedPrompt("p1", 720, 300, 2400, {"mid", "offlane"});
    saved.chime = true;
    CustomPromptDialogInputs inputs;
    inputs.existing = saved;
    inputs.templatePrompt = timedPrompt("", 60);
    inputs.state.capabilities = {"chime", "quiet_gate"};
    auto edit = dialog(inputs);
    EXPECT_EQ(edit->titleText()->text(), "Edit custom prompt");
    EXPECT_EQ(edit->timeText(), "12:00");
    EXPECT_TRUE(edit->repeat());
    EXPECT_EQ(edit->intervalText(), "5:00");
    EXPECT_EQ(edit->untilText(), "40:00");
    EXPECT_EQ(edit->roles(), (QStringList{"mid", "offlane"}));
    ASSERT_NE(edit->chimeToggle(), nullptr);
    EXPECT_TRUE(edit->chimeToggle()->value());
    EXPECT_FALSE(edit->quietToggle()->value());

    // A template fills the fields but the form still counts as an add. 820 seconds reads as 13:40
    // and 420 as 7:00.
    CustomPromptDialogInputs fromTemplate;
    fromTemplate.templatePrompt = timedPrompt("", 820, 420, 2400);
    auto started = dialog(fromTemplate);
    EXPECT_EQ(started->titleText()->text(), "Add custom prompt");
    EXPECT_EQ(started->text(), "check the map");
    EXPECT_EQ(started->timeText(), "13:40");
    EXPECT_EQ(started->intervalText(), "7:00");

    // Without the capability the toggle is hidden, yet the source's flag goes back.
    CustomPromptDialogInputs hidden;
    hidden.existing = saved;
    auto quiet = dialog(hidden);
    EXPECT_EQ(quiet->chimeToggle(), nullptr);
    const std::optional<CustomPromptResult> result = quiet->_checked();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->chime);
}

TEST_F(CustomPromptDialogTest, TheStartTimeMustBeMssWithinNinetyMinutes)
{
    // A bare number is taken as seconds, so "5400" equals "90:00". Both ends, 0 and 5400, are
    // allowed; one second more, empty text, letters and a negative number are refused.
    const struct {
        const char *time;
        std::optional<int> seconds;
    } cases[] = {
        {"90:00", 5400},         {"5400", 5400},     {"0:00", 0},           {"12:00", 720},
        {"90:01", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}, {"-1", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.time);
        auto d = dialog();
        fill(*d, "check the map", c.time);
        const std::optional<CustomPromptResult> result = d->_checked();
        if (c.seconds) {
            ASSERT_TRUE(result);
            // With repeating off the interval is empty in the result, although its field still
            // contains the default 5:00.
            EXPECT_EQ(result->trigger.atTimeSeconds, c.seconds);
            EXPECT_EQ(result->trigger.type, "time");
            EXPECT_FALSE(result->trigger.countdown);
            EXPECT_EQ(result->trigger.repeatIntervalSeconds, std::nullopt);
            EXPECT_EQ(d->error(), std::nullopt);
        } else {
            EXPECT_FALSE(result);
            EXPECT_EQ(d->error(), "Time must be m:ss between 0:00 and 90:00.");
            EXPECT_EQ(d->errorText()->text(), "Time must be m:ss between 0:00 and 90:00.");
            EXPECT_EQ(d->shakeCount(), 1);
        }
    }
}

TEST_F(CustomPromptDialogTest, TheRepeatIntervalAndEndAreCheckedOnlyWhileRepeating)
{
    // The start is 10:00 in every case. The interval may be 2:00 to 30:00 with both ends included,
    // but the end must be later than the start, so 10:00 itself fails. An empty end gives the same
    // error, and 120:00 passes even though a start may not exceed 90:00.
    const struct {
        const char *every;
        const char *until;
        std::optional<QString> error;
    } cases[] = {
        {"1:59", "40:00", CustomPromptDialog::intervalError()},
        {"2:00", "40:00", std::nullopt},
        {"30:00", "40:00", std::nullopt},
        {"30:01", "40:00", CustomPromptDialog::intervalError()},
        {"5:00", "10:00", "The repeat must end after the start time."},
        {"5:00", "9:59", "The repeat must end after the start time."},
        {"5:00", "", "The repeat must end after the start time."},
        {"5:00", "120:00", std::nullopt},
    };
    // The table takes this text from the function itself, so the wording has to be checked once on
    // its own.
    EXPECT_EQ(CustomPromptDialog::intervalError(), "Repeat interval must be between 2:00 and 30:00.");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.every) + " / " + c.until);
        auto d = dialog();
        fill(*d, "check the map", "10:00");
        d->setRepeat(true);
        d->intervalField()->setText(c.every);
        d->untilField()->setText(c.until);
        const std::optional<CustomPromptResult> result = d->_checked();
        EXPECT_EQ(d->error(), c.error);
        EXPECT_EQ(result.has_value(), !c.error);
        if (result) {
            EXPECT_EQ(result->trigger.repeatIntervalSeconds, parseMmss(c.every));
            EXPECT_EQ(result->trigger.repeatUntilSeconds, parseMmss(c.until));
        }
    }

    // Off again: the hidden fields' texts are ignored, however wrong.
    auto d = dialog();
    // The bad texts are entered while the fields are visible, and repeating is switched off last.
    // The values therefore remain in the fields and must not reach the result or block it.
    fill(*d, "check the map", "10:00");
    d->setRepeat(true);
    d->intervalField()->setText("abc");
    d->untilField()->setText("1:00");
    d->setRepeat(false);
    const std::optional<CustomPromptResult> result = d->_checked();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->trigger.repeatIntervalSeconds, std::nullopt);
    EXPECT_EQ(result->trigger.repeatUntilSeconds, std::nullopt);
}

TEST_F(CustomPromptDialogTest, AMessageErrorShowsUnderTheFieldAndClearsTheFormError)
{
    auto d = dialog();
    // A bad time with a good message leaves a form error in place, which the next step needs in
    // order to show it being cleared.
    fill(*d, "check the map", "abc");
    EXPECT_FALSE(d->_checked());
    ASSERT_TRUE(d->error().has_value());

    // The time is still "abc", so both inputs are wrong now. The message is judged first and on
    // its trimmed text, and only its error may remain.
    d->messageField()->lineEdit()->setText("  wait 5 seconds ");
    EXPECT_FALSE(d->_checked());
    EXPECT_EQ(d->textError(), validateCalloutText("wait 5 seconds"));
    ASSERT_TRUE(d->textError().has_value());
    EXPECT_TRUE(d->messageField()->isInError());
    EXPECT_EQ(d->error(), std::nullopt);

    // Right again: the message error goes, and the trimmed text is what comes back.
    fill(*d, "  stack the camps  ", "1:00");
    const std::optional<CustomPromptResult> result = d->_checked();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, "stack the camps");
    EXPECT_EQ(d->textError(), std::nullopt);
    EXPECT_FALSE(d->messageField()->isInError());
}

TEST_F(CustomPromptDialogTest, AnEditedPromptNeverClashesWithItsOwnSavedCopy)
{
    // Clash questions open as further dialogs, so this test needs a visible window to find them
    // in.
    QWidget window;
    window.resize(1280, 800);
    window.show();
    const CustomPrompt saved = timedPrompt("p1", 720);
    CustomPromptDialogInputs inputs;
    // Both calls below use this list. The saved p1 sits at 720 seconds and p2 at 1800, far from
    // the times tried here.
    inputs.state.customPrompts = {saved, timedPrompt("p2", 1800)};

    // Editing p1 at its own time closes at once.
    inputs.existing = saved;
    QFuture<std::optional<CustomPromptResult>> edited = showCustomPromptDialog(&window, inputs);
    test::drainEvents();
    auto *editDialog = test::openDialog<CustomPromptDialog>(window);
    ASSERT_NE(editDialog, nullptr);
    // The list contains p1 at the very same time, so the future finishes without a question only
    // if the prompt's own id is left out of the comparison.
    editDialog->_save();
    ASSERT_TRUE(test::waitUntil([&] { return edited.isFinished(); }));
    ASSERT_TRUE(edited.result().has_value());
    EXPECT_EQ(edited.result()->trigger.atTimeSeconds, 720);

    // A new prompt at p1's time asks; "Change time" keeps the editor open as it was.
    inputs.existing.reset();
    QFuture<std::optional<CustomPromptResult>> added = showCustomPromptDialog(&window, inputs);
    test::drainEvents();
    auto *addDialog = test::openDialog<CustomPromptDialog>(window);
    ASSERT_NE(addDialog, nullptr);
    fill(*addDialog, "check the map", "12:00");
    addDialog->_save();
    test::drainEvents();
    CustomButton *change = test::openDialogButton(window, "callout-clash-change");
    ASSERT_NE(change, nullptr);
    change->activate();
    test::drainEvents();
    // The answer closes just the question. The future stays open and the editor is the same
    // object, with the typed time still in it.
    EXPECT_FALSE(added.isFinished());
    EXPECT_EQ(test::openDialog<CustomPromptDialog>(window), addDialog);
    EXPECT_EQ(addDialog->timeText(), "12:00");

    // Saving the unchanged time asks again, so the earlier answer was not remembered. Keeping the
    // clash now completes the future with a result.
    addDialog->_save();
    test::drainEvents();
    CustomButton *keep = test::openDialogButton(window, "callout-clash-keep");
    ASSERT_NE(keep, nullptr);
    keep->activate();
    ASSERT_TRUE(test::waitUntil([&] { return added.isFinished(); }));
    EXPECT_TRUE(added.result().has_value());
}
