/*
 * Checks the callouts screen inside a real router and navigation history, above all how it holds
 * back a move while built-in changes are staged. Staged changes live in the provider, and the
 * screen registers a back guard on the history that the title bar and the back chip both go
 * through. A back move or a switch away from the first tab then opens a dialog whose answer keeps,
 * discards or saves the changes. Tests that need loaded or staged data prepare it before
 * openScreen().
 */
#include "presentation/screens/settings/coach_callouts/screen/coach_callouts_screen.h"

#include "core/navigation/app_route_paths.h"
#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "presentation/screens/main_layout/global_back_bar.h"
#include "presentation/screens/settings/coach_callouts/builtin/builtin_callouts_tab.h"
#include "presentation/screens/settings/coach_callouts/conditional/conditional_rules_tab.h"
#include "presentation/screens/settings/coach_callouts/timed/custom_prompts_tab.h"
#include "presentation/screens/settings/widget/result_line.h"
#include "presentation/screens/settings/widget/settings_chip.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/shell/title_bar.h"
#include "presentation/widgets/shell/title_bar_button.h"
#include "root/router_config.h"

#include "builtin_callouts_fixture.h"
#include "callout_dialogs.h"

using namespace kestrevan;
using test::HttpResponse;

namespace {

const QString kCalloutsLocation = QStringLiteral("/settings/coach-callouts");

class CoachCalloutsScreenTest : public test::BuiltinCalloutsFixture {
protected:
    // The history is attached before the two moves so that it records both. Going to /goals first
    // gives a back move from the callouts somewhere to land, and the tests expect exactly that
    // location.
    CoachCalloutsScreenTest()
    {
        AppRouter::Config config;
        config.routes = RouterConfig::routes();
        config.initialLocation = routes::login;
        router = std::make_unique<AppRouter>(config);
        history.attach(router.get());
        router->go(QStringLiteral("/goals"));
        router->go(kCalloutsLocation);
        window.resize(1440, 1200);
    }

    // Builds the screen and both back controls over the same history, so a guard set by the screen
    // applies to either control. The preview service reports success at once, which keeps voice
    // requests out of these tests. The window owns all three widgets.
    void openScreen()
    {
        CoachCalloutsScreenServices services;
        services.provider = &provider;
        services.preview = [](const QString &, std::function<void(bool)> done) { done(true); };
        services.history = &history;
        services.logScreenView = [this](const QString &name) { screenViews.append(name); };
        screen = new CoachCalloutsScreen(std::move(services), &window);
        screen->resize(1400, 1100);
        titleBar = new TitleBar(TitleBarServices{.history = &history}, &window);
        backBar = new GlobalBackBar(kCalloutsLocation, history, &window);
        window.show();
        test::drainEvents();
    }

    // Stages one override for each of the first count keys, so count can be at most 2. Staging a
    // key again after a discard works the same way, which the tab test relies on.
    void stage(int count)
    {
        const QStringList keys{"stack_camps", "early_pull"};
        for (int i = 0; i < count; ++i)
            provider.stageBuiltin(keys[i], BuiltinOverride{.enabled = false});
        ASSERT_EQ(provider.pendingBuiltinCount(), count);
    }

    SettingsDialog *unsavedDialog() const { return test::openDialog<SettingsDialog>(window); }

    // Presses a button by its object name in the topmost open dialog. A missing button ends only
    // this helper, not the calling test, though the test is still marked as failed.
    void answer(const QString &button)
    {
        CustomButton *pressed = test::openDialogButton(window, button);
        ASSERT_NE(pressed, nullptr);
        pressed->activate();
        test::drainEvents();
    }

    std::unique_ptr<AppRouter> router;
    NavigationHistory history;
    // Declared after the router and the history, so it is destroyed before them and its widgets
    // never outlive the history they use.
    QWidget window;
    CoachCalloutsScreen *screen = nullptr;
    TitleBar *titleBar = nullptr;
    GlobalBackBar *backBar = nullptr;
    QStringList screenViews;
};

} // namespace

TEST_F(CoachCalloutsScreenTest, OpensWithTheHeaderLogsItsViewAndLoadsOnTheNextTurn)
{
    backendKeeps();
    coachOffers({"builtin_text", "role_scoped"});
    openScreen();
    EXPECT_EQ(screenViews, QStringList{"coach_callouts"});
    EXPECT_EQ(screen->header()->eyebrowText()->text(), "SETTINGS");
    EXPECT_EQ(screen->selectedTab(), 0);
    EXPECT_NE(qobject_cast<BuiltinCalloutsTab *>(screen->tabView()), nullptr);
    // The screen starts the load itself; this test never calls load(), so a state can only come
    // from opening the screen.
    ASSERT_TRUE(test::waitUntil([&] { return provider.state().has_value(); }));
    ASSERT_EQ(screen->tabBar()->chips().size(), 3);
    EXPECT_EQ(screen->tabBar()->chips()[0]->objectName(), "callouts-tab-0");
}

TEST_F(CoachCalloutsScreenTest, TabLabelsCountTheTimedAndConditionalPrompts)
{
    const struct {
        int timed;
        int conditional;
        const char *timedLabel;
        const char *conditionalLabel;
    } cases[] = {
        {3, 0, "Timed prompts \u00B7 3", "Conditional rules"},
        {0, 1, "Timed prompts", "Conditional rules \u00B7 1"},
    };
    for (const auto &c : cases) {
        // A count is added to the label only when it is above zero: 3 timed prompts give a suffix
        // of 3, while 0 leaves the plain label.
        const QList<CalloutSegment> segments = CoachCalloutsScreen::segmentsFor(c.timed, c.conditional);
        EXPECT_EQ(segments[0].label, "Built-in callouts");
        EXPECT_EQ(segments[1].label, c.timedLabel);
        EXPECT_EQ(segments[2].label, c.conditionalLabel);
    }

    QJsonArray prompts;
    for (int i = 0; i < 3; ++i)
        prompts.append(QJsonObject{{"id", QStringLiteral("p%1").arg(i)}, {"text", "Stack"}});
    backend.reply(
        "GET", "/callouts/rules",
        test::FakeBackend::json(200, QJsonObject{{"user_rules", QJsonObject{{"custom_prompts", prompts}}}}));
    coachOffers({});
    openScreen();
    // The rules have not arrived yet, so the label carries no count; it changes once the provider
    // has a state.
    EXPECT_EQ(screen->tabBar()->segments()[1].label, "Timed prompts");
    ASSERT_TRUE(test::waitUntil([&] { return provider.state().has_value(); }));
    EXPECT_EQ(screen->tabBar()->segments()[1].label, "Timed prompts \u00B7 3");
    EXPECT_EQ(screen->tabBar()->segments()[2].label, "Conditional rules");
}

TEST_F(CoachCalloutsScreenTest, BackWithNothingStagedLeavesAtOnce)
{
    load();
    openScreen();
    ASSERT_NE(backBar->button(), nullptr);
    backBar->button()->activate();
    test::drainEvents();
    EXPECT_EQ(unsavedDialog(), nullptr);
    EXPECT_EQ(router->location(), "/goals");
}

TEST_F(CoachCalloutsScreenTest, BackAsksAboutStagedChangesFromTheTitleBarAndTheBackChipAlike)
{
    load();
    stage(2);
    openScreen();
    // Each entry looks its button up when it is called, after openScreen() has created the bars.
    const QList<std::function<void()>> backs{
        [this] { titleBar->backButton()->activate(); },
        [this] { backBar->button()->activate(); },
    };
    for (const auto &back : backs) {
        back();
        test::drainEvents();
        SettingsDialog *dialog = unsavedDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleText()->text(), "Unsaved callout changes");
        EXPECT_EQ(dialog->bodyText()->text(),
                  "You have 2 built-in callout changes that are not saved yet. Save them, or discard them?");
        // Keeping must leave the location and both staged changes as they were, which is also what
        // lets the second round start from the same state.
        answer("unsaved-keep");
        EXPECT_EQ(router->location(), kCalloutsLocation);
        EXPECT_EQ(provider.pendingBuiltinCount(), 2);
        EXPECT_EQ(unsavedDialog(), nullptr);
    }
    EXPECT_EQ(CoachCalloutsScreen::unsavedMessage(1),
              "You have 1 built-in callout change that are not saved yet. Save them, or discard them?");

    backBar->button()->activate();
    test::drainEvents();
    // Discarding clears the staged changes and then completes the back move that the dialog was
    // holding.
    answer("unsaved-discard");
    EXPECT_EQ(provider.pendingBuiltinCount(), 0);
    EXPECT_EQ(router->location(), "/goals");
}

TEST_F(CoachCalloutsScreenTest, AFailedSaveKeepsTheUserAndShowsWhyOnTheBuiltInTab)
{
    load();
    stage(1);
    // stack_camps is the first key stage() uses, so this failing answer meets the save of the only
    // staged change.
    backend.reply("PUT", "/callouts/rules/builtin/stack_camps", HttpResponse::json(500, "{}"));
    openScreen();
    titleBar->backButton()->activate();
    test::drainEvents();
    ASSERT_NE(unsavedDialog(), nullptr);
    EXPECT_EQ(unsavedDialog()->bodyText()->text(),
              "You have 1 built-in callout change that are not saved yet. Save them, or discard them?");
    answer("unsaved-save");
    auto *builtin = qobject_cast<BuiltinCalloutsTab *>(screen->tabView());
    ASSERT_NE(builtin, nullptr);
    // The save runs asynchronously, so its error line has to be waited for before the location and
    // the staged count mean anything.
    ASSERT_TRUE(test::waitUntil([&] { return builtin->result()->text().has_value(); }));
    EXPECT_EQ(builtin->result()->color(), QRgb(0xFFFF4D4D));
    EXPECT_EQ(router->location(), kCalloutsLocation);
    EXPECT_EQ(provider.pendingBuiltinCount(), 1);

    // A later back move still asks.
    titleBar->backButton()->activate();
    test::drainEvents();
    EXPECT_NE(unsavedDialog(), nullptr);
}

TEST_F(CoachCalloutsScreenTest, OnlyLeavingTheFirstTabAsks)
{
    load();
    stage(1);
    openScreen();
    // The switch is held until the dialog is answered. Keeping leaves tab 0 selected; discarding,
    // further down, lets the switch to tab 1 go through.
    screen->selectTab(2);
    test::drainEvents();
    ASSERT_NE(unsavedDialog(), nullptr);
    answer("unsaved-keep");
    EXPECT_EQ(screen->selectedTab(), 0);

    screen->selectTab(1);
    test::drainEvents();
    answer("unsaved-discard");
    EXPECT_EQ(screen->selectedTab(), 1);
    EXPECT_NE(qobject_cast<CustomPromptsTab *>(screen->tabView()), nullptr);

    // Staged again while away: moving between the other tabs never asks.
    stage(1);
    screen->selectTab(2);
    test::drainEvents();
    EXPECT_EQ(unsavedDialog(), nullptr);
    EXPECT_EQ(screen->selectedTab(), 2);
    EXPECT_NE(qobject_cast<ConditionalRulesTab *>(screen->tabView()), nullptr);
    // Choosing the tab that is already open asks nothing either, even with a change still staged.
    screen->selectTab(2);
    EXPECT_EQ(unsavedDialog(), nullptr);
}

TEST_F(CoachCalloutsScreenTest, AGoneScreenNoLongerGuardsTheHistory)
{
    load();
    stage(1);
    openScreen();
    EXPECT_TRUE(history.hasBackGuard());
    // Deleting the child also removes it from the window, so the window will not delete it again.
    // The pointer must not be used after this.
    delete screen;
    EXPECT_FALSE(history.hasBackGuard());
    // The change is still staged in the provider, so leaving without a dialog shows that the
    // question came from the screen's guard and not from the staged data alone.
    backBar->button()->activate();
    test::drainEvents();
    EXPECT_EQ(unsavedDialog(), nullptr);
    EXPECT_EQ(router->location(), "/goals");
}
