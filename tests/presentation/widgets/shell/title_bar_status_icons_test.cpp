/*
 * Checks the coach and update icons at the right of the title bar, from the bare decision rules up
 * to clicks, menus and the update card. The rule test calls decideCoachIcon with hand-made inputs
 * and needs no widget. The fixture tests build a TitleBarCoachIcon on a real notifier and updater,
 * change those sources, and read back the button, tooltip, label and menu. The update icon is
 * tested inside a whole WindowChrome, because its card is placed relative to the window. Time
 * moves only through advance(), so expiry and exit animations can be checked to the millisecond.
 */
#include "presentation/widgets/shell/title_bar_status_icons.h"

#include "../motion/motion_test_fixture.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/status/coach_lifecycle_notifier.h"
#include "core/theme/palette.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/shell/title_bar.h"
#include "presentation/widgets/shell/title_bar_button.h"
#include "presentation/widgets/update/update_popover.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevan;
using U = CoachUpdaterState;
using Lc = CoachLifecycle;
using C = CoachRecoveryCause;

namespace {

// Grey marks normal operation and running installs; amber marks a coach in trouble, a failed
// update, or an update waiting for the user's choice.
constexpr QRgb kGrey = palette::textTertiary;
constexpr QRgb kAmber = palette::caution;

// Warm-up counts of 12 out of 40 and 40 out of 40. The rules below treat the finished one as no
// warm-up at all, so both are needed.
const VoiceWarmupProgress kWarming(QStringLiteral("synthesising"), 12, 40);
const VoiceWarmupProgress kWarmed(QStringLiteral("done"), 40, 40);

// Fills only the three inputs that choose most rules. Progress, versions, error text, warm-up and
// the retry flag keep their defaults unless a row changes them.
CoachIconInputs iconInputs(U updater, Lc lifecycle, std::optional<C> cause = std::nullopt)
{
    CoachIconInputs in;
    in.updater = updater;
    in.lifecycle = lifecycle;
    in.cause = cause;
    return in;
}

// The coach's sources, real notifier and updater, with a retry the test counts.
struct CoachFixture {
    // The icon gets plain pointers to these two, so the fixture has to outlive it. In the tests
    // the icon is a local of the test body and is destroyed before the fixture's members.
    CoachLifecycleNotifier lifecycle;
    CoachUpdaterService updater;
    std::optional<VoiceWarmupProgress> warmup;
    // Holds a single callback: a second subscriber would replace the first, so use one icon per
    // fixture.
    std::function<void()> warmupChanged;
    bool canRetry = false;
    int retries = 0;

    // Stores the new value before calling back, because a listener reads it through the warmup
    // getter and would otherwise see the old progress.
    void setWarmup(std::optional<VoiceWarmupProgress> progress)
    {
        warmup = std::move(progress);
        if (warmupChanged)
            warmupChanged();
    }

    // The lambdas capture this and read the members when called, so a test can change canRetry or
    // warmup after the icon is built. The fixture must therefore stay at the same address while an
    // icon uses these sources.
    TitleBarCoachSources sources()
    {
        TitleBarCoachSources s;
        s.lifecycle = &lifecycle;
        s.updater = &updater;
        s.warmup = [this] { return warmup; };
        // The QObject argument is ignored, so nothing removes the callback when the subscriber
        // goes. Call setWarmup only while the icon exists.
        s.subscribeWarmup = [this](QObject *, std::function<void()> onChange) { warmupChanged = std::move(onChange); };
        s.canRetry = [this] { return canRetry; };
        s.retry = [this] { ++retries; };
        return s;
    }
};

class StatusIconsTest : public test::MotionTest {
protected:
    // Instant mode keeps animations out of tests that check states. The test of the card's exit
    // turns it off again, since there the running time is what matters.
    StatusIconsTest() { AnimationTicker::setInstant(true); }

    CoachFixture coach;
    UpdateService updates;
};

} // namespace

// Each row pairs a set of inputs with the number of the rule expected to win and with what the
// icon then shows. Checking the number as well as the tooltip catches a right text that came from
// the wrong rule.
TEST(TitleBarCoachIconRules, TheFirstRuleThatHoldsDecides)
{
    struct Row {
        const char *what;
        CoachIconInputs in;
        // Number of the expected rule; where several could apply, the lower one wins.
        int row;
        CoachIconKind kind;
        QRgb color;
        QString tooltip;
    };
    // Takes the inputs by value, so the change touches a copy and rows can't affect one another.
    auto with = [](CoachIconInputs in, auto change) {
        change(in);
        return in;
    };
    const QString installing = QStringLiteral("Installing Coach update (this can take a few minutes)…");
    // The conflicting rows fix the precedence: an install step (1) beats reconnecting (2), which
    // beats a download (8), and a degraded coach (4) beats a failed update (11). Rules 5 to 7
    // appear only with an updater that is idle, up to date, checking or has a fetch error. That is
    // why a ready coach with a running download gives 8 and not 7. Percentages are rounded to
    // whole numbers: 0.004 gives 0% and 0.416 gives 42%.
    const Row rows[] = {
        {"stopped coach, idle updater", iconInputs(U::idle, Lc::stopped), 5, CoachIconKind::none, 0, {}},
        {"starting coach, up to date", iconInputs(U::upToDate, Lc::starting), 5, CoachIconKind::none, 0, {}},
        {"ready", iconInputs(U::checking, Lc::ready), 7, CoachIconKind::plain, kGrey, "Coach connected"},
        {"ready after a fetch error", iconInputs(U::fetchError, Lc::ready), 7, CoachIconKind::plain, kGrey, "Coach connected"},
        {"ready, warm-up done", with(iconInputs(U::idle, Lc::ready), [](auto &in) { in.warmup = kWarmed; }), 7,
         CoachIconKind::plain, kGrey, "Coach connected"},
        {"ready, warming up", with(iconInputs(U::idle, Lc::ready), [](auto &in) { in.warmup = kWarming; }), 6,
         CoachIconKind::warmup, kGrey, kWarming.tooltip()},
        {"reconnecting, hung", iconInputs(U::idle, Lc::reconnecting, C::hung), 2, CoachIconKind::plain, kAmber,
         "Coach not responding: reconnecting…"},
        {"reconnecting, crashed", iconInputs(U::idle, Lc::reconnecting, C::crashed), 2, CoachIconKind::plain, kAmber,
         "Coach stopped: reconnecting…"},
        {"reconnecting, no cause", iconInputs(U::idle, Lc::reconnecting), 2, CoachIconKind::plain, kAmber,
         "Coach stopped: reconnecting…"},
        {"reconnecting, won't start", iconInputs(U::idle, Lc::reconnecting, C::wontStart), 2, CoachIconKind::plain, kAmber,
         "Coach restarting…"},
        {"reconnecting, won't launch", iconInputs(U::idle, Lc::reconnecting, C::wontLaunch), 2, CoachIconKind::plain,
         kAmber, "Coach restarting…"},
        {"reconnecting, plugin loop", iconInputs(U::idle, Lc::reconnecting, C::pluginLoop), 2, CoachIconKind::plain,
         kAmber, "Coach restarting…"},
        {"reconnecting outranks a download", iconInputs(U::downloading, Lc::reconnecting, C::hung), 2,
         CoachIconKind::plain, kAmber, "Coach not responding: reconnecting…"},
        {"degraded, retry offered", with(iconInputs(U::idle, Lc::degraded, C::crashed), [](auto &in) { in.canRetry = true; }),
         3, CoachIconKind::plain, kAmber, "Coach unavailable: automatic restart is paused. Click to retry."},
        {"degraded, no retry", iconInputs(U::idle, Lc::degraded, C::crashed), 4, CoachIconKind::plain, kAmber,
         "Coach unavailable. Restart Kestrevan to try again."},
        {"degraded outranks a failed update", iconInputs(U::downloadFailed, Lc::degraded), 4, CoachIconKind::plain, kAmber,
         "Coach unavailable. Restart Kestrevan to try again."},
        {"install step while reconnecting", iconInputs(U::swappingBinaries, Lc::reconnecting, C::crashed), 1,
         CoachIconKind::plain, kGrey, installing},
        {"install step while degraded", iconInputs(U::startingNewCoach, Lc::degraded), 1, CoachIconKind::plain, kGrey,
         installing},
        {"snapshotting", iconInputs(U::snapshottingSettings, Lc::stopped), 1, CoachIconKind::plain, kGrey, installing},
        {"stopping the old coach", iconInputs(U::stoppingOldCoach, Lc::ready), 1, CoachIconKind::plain, kGrey, installing},
        {"applying settings", iconInputs(U::applyingSettings, Lc::ready), 1, CoachIconKind::plain, kGrey, installing},
        {"update available, no progress", iconInputs(U::updateAvailable, Lc::stopped), 8, CoachIconKind::plain, kGrey,
         "Coach update preparing…"},
        {"downloading at 0.4 %", with(iconInputs(U::downloading, Lc::ready), [](auto &in) { in.progress = 0.004; }), 8,
         CoachIconKind::plain, kGrey, "Coach update downloading (0%)"},
        {"downloading at 41.6 %", with(iconInputs(U::downloading, Lc::ready), [](auto &in) { in.progress = 0.416; }), 8,
         CoachIconKind::plain, kGrey, "Coach update downloading (42%)"},
        {"verifying at 100 %", with(iconInputs(U::verifying, Lc::ready), [](auto &in) { in.progress = 1.0; }), 8,
         CoachIconKind::plain, kGrey, "Coach update downloading (100%)"},
        {"extracting", iconInputs(U::extracting, Lc::ready), 8, CoachIconKind::plain, kGrey, "Coach update preparing…"},
        {"smoke check", iconInputs(U::smokeChecking, Lc::ready), 8, CoachIconKind::plain, kGrey, "Coach update preparing…"},
        {"ready to install, version", with(iconInputs(U::readyToInstall, Lc::ready), [](auto &in) { in.updateVersion = "2.1.0"; }),
         9, CoachIconKind::readyToInstall, kAmber, "Coach update v2.1.0 ready: click to install or defer"},
        {"ready to install, no version", iconInputs(U::readyToInstall, Lc::stopped), 9, CoachIconKind::readyToInstall, kAmber,
         "Coach update ready: click to install or defer"},
        {"install completed", with(iconInputs(U::installCompleted, Lc::ready), [](auto &in) { in.installedVersion = "2.1.0"; }),
         10, CoachIconKind::completed, kGrey, "Coach updated to v2.1.0"},
        {"download failed", with(iconInputs(U::downloadFailed, Lc::ready), [](auto &in) { in.lastError = "disk full"; }), 11,
         CoachIconKind::plain, kAmber, "Coach update failed: disk full\n(Will retry on next app launch.)"},
        {"rolled back, no error", iconInputs(U::installRolledBack, Lc::ready), 11, CoachIconKind::plain, kAmber,
         "Coach update failed: Coach update failed\n(Will retry on next app launch.)"},
        {"corrupted", iconInputs(U::installCorrupted, Lc::stopped), 11, CoachIconKind::plain, kAmber,
         "Coach update failed: Coach update failed\n(Will retry on next app launch.)"},
    };
    // Uses EXPECT and prints the row's description, so one run lists the wrong rows by name
    // instead of stopping at the first.
    for (const Row &row : rows) {
        const CoachIconDecision d = decideCoachIcon(row.in);
        EXPECT_EQ(d.row, row.row) << row.what;
        EXPECT_EQ(d.kind, row.kind) << row.what;
        // Rows without an icon carry only placeholders for colour and tooltip, so these are not
        // compared.
        if (row.kind != CoachIconKind::none) {
            EXPECT_EQ(d.color, row.color) << row.what;
            EXPECT_EQ(d.tooltip, row.tooltip) << row.what;
        }
        // Rule 3 alone makes a click retry. Rule 4 is the same degraded coach with no retry on
        // offer, and must not claim one.
        EXPECT_EQ(d.retries, row.row == 3) << row.what;
    }
    EXPECT_EQ(decideCoachIcon(with(iconInputs(U::idle, Lc::ready), [](auto &in) { in.warmup = kWarming; })).warmupLabel,
              kWarming.label());
    // A missing version becomes a question mark in the menu text, while the tooltip of rule 9
    // leaves the version out altogether.
    EXPECT_EQ(coachInstallNowLabel(std::nullopt), QStringLiteral("Install Coach update v? now"));
    EXPECT_EQ(coachInstallNowLabel(QStringLiteral("2.1.0")), QStringLiteral("Install Coach update v2.1.0 now"));
}

// Drives one icon through nothing, ready, warming up, downloading and back to nothing, changing
// only its sources. The button is fetched again after each change, because it is null whenever
// there is nothing to show.
TEST_F(StatusIconsTest, TheIconFollowsItsSourcesAndTakesNoSpaceWhenThereIsNothingToSay)
{
    TitleBarCoachIcon icon(coach.sources());
    EXPECT_EQ(icon.sizeHint(), QSize(0, 0));
    EXPECT_EQ(icon.button(), nullptr);

    coach.lifecycle.set(Lc::ready);
    ASSERT_NE(icon.button(), nullptr);
    EXPECT_EQ(icon.button()->toolTip(), QStringLiteral("Coach connected"));
    EXPECT_EQ(icon.button()->objectName(), QStringLiteral("titleBar.coach"));
    EXPECT_EQ(icon.sizeHint().width(), 40);
    // Kept to compare later: the same pointer after the warm-up starts means the entrance was not
    // rebuilt, so it can't play a second time.
    TitleBarStatusEntrance *entrance = icon.entrance();

    // The warm-up shows its count before the button; the same entrance stays.
    coach.setWarmup(kWarming);
    ASSERT_NE(icon.warmupLabel(), nullptr);
    EXPECT_EQ(icon.warmupLabel()->objectName(), QStringLiteral("titleBar.coach.voiceWarmup"));
    EXPECT_EQ(icon.button()->toolTip(), kWarming.tooltip());
    EXPECT_EQ(icon.entrance(), entrance);

    // The progress is set before the state, so 0.5 is already there when the download begins. The
    // warm-up is still at 12 of 40, yet its label must go, because a download takes the icon over
    // from a ready coach.
    coach.updater.setDownloadForTesting(0.5, 0, 0);
    coach.updater.setStateForTesting(U::downloading);
    EXPECT_EQ(icon.warmupLabel(), nullptr);
    EXPECT_EQ(icon.button()->toolTip(), QStringLiteral("Coach update downloading (50%)"));

    // Both sources have to fall quiet. With the updater idle but the coach still ready, the icon
    // would go back to the warm-up.
    coach.updater.setStateForTesting(U::idle);
    coach.lifecycle.set(Lc::stopped);
    EXPECT_EQ(icon.button(), nullptr);
    EXPECT_EQ(icon.entrance(), nullptr);
}

// Covers the two kinds of degraded coach, rules 3 and 4, with real clicks. Both look alike in
// amber, so only the retry count tells them apart.
TEST_F(StatusIconsTest, ADegradedCoachRetriesOnAClickOnlyWhenARetryIsOffered)
{
    TitleBarCoachIcon icon(coach.sources());
    coach.canRetry = true;
    coach.lifecycle.set(Lc::degraded, C::crashed);
    ASSERT_NE(icon.button(), nullptr);
    QTest::mouseClick(icon.button(), Qt::LeftButton);
    EXPECT_EQ(coach.retries, 1);

    // The flag has no change signal of its own, so it is switched before the next lifecycle
    // change, which also brings a new cause.
    coach.canRetry = false;
    coach.lifecycle.set(Lc::degraded, C::wontLaunch);
    ASSERT_NE(icon.button(), nullptr);
    // Drawn enabled, in amber, and a click does nothing.
    EXPECT_TRUE(icon.button()->isEnabled());
    EXPECT_EQ(icon.button()->glyphColor().rgba(), kAmber);
    QTest::mouseClick(icon.button(), Qt::LeftButton);
    // Still 1 from the first click; a 2 would mean that the click got through without an offer.
    EXPECT_EQ(coach.retries, 1);
}

// The updater stays in installCompleted throughout, so the end of the message has to come from the
// icon's own timing and not from a state change.
TEST_F(StatusIconsTest, AFinishedUpdateNamesItsVersionForEightSeconds)
{
    TitleBarCoachIcon icon(coach.sources());
    // Set before the state changes, so that the tooltip can name the version from the start.
    coach.updater.setInstalledVersionForTesting(QStringLiteral("2.1.0"));
    coach.lifecycle.set(Lc::ready);
    coach.updater.setStateForTesting(U::installCompleted);
    ASSERT_NE(icon.button(), nullptr);
    EXPECT_EQ(icon.button()->toolTip(), QStringLiteral("Coach updated to v2.1.0"));
    // One millisecond short of the limit; the advance(1) further down reaches exactly 8000 and
    // ends the message.
    advance(7999);
    EXPECT_EQ(icon.button()->toolTip(), QStringLiteral("Coach updated to v2.1.0"));
    advance(1);
    EXPECT_EQ(icon.button()->toolTip(), QStringLiteral("Coach connected"));

    // Something else in between: a later completion starts a fresh 8 s, and without a ready
    // coach the icon goes when they are over.
    coach.lifecycle.set(Lc::reconnecting, C::crashed);
    EXPECT_EQ(icon.button()->toolTip(), QStringLiteral("Coach stopped: reconnecting…"));
    // A starting coach has no icon of its own, so the completed update is on top again and its
    // time starts anew.
    coach.lifecycle.set(Lc::starting);
    advance(3000);
    ASSERT_NE(icon.button(), nullptr);
    EXPECT_EQ(icon.button()->toolTip(), QStringLiteral("Coach updated to v2.1.0"));
    // Together with the 3000 above this makes 11000 ms, well past the fresh 8000. The coach is
    // only starting, so no "connected" icon takes over and the button goes.
    advance(8000);
    EXPECT_EQ(icon.button(), nullptr);
}

// Clicks open and close the same menu, and its two actions reach the updater as a forced install
// and as a deferral.
TEST_F(StatusIconsTest, AReadyUpdateOpensAMenuToInstallNowOrAtTheNextLaunch)
{
    TitleBarCoachIcon icon(coach.sources());
    // The menu's visibility is checked below, so the icon itself is put on screen first.
    icon.show();
    coach.updater.setStateForTesting(U::readyToInstall);
    ASSERT_NE(icon.button(), nullptr);
    EXPECT_EQ(icon.button()->glyphColor().rgba(), kAmber);
    QTest::mouseClick(icon.button(), Qt::LeftButton);
    QMenu *menu = icon.installMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // These action pointers are used again after the menu is closed and reopened. The menu must
    // therefore relabel its actions in place; creating new ones would leave this list pointing at
    // the old.
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Install Coach update v? now"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Install on next app launch"));
    QTest::mouseClick(icon.button(), Qt::LeftButton);
    EXPECT_FALSE(menu->isVisible());

    // The version changes while the menu is closed; the next opening has to show 2.2.0 in place of
    // the question mark.
    coach.updater.setUpdateVersionForTesting(QStringLiteral("2.2.0"));
    QTest::mouseClick(icon.button(), Qt::LeftButton);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Install Coach update v2.2.0 now"));
    // Triggered directly instead of by a click in the menu, so the result doesn't depend on where
    // the entry is drawn.
    actions[0]->trigger();
    EXPECT_EQ(coach.updater.forcedInstallAttempts(), 1);
    actions[1]->trigger();
    EXPECT_TRUE(coach.updater.isInstallDeferred());
}

// Follows the update icon and its card through opening, the three ways a user can close it, and
// the update going away under an open card. A real window is needed, since the positions are
// measured in its coordinates.
TEST_F(StatusIconsTest, TheUpdateIconShowsWhileAnUpdateIsReadyAndTogglesItsCard)
{
    auto *content = new QWidget;
    WindowChrome chrome(content, new TitleBar(TitleBarServices{.updates = {&updates, nullptr}}));
    chrome.resize(1440, 900);
    chrome.show();
    TitleBarUpdateIcon *icon = chrome.titleBar()->updateIcon();
    EXPECT_EQ(icon->button(), nullptr);
    EXPECT_EQ(icon->sizeHint(), QSize(0, 0));

    updates.setStateForTesting(UpdateState::ready);
    // Lets queued work finish before the button is looked up and its place in the bar is measured.
    QCoreApplication::processEvents();
    TitleBarButton *button = icon->button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Update ready: restart to apply"));
    EXPECT_EQ(button->objectName(), QStringLiteral("titleBar.update"));
    EXPECT_NE(button->dot(), nullptr);
    EXPECT_EQ(button->glyphColor().rgba(), palette::accent);
    // At the right end, left of the last 8 px.
    EXPECT_EQ(button->mapTo(&chrome, QPoint(button->width(), 0)).x(), 1440 - 8);

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(icon->isCardOpen());
    UpdatePopover *card = icon->card();
    ASSERT_NE(card, nullptr);
    // The card sits two levels below the chrome, so both corners below can be mapped into the same
    // window.
    EXPECT_EQ(card->parentWidget()->parentWidget(), &chrome);
    const QPoint iconCorner = button->mapTo(&chrome, QPoint(button->width(), button->height()));
    const QPoint cardCorner = card->mapTo(&chrome, QPoint(card->width(), 0));
    // The right edges line up and the card starts 4 px below the button: with the button ending at
    // x = 1432, the card's right edge is at 1432 too.
    EXPECT_EQ(cardCorner, iconCorner + QPoint(0, 4));
    EXPECT_EQ(card->eyebrow(), QStringLiteral("UPDATE READY"));

    // A click outside the card closes it; so does a second click on the icon.
    QTest::mouseClick(icon->cardLayer(), Qt::LeftButton, {}, QPoint(10, 500));
    EXPECT_FALSE(icon->isCardOpen());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(icon->isCardOpen());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(icon->isCardOpen());

    // "Later" puts it away too.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(icon->card(), nullptr);
    QTest::mouseClick(icon->card()->laterButton(), Qt::LeftButton);
    EXPECT_FALSE(icon->isCardOpen());

    // The update stops being ready while the card is open: card and icon go.
    QTest::mouseClick(button, Qt::LeftButton);
    // A QPointer turns null when its widget is destroyed, so it proves further down that the layer
    // was deleted and not merely hidden.
    QPointer<QWidget> layer = icon->cardLayer();
    updates.setStateForTesting(UpdateState::idle);
    EXPECT_EQ(icon->button(), nullptr);
    // Outside a running event loop, processEvents does not carry out deleteLater, so those events
    // are sent by hand. The second round catches deletions that were requested while the events in
    // between ran.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(icon->isCardOpen());
    EXPECT_TRUE(layer.isNull());
}

// Tests the card on its own, without the icon, and counts both the callback given at construction
// and those passed to closeCard.
TEST_F(StatusIconsTest, TheClosingCardPlaysItsExitOnceAndIgnoresFurtherCloses)
{
    // In instant mode there would be no time between asking for the close and its end, and
    // isClosing() could not be observed.
    AnimationTicker::setInstant(false);
    updates.setStateForTesting(UpdateState::ready);
    int closed = 0;
    int thens = 0;
    UpdatePopover card([&] { ++closed; }, nullptr, updates);
    card.show();
    card.closeCard([&] { ++thens; });
    // Asked again while the exit is running: only one of the two callbacks may run in the end.
    card.closeCard([&] { ++thens; });
    EXPECT_TRUE(card.isClosing());
    EXPECT_EQ(closed, 0);
    // 20 ms more than the exit lasts, so the final step is sure to have been taken.
    advance(int(UpdatePopover::kExitDuration.count()) + 20);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(thens, 1);
}
