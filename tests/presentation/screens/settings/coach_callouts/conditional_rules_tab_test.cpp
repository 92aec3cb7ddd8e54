/*
 * Runs the conditional rules tab against a real provider whose HTTP answers come from a fake
 * backend, so a click can be followed through the dialog and the request to the result line. Tests
 * script the answers and load them, open the tab in a shared window, press its controls and then
 * inspect both the widgets and the requests sent. A script for a write must be in place before the
 * press that causes it. Replies are asynchronous, so checks after a load or save wait for a
 * callback, the saving flag or the result text.
 */
#include "presentation/screens/settings/coach_callouts/conditional/conditional_rules_tab.h"

#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/screens/settings/coach_callouts/conditional/conditional_rule_dialog.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_rule_row.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_section.h"
#include "presentation/screens/settings/widget/result_line.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/mark_loader.h"
#include "presentation/widgets/status/empty_state.h"

#include "../../../../data/datasources/remote/callouts_fakes.h"
#include "conditional_catalog_fixture.h"
#include "manual_clock.h"

#include <QJsonArray>
#include <QLineEdit>

using namespace kestrevan;
using namespace std::chrono_literals;
using test::HttpRequest;
using test::HttpResponse;

namespace {

// Only id, enabled and hold vary. The fixed numbers return as text in the row checks: 90 seconds
// is "1:30", 600 is "10:00" and two fires is "max 2×". The window end of 1800 is there to show
// that an edit preserves it.
QJsonObject conditionalPromptJson(const QString &id, bool enabled = true, int hold = 0)
{
    return QJsonObject{
        {"id", id},
        {"text", "Use your manta"},
        {"roles", QJsonArray{"carry"}},
        {"enabled", enabled},
        {"trigger",
         QJsonObject{{"when", QJsonObject{{"all", QJsonArray{QJsonObject{{"fact", "hero.health_percent"},
                                                                         {"op", "lt"},
                                                                         {"value", 30}},
                                                             QJsonObject{{"fact", "item.manta.in_inventory"},
                                                                         {"op", "eq"},
                                                                         {"value", true}}}}}},
                     {"rearm_seconds", 90},
                     {"max_fires_per_match", 2},
                     {"duration_seconds", hold},
                     {"active_window", QJsonObject{{"from_seconds", 600}, {"to_seconds", 1800}}}}}};
}

// Holds the provider, the window and the tab that each test works on, and finds dialogs by
// searching the window for routes that are still open.
class ConditionalRulesTabTest : public test::CalloutsFakes {
protected:
    ConditionalRulesTabTest()
    {
        // Signing in comes first; with the token cleared a save ends in "Not signed in." and sends
        // nothing.
        provider.updateAuth(kToken);
        window.resize(1440, 1200);
    }

    // Scripts both sources, the user's rules and the coach's catalogs, then blocks until the
    // provider reports back. It can be called again with a tab already open to swap the data under
    // it. The assertions leave only this helper when they fail, not the calling test.
    void load(const QJsonArray &prompts, const QJsonObject &factCatalog = test::conditionalCatalogJson())
    {
        backend.reply("GET", "/callouts/rules",
                      test::FakeBackend::json(200, QJsonObject{{"user_rules", QJsonObject{{"conditional_prompts", prompts}}}}));
        coachAnswers({{"status", "success"},
                      {"catalog", QJsonObject{{"rules", QJsonArray{}}}},
                      {"fact_catalog", factCatalog},
                      {"capabilities", QJsonArray{}}});
        // The callback writes to this local variable, so the helper has to wait for it before
        // returning.
        bool done = false;
        provider.loadRules(true, [&] { done = true; });
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
        ASSERT_TRUE(provider.state());
    }

    // Ids run from "c0" to count minus one, which lets tests look a row up by name.
    static QJsonArray prompts(int count)
    {
        QJsonArray out;
        for (int i = 0; i < count; ++i)
            out.append(conditionalPromptJson(QStringLiteral("c%1").arg(i)));
        return out;
    }

    void openTab()
    {
        // The window is the parent and deletes the tab, so the raw pointer needs no cleanup. The
        // callback answers true at once.
        tab = new ConditionalRulesTab(provider, [](const QString &, std::function<void(bool)> done) { done(true); },
                                      &window);
        tab->resize(1400, 1100);
        window.show();
        test::drainEvents();
    }

    // Closed routes can still be children of the window, so they are skipped. The first open route
    // decides: if it holds no rule dialog the result is null.
    ConditionalRuleDialog *editor() const
    {
        for (DialogRoute *route : window.findChildren<DialogRoute *>())
            if (!route->isClosed())
                return route->findChild<ConditionalRuleDialog *>();
        return nullptr;
    }

    // Searches by object name, which reaches buttons in the rule dialog and in the delete
    // confirmation alike.
    CustomButton *dialogButton(const QString &name) const
    {
        for (DialogRoute *route : window.findChildren<DialogRoute *>())
            if (!route->isClosed())
                return route->findChild<CustomButton *>(name);
        return nullptr;
    }

    // Loading sends GET requests too; dropping them leaves what the tab tried to change.
    QList<HttpRequest> writes() const
    {
        QList<HttpRequest> sent;
        for (const HttpRequest &request : backend.requests())
            if (request.method != "GET")
                sent.append(request);
        return sent;
    }

    // Members are destroyed in reverse order, so the window and the tab inside it go before the
    // provider the tab was given. Keep the provider declared first.
    CoachCalloutsProvider provider{makeDatasource()};
    QWidget window;
    ConditionalRulesTab *tab = nullptr;
};

} // namespace

TEST_F(ConditionalRulesTabTest, AddRuleIsBlockedForTheFirstReasonThatHolds)
{
    const FactCatalog catalog = test::conditionalCatalog();
    // Saving outranks a full list, and a full list outranks a lack of facts. The third case is
    // both saving and full and reports saving; the last is full without a catalog and reports
    // full. Nine rules leave room for one more, ten do not.
    const struct {
        bool saving;
        bool hasCatalog;
        int rules;
        std::optional<QString> reason;
    } cases[] = {
        {false, true, 9, std::nullopt},
        {false, true, 10, ConditionalRulesTab::kFullReason},
        {true, true, 10, ConditionalRulesTab::kSavingReason},
        {false, false, 0, ConditionalRulesTab::kNoCatalogReason},
        {false, false, 12, ConditionalRulesTab::kFullReason},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConditionalRulesTab::_addRuleBlockedReason(c.saving, c.hasCatalog ? catalog : FactCatalog{}, c.rules),
                  c.reason);

    // The same rule is then seen through the real tab, with the exact wording of the tooltip.
    load(prompts(10));
    openTab();
    EXPECT_FALSE(tab->addButton()->isEnabled());
    EXPECT_EQ(tab->addButton()->toolTip(),
              "You have the maximum of 10 conditional rules. Delete one to add another.");
    EXPECT_EQ(tab->rows().size(), 10);
}

TEST_F(ConditionalRulesTabTest, RowsDescribeTheirConditionsRolesAndTiming)
{
    QJsonArray rules = prompts(1);
    // The second rule differs from the first in being switched off and in holding for 20 seconds,
    // so each difference in the rows below comes from one of those two.
    rules.append(conditionalPromptJson("held", false, 20));
    load(rules);
    openTab();
    EXPECT_TRUE(tab->addButton()->isEnabled());
    ConditionalRuleRow *on = tab->row("c0");
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->messageText()->text(), "\u201CUse your manta\u201D");
    EXPECT_EQ(on->conditionsText()->text(), "If my health drops below 30% and my Manta Style in inventory \u00B7 Carry");
    // A hold of zero is left out of the line; the other rule starts with "holds 0:20".
    EXPECT_EQ(on->timingText()->text(), "rearm 1:30 \u00B7 not before 10:00 \u00B7 max 2\u00D7 a match");
    EXPECT_EQ(on->contentOpacity(), 1.0);
    EXPECT_EQ(on->frame()->edgeColor(), QRgb(0xFF3D8BFF));

    ConditionalRuleRow *off = tab->row("held");
    EXPECT_EQ(off->timingText()->text(), "holds 0:20 \u00B7 rearm 1:30 \u00B7 not before 10:00 \u00B7 max 2\u00D7 a match");
    // A rule that is off is drawn at half opacity with another edge colour, while its text stays
    // complete.
    EXPECT_EQ(off->contentOpacity(), 0.5);
    EXPECT_EQ(off->frame()->edgeColor(), QRgb(0xFF7088A8));
    EXPECT_FALSE(off->enabledSwitch()->isOn());
}

TEST_F(ConditionalRulesTabTest, LoadingFailureAndEmptyStates)
{
    HttpResponse failing = HttpResponse::json(500, "{}");
    // The delay leaves time to open the tab while the load is still running; without it the loader
    // might never be seen.
    failing.delay = 200ms;
    backend.reply("GET", "/callouts/rules", failing);
    bool done = false;
    provider.loadRules(false, [&] { done = true; });
    openTab();
    auto *loader = tab->body()->findChild<MarkLoader *>();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->label(), "Loading your callouts");
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    auto *failed = qobject_cast<EmptyState *>(tab->body());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->title()->text(), "Callouts did not load");
    EXPECT_EQ(failed->message()->text(), *provider.error());

    // Without facts and items only adding is blocked.
    load(QJsonArray{conditionalPromptJson("c0")}, QJsonObject{});
    // An empty fact catalog stops new rules from being built, but an existing rule can still be
    // edited and switched.
    EXPECT_FALSE(tab->addButton()->isEnabled());
    EXPECT_EQ(tab->addButton()->toolTip(), ConditionalRulesTab::kNoCatalogReason);
    EXPECT_TRUE(tab->row("c0")->editButton()->isEnabled());
    EXPECT_TRUE(tab->row("c0")->enabledSwitch()->isEnabled());

    // This load brings the facts back and removes the rules, so the same tab moves on to its empty
    // state.
    load(QJsonArray{});
    auto *empty = tab->findChild<CalloutEmptyState *>("conditional-empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->emptyState()->title()->text(), "No conditional rules yet");
}

TEST_F(ConditionalRulesTabTest, AddingARulePostsItsTriggerAndTheLineClearsAfterTwoSeconds)
{
    // The clock is declared before the override that uses it, so it also outlives it. Time for the
    // result line then moves only when the test advances it.
    test::ManualClock clock;
    test::ScopedClockOverride useClock(clock);
    load(QJsonArray{});
    HttpResponse slow = test::FakeBackend::json(200, QJsonObject{{"id", "new1"}});
    // A slow answer keeps the provider in its saving state long enough to check the blocked add
    // button.
    slow.delay = 300ms;
    backend.reply("POST", "/callouts/rules/conditional", slow);
    openTab();
    tab->addButton()->activate();
    test::drainEvents();
    ConditionalRuleDialog *dialog = editor();
    ASSERT_NE(dialog, nullptr);
    // The draft is built from the provider's own catalog, so its fact is the one the open dialog
    // works with.
    DraftCondition stunned;
    for (const CatalogFact &fact : provider.state()->factCatalog.facts)
        if (fact.key == "hero.stunned")
            stunned.fact = fact;
    dialog->setSubject(0, stunned);
    dialog->messageField()->lineEdit()->setText("Stay calm");
    dialogButton("rule-save")->activate();

    ASSERT_TRUE(test::waitUntil([&] { return provider.saving(); }));
    EXPECT_FALSE(tab->addButton()->isEnabled());
    EXPECT_EQ(tab->addButton()->toolTip(), "Saving your changes\u2026");
    ASSERT_TRUE(test::waitUntil([&] { return tab->result()->text().has_value(); }));
    ASSERT_EQ(writes().size(), 1);
    // The body is compared as text, so key order counts as well as values. Untouched fields go out
    // with their defaults: all roles, a gap of 120 seconds, one fire, and null for an open window
    // end.
    EXPECT_EQ(writes()[0].body,
              R"({"text":"Stay calm","trigger":{"type":"condition","when":{"all":[{"fact":"hero.stunned","op":"eq",)"
              R"("value":true}]},"rearm_seconds":120,"max_fires_per_match":1,"duration_seconds":0,)"
              R"("active_window":{"from_seconds":0,"to_seconds":null}},"roles":["all"],"chime":false,)"
              R"("quiet_gate":false})");
    EXPECT_EQ(tab->result()->text(), "Saved. Applies from your next match.");
    EXPECT_EQ(tab->result()->color(), QRgb(0xFF8FA6C4));

    // The line must survive 1999 ms and vanish on the next one, which pins the limit at exactly
    // 2000 ms.
    clock.advance(1999ms);
    test::drainEvents();
    EXPECT_TRUE(tab->result()->text().has_value());
    clock.advance(1ms);
    test::drainEvents();
    EXPECT_EQ(tab->result()->text(), std::nullopt);
}

TEST_F(ConditionalRulesTabTest, AnEditKeepsTheWindowEndAndSendsNoEnabledFlag)
{
    // The rule is switched off on purpose: an edit that sent a flag could turn it on again, so the
    // body must not mention it.
    load(QJsonArray{conditionalPromptJson("c0", false)});
    backend.reply("PUT", "/callouts/rules/conditional/c0", test::FakeBackend::json(200, QJsonObject{}));
    openTab();
    tab->row("c0")->editButton()->activate();
    test::drainEvents();
    ASSERT_NE(editor(), nullptr);
    // Two fires and a start at 600 seconds are limits, so the timing section begins open.
    EXPECT_TRUE(editor()->advancedOpen());
    dialogButton("rule-save")->activate();
    ASSERT_TRUE(test::waitUntil([&] { return tab->result()->text().has_value(); }));
    ASSERT_EQ(writes().size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(writes()[0].body).object();
    EXPECT_FALSE(body.contains("enabled"));
    // The window end was not edited, and it must still be in the request, or saving any other
    // change would drop it.
    EXPECT_EQ(body["trigger"].toObject()["active_window"].toObject()["to_seconds"].toInt(), 1800);
    EXPECT_EQ(body["text"].toString(), "Use your manta");
}

TEST_F(ConditionalRulesTabTest, SwitchingADisabledRuleOnSavesAtOnceWithEverythingDisabledMeanwhile)
{
    load(QJsonArray{conditionalPromptJson("c0", false), conditionalPromptJson("c1")});
    // The write takes a moment of real time, so the tab can be seen saving.
    HttpResponse slow = test::FakeBackend::json(200, QJsonObject{});
    slow.delay = 300ms;
    backend.reply("PUT", "/callouts/rules/conditional/c0", slow);
    openTab();
    tab->row("c0")->enabledSwitch()->activate();
    ASSERT_TRUE(test::waitUntil([&] { return provider.saving(); }));
    EXPECT_FALSE(tab->addButton()->isEnabled());
    EXPECT_EQ(tab->addButton()->toolTip(), "Saving your changes\u2026");
    // Both rows are locked although only c0 is being written, so a second change cannot start from
    // either of them.
    for (ConditionalRuleRow *row : tab->rows()) {
        EXPECT_FALSE(row->editButton()->isEnabled());
        EXPECT_FALSE(row->deleteButton()->isEnabled());
        EXPECT_FALSE(row->enabledSwitch()->isEnabled());
    }
    ASSERT_TRUE(test::waitUntil([&] { return tab->result()->text().has_value(); }));
    ASSERT_EQ(writes().size(), 1);
    // A switch sends just the flag, unlike an edit, which sends the rule's content without it.
    EXPECT_EQ(writes()[0].body, R"({"enabled":true})");
    EXPECT_EQ(tab->result()->text(), "Saved. Applies from your next match.");
}

TEST_F(ConditionalRulesTabTest, DeleteAsksFirstAndCancelChangesNothing)
{
    load(QJsonArray{conditionalPromptJson("c0")});
    backend.reply("DELETE", "/callouts/rules/conditional/c0", test::FakeBackend::json(200, QJsonObject{}));
    openTab();
    tab->row("c0")->deleteButton()->activate();
    test::drainEvents();
    ASSERT_NE(dialogButton("settings-confirm-cancel"), nullptr);
    dialogButton("settings-confirm-cancel")->activate();
    test::drainEvents();
    // Cancelling leaves no trace: no request and no text in the result line.
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(tab->result()->text(), std::nullopt);

    // The same row can be asked about again after a cancel. This time the confirm button leads to
    // a single DELETE.
    tab->row("c0")->deleteButton()->activate();
    test::drainEvents();
    dialogButton("settings-confirm-confirm")->activate();
    ASSERT_TRUE(test::waitUntil([&] { return tab->result()->text().has_value(); }));
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes()[0].method, "DELETE");
}

TEST_F(ConditionalRulesTabTest, ASaveAfterSigningOutShowsWhyInRed)
{
    load(QJsonArray{conditionalPromptJson("c0")});
    openTab();
    tab->row("c0")->editButton()->activate();
    test::drainEvents();
    ASSERT_NE(editor(), nullptr);
    // The token is cleared while the editor is open, so the save is refused after the form has
    // already accepted the rule. The reason appears in the tab's result line, and no request
    // leaves.
    provider.updateAuth(QString());
    dialogButton("rule-save")->activate();
    ASSERT_TRUE(test::waitUntil([&] { return tab->result()->text().has_value(); }));
    EXPECT_EQ(tab->result()->text(), "Not signed in.");
    EXPECT_EQ(tab->result()->color(), QRgb(0xFFFF4D4D));
    EXPECT_TRUE(writes().isEmpty());
}
