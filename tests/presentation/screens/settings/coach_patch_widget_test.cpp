/*
 * Tests the settings panel for coach patches by feeding a real service hand-made snapshots and
 * reading the widgets back. Replacing the snapshot is what moves the panel: controls, status rows,
 * notes and warnings follow it directly, while a finished check leaves an outcome that the panel
 * consumes and turns into a short-lived message. That message appears one event pass later, so
 * those tests drain events before reading it. Time comes from the fixture's clock, which makes
 * relative dates and the message's lifetime exact.
 */
#include "presentation/screens/settings/coach/coach_patch_widget.h"

#include "core/services/coach/updates/coach_patch_service.h"
#include "core/theme/palette.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"

#include "../../widgets/motion/motion_test_fixture.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QFile>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

using Snapshot = CoachPatchService::Snapshot;

// Member order carries the lifetimes: `window` and its child panel go before the service they use,
// and the service goes before the directory its callback reads.
class CoachPatchWidgetTest : public test::MotionTest {
protected:
    CoachPatchWidgetTest()
    {
        // The setting is static and would carry over into other tests, so the destructor turns it
        // off again.
        AnimationTicker::setInstant(true);
        CoachPatchService::Dependencies deps;
        // The service asks for the directory through a callback that captures the fixture, so
        // `dir` has to stay alive as long as the service.
        deps.pluginsCacheDir = [this] { return dir.path(); }; // no plugin_state.json
        // The service shares the clock that tests advance by hand, so no test has to sleep.
        deps.clock = &clock;
        service = std::make_unique<CoachPatchService>(deps);
    }
    ~CoachPatchWidgetTest() override { AnimationTicker::setInstant(false); }

    // Builds a new window and panel over the existing service. The window owns the panel, so a
    // second call would destroy the earlier one and `panel` would move to the new one. Showing the
    // window is needed because `isVisible()` is false for any widget whose window is hidden.
    CoachPatchWidget *open()
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 800);
        panel = new CoachPatchWidget(*service, window.get());
        panel->setGeometry(0, 0, 600, 700);
        window->show();
        test::drainEvents();
        return panel;
    }

    // A healthy baseline: state present, patch 14, production. Tests change single fields from
    // here, so a difference on screen can be traced to that field.
    static Snapshot withState()
    {
        Snapshot s;
        s.hasState = true;
        s.binaryVersion = QStringLiteral("2.4.1");
        s.patchVersion = QStringLiteral("14");
        s.env = QStringLiteral("production");
        return s;
    }

    // The label must name an existing row, since the result is used without a null check.
    QString info(const QString &label) const { return panel->infoRow(label)->value(); }

    test::TempDir dir;
    std::unique_ptr<CoachPatchService> service;
    std::unique_ptr<QWidget> window;
    CoachPatchWidget *panel = nullptr;
};

TEST_F(CoachPatchWidgetTest, WithoutPluginStateEveryControlIsDisabledAndTheAmberHintShows)
{
    // The cache directory is empty, so this is the panel as it stands before the coach has left
    // any state.
    open();
    EXPECT_FALSE(service->hasState()); // the panel fetched the status when it opened
    EXPECT_FALSE(panel->checkButton()->isEnabled());
    EXPECT_FALSE(panel->resetButton()->isEnabled());
    EXPECT_FALSE(panel->betaSwitch()->isEnabled());
    // Missing versions read "Unknown" while missing times read "Never"; the two fallbacks are
    // distinct.
    EXPECT_EQ(info("Binary version"), "Unknown");
    EXPECT_EQ(info("Patch release"), "Unknown");
    EXPECT_EQ(info("Last checked"), "Never");
    EXPECT_EQ(info("Patch installed"), "Never");
    EXPECT_TRUE(panel->warningText()->isVisible());
    EXPECT_TRUE(panel->warningText()->text().startsWith("The coach hasn't run yet"));
    EXPECT_EQ(panel->warningText()->style().color, palette::caution);
    EXPECT_EQ(panel->group()->titleText()->text(), "COACH PATCHES");
}

TEST_F(CoachPatchWidgetTest, ButtonLabelAndControlsFollowTheState)
{
    open();
    struct Case {
        CoachPatchState state;
        QString label;
        bool enabled;
    };
    // Idle and failed both allow another try. The four busy states lock the button, the reset and
    // the switch together, and the label says what is going on.
    const Case cases[] = {
        {CoachPatchState::idle, "Check now", true},
        {CoachPatchState::failed, "Check now", true},
        {CoachPatchState::checking, "Checking…", false},
        {CoachPatchState::switching, "Switching…", false},
        {CoachPatchState::resetting, "Resetting…", false},
        {CoachPatchState::restarting, "Restarting…", false},
    };
    for (const Case &c : cases) {
        Snapshot s = withState();
        s.state = c.state;
        // Replaces the service's whole snapshot, so nothing lingers from the previous case.
        service->setSnapshotForTesting(s);
        test::drainEvents();
        EXPECT_EQ(panel->checkButton()->text(), c.label);
        EXPECT_EQ(panel->checkButton()->isEnabled(), c.enabled) << c.label.toStdString();
        EXPECT_EQ(panel->resetButton()->isEnabled(), c.enabled);
        EXPECT_EQ(panel->betaSwitch()->isEnabled(), c.enabled);
    }
}

TEST_F(CoachPatchWidgetTest, StatusLinesWarningsAndNotes)
{
    open();
    // Taken from the fixture's clock and not the system's, so the ages computed below cannot
    // drift.
    const QDateTime now = clock.wallNow();
    Snapshot s = withState();
    // State without a patch reads "None, bundled code", unlike the "Unknown" shown when there is
    // no state at all.
    s.patchVersion.reset();
    // A time that cannot be parsed is shown as it is instead of being dropped or failing.
    s.lastCheck = QStringLiteral("garbage");
    // 30 hours is one full day and reads "Yesterday"; the 50 hours used further down are two full
    // days and read "2d ago".
    s.patchInstalledAt = now.addSecs(-30 * 3600);
    service->setSnapshotForTesting(s);
    // Read with no drain in between, so the rows have to be updated within the snapshot call
    // itself.
    EXPECT_EQ(info("Patch release"), "None, bundled code");
    EXPECT_EQ(info("Patch channel"), "Production");
    EXPECT_EQ(info("Last checked"), "garbage");
    EXPECT_EQ(info("Patch installed"), "Yesterday");
    EXPECT_FALSE(panel->infoRow("Code build")->isVisible()); // no live status
    EXPECT_FALSE(panel->warningText()->isVisible());
    EXPECT_FALSE(panel->versionNoteText()->isVisible());
    EXPECT_EQ(panel->betaSubtitle()->text(), "Off. Production patches only.");
    EXPECT_FALSE(panel->betaSwitch()->isOn());

    s = withState();
    // Having read a live status is what brings up the "Code build" row, which was hidden before;
    // its value is the marker.
    s.liveStatusRead = true;
    s.patchMarker = QStringLiteral("v15");
    s.killSwitchActive = true;
    // The channel follows `env`: "staging" reads as Beta and also puts the switch on.
    s.env = QStringLiteral("staging");
    s.patchInstalledAt = now.addSecs(-50 * 3600);
    service->setSnapshotForTesting(s);
    EXPECT_TRUE(panel->infoRow("Code build")->isVisible());
    EXPECT_EQ(info("Code build"), "v15");
    EXPECT_TRUE(panel->versionNoteText()->isVisible());
    EXPECT_TRUE(panel->warningText()->text().startsWith("The kill switch is on"));
    EXPECT_EQ(info("Patch channel"), "Beta");
    EXPECT_EQ(info("Patch installed"), "2d ago");
    EXPECT_TRUE(panel->betaSwitch()->isOn());
    EXPECT_TRUE(panel->betaSubtitle()->text().startsWith("On. Pre-release patches"));

    s = withState();
    s.state = CoachPatchState::failed;
    s.lastError = QStringLiteral("Patch check timed out");
    service->setSnapshotForTesting(s);
    EXPECT_TRUE(panel->errorText()->isVisible());
    EXPECT_EQ(panel->errorText()->text(), "Patch check timed out");
    EXPECT_EQ(panel->errorText()->style().color, palette::danger);

    // `lastError` is still set in this snapshot, yet the error line hides, because the state
    // decides whether it shows and not the leftover text.
    s.state = CoachPatchState::restarting;
    s.waitingForRestart = true;
    service->setSnapshotForTesting(s);
    EXPECT_FALSE(panel->errorText()->isVisible());
    EXPECT_EQ(panel->restartNote()->text(), "Coach is restarting — will check when it's back");
    // Same state, other note: the flag separates a check that is queued until the coach returns
    // from a plain restart.
    s.waitingForRestart = false;
    service->setSnapshotForTesting(s);
    EXPECT_TRUE(
        panel->restartNote()->text().startsWith("The coach is restarting. This can take up to 90 seconds"));
}

TEST_F(CoachPatchWidgetTest, ABusyReplyShowsAPlainLineForTwoSecondsOnce)
{
    open();
    Snapshot s = withState();
    s.checkOutcome = CoachPatchCheckOutcome::notChecked;
    // Uses the service's own wording for a busy reply, so the panel is expected to pass the text
    // through unchanged.
    s.notCheckedText = notCheckedMessage(CoachUpdateReply::busy, "");
    service->setSnapshotForTesting(s);
    EXPECT_EQ(service->checkOutcome(), CoachPatchCheckOutcome::none); // consumed at once
    EXPECT_EQ(panel->resultLine()->text(), std::nullopt);             // shown after this frame
    test::drainEvents();
    EXPECT_EQ(panel->resultLine()->text(), "The coach is busy with another update. Try again in a minute.");
    EXPECT_EQ(panel->resultLine()->color(), palette::textSecondary);

    // The service has consumed its copy of the outcome, but the local snapshot still holds it.
    // Without this reset, setting it again below would announce the same result twice.
    s.checkOutcome = CoachPatchCheckOutcome::none;
    // 1900 ms and then 100 ms more put the checks just before and exactly at the two-second mark.
    clock.advance(1900ms);
    EXPECT_NE(panel->resultLine()->text(), std::nullopt);
    clock.advance(100ms);
    EXPECT_EQ(panel->resultLine()->text(), std::nullopt);
    service->setSnapshotForTesting(s); // a later rebuild shows nothing again
    test::drainEvents();
    EXPECT_EQ(panel->resultLine()->text(), std::nullopt);
}

// Walks each outcome through a busy snapshot and then an idle one. The message may appear only
// after the second, so that it does not compete with a check still running.
TEST_F(CoachPatchWidgetTest, OutcomeMessagesWaitForTheServiceToSettle)
{
    open();
    struct Case {
        CoachPatchCheckOutcome outcome;
        std::optional<QString> lastError;
        QString text;
        bool error;
    };
    // A failed check prefers the service's own error and falls back to a general line without one;
    // `notChecked` with no text has a fallback too. The last field picks the colour: a check that
    // could not be made is a plain notice, while a coach that needs a restart counts as an error.
    const Case cases[] = {
        {CoachPatchCheckOutcome::upToDate, std::nullopt, "The coach is on the latest patch", false},
        {CoachPatchCheckOutcome::updated, std::nullopt, "New coach patch downloaded and applied", false},
        {CoachPatchCheckOutcome::unauthorized, std::nullopt, "Coach needs a restart to accept updates", true},
        {CoachPatchCheckOutcome::failed, QString("Patch check timed out"), "Patch check timed out", true},
        {CoachPatchCheckOutcome::failed, std::nullopt, "The patch check failed. Try again.", true},
        {CoachPatchCheckOutcome::notChecked, std::nullopt, "The coach could not check for patches right now.",
         false},
    };
    for (const Case &c : cases) {
        Snapshot s = withState();
        s.checkOutcome = c.outcome;
        s.lastError = c.lastError;
        s.state = CoachPatchState::checking; // busy: not yet
        service->setSnapshotForTesting(s);
        test::drainEvents();
        // Still unconsumed while busy, so the outcome is kept for later and not lost.
        EXPECT_EQ(service->checkOutcome(), c.outcome);
        s.state = CoachPatchState::idle;
        service->setSnapshotForTesting(s);
        test::drainEvents();
        EXPECT_EQ(panel->resultLine()->text(), c.text);
        EXPECT_EQ(panel->resultLine()->color(), c.error ? palette::danger : palette::textSecondary);
        // Consumed once shown, which lets the next case start without a leftover.
        EXPECT_EQ(service->checkOutcome(), CoachPatchCheckOutcome::none);
    }
}

TEST_F(CoachPatchWidgetTest, TheSwitchAsksFirstAndIgnoresTheTrackInUse)
{
    open();
    Snapshot s = withState();
    // With production assumed, asking for "off" requests the track already in use, so no dialog
    // may open.
    s.env.reset(); // unknown counts as production
    service->setSnapshotForTesting(s);
    emit panel->betaSwitch()->toggleRequested(false);
    test::drainEvents();
    EXPECT_EQ(window->findChild<DialogRoute *>(), nullptr);

    // Asking for "on" would change the track, so a confirmation has to come first. The signal is
    // emitted directly, which tests the panel's handling apart from the switch's own click logic.
    emit panel->betaSwitch()->toggleRequested(true);
    test::drainEvents();
    auto *route = window->findChild<DialogRoute *>();
    ASSERT_NE(route, nullptr);
    auto *confirm = route->findChild<CustomButton *>(QStringLiteral("settings-confirm-confirm"));
    auto *cancel = route->findChild<CustomButton *>(QStringLiteral("settings-confirm-cancel"));
    ASSERT_TRUE(confirm && cancel);
    EXPECT_EQ(confirm->text(), "Continue");
    // The title is found by scanning the dialog's texts, so the check does not depend on where it
    // sits.
    bool sawTitle = false;
    for (StyledText *text : route->findChildren<StyledText *>())
        sawTitle = sawTitle || text->text() == "Switch the coach to beta patches?";
    EXPECT_TRUE(sawTitle);
    cancel->activate();
    test::drainEvents();
    // After cancelling, the service is still idle and the switch still off: it shows the service's
    // track and not the last request.
    EXPECT_EQ(service->state(), CoachPatchState::idle);
    EXPECT_FALSE(panel->betaSwitch()->isOn());
}

} // namespace
