/*
 * Drives the app bar with real mouse clicks and checks its layout, navigation, event logging, tour
 * and menu. The services handed to the bar write each navigation or log call as a string into one
 * shared list, so a single comparison checks which calls were made and in what order. Tests call
 * showBar first, since it creates the wrapper and bar that the finders and clicks work on. Work
 * the bar posts to the event loop shows up after drainEvents, and menu closing also needs the
 * animation time advanced.
 */
#include "presentation/widgets/shell/app_bar.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/ui_scale.h"
#include "core/tour/tour_stops.h"
#include "presentation/providers/coached_session_cue.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/common/responsive_wrapper.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/shell/profile_menu.h"
#include "presentation/widgets/shell/settings_gear_button.h"

#include "../motion/motion_test_fixture.h"
#include "wait.h"

#include <QLayout>
#include <QTest>

using namespace kestrevan;

namespace {

// The bar over recorded services, in a responsive wrapper of a chosen width.
class AppBarTest : public test::MotionTest {
protected:
    // The lambdas capture the fixture and the pointers lead to its members, so the bar must not
    // use these services after the fixture is gone.
    AppBarServices services()
    {
        AppBarServices s;
        s.go = [this](const QString &location) { calls << "go " + location; };
        s.goHome = [this] { calls << QStringLiteral("home"); };
        s.logEvent = [this](const QString &name) { calls << "event " + name; };
        s.profile = &profile;
        s.performance = &performance;
        s.tour = &tour;
        s.coachedSessionCue = &cue;
        return s;
    }

    // A bar in a wrapper `width` px wide, shown.
    CustomAppBar *showBar(int width, bool logoOnly = false)
    {
        auto *content = new QWidget;
        bar = new CustomAppBar(services(), logoOnly, content);
        wrapper = std::make_unique<ResponsiveWrapper>(content);
        wrapper->resize(width, 900);
        wrapper->show();
        // The bar is sized by hand to the full width and its own hinted height. The drain then
        // lets pending layout and resize events finish before a test reads geometry.
        bar->resize(width, bar->sizeHint().height());
        test::drainEvents();
        return bar;
    }

    // Searches the bar's whole subtree and returns null when nothing matches, which the logo-only
    // test relies on.
    template <typename T> T *find(const QString &name = {}) const { return bar->findChild<T *>(name); }

    static void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    QStringList calls;
    PerformanceProvider performance;
    // Takes a reference to performance, so performance has to be declared above it.
    ProfileProvider profile{performance};
    TourProvider tour{nullptr, [](const QString &, const QVariantMap &) {}};
    CoachedSessionCue cue;
    // Declared after the providers and therefore destroyed before them, while the objects the bar
    // points to still exist.
    std::unique_ptr<ResponsiveWrapper> wrapper;
    CustomAppBar *bar = nullptr;
};

// The exact list also shows that a click on the logo logs no event.
TEST_F(AppBarTest, LogoOnlyShowsTheLogoWhichStillLeadsHome)
{
    showBar(1440, true);
    EXPECT_EQ(find<CoachCalloutsButton>(), nullptr);
    EXPECT_EQ(find<StartCoachedSessionButton>(), nullptr);
    EXPECT_EQ(find<AppBarRightSection>(), nullptr);
    click(find<AppBarLeftSection>());
    EXPECT_EQ(calls, QStringList{"home"});
}

TEST_F(AppBarTest, HeightGutterAndOrderFollowTheUnits)
{
    showBar(1440);
    EXPECT_EQ(bar->height(), qRound(AppDimensions::appBarHeight()));
    // The gutter is a design value scaled by the current UI scale and then rounded, so the
    // expected margins go through the same steps.
    const int gutter = qRound(UiScale::instance().scaleWidth(CustomAppBar::kGutter));
    EXPECT_EQ(bar->layout()->contentsMargins(), QMargins(gutter, 0, gutter, 0));
    const int logo = find<AppBarLeftSection>()->geometry().left();
    const int callouts = find<CoachCalloutsButton>()->geometry().left();
    const int start = find<StartCoachedSessionButton>()->geometry().left();
    const int right = find<AppBarRightSection>()->geometry().left();
    EXPECT_EQ(logo, gutter);
    EXPECT_LT(logo, callouts);
    EXPECT_LT(callouts, start);
    EXPECT_LT(start, right);
    // QRect::right() is left + width - 1, hence the final -1. With a width of 1440 and a gutter of
    // 20, say, the last pixel would be 1419.
    EXPECT_EQ(find<AppBarRightSection>()->geometry().right(), bar->width() - gutter - 1);
}

// The callouts button logs before it navigates, while the settings gear navigates without logging.
TEST_F(AppBarTest, ButtonsLogAndNavigate)
{
    showBar(1440);
    click(find<CoachCalloutsButton>()->button());
    click(find<SettingsGearButton>());
    EXPECT_EQ(calls, (QStringList{"event b_coachcallouts_appbar", "go /settings/coach-callouts", "go /settings"}));
}

TEST_F(AppBarTest, StartCoachedSessionCuesNavigatesAndMovesTheTourOnlyAtItsStop)
{
    showBar(1440);
    // The bar registers this button as the tour's anchor, so the tour can find it.
    EXPECT_EQ(tour.anchors().element(PpTour::startCoachedSession()), find<StartCoachedSessionButton>());
    struct Row {
        const char *name;
        int stop; // -1: no tour
        int stopAfter;
    };
    // The row without a tour has to come first: the rows share one provider, and the later rows
    // leave the tour running.
    const Row rows[] = {{"no tour running", -1, -1}, {"tour at stop 5", 5, 5}, {"tour at stop 6", 6, 7}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        calls.clear();
        if (row.stop >= 0) {
            tour.replay();
            // Steps forward one stop at a time until the wanted one is reached.
            while (tour.stopIndex() < row.stop)
                tour.next();
        }
        // The cue counts up across rows, so each row compares with the value just before its
        // click.
        const int requests = cue.value();
        click(find<StartCoachedSessionButton>()->button());
        EXPECT_EQ(calls, (QStringList{"event b_startcoachedsession_pp", "go /goals"}));
        EXPECT_EQ(cue.value(), requests + 1);
        if (row.stop < 0) {
            test::drainEvents();
            EXPECT_FALSE(tour.isActive());
            continue;
        }
        EXPECT_EQ(tour.stopIndex(), row.stop); // not before the next turn of the event loop
        test::drainEvents();
        // At stop 6 the click moves the tour on to 7; at stop 5 the same click leaves it at 5.
        EXPECT_EQ(tour.stopIndex(), row.stopAfter);
    }
}

// The same two widgets change form when the wrapper gets wider, so the pointers taken at 1100 are
// still used at 1440.
TEST_F(AppBarTest, BelowTheDesktopBreakpointTheActionsShrink)
{
    showBar(1100);
    auto *callouts = find<CoachCalloutsButton>();
    auto *start = find<StartCoachedSessionButton>();
    ASSERT_TRUE(callouts->isCompact());
    EXPECT_EQ(callouts->button()->size(), QSize(36, 36));
    // The compact button is a 36 pixel square around an icon, so the tooltip and accessible name
    // carry its label.
    EXPECT_EQ(callouts->button()->toolTip(), "Coach callouts");
    EXPECT_EQ(callouts->button()->accessibleName(), "Coach callouts");
    auto *icon = callouts->button()->findChild<CalloutIcon *>();
    ASSERT_NE(icon, nullptr) << "the compact form draws the callouts icon";
    EXPECT_EQ(icon->icon(), callout_icons::recordVoiceOverOutlined);
    EXPECT_EQ(icon->size(), QSize(20, 20));
    EXPECT_TRUE(start->isCompact());
    const int smallHeight = start->button()->height();

    // Just the wrapper is resized here; the actions pick up the new width after the drain.
    wrapper->resize(1440, 900);
    test::drainEvents();
    EXPECT_FALSE(callouts->isCompact());
    EXPECT_FALSE(start->isCompact());
    EXPECT_GT(start->button()->height(), smallHeight);
    EXPECT_GT(callouts->button()->width(), 36);

    click(callouts->button());
    EXPECT_EQ(calls, (QStringList{"event b_coachcallouts_appbar", "go /settings/coach-callouts"}));
}

TEST_F(AppBarTest, TheProfileMenuOpensTheProfileOrAsksBeforeLoggingOut)
{
    showBar(1440);
    auto *menu = find<ProfileMenuButton>();
    ASSERT_NE(menu, nullptr);
    auto choose = [&](const QString &id) {
        menu->open();
        test::drainEvents();
        // The row is looked up under the menu's route, which holds the open menu, and not under
        // the bar.
        auto *row = menu->route()->findChild<ProfileMenuRow *>(ProfileMenuButton::entryKey(id));
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
        // Runs the clock 16 ms past the closing time so the close animation is over before the
        // next choice opens the menu again.
        advance(int(ProfileMenuRoute::kCloseDuration.count()) + 16);
        test::drainEvents();
    };

    choose(QStringLiteral("profile"));
    EXPECT_EQ(calls, QStringList{"go /profile"});
    EXPECT_EQ(wrapper->findChild<CustomDialog *>("logOut.dialog"), nullptr);

    choose(QStringLiteral("logout"));
    // The list is unchanged from the first choice: picking logout navigates nowhere and just
    // raises the dialog, which is found under the wrapper.
    EXPECT_EQ(calls, QStringList{"go /profile"});
    EXPECT_NE(wrapper->findChild<CustomDialog *>("logOut.dialog"), nullptr);
}

} // namespace
