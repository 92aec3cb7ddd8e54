/*
 * Checks the refresh action's cool-down: its button text, help text, spoken label, enabled state
 * and ticker. The owner supplies an absolute deadline, and the action works out the remaining time
 * from the clock, which the tests advance by hand. While the deadline lies ahead a ticker updates
 * the text each second; at the deadline the ticker goes away and the button becomes usable without
 * help from the owner. Tests compare ticker pointers to tell a continued countdown from a
 * restarted one.
 */
#include "presentation/widgets/shell/refresh_profile_action.h"

#include "core/utils/timer.h"
#include "presentation/widgets/custom/custom_button.h"

#include "manual_clock.h"
#include "wait.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

class RefreshProfileActionTest : public ::testing::Test {
protected:
    // Turns a time from now into an absolute deadline on the manual clock. A negative value gives
    // one that has already passed.
    QDateTime in(std::chrono::milliseconds d) const { return clock.wallNow().addMSecs(d.count()); }

    std::unique_ptr<RefreshProfileAction> make(RefreshProfileActionOptions options)
    {
        // Overwrites any refresh callback in the given options, so every action made here reports
        // to the fixture's counter.
        options.onRefresh = [this] { ++refreshes; };
        auto action = std::make_unique<RefreshProfileAction>(std::move(options));
        action->resize(400, action->sizeHint().height());
        action->show();
        return action;
    }

    static void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    test::ManualClock clock;
    test::ScopedClockOverride useClock{clock};
    int refreshes = 0;
};

TEST_F(RefreshProfileActionTest, CountdownLabelRoundsUpToWholeSeconds)
{
    // A started second counts in full: 59.2 s shows 60 and 1 ms shows 1, while exactly 60 s stays
    // at 60.
    const std::pair<std::chrono::milliseconds, const char *> rows[] = {
        {59200ms, "Refresh in 60s"}, {60000ms, "Refresh in 60s"}, {1ms, "Refresh in 1s"}, {90000ms, "Refresh in 90s"}};
    for (const auto &[remaining, label] : rows)
        EXPECT_EQ(RefreshProfileAction::countdownLabel(remaining), label);
}

TEST_F(RefreshProfileActionTest, TheStatesShowTheirTextsAndOnlyAnIdleActionRefreshes)
{
    struct Row {
        const char *name;
        RefreshProfileActionOptions options;
        const char *button;
        bool enabled;
        QString help;
        const char *spoken;
    };
    const QString failed = "We could not check your profile. Try again when the timer ends.";
    // Checking overrides both the countdown and the hint, and a failure replaces the hint. The
    // spoken seconds follow another rounding than the button: 59.2 s gives 60 in both, but exactly
    // 60 s is spoken as 61 while the button shows 60.
    const Row rows[] = {
        {"no cool-down", {.hint = "Made it public?"}, "Refresh profile", true, "Made it public?", "Refresh profile"},
        {"cool-down of 59.2 s", {.hint = "h", .availableAt = in(59200ms)}, "Refresh in 60s", false, "h",
         "Refresh profile, available in 60 seconds"},
        {"cool-down of exactly 60 s", {.hint = "h", .availableAt = in(60s)}, "Refresh in 60s", false, "h",
         "Refresh profile, available in 61 seconds"},
        {"checking during a cool-down", {.hint = "h", .availableAt = in(30s), .isChecking = true}, "Checking…", false,
         "Checking your profile…", "Checking…"},
        {"failed after the cool-down", {.hint = "h", .hasFailed = true}, "Refresh profile", true, failed,
         "Refresh profile"},
        {"cool-down already past", {.hint = "h", .availableAt = in(-5s)}, "Refresh profile", true, "h",
         "Refresh profile"},
    };
    // The clock stands still throughout the loop, so deadlines computed when the table was built
    // keep their distance for every row.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        refreshes = 0;
        auto action = make(row.options);
        EXPECT_EQ(action->buttonText(), row.button);
        EXPECT_EQ(action->isRefreshEnabled(), row.enabled);
        EXPECT_EQ(action->button()->isEnabled(), row.enabled);
        EXPECT_EQ(action->helpText(), row.help);
        EXPECT_EQ(action->accessibilityLabel(), row.spoken);
        // The click is sent in every state, so a disabled button also has to prove that it ignores
        // it.
        click(action->button());
        EXPECT_EQ(refreshes, row.enabled ? 1 : 0);
        // A ticker runs exactly while a cool-down is under way, checking or not.
        EXPECT_EQ(action->ticker() != nullptr,
                  row.options.availableAt.has_value() && *row.options.availableAt > clock.wallNow());
    }
}

TEST_F(RefreshProfileActionTest, CountsDownEachSecondOnTheClockThenEnablesItselfAndStopsTicking)
{
    auto action = make({.hint = "h", .availableAt = in(90s)});
    const Timer *ticker = action->ticker();
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(action->buttonText(), "Refresh in 90s");
    // Goes through 89 down to 1; the single second after the loop completes the 90. Assertions
    // stop at the first wrong second instead of reporting each one that follows.
    for (int left = 89; left >= 1; --left) {
        clock.advance(1s);
        ASSERT_EQ(action->buttonText(), QStringLiteral("Refresh in %1s").arg(left));
        ASSERT_FALSE(action->isRefreshEnabled());
        ASSERT_EQ(action->ticker(), ticker);
    }
    clock.advance(1s);
    EXPECT_EQ(action->buttonText(), "Refresh profile");
    EXPECT_TRUE(action->isRefreshEnabled());
    EXPECT_EQ(action->ticker(), nullptr);
    click(action->button());
    EXPECT_EQ(refreshes, 1);
}

TEST_F(RefreshProfileActionTest, ALaterCoolDownFromTheOwnerKeepsTheSameTicker)
{
    auto action = make({.hint = "h", .availableAt = in(10s)});
    const Timer *ticker = action->ticker();
    clock.advance(5s);
    EXPECT_EQ(action->buttonText(), "Refresh in 5s");

    // The new deadline is counted from now, 5 s into the first one, so it lies 35 s after the
    // start. Advancing 10 s leaves 20, and another 20 s reaches it.
    action->setOptions({.onRefresh = [] {}, .hint = "h", .availableAt = in(30s)});
    EXPECT_EQ(action->ticker(), ticker);
    EXPECT_EQ(action->buttonText(), "Refresh in 30s");
    clock.advance(10s);
    EXPECT_EQ(action->buttonText(), "Refresh in 20s");
    EXPECT_EQ(action->ticker(), ticker);
    clock.advance(20s);
    EXPECT_EQ(action->buttonText(), "Refresh profile");
    EXPECT_EQ(action->ticker(), nullptr);
}

TEST_F(RefreshProfileActionTest, TheOwnerClearingTheCoolDownStopsTheTicker)
{
    auto action = make({.hint = "h", .availableAt = in(40s)});
    ASSERT_NE(action->ticker(), nullptr);
    // With 40 s still to go, leaving out the deadline must end the ticker and enable the button
    // immediately, without the clock moving.
    action->setOptions({.hint = "h"});
    EXPECT_EQ(action->ticker(), nullptr);
    EXPECT_TRUE(action->isRefreshEnabled());
}

} // namespace
