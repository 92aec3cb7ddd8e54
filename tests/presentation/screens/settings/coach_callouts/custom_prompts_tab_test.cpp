/*
 * Runs the timed prompts tab over a real provider and a fake HTTP backend, checking both what the
 * rows display and which requests leave. A test stubs the rules and the write reply, opens the tab
 * under the shared window, then works it through its buttons and the dialogs that open in that
 * same window. Replies arrive later, so a test waits for the provider to settle or for the tab's
 * result line to get a text before it counts writes. The backend's request log is the evidence for
 * what was sent, and the result line for what the user is told.
 */
#include "presentation/screens/settings/coach_callouts/timed/custom_prompts_tab.h"

#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/screens/settings/coach_callouts/templates/callout_template_library.h"
#include "presentation/screens/settings/coach_callouts/timed/custom_prompt_dialog.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_rule_row.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_section.h"
#include "presentation/screens/settings/coach_callouts/widget/mmss_picker_field.h"
#include "presentation/screens/settings/widget/result_line.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/mark_loader.h"

#include "../../../../data/datasources/remote/callouts_fakes.h"
#include "callout_dialogs.h"

#include <QJsonArray>

using namespace kestrevan;
using namespace std::chrono_literals;
using test::HttpRequest;
using test::HttpResponse;

namespace {

// Builds one stored prompt as the rules endpoint returns it. The repeat is fixed at 300 s until
// 2400 s, so with `at` = 720 a row reads "12:00", "every 5:00 until 40:00". The two roles keep
// their order through display and saving, which later checks rely on.
QJsonObject promptJson(const QString &id, int at, bool enabled = true)
{
    return QJsonObject{{"id", id},
                       {"text", "check the map"},
                       {"roles", QJsonArray{"mid", "offlane"}},
                       {"enabled", enabled},
                       {"trigger", QJsonObject{{"type", "time"},
                                               {"at_time_seconds", at},
                                               {"repeat_interval_seconds", 300},
                                               {"repeat_until_seconds", 2400}}}};
}

// Joins the provider, a parent window and the tab. The tab is a child of `window`, and members are
// destroyed in reverse order, so the tab goes before the provider it was built on.
class CustomPromptsTabTest : public test::CalloutsFakes {
protected:
    CustomPromptsTabTest()
    {
        // The token is set before any test issues a load.
        provider.updateAuth(kToken);
        window.resize(1440, 1200);
    }

    // Stubs the stored rules and the coach's answer, then blocks until the provider calls back
    // with a state. It can run again while a tab is open, which is how a test changes the rows on
    // screen. A failed ASSERT here leaves just this helper, not the calling test.
    void load(const QJsonArray &prompts)
    {
        backend.reply("GET", "/callouts/rules",
                      test::FakeBackend::json(
                          200, QJsonObject{{"user_rules", QJsonObject{{"custom_prompts", prompts}}}}));
        // The coach succeeds with an empty catalog and no capabilities, so the prompts passed in
        // are the only rules a test has to think about.
        coachAnswers({{"status", "success"},
                      {"catalog", QJsonObject{{"rules", QJsonArray{}}}},
                      {"capabilities", QJsonArray{}}});
        bool done = false;
        // The callback writes to a local variable, so the wait below has to see it finish before
        // this function returns.
        provider.loadRules(true, [&] { done = true; });
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
        ASSERT_TRUE(provider.state());
    }

    static QJsonArray prompts(int count)
    {
        QJsonArray out;
        // Start times are a minute apart from 30 s: p0 at 30, p1 at 90, and with a count of 20 the
        // last is p19 at 1170. Ids and times are therefore distinct.
        for (int i = 0; i < count; ++i)
            out.append(promptJson(QStringLiteral("p%1").arg(i), 30 + 60 * i));
        return out;
    }

    // Creates the tab under `window`, which owns it; `tab` is just a handle. The injected callback
    // answers true at once, so no step waits on it. Draining afterwards lets the show and layout
    // events run before a test looks at child widgets.
    void openTab()
    {
        tab = new CustomPromptsTab(
            provider, [](const QString &, std::function<void(bool)> done) { done(true); }, &window);
        tab->resize(1400, 1100);
        window.show();
        test::drainEvents();
    }

    // Opens the library and taps the template titled `title`.
    void chooseTemplate(const QString &title)
    {
        tab->libraryButton()->activate();
        test::drainEvents();
        // The library is looked up after the drain because the tap only starts opening it.
        // `openDialog` gives null when no such dialog is open, and other tests use that to prove
        // absence.
        auto *library = test::openDialog<CalloutTemplateLibrary>(window);
        ASSERT_NE(library, nullptr);
        // Titles are compared exactly. One that matches no row chooses nothing and raises no
        // failure here, so callers have to check the editor or the write that should follow.
        for (CalloutTemplateRow *row : library->rows())
            if (row->entry().title == title)
                row->choose();
        test::drainEvents();
    }

    // Picks the changing requests out of the backend's log, in logged order. Skipping GET keeps
    // rule loads out of the counts, so a test can demand an exact number of writes.
    QList<HttpRequest> writes() const
    {
        QList<HttpRequest> sent;
        for (const HttpRequest &request : backend.requests())
            if (request.method != "GET")
                sent.append(request);
        return sent;
    }

    // Declared ahead of `window` so that it outlives the widgets; keep this order.
    CoachCalloutsProvider provider{makeDatasource()};
    QWidget window;
    CustomPromptsTab *tab = nullptr;
};

} // namespace

TEST_F(CustomPromptsTabTest, RowsShowTheScheduleAndTheEmptyAndLoadingStates)
{
    // The 200 ms delay keeps the load in flight while the tab opens; with an immediate reply the
    // loading mark could be gone before it is looked up.
    HttpResponse slow = test::FakeBackend::json(200, QJsonObject{});
    slow.delay = 200ms;
    backend.reply("GET", "/callouts/rules", slow);
    bool done = false;
    provider.loadRules(false, [&] { done = true; });
    openTab();
    auto *loader = tab->body()->findChild<MarkLoader *>();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->label(), "Loading your callouts");
    // The slow load has to end before the next one starts, or its late reply could mix with the
    // new rows.
    ASSERT_TRUE(test::waitUntil([&] { return done; }));

    // The tab stays open from here on, so these loads also prove that it follows the provider from
    // loading to empty to filled.
    load(QJsonArray{});
    auto *empty = tab->findChild<CalloutEmptyState *>("custom-prompts-empty");
    ASSERT_NE(empty, nullptr);

    load(QJsonArray{promptJson("p0", 720), promptJson("off", 60, false)});
    PromptRow *row = tab->row("p0");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->messageText()->text(), "\u201Ccheck the map\u201D");
    EXPECT_EQ(row->scheduleText()->text(), "12:00 \u00B7 every 5:00 until 40:00 \u00B7 Mid, Offlane");
    EXPECT_EQ(row->contentOpacity(), 1.0);
    EXPECT_EQ(tab->row("off")->contentOpacity(), 0.5);
    EXPECT_FALSE(tab->row("off")->enabledSwitch()->isOn());

    // Covers the optional parts of the schedule line. With no start time it shows 0:00, and an end
    // without a repeat is dropped: 1200 with until 2400 gives just "20:00". 820 s is 13 * 60 + 40,
    // so "13:40", and "all" anywhere in the roles replaces the rest with "All roles".
    const struct {
        std::optional<int> at;
        std::optional<int> every;
        std::optional<int> until;
        QStringList roles;
        const char *line;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, {"all"}, "0:00 \u00B7 All roles"},
        {1200, std::nullopt, 2400, {"carry"}, "20:00 \u00B7 Carry"},
        {820, 420, std::nullopt, {"carry", "all"}, "13:40 \u00B7 every 7:00 \u00B7 All roles"},
    };
    for (const auto &c : cases) {
        CustomPrompt prompt;
        prompt.trigger.atTimeSeconds = c.at;
        prompt.trigger.repeatIntervalSeconds = c.every;
        prompt.trigger.repeatUntilSeconds = c.until;
        prompt.roles = c.roles;
        EXPECT_EQ(PromptRow::scheduleLine(prompt), c.line);
    }
}

// Twenty prompts disable the add button but leave the library usable, and a template chosen there
// can still be saved as one more.
TEST_F(CustomPromptsTabTest, TwentyPromptsBlockAddingButTheLibraryStillSavesANewOne)
{
    load(prompts(20));
    backend.reply("POST", "/callouts/rules/custom", test::FakeBackend::json(200, QJsonObject{{"id", "new"}}));
    openTab();
    EXPECT_EQ(tab->rows().size(), 20);
    EXPECT_FALSE(tab->addButton()->isEnabled());
    EXPECT_TRUE(tab->libraryButton()->isEnabled());

    // A timed template opens the editor prefilled and sends nothing until Save is pressed.
    chooseTemplate("Tormentor check");
    auto *editor = test::openDialog<CustomPromptDialog>(window);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->titleText()->text(), "Add custom prompt");
    EXPECT_EQ(editor->text(), "tormentor is up, plan it with your team");
    EXPECT_EQ(editor->timeText(), "20:00");
    test::openDialogButton(window, "prompt-save")->activate();
    // The result line has no text until the save has an outcome, so its first text marks the point
    // where the log can be counted.
    ASSERT_TRUE(test::waitUntil([&] { return tab->result()->text().has_value(); }));
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes()[0].method, "POST");
    const QJsonObject body = QJsonDocument::fromJson(writes()[0].body).object();
    EXPECT_EQ(body["text"].toString(), "tormentor is up, plan it with your team");
    // The editor's "20:00" goes out as seconds: 20 * 60 = 1200.
    EXPECT_EQ(body["trigger"].toObject()["at_time_seconds"].toInt(), 1200);
    EXPECT_EQ(body["roles"].toArray(), QJsonArray{"all"});
    EXPECT_EQ(tab->result()->text(), "Saved. Applies from your next match.");
    EXPECT_EQ(tab->result()->color(), QRgb(0xFF8FA6C4));
}

TEST_F(CustomPromptsTabTest, ASmartTemplateIsAddedAtOnceEachTimeAndClosingAddsNothing)
{
    load(QJsonArray{});
    backend.reply("POST", "/callouts/rules/conditional",
                  test::FakeBackend::json(200, QJsonObject{{"id", "c"}}));
    openTab();

    // First round: open the library and close it without choosing. No write, no editor and no
    // result text may follow.
    tab->libraryButton()->activate();
    test::drainEvents();
    test::openDialogButton(window, "callout-templates-close")->activate();
    test::drainEvents();
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(test::openDialog<CustomPromptDialog>(window), nullptr);
    EXPECT_EQ(tab->result()->text(), std::nullopt);

    for (int i = 1; i <= 2; ++i) {
        chooseTemplate("Sitting on gold");
        // Waiting for exactly `i` writes and an idle provider keeps the second choice from landing
        // while the first save is still running.
        ASSERT_TRUE(test::waitUntil([&] { return writes().size() == i && !provider.saving(); }));
        EXPECT_EQ(test::openDialog<CustomPromptDialog>(window), nullptr);
    }
    ASSERT_TRUE(test::waitUntil([&] { return tab->result()->text().has_value(); }));
    EXPECT_EQ(tab->result()->text(), "Added. Find it under Conditional rules.");
    ASSERT_EQ(writes().size(), 2);
    EXPECT_EQ(writes()[0].path(), "/callouts/rules/conditional");
    // Choosing the same template twice sends two identical bodies; duplicates are not merged or
    // refused.
    EXPECT_EQ(writes()[0].body, writes()[1].body);
    // Compared as raw text, so key order and the explicit null for the open-ended window count
    // too. Parsing the body first would hide a change in key order.
    EXPECT_EQ(
        writes()[0].body,
        R"({"text":"you are sitting on a lot of gold, spend it","trigger":{"type":"condition","when":{"all":)"
        R"([{"fact":"player.gold","op":"gte","value":2500}]},"rearm_seconds":300,"max_fires_per_match":3,)"
        R"("duration_seconds":15,"active_window":{"from_seconds":600,"to_seconds":null}},"roles":["all"]})");
}

TEST_F(CustomPromptsTabTest, AnEditSendsNoEnabledFlagAndAFailedWriteShowsWhyInRed)
{
    // The prompt starts disabled so that the two writes can be told apart: the edit must leave the
    // flag out, and the later switch tap must send true.
    load(QJsonArray{promptJson("p0", 720, false)});
    backend.reply("PUT", "/callouts/rules/custom/p0", test::FakeBackend::json(200, QJsonObject{}));
    openTab();
    tab->row("p0")->editButton()->activate();
    test::drainEvents();
    auto *editor = test::openDialog<CustomPromptDialog>(window);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->titleText()->text(), "Edit custom prompt");
    test::openDialogButton(window, "prompt-save")->activate();
    ASSERT_TRUE(test::waitUntil([&] { return tab->result()->text().has_value(); }));
    ASSERT_EQ(writes().size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(writes()[0].body).object();
    EXPECT_FALSE(body.contains("enabled"));
    EXPECT_EQ(body["trigger"].toObject()["repeat_until_seconds"].toInt(), 2400);
    EXPECT_EQ(body["roles"].toArray(), (QJsonArray{"mid", "offlane"}));

    // The same route now fails, so the switch tap below meets an error after an edit that
    // succeeded.
    backend.reply("PUT", "/callouts/rules/custom/p0", HttpResponse::json(500, "{}"));
    tab->row("p0")->enabledSwitch()->activate();
    ASSERT_TRUE(test::waitUntil([&] { return writes().size() == 2 && !provider.saving(); }));
    EXPECT_EQ(writes()[1].body, R"({"enabled":true})");
    // A text may still be showing from the earlier save, so the wait is for the red colour instead
    // of for any text.
    ASSERT_TRUE(test::waitUntil([&] { return tab->result()->color() == QRgb(0xFFFF4D4D); }));
    ASSERT_TRUE(tab->result()->text().has_value());
    // The wording of the failure is left open: it must exist, be non-empty and differ from the
    // success line.
    EXPECT_NE(tab->result()->text(), CustomPromptsTab::kSaved);
    EXPECT_FALSE(tab->result()->text()->isEmpty());
}

TEST_F(CustomPromptsTabTest, DeleteAsksFirstAndOnlyDeleteRemoves)
{
    load(QJsonArray{promptJson("p0", 720)});
    // Stubbed before the first tap, so a delete sent without confirmation would be logged and
    // caught by the empty check after Cancel.
    backend.reply("DELETE", "/callouts/rules/custom/p0", test::FakeBackend::json(200, QJsonObject{}));
    openTab();
    tab->row("p0")->deleteButton()->activate();
    test::drainEvents();
    ASSERT_NE(test::openDialogButton(window, "callout-delete-cancel"), nullptr);
    test::openDialogButton(window, "callout-delete-cancel")->activate();
    test::drainEvents();
    EXPECT_TRUE(writes().isEmpty());

    tab->row("p0")->deleteButton()->activate();
    test::drainEvents();
    test::openDialogButton(window, "callout-delete-confirm")->activate();
    ASSERT_TRUE(test::waitUntil([&] { return tab->result()->text().has_value(); }));
    // One write over both rounds: the cancelled one added nothing, and the confirmed one sent a
    // single DELETE.
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes()[0].method, "DELETE");
}
