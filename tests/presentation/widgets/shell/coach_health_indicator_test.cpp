/*
 * Checks the small chip that reports the in-game coach's health. A test sets a lifecycle and cause
 * on a notifier, and the indicator responds within that same call by changing its row, tooltip and
 * Retry button. Replaced widgets can remain as hidden children until the event loop runs, so the
 * helpers look for visible ones. The notifier and the fixture behind the two hooks are declared
 * before the indicator, which makes them outlive it, except in the last test, where the notifier
 * goes first.
 */
#include "presentation/widgets/shell/coach_health_indicator.h"

#include "core/services/coach/status/coach_lifecycle_notifier.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/custom_button.h"

#include "wait.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// A notifier and the two supervisor hooks; `retry` moves the lifecycle on at once, as the
// supervisor does.
struct CoachHealthFixture {
    // The indicator gets this by reference and its hooks capture the fixture, so the fixture must
    // stay where it is while an indicator uses it.
    CoachLifecycleNotifier notifier;
    bool canRetry = true;
    int retries = 0;

    // The caller owns the result when no parent is given. canRetry is read when the hook is
    // called, not when the indicator is made.
    CoachHealthIndicator *make(bool showReconnecting, QWidget *parent = nullptr)
    {
        return new CoachHealthIndicator(
            notifier, [this] { return canRetry; },
            [this] {
                ++retries;
                notifier.set(CoachLifecycle::reconnecting, CoachRecoveryCause::crashed);
            },
            showReconnecting, parent);
    }
};

QWidget *chipOf(const QWidget &indicator)
{
    for (QWidget *chip : indicator.findChildren<QWidget *>(CoachHealthIndicator::kChipName))
        if (chip->isVisibleTo(&indicator))
            return chip;
    return nullptr;
}

CustomButton *retryOf(const QWidget &indicator)
{
    // Same filter as for the chip: a pressed button may still exist for a moment after it has been
    // replaced.
    for (CustomButton *button : indicator.findChildren<CustomButton *>(CoachHealthIndicator::kRetryKey))
        if (button->isVisibleTo(&indicator))
            return button;
    return nullptr;
}

} // namespace

// A hung coach has its own wording, and the three causes about starting or plugins share a neutral
// one. With no cause known, the label is the same as for a crash.
TEST(CoachHealthIndicatorTest, ReconnectingLabelByCause)
{
    const struct {
        std::optional<CoachRecoveryCause> cause;
        QString label;
    } rows[] = {
        {CoachRecoveryCause::hung, QStringLiteral("Coach not responding — restarting…")},
        {CoachRecoveryCause::wontStart, QStringLiteral("Coach restarting…")},
        {CoachRecoveryCause::wontLaunch, QStringLiteral("Coach restarting…")},
        {CoachRecoveryCause::pluginLoop, QStringLiteral("Coach restarting…")},
        {CoachRecoveryCause::crashed, QStringLiteral("Coach stopped — restarting…")},
        {std::nullopt, QStringLiteral("Coach stopped — restarting…")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(coachReconnectingLabel(row.cause), row.label)
            << (row.cause ? qPrintable(coachRecoveryCauseName(*row.cause)) : "none");
}

// Stopped, starting and ready show nothing. Reconnecting shows only if the indicator was made to
// show it, while degraded shows even with that flag off, and its Retry button depends on the
// canRetry hook.
TEST(CoachHealthIndicatorTest, ShowsARowByLifecycle)
{
    using Shown = CoachHealthIndicator::Shown;
    const struct {
        CoachLifecycle value;
        bool showReconnecting;
        bool canRetry;
        Shown shown;
        QString label; // empty: no chip
        bool retry;
    } rows[] = {
        {CoachLifecycle::stopped, true, true, Shown::Nothing, {}, false},
        {CoachLifecycle::starting, true, true, Shown::Nothing, {}, false},
        {CoachLifecycle::ready, true, true, Shown::Nothing, {}, false},
        {CoachLifecycle::reconnecting, false, true, Shown::Nothing, {}, false},
        {CoachLifecycle::reconnecting, true, true, Shown::Reconnecting, QStringLiteral("Coach not responding — restarting…"),
         false},
        {CoachLifecycle::degraded, false, true, Shown::Unavailable, QStringLiteral("Coach unavailable"), true},
        {CoachLifecycle::degraded, false, false, Shown::Unavailable, QStringLiteral("Coach unavailable"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(qPrintable(coachLifecycleName(row.value)));
        CoachHealthFixture f;
        f.canRetry = row.canRetry;
        // The cause is hung in every row, which changes the reconnecting label but not the
        // degraded one.
        f.notifier.set(row.value, CoachRecoveryCause::hung);
        std::unique_ptr<CoachHealthIndicator> indicator(f.make(row.showReconnecting));
        indicator->show();
        EXPECT_EQ(indicator->shown(), row.shown);
        QWidget *chip = chipOf(*indicator);
        // Tests presence in both directions: a row with an empty label must have no chip, and a
        // row with a label must have one.
        ASSERT_EQ(chip != nullptr, !row.label.isEmpty());
        if (chip) {
            EXPECT_EQ(chip->accessibleName(), row.label);
        }
        EXPECT_EQ(retryOf(*indicator) != nullptr, row.retry);
        if (row.shown == Shown::Nothing) {
            // With nothing to say, the indicator asks for no space in its layout.
            EXPECT_EQ(indicator->sizeHint(), QSize(0, 0));
        }
    }
}

// Both degraded tooltips come from the same lifecycle and cause; the canRetry hook alone picks the
// text, so a user is told to click Retry only when the button is there.
TEST(CoachHealthIndicatorTest, TooltipsSayWhetherRetryIsOffered)
{
    for (bool canRetry : {true, false}) {
        CoachHealthFixture f;
        f.canRetry = canRetry;
        f.notifier.set(CoachLifecycle::degraded, CoachRecoveryCause::wontStart);
        std::unique_ptr<CoachHealthIndicator> indicator(f.make(false));
        indicator->show();
        ASSERT_TRUE(chipOf(*indicator));
        EXPECT_EQ(chipOf(*indicator)->toolTip(),
                  canRetry ? "The coach kept stopping, so automatic restart is paused. Click Retry, or restart Kestrevan."
                           : "The coach could not be started. Restart Kestrevan to try again.");
    }
    CoachHealthFixture f;
    f.notifier.set(CoachLifecycle::reconnecting, CoachRecoveryCause::crashed);
    // Made with showReconnecting on, since otherwise there would be no chip to carry a tooltip.
    std::unique_ptr<CoachHealthIndicator> indicator(f.make(true));
    indicator->show();
    ASSERT_TRUE(chipOf(*indicator));
    EXPECT_EQ(chipOf(*indicator)->toolTip(), "The in-game coach stopped unexpectedly. Kestrevan is restarting it "
                                             "automatically; your settings are re-applied.");
}

TEST(CoachHealthIndicatorTest, FollowsTheNotifierAndRetryRemovesTheChipAtOnce)
{
    CoachHealthFixture f;
    std::unique_ptr<CoachHealthIndicator> indicator(f.make(false));
    indicator->show();
    EXPECT_EQ(indicator->shown(), CoachHealthIndicator::Shown::Nothing);

    f.notifier.set(CoachLifecycle::degraded, CoachRecoveryCause::crashed);
    EXPECT_EQ(indicator->shown(), CoachHealthIndicator::Shown::Unavailable);
    CustomButton *retry = retryOf(*indicator);
    ASSERT_TRUE(retry);
    // The click runs the retry hook, which sets the notifier to reconnecting, and the indicator
    // changes its row while the button is still handling its own press. The button is therefore
    // hidden at once and deleted later.
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(f.retries, 1);
    // The app bar's indicator shows nothing while reconnecting.
    EXPECT_EQ(indicator->shown(), CoachHealthIndicator::Shown::Nothing);
    // The old chip may still be a child at this point; the helper ignores it because it is no
    // longer visible.
    EXPECT_FALSE(chipOf(*indicator));
    test::drainEvents(); // the pressed button goes only after its press returned
    // A plain findChild, without the visibility filter, proves that the button is really gone and
    // not just hidden.
    EXPECT_FALSE(indicator->findChild<CustomButton *>(CoachHealthIndicator::kRetryKey));
}

// The indicator must notice that its notifier has been destroyed and not read from it again. It
// starts out degraded, so Nothing at the end shows that the old state was dropped.
TEST(CoachHealthIndicatorTest, OutlivesItsNotifier)
{
    auto notifier = std::make_unique<CoachLifecycleNotifier>();
    notifier->set(CoachLifecycle::degraded);
    CoachHealthIndicator indicator(*notifier, [] { return false; }, [] {});
    notifier.reset();
    // A change of units rebuilds.
    UiScale::instance().apply(QSizeF(UiScale::kDesignWidth, UiScale::kDesignHeight), 1.5);
    // Going back to 1.0 forces a second rebuild and restores the shared scale for tests that run
    // later in the same process.
    UiScale::instance().apply(QSizeF(UiScale::kDesignWidth, UiScale::kDesignHeight), 1.0);
    EXPECT_EQ(indicator.shown(), CoachHealthIndicator::Shown::Nothing);
}
