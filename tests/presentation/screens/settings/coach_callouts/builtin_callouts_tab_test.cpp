/*
 * Runs the built-in callouts tab in a window against the faked backend and coach, using its chips,
 * switches, steppers and buttons as a user would. Choosing a role and a kind decides which rows
 * are listed, edits are staged in the provider, and the tab follows the provider with its tags,
 * figures and save bar. Saving checks for overlapping times first and then sends one request per
 * changed key. Rows and bars come and go as the state changes, so the helpers look widgets up
 * again on each call instead of keeping pointers.
 */
#include "presentation/screens/settings/coach_callouts/builtin/builtin_callouts_tab.h"

#include "presentation/screens/settings/coach_callouts/builtin/builtin_row_parts.h"
#include "presentation/screens/settings/coach_callouts/builtin/builtin_rule_rows.h"
#include "presentation/screens/settings/coach_callouts/builtin/builtin_tab_parts.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_clash_dialog.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_section.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_segment_bar.h"
#include "presentation/screens/settings/widget/result_line.h"
#include "presentation/screens/settings/widget/settings_chip.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/display/mark_loader.h"
#include "presentation/widgets/status/empty_state.h"
#include "presentation/widgets/display/display_text.h"

#include "builtin_callouts_fixture.h"
#include "manual_clock.h"

using namespace kestrevan;
using namespace std::chrono_literals;
using test::HttpRequest;
using test::HttpResponse;

namespace {

class BuiltinCalloutsTabTest : public test::BuiltinCalloutsFixture {
protected:
    BuiltinCalloutsTabTest() { window.resize(1280, 1600); }

    BuiltinCalloutsTab *openTab()
    {
        // The callback answers true at once, so nothing in these tests waits for it. The window
        // owns the tab as its child.
        tab = new BuiltinCalloutsTab(provider, [](const QString &, std::function<void(bool)> done) { done(true); },
                                     &window);
        tab->resize(1200, 1500);
        window.show();
        test::drainEvents();
        return tab;
    }

    QStringList kindLabels() const
    {
        QStringList labels;
        for (const CalloutSegment &segment : tab->body()->findChild<CalloutSegmentBar *>()->segments())
            labels.append(segment.label);
        return labels;
    }

    QStringList rowIds() const
    {
        QStringList ids;
        // Ids in the order the tab lists its rows, so comparisons check the sorting as well as the
        // selection.
        for (BuiltinRowBase *row : tab->rows())
            ids.append(row->options().rule.id);
        return ids;
    }

    // The summary's figures are numbered from 0, and the text is returned as shown.
    QString figure(int index) const
    {
        return tab->body()->findChild<StyledText *>(CalloutSummaryKeys::value(index))->text();
    }

    // The backend writes so far, as "<method> <path>".
    QStringList writes() const
    {
        QStringList sent;
        // Reads are left out, since loading sends them too. The order is that of the requests,
        // which the save test depends on.
        for (const HttpRequest &request : backend.requests())
            if (request.method != "GET")
                sent.append(QString::fromLatin1(request.method + " " + request.path()));
        return sent;
    }

    // Null while nothing is staged; the tests use this to tell that the bar is gone.
    SaveBar *saveBar() const { return tab->body()->findChild<SaveBar *>(); }

    CustomButton *dialogButton(const QString &name) const
    {
        // A closed route can still be a child of the window, so it is skipped. Otherwise a second
        // dialog's button could be looked up in the first dialog.
        for (DialogRoute *route : window.findChildren<DialogRoute *>())
            if (!route->isClosed())
                return route->findChild<CustomButton *>(name);
        return nullptr;
    }

    // The window and its tab are destroyed before the provider, which belongs to the base class
    // and which the tab uses.
    QWidget window;
    BuiltinCalloutsTab *tab = nullptr;
};

} // namespace

TEST_F(BuiltinCalloutsTabTest, EachKindCountsTheRolesRulesAndThoseOfEveryRole)
{
    load();
    openTab();
    EXPECT_EQ(tab->role(), "Carry");
    EXPECT_EQ(tab->kind(), "timed");
    // Carry has three timed rules of its own plus two for every role, which makes 5. Its one smart
    // rule is low_health, and its events are lasthit_good and power_rune_reminder. The Offlane
    // copy of stack_camps is not counted.
    EXPECT_EQ(kindLabels(), QStringList({"Timed · 5", "Smart · 1", "On events · 2"}));
    // The role's own rules come first, followed by those for every role, each in catalog order.
    EXPECT_EQ(rowIds(), QStringList({"stack_camps", "early_pull", "late_game_check", "bounty_runes", "horn_countdown"}));
    EXPECT_EQ(tab->body()->findChild<StyledText *>("callouts-kind-helper")->text(),
              "Fixed clock moments. Re-time or mute them.");
    EXPECT_EQ(tab->body()->findChild<SettingsGroup *>("callouts-all-roles-group")->titleText()->text(),
              "PLAYS FOR EVERY ROLE, CHANGES APPLY TO ALL ROLES");

    tab->body()->findChild<SettingsChip *>("callouts-role-Mid")->activate();
    // Chip 1 is "Smart"; the chips follow the order of the labels above.
    tab->body()->findChild<CalloutSegmentBar *>()->chips()[1]->activate();
    EXPECT_EQ(tab->role(), "Mid");
    EXPECT_EQ(tab->kind(), "smart");
    // Mid has one timed rule of its own plus two shared ones, gold_bank beside low_health, and
    // mid_rune_control beside power_rune_reminder. The kind counts change with the role.
    EXPECT_EQ(kindLabels(), QStringList({"Timed · 3", "Smart · 2", "On events · 2"}));
    EXPECT_EQ(rowIds(), QStringList({"gold_bank", "low_health"}));
    EXPECT_TRUE(tab->body()->findChild<SettingsChip *>("callouts-role-Mid")->isSelected());
    EXPECT_FALSE(tab->body()->findChild<SettingsChip *>("callouts-role-Carry")->isSelected());
    EXPECT_EQ(tab->body()->findChild<CalloutSegmentBar *>()->relay()->lastIndex(), 1);

    tab->setKind("events");
    EXPECT_EQ(rowIds(), QStringList({"mid_rune_control", "power_rune_reminder"})) << "\"welcome\" is never listed";
    EXPECT_NE(tab->body()->findChild<StyledText *>("callouts-events-note"), nullptr);
    EXPECT_EQ(tab->body()->findChild<CalloutEmptyState *>(), nullptr);
}

TEST_F(BuiltinCalloutsTabTest, AKindWithoutRulesForTheRoleSaysSo)
{
    backendKeeps();
    // The full catalog has rules for every role in each kind, so no kind would be empty. This one
    // holds a single timed Carry rule.
    coachOffers({}, QJsonArray{QJsonObject{{"id", "stack_camps"},
                                           {"role", "Carry"},
                                           {"trigger", QJsonObject{{"type", "time"}, {"at_time_seconds", 600}}}}});
    loadProvider();
    openTab();
    tab->setKind("smart");
    auto *empty = tab->body()->findChild<CalloutEmptyState *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->emptyState()->title()->text(), "No smart callouts for this role yet");
    EXPECT_EQ(empty->emptyState()->message()->text(), "Pick another role or kind above.");
    EXPECT_EQ(tab->body()->findChild<SettingsGroup *>(), nullptr);
}

TEST_F(BuiltinCalloutsTabTest, TheSummaryCountsEachChangedRuleOnce)
{
    // One override under a plain key that changes a time, one mute of a rule for every role, and
    // one under a Mid key while the tab opens on Carry.
    load({{"stack_camps", QJsonObject{{"at_time_seconds", 630}}},
          {"power_rune_reminder", QJsonObject{{"enabled", false}}},
          {"mid:gold_bank", QJsonObject{{"value", 4000}}}});
    openTab();
    EXPECT_EQ(QStringList({figure(0), figure(1), figure(2)}), QStringList({"7", "1", "1"}));

    tab->edits().toggle(rule("gold_bank"), false);
    // gold_bank is a Mid rule and the tab shows Carry, so this figure is not limited to the role
    // on screen.
    EXPECT_EQ(figure(1), "2") << "a staged change counts";
    tab->edits().reset("stack_camps");
    EXPECT_EQ(figure(1), "1") << "and a staged reset uncounts";
}

TEST_F(BuiltinCalloutsTabTest, TheSaveBarCountsTheStagedChanges)
{
    load();
    openTab();
    EXPECT_EQ(saveBar(), nullptr);
    tab->row("stack_camps")->onSwitch()->activate();
    ASSERT_NE(saveBar(), nullptr);
    EXPECT_EQ(saveBar()->messageText()->text(),
              "1 unsaved change across all roles. Nothing is applied until you save.");
    EXPECT_EQ(tab->row("stack_camps")->rowLayout()->tagTexts().first(), "UNSAVED");

    tab->setRole("Mid");
    // The cast is needed because the stepper belongs to BuiltinRuleRow, the kind of row a timed
    // rule has.
    static_cast<BuiltinRuleRow *>(tab->row("mid_rune_check"))->stepper()->plus()->activate();
    // The Carry mute is still staged after the switch to Mid, so the bar counts both changes.
    EXPECT_EQ(saveBar()->messageText()->text(),
              "2 unsaved changes across all roles. Nothing is applied until you save.");
    EXPECT_EQ(saveBar()->saveButton()->text(), "Save changes");

    saveBar()->discardButton()->activate();
    EXPECT_FALSE(provider.hasUnsavedChanges());
    EXPECT_EQ(saveBar(), nullptr);
}

TEST_F(BuiltinCalloutsTabTest, AnEveryRoleEventMutedForCarryShowsItsScopeOnlyForCarry)
{
    load({{"carry:power_rune_reminder", QJsonObject{{"enabled", false}}}});
    openTab();
    tab->setKind("events");
    BuiltinRowBase *carry = tab->row("power_rune_reminder");
    // "CARRY ONLY" appears because the override in force comes from the Carry key. Under Mid that
    // key does not apply, so the same rule is on and has neither tag.
    EXPECT_EQ(carry->rowLayout()->tagTexts(), QStringList({"", "ON EVENT", "MUTED", "CARRY ONLY"}));
    EXPECT_FALSE(carry->onSwitch()->isOn());

    tab->setRole("Mid");
    BuiltinRowBase *mid = tab->row("power_rune_reminder");
    EXPECT_EQ(mid->rowLayout()->tagTexts(), QStringList({"", "ON EVENT"}));
    EXPECT_TRUE(mid->onSwitch()->isOn());

    // Unmuting for Carry resets the Carry key.
    tab->setRole("Carry");
    tab->row("power_rune_reminder")->onSwitch()->activate();
    EXPECT_TRUE(provider.isBuiltinPending("carry:power_rune_reminder"));
    // The staged reset is empty, so the row falls back to the rule for every role: the mute and
    // scope tags go, and "UNSAVED" shows that the removal is still to be saved.
    EXPECT_EQ(tab->row("power_rune_reminder")->rowLayout()->tagTexts(), QStringList({"", "ON EVENT", "UNSAVED"}));
}

TEST_F(BuiltinCalloutsTabTest, OnlyTheBuiltinTextCapabilityOffersEdit)
{
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text);
        load({}, text ? QStringList{"builtin_text"} : QStringList{});
        openTab();
        QStringList editable;
        // An edit button needs both the capability and the rule's own text flag. early_pull lacks
        // the flag and has no button even when the capability is there. Rules for every role turn
        // up under both roles, so ids already found are skipped.
        for (const QString &kind : BuiltinCalloutsTab::kinds()) {
            for (const QString &role : {"Carry", "Mid"}) {
                tab->setRole(role);
                tab->setKind(kind);
                for (BuiltinRowBase *row : tab->rows())
                    if (row->editButton() && !editable.contains(row->options().rule.id))
                        editable.append(row->options().rule.id);
            }
        }
        editable.sort();
        EXPECT_EQ(editable, text ? QStringList({"gold_bank", "lasthit_good", "power_rune_reminder", "stack_camps"})
                                 : QStringList{});
        // Each pass needs its own tab; deleting this one also takes it out of the window's
        // children.
        delete tab;
    }
}

TEST_F(BuiltinCalloutsTabTest, ALoadFailureBeforeAnyRulesOffersARetryThatForcesTheLoad)
{
    HttpResponse failing = HttpResponse::json(500, "{}");
    // The delay keeps the load running while the tab opens, so the loader can be seen before the
    // failure arrives.
    failing.delay = 200ms;
    backend.reply("GET", "/callouts/rules", failing);
    bool done = false;
    provider.loadRules(false, [&] { done = true; });
    openTab();
    auto *loader = tab->body()->findChild<MarkLoader *>();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->label(), "Loading your callouts");

    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    // With no earlier rules to show, the failure replaces the whole body, so the body itself is
    // the empty state.
    auto *failed = qobject_cast<EmptyState *>(tab->body());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->title()->text(), "Callouts did not load");
    EXPECT_EQ(failed->message()->text(), *provider.error());

    // The good answers must be in place before the button is pressed, as the retry sends its
    // request from there.
    backendKeeps();
    coachOffers({});
    const qsizetype before = backend.requests("GET", "/callouts/rules").size();
    failed->actionButton()->activate();
    ASSERT_TRUE(test::waitUntil([&] { return provider.state().has_value(); }));
    // Exactly one more request shows that the retry really went to the backend.
    EXPECT_EQ(backend.requests("GET", "/callouts/rules").size(), before + 1);
    EXPECT_NE(tab->body()->findChild<SummaryStrip *>(), nullptr);
}

TEST_F(BuiltinCalloutsTabTest, StagedEditsAreCheckedForOverlapsAndSavedInTheirOrder)
{
    test::ManualClock clock;
    test::ScopedClockOverride useClock(clock);
    // late_game_check is muted in the saved overrides, so switching it on empties its override and
    // is sent as a DELETE. early_pull gets a new time and is sent as a PUT.
    load({{"late_game_check", QJsonObject{{"enabled", false}}}});
    // The write takes a moment of real time, so the tab can be seen saving.
    HttpResponse slow = HttpResponse::json(200, "{}");
    slow.delay = 300ms;
    backend.reply("PUT", "/callouts/rules/builtin/early_pull", slow);
    backend.reply("DELETE", "/callouts/rules/builtin/late_game_check", HttpResponse::json(200, "{}"));
    openTab();

    // 0:10 moved to 0:55, within 10 s of every role's bounty runes at 1:00.
    for (int i = 0; i < 3; ++i)
        static_cast<BuiltinRuleRow *>(tab->row("early_pull"))->stepper()->plus()->activate();
    // Staged after early_pull, which makes it second in the order of the writes checked below.
    tab->row("late_game_check")->onSwitch()->activate();
    EXPECT_EQ(provider.pendingBuiltinCount(), 2);

    // Three steps of 15 s take early_pull from 10 to 55, 5 s before bounty_runes at 60, so saving
    // opens the overlap question before any request is sent.
    saveBar()->saveButton()->activate();
    test::drainEvents();
    ASSERT_NE(dialogButton("callout-clash-change"), nullptr);
    dialogButton("callout-clash-change")->activate();
    test::drainEvents();
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(provider.pendingBuiltinCount(), 2) << "\"Change time\" saves nothing";

    // Going back to change the time does not count as consent, so the next save asks again.
    saveBar()->saveButton()->activate();
    test::drainEvents();
    ASSERT_NE(dialogButton("callout-clash-keep"), nullptr);
    dialogButton("callout-clash-keep")->activate();
    // Saving starts after the answer, and the delayed reply leaves time to check the locked
    // controls.
    ASSERT_TRUE(test::waitUntil([&] { return provider.saving(); }));
    EXPECT_EQ(saveBar()->saveButton()->text(), "Saving\u2026");
    EXPECT_FALSE(saveBar()->saveButton()->isEnabled());
    EXPECT_FALSE(saveBar()->discardButton()->isEnabled());
    // This row has no change of its own; the whole list is locked during a save, so nothing can be
    // staged halfway through.
    EXPECT_FALSE(tab->row("stack_camps")->onSwitch()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return tab->result()->text().has_value(); }));

    EXPECT_EQ(writes(), QStringList({"PUT /callouts/rules/builtin/early_pull", "DELETE /callouts/rules/builtin/late_game_check"}));
    EXPECT_EQ(tab->result()->text(), "2 callouts saved. Applies from your next match.");
    EXPECT_EQ(tab->result()->color(), QRgb(0xFF8FA6C4));
    EXPECT_EQ(saveBar(), nullptr);

    // The manual clock stands still during the save, so the line's 2 s start when it appears: at
    // 1999 ms it is still there, and one more millisecond removes it.
    clock.advance(1999ms);
    test::drainEvents();
    EXPECT_TRUE(tab->result()->text().has_value());
    clock.advance(1ms);
    test::drainEvents();
    EXPECT_EQ(tab->result()->text(), std::nullopt);
}

TEST_F(BuiltinCalloutsTabTest, AFailedSaveKeepsTheChangesAndShowsWhy)
{
    load();
    backend.reply("PUT", "/callouts/rules/builtin/stack_camps", HttpResponse::json(500, "{}"));
    openTab();
    tab->row("stack_camps")->onSwitch()->activate();
    saveBar()->saveButton()->activate();
    ASSERT_TRUE(test::waitUntil([&] { return tab->result()->text().has_value(); }));
    EXPECT_EQ(tab->result()->color(), QRgb(0xFFFF4D4D));
    // The change stays staged after the failure and the save button is enabled again, so the user
    // can retry without repeating the edit.
    EXPECT_EQ(provider.pendingBuiltinCount(), 1);
    ASSERT_NE(saveBar(), nullptr);
    EXPECT_TRUE(saveBar()->saveButton()->isEnabled());
}
