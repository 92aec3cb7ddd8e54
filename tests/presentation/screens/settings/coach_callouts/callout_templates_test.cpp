/*
 * Pins the built-in starter templates and the dialog that offers them. The first test reads
 * kCalloutTemplates directly and checks order, texts and trigger values; the second opens the
 * library over a window and checks that its rows follow the same table. The dialog answers through
 * a future, which holds the chosen template after a tap on a row and nullopt after closing. Rows
 * and table are matched by index, so a reordered table affects both tests.
 */
#include "presentation/screens/settings/coach_callouts/templates/callout_template_library.h"

#include "data/models/callout_text.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/custom/styled_text.h"

#include "callout_dialogs.h"
#include "wait.h"

#include <QFutureWatcher>

#include <gtest/gtest.h>

using namespace kestrevan;

TEST(CalloutTemplates, TheFiveTemplatesInTheirOrderWithSpeakableTexts)
{
    // A fatal check, because the loop and the fixed indexes below read five entries.
    ASSERT_EQ(kCalloutTemplates.size(), 5);
    const struct {
        const char *title;
        bool timed;
        const char *text;
    } expected[] = {
        {"Tormentor check", true, "tormentor is up, plan it with your team"},
        {"Shrine of Wisdom rotations", true, "shrine of wisdom is coming up, be ready to rotate"},
        {"Map-check habit", true, "check the map and count the missing heroes"},
        {"Sitting on gold", false, "you are sitting on a lot of gold, spend it"},
        {"Last-hit pace check", false, "your last hits are low, focus on farming"},
    };
    for (int i = 0; i < 5; ++i) {
        const CalloutTemplate &entry = kCalloutTemplates[i];
        SCOPED_TRACE(entry.title.toStdString());
        EXPECT_EQ(entry.title, expected[i].title);
        EXPECT_EQ(entry.isTimed(), expected[i].timed);
        // Exactly one of the two optionals is set: the has_value() results must differ. That is
        // what makes it valid to dereference the conditional rule below when there is no timed
        // prompt.
        EXPECT_NE(entry.timedPrompt.has_value(), entry.conditionalRule.has_value());
        const QString text = entry.timedPrompt ? entry.timedPrompt->text : entry.conditionalRule->text;
        EXPECT_EQ(text, expected[i].text);
        // nullopt means the validator has no objection to the text.
        EXPECT_EQ(validateCalloutText(text), std::nullopt);
        if (entry.timedPrompt) {
            const CustomPrompt &prompt = *entry.timedPrompt;
            EXPECT_TRUE(prompt.id.isEmpty());
            EXPECT_EQ(prompt.roles, QStringList{"all"});
            EXPECT_TRUE(prompt.enabled);
            EXPECT_FALSE(prompt.chime);
            EXPECT_FALSE(prompt.quietGate);
            EXPECT_EQ(prompt.trigger.type, "time");
            EXPECT_FALSE(prompt.trigger.countdown);
        }
    }
    // Counting from 820 in steps of 420 gives 820, 1240, 1660 and 2080; the next step, 2500, lies
    // past the limit of 2400.
    const CalloutTrigger &shrine = kCalloutTemplates[1].timedPrompt->trigger;
    EXPECT_EQ(shrine.atTimeSeconds, 820);
    EXPECT_EQ(shrine.repeatIntervalSeconds, 420);
    EXPECT_EQ(shrine.repeatUntilSeconds, 2400);
    const CalloutTrigger &tormentor = kCalloutTemplates[0].timedPrompt->trigger;
    EXPECT_EQ(tormentor.atTimeSeconds, 1200);
    EXPECT_EQ(tormentor.repeatIntervalSeconds, std::nullopt);
    EXPECT_EQ(kCalloutTemplates[2].timedPrompt->trigger.repeatIntervalSeconds, 300);

    const CalloutTemplateRule &gold = *kCalloutTemplates[3].conditionalRule;
    EXPECT_EQ(gold.roles, QStringList{"all"});
    // The extra parentheses keep the commas inside the braces from being read as separators
    // between macro arguments.
    EXPECT_EQ(gold.trigger.all, (QList<RuleCondition>{{"player.gold", "gte", 2500}}));
    EXPECT_EQ(gold.trigger.rearmSeconds, 300);
    EXPECT_EQ(gold.trigger.maxFiresPerMatch, 3);
    EXPECT_EQ(gold.trigger.durationSeconds, 15);
    EXPECT_EQ(gold.trigger.fromSeconds, 600);
    EXPECT_EQ(gold.trigger.toSeconds, std::nullopt);
    const CalloutTemplateRule &pace = *kCalloutTemplates[4].conditionalRule;
    EXPECT_EQ(pace.roles, (QStringList{"carry", "mid"}));
    EXPECT_EQ(pace.trigger.all, (QList<RuleCondition>{{"player.last_hits", "lt", 40}}));
    EXPECT_EQ(pace.trigger.rearmSeconds, 600);
    EXPECT_EQ(pace.trigger.maxFiresPerMatch, 2);
    EXPECT_EQ(pace.trigger.durationSeconds, 0);
}

TEST(CalloutTemplateLibrary, RowsTagTheirKindAndATapOrCloseAnswers)
{
    QWidget window;
    window.resize(1280, 800);
    window.show();

    QFuture<std::optional<CalloutTemplate>> chosen = showCalloutTemplateLibrary(&window);
    // The dialog is looked up only after the queued events have run.
    test::drainEvents();
    auto *library = test::openDialog<CalloutTemplateLibrary>(window);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->titleText()->text(), "Starter callouts");
    const QList<CalloutTemplateRow *> rows = library->rows();
    ASSERT_EQ(rows.size(), 5);
    // The lines sit between rows, so five rows need four.
    EXPECT_EQ(library->findChildren<SettingsHairline *>().size(), 4);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[i]->titleText()->text(), kCalloutTemplates[i].title);
        EXPECT_EQ(rows[i]->descriptionText()->text(), kCalloutTemplates[i].description);
        // The first three templates are timed and the last two conditional, which is why the tag
        // changes at index 3.
        EXPECT_EQ(rows[i]->tag()->displayText(), i < 3 ? "TIMED" : "SMART");
    }
    rows[3]->choose();
    ASSERT_TRUE(test::waitUntil([&] { return chosen.isFinished(); }));
    ASSERT_TRUE(chosen.result().has_value());
    EXPECT_EQ(chosen.result()->title, "Sitting on gold");

    // Opens the library a second time over the same window. The lookup helper skips closed routes,
    // so the button found belongs to this dialog and not to the one answered above.
    QFuture<std::optional<CalloutTemplate>> closed = showCalloutTemplateLibrary(&window);
    test::drainEvents();
    CustomButton *close = test::openDialogButton(window, "callout-templates-close");
    ASSERT_NE(close, nullptr);
    close->activate();
    ASSERT_TRUE(test::waitUntil([&] { return closed.isFinished(); }));
    // Closing still finishes the future, with an empty optional as its result, so a caller waiting
    // on it gets an answer either way.
    EXPECT_EQ(closed.result(), std::nullopt);
}
