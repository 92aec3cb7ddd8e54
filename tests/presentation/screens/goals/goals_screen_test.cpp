#include "presentation/screens/goals/goals_screen.h"

#include "../../widgets/motion/motion_test_fixture.h"
#include "core/errors/error_sink.h"
#include "core/tour/tour_anchor_registry.h"
#include "core/tour/tour_stops.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/goals/custom_goal_setting.h"
#include "presentation/screens/goals/goal_setting_tab.h"
#include "presentation/screens/goals/goals_header.h"
#include "presentation/screens/goals/suggested_goal_setting.h"
#include "presentation/widgets/custom/app_snack_bar.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/goals/goal_kit.h"
#include "wait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Keeps the first argument of recordError and drops the other two, so a test can compare the
// errors as a plain list of texts.
struct RecordingSink final : ErrorSink {
    void recordError(const QString &error, const QString &, const std::optional<QString> &) override
    {
        errors << error;
    }
    void setCustomKey(const QString &, const QJsonValue &) override {}
    QStringList errors;
};

class GoalsScreenTest : public MotionTest {
protected:
    GoalsScreenTest() { window.resize(1440, 900); }
    // The screen is a child of window, which is declared first and so destroyed last. Left to the
    // window, it would close after events and the providers are gone, although closing still logs
    // through the lambdas that write to them. Deleting it here comes before any member is
    // destroyed.
    ~GoalsScreenTest() override { delete screen; }

    // Builds the screen on the current state and tour and lets its opening events run before
    // returning. What the screen should find when it opens must therefore be set before this call;
    // later changes go through setState() or the tour.
    GoalsScreen *make()
    {
        GoalsScreenServices services;
        services.context = GoalsContext{&goals, &performance, &profile, &tour};
        // Reads the member at the time of the call, so the screen sees whatever setState() stored
        // last.
        services.launchState = [this] { return state; };
        services.launch = [this](GoalsScreenServices::Done done) {
            // Counted before the possible throw, so launches tells how often a start was
            // attempted. When it throws, pending keeps its old value and done is dropped uncalled.
            ++launches;
            if (throwOnLaunch)
                throw std::runtime_error("no launcher");
            pending = std::move(done);
        };
        services.location = [] { return std::optional<QString>(QStringLiteral("/goals")); };
        services.logEvent = [this](const QString &name, const QVariantMap &parameters) {
            events << name;
            lastParameters[name] = parameters;
        };
        services.logScreenView = [this](const QString &name) { events << "screen:" + name; };
        services.errors = &sink;
        services.sessionLog = [this](const QString &message, const QString &tag) {
            // Tag and message are joined in one string, as in "goals_screen|Error launching game:
            // no launcher", so a single comparison checks both.
            sessionLog << tag + "|" + message;
        };
        screen = new GoalsScreen(services, &window);
        screen->resize(window.size());
        window.show();
        drainEvents();
        return screen;
    }

    // Stores the state before emitting: a slot on changed() asks launchState() for the value and
    // would otherwise read the old one.
    void setState(LaunchGameState next)
    {
        state = next;
        emit goals.changed();
    }

    // An active tour at `stop`.
    void tourAt(int stop)
    {
        // Moves forward only. If the tour already stands beyond the wanted stop, the loop does not
        // run and the stop stays as it is.
        if (!tour.isActive())
            tour.maybeStart();
        while (tour.stopIndex() < stop)
            tour.next();
    }

    GoalPrimaryButton *button() const { return screen->header()->button(); }
    GoalSettingTab *tabs() const { return screen->tabs(); }

    // Sends a key press to the tab block; true when it was taken.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        // Qt passes an ignored key press on to the parent widgets, so false means that neither the
        // tab block nor a parent up to the window accepted it.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QApplication::sendEvent(tabs(), &event);
        return event.isAccepted();
    }

    // Leaves out the screen, opening and closing events but keeps order and duplicates, so a tab
    // reported twice shows up as two entries.
    QStringList tabEvents() const
    {
        QStringList out;
        for (const QString &e : events)
            if (e == "tab_sgset_gsetting" || e == "tab_cgset_gsetting")
                out << e;
        return out;
    }

    QWidget window;
    PerformanceProvider performance;
    // Holds on to performance, which has to stay declared above it.
    ProfileProvider profile{performance};
    GoalSettingProvider goals;
    TourProvider tour{nullptr, [](const QString &, const QVariantMap &) {}};
    RecordingSink sink;
    LaunchGameState state = LaunchGameState::ready;
    int launches = 0;
    bool throwOnLaunch = false;
    // Callback of the latest launch; empty until a press has reached the launcher.
    GoalsScreenServices::Done pending;
    QStringList events;
    // A repeated event overwrites the parameters of the earlier one with the same name.
    QHash<QString, QVariantMap> lastParameters;
    QStringList sessionLog;
    // Turns null when a test deletes the screen itself, which makes the delete in the destructor
    // harmless.
    QPointer<GoalsScreen> screen;
};

TEST_F(GoalsScreenTest, TheButtonFollowsTheLaunchState)
{
    struct Row {
        LaunchGameState state;
        QString label;
        bool enabled;
    };
    // Ready comes back at the end to show that the button is enabled again after the states that
    // disable it.
    const QList<Row> rows{
        {LaunchGameState::ready, "Launch Game", true}, {LaunchGameState::launching, "Launching...", false},
        {LaunchGameState::running, "Launched", false}, {LaunchGameState::error, "Launch failed", false},
        {LaunchGameState::ready, "Launch Game", true},
    };
    make();
    for (const Row &row : rows) {
        setState(row.state);
        drainEvents();
        SCOPED_TRACE(row.label.toStdString());
        EXPECT_EQ(button()->text(), row.label);
        EXPECT_EQ(button()->isEnabled(), row.enabled);
        EXPECT_EQ(GoalsScreen::launchLabel(row.state), row.label);
    }
}

TEST_F(GoalsScreenTest, APressLaunchesOnceAndReportsTheLaunchStop)
{
    tourAt(TourProvider::kLaunchGameStop);
    make();
    ASSERT_TRUE(tour.isActive());
    QTest::mouseClick(button(), Qt::LeftButton);
    EXPECT_EQ(launches, 1);
    // The launch stop's action pauses the tour until the session ends.
    EXPECT_FALSE(tour.isActive());

    // The controller moves to launching: no second press can start another launch.
    setState(LaunchGameState::launching);
    drainEvents();
    QTest::mouseClick(button(), Qt::LeftButton);
    EXPECT_EQ(launches, 1);
}

// The launch callback outlives the screen. Calling it after the delete must neither touch the
// screen nor put a message into the window, which is still there to be searched.
TEST_F(GoalsScreenTest, ClosedDuringALaunchShowsNoSnackBar)
{
    tourAt(TourProvider::kLaunchGameStop);
    make();
    QTest::mouseClick(button(), Qt::LeftButton);
    ASSERT_TRUE(pending);
    EXPECT_FALSE(tour.isActive()); // reported at the press
    delete screen;
    pending(std::make_exception_ptr(SteamNotRunningException()));
    drainEvents();
    EXPECT_EQ(AppSnackBar::shownIn(&window), nullptr);
}

TEST_F(GoalsScreenTest, AFailedLaunchShowsItsSnackBarForItsTime)
{
    struct Row {
        std::exception_ptr error;
        QString text;
        int ms;
        bool logged;
    };
    // The second row has a different exception type but the same text as the first, and must get
    // the same message and time without a log entry. Other texts get the "Failed to launch: "
    // prefix, a longer time and one log entry.
    const QList<Row> rows{
        {std::make_exception_ptr(SteamNotRunningException()),
         "Steam is not running. Please start Steam first.", 4000, false},
        // The controller passes the launcher's failure on as text.
        {std::make_exception_ptr(std::runtime_error("Steam is not running. Please start Steam first.")),
         "Steam is not running. Please start Steam first.", 4000, false},
        {std::make_exception_ptr(std::runtime_error("xdg-open missing")),
         "Failed to launch: xdg-open missing", 5000, true},
    };
    make();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        sessionLog.clear();
        QTest::mouseClick(button(), Qt::LeftButton);
        ASSERT_TRUE(pending);
        pending(row.error);
        // Emptied so that the check in the next round proves a new launch and cannot pass on the
        // callback of the round before.
        pending = {};
        AppSnackBar *bar = AppSnackBar::shownIn(&window);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->messageText()->text(), row.text);
        EXPECT_EQ(bar->actionButton(), nullptr);
        EXPECT_FALSE(bar->isPersistent());
        EXPECT_EQ(sessionLog.size(), row.logged ? 1 : 0);
        if (row.logged) {
            // Compares the first line only; what follows the line break is left open.
            EXPECT_TRUE(sessionLog.value(0).startsWith("ERROR|UI launch error: xdg-open missing\n"));
        }
        // Brackets the end of the display time: at 3999 ms of 4000 the same bar is still there,
        // one more millisecond removes it. It also leaves the window without a bar for the next
        // row.
        advance(row.ms - 1);
        drainEvents();
        EXPECT_EQ(AppSnackBar::shownIn(&window), bar);
        advance(1);
        drainEvents();
        EXPECT_EQ(AppSnackBar::shownIn(&window), nullptr);
    }
}

// A throw inside the launch call takes another path than a failure passed to the callback: it goes
// to the error sink and the session log and shows no snack bar. The tour is still told of the
// press.
TEST_F(GoalsScreenTest, AStartThatThrowsAtOnceIsReportedAndTheTourStillHearsThePress)
{
    throwOnLaunch = true;
    tourAt(TourProvider::kLaunchGameStop);
    make();
    QTest::mouseClick(button(), Qt::LeftButton);
    EXPECT_EQ(sink.errors, QStringList{"no launcher"});
    EXPECT_EQ(sessionLog, QStringList{"goals_screen|Error launching game: no launcher"});
    EXPECT_FALSE(tour.isActive());
    EXPECT_EQ(AppSnackBar::shownIn(&window), nullptr);
}

TEST_F(GoalsScreenTest, TheTourSelectsTheTabOfItsGoalsStops)
{
    tourAt(12);
    make();
    // No tour change has happened since the screen was built, so the tab comes from the stop the
    // tour already had.
    EXPECT_EQ(tabs()->currentIndex(), 1);
    EXPECT_TRUE(tabs()->custom()->isVisible());
    EXPECT_FALSE(tabs()->suggested()->isVisible());

    tour.next(); // 13
    tour.next(); // 14: the tab stays
    EXPECT_EQ(tour.stopIndex(), 14);
    EXPECT_EQ(tabs()->currentIndex(), 1);

    // Walks back one stop at a time from 14 to 8. The index is read without advance(), because it
    // changes with the stop and not at the end of the animation.
    while (tour.stopIndex() > 8)
        tour.back();
    EXPECT_EQ(tabs()->currentIndex(), 0);
    tour.next(); // 9
    EXPECT_EQ(tabs()->currentIndex(), 0);
    tour.next(); // 10
    EXPECT_EQ(tabs()->currentIndex(), 1);
}

// Stop 12 selects Custom while the tour is active, as the test above shows. After skip() the
// screen has to stay on Suggested.
TEST_F(GoalsScreenTest, AnInactiveTourChangesNoTab)
{
    tourAt(12);
    tour.skip();
    make();
    EXPECT_EQ(tabs()->currentIndex(), 0);
}

TEST_F(GoalsScreenTest, TheTabBlockSwitchesByKey)
{
    make();
    // The block takes the focus when first shown.
    EXPECT_EQ(window.focusWidget(), tabs());
    // With two tabs, Shift+Tab on the first one wraps round to the second.
    EXPECT_TRUE(press(Qt::Key_Backtab, Qt::ShiftModifier));
    EXPECT_EQ(tabs()->currentIndex(), 1);
    EXPECT_TRUE(press(Qt::Key_Tab));
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_TRUE(press(Qt::Key_Right));
    EXPECT_EQ(tabs()->currentIndex(), 1);
    EXPECT_TRUE(press(Qt::Key_Left));
    EXPECT_EQ(tabs()->currentIndex(), 0);

    // Down on Suggested goes through; repeats and other keys too.
    EXPECT_FALSE(press(Qt::Key_Down));
    // A held arrow key sends repeats; the block leaves them alone, so one long press moves one
    // tab.
    EXPECT_FALSE(press(Qt::Key_Right, Qt::NoModifier, true));
    EXPECT_FALSE(press(Qt::Key_Up));
    EXPECT_EQ(tabs()->currentIndex(), 0);

    // Down on Custom moves the focus on.
    EXPECT_TRUE(press(Qt::Key_Right));
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_NE(window.focusWidget(), tabs());
}

TEST_F(GoalsScreenTest, OpeningLogsTheScreenTheOpeningAndTheFirstTab)
{
    make();
    drainEvents();
    EXPECT_EQ(events, (QStringList{"screen:gsettings", "tab_gsetting_open", "tab_sgset_gsetting"}));
    // The opening report counts as the last reported tab, which is what later changes are compared
    // with.
    EXPECT_EQ(tabs()->lastReportedIndex(), 0);
}

TEST_F(GoalsScreenTest, OnlySettledTabChangesAreReported)
{
    make();
    // Removes the opening events from the list; the screen still remembers Suggested as reported
    // last.
    events.clear();
    // Back to the tab reported last: nothing.
    tabs()->animateTo(1);
    // Shorter than the switch, so Custom never settles before the way back begins.
    advance(100);
    tabs()->animateTo(0);
    advance(GoalSettingTab::kSwitchDuration.count());
    EXPECT_EQ(tabEvents(), QStringList{});

    // Quick switching ending on Custom: one event once settled.
    tabs()->animateTo(1);
    advance(100);
    tabs()->animateTo(0);
    advance(100);
    tabs()->animateTo(1);
    // The time counts from the last animateTo(), not from the first: the two earlier spans of 100
    // ms do not bring the event forward.
    advance(GoalSettingTab::kSwitchDuration.count() - 1);
    EXPECT_EQ(tabEvents(), QStringList{});
    advance(1);
    EXPECT_EQ(tabEvents(), QStringList{"tab_cgset_gsetting"});

    // A chip tap settles the same way.
    QTest::mouseClick(tabs()->chips()->chip(0), Qt::LeftButton);
    EXPECT_EQ(tabs()->currentIndex(), 0);
    advance(GoalSettingTab::kSwitchDuration.count());
    EXPECT_EQ(tabEvents(), (QStringList{"tab_cgset_gsetting", "tab_sgset_gsetting"}));
}

TEST_F(GoalsScreenTest, ClosingLogsHowLongTheScreenWasOpen)
{
    make();
    advance(61'234);
    // Closing is logged while the screen is destroyed, so the entry can be read only after this.
    // The duration is exact because the clock moves by advance() alone.
    delete screen;
    ASSERT_EQ(events.count("tab_gsetting_close"), 1);
    EXPECT_EQ(lastParameters["tab_gsetting_close"].value("duration_ms").toLongLong(), 61'234);
}

TEST_F(GoalsScreenTest, TheAnchorsSitOnTheHeaderTheButtonAndTheChips)
{
    make();
    EXPECT_EQ(tour.anchors().element(GoalsTour::header()), screen->header());
    // The launch stop points at the header's emphasis() widget, not at button().
    EXPECT_EQ(tour.anchors().element(GoalsTour::launchGameButton()), screen->header()->emphasis());
    EXPECT_EQ(tour.anchors().element(GoalsTour::suggestedTab()), tabs()->chips()->chip(0));
    EXPECT_EQ(tour.anchors().element(GoalsTour::customTab()), tabs()->chips()->chip(1));
}

TEST_F(GoalsScreenTest, TheCustomSelectionSurvivesSwitchingBecauseBothTabsStayBuilt)
{
    make();
    // A QPointer turns null when its widget dies, so a rebuilt tab fails the comparison even if it
    // landed at the same address.
    QPointer<CustomGoalSetting> custom = tabs()->custom();
    QPointer<SuggestedGoalSetting> suggested = tabs()->suggested();
    tabs()->animateTo(1);
    tabs()->animateTo(0);
    advance(GoalSettingTab::kSwitchDuration.count());
    EXPECT_EQ(tabs()->custom(), custom.data());
    EXPECT_EQ(tabs()->suggested(), suggested.data());
    EXPECT_TRUE(custom->isHidden());
}

} // namespace
