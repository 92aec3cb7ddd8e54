/*
 * Checks that the guided tour's overlay sits over the whole open layout and cuts its hole around
 * the right tab. The constructor does the full start-up: it loads the tour texts, builds the
 * screen with an overlay factory, makes the coach ready and answers the check with status 1, so a
 * test begins with the tour already running. The test then steps the shared tour provider forward
 * and compares the hole with the tab's own geometry.
 */
#include "presentation/screens/main_layout/main_layout_screen.h"

#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/tour/tour_copy.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/shell/custom_tab_bar.h"
#include "presentation/widgets/shell/main_tab.h"
#include "presentation/widgets/tour/tour_overlay.h"
#include "root/router_config.h"

#include "../../widgets/motion/motion_test_fixture.h"
#include "wait.h"

using namespace kestrevan;

namespace {

// The tour's overlay in the main layout's slot, over the real tab bar.
class MainLayoutTourTest : public test::MotionTest {
protected:
    MainLayoutTourTest()
    {
        // The texts are loaded once per process and later fixtures skip this. load() answers
        // through a callback that writes to a local by reference, so the wait must finish before
        // the block ends. An error counts as an answer too.
        if (!TourCopy::isLoaded()) {
            bool answered = false;
            TourCopy::load(nullptr, [&](const std::exception_ptr &) { answered = true; });
            EXPECT_TRUE(test::waitUntil([&] { return answered; }));
        }
        AppRouter::Config config;
        config.routes = RouterConfig::routes();
        config.initialLocation = QStringLiteral("/performance-profile");
        router = std::make_unique<AppRouter>(config);
        history.attach(router.get());
        profile.updateAuth(QStringLiteral("token"), true, QStringLiteral("76561198000000001"));
        MainLayoutServices s;
        s.router = router.get();
        s.history = &history;
        s.goalSetting = &goals;
        s.profile = &profile;
        s.coachUpdater = &updater;
        s.performance = &performance;
        s.gameAnalysis = &games;
        s.tour = &tour;
        // The screen calls this factory to fill its overlay slot. The overlay shares the fixture's
        // tour provider, so tour.next() in a test moves what is drawn, and its navigation goes
        // through the same router.
        s.tourOverlay = [this]() -> QWidget * {
            TourOverlayServices overlay;
            overlay.tour = &tour;
            overlay.go = [this](const QString &location) { router->go(location); };
            return new TourOverlay(std::move(overlay));
        };
        screen = std::make_unique<MainLayoutScreen>(new QWidget, std::move(s));
        screen->resize(1440, 900);
        screen->show();
        goals.setBackendReady(true);
        profile.setCheckAnswer(1, false);
        test::drainEvents();
    }

    // tourOverlay() is the slot's widget, so the overlay itself is looked up among its children.
    TourOverlay *overlay() const { return screen->tourOverlay()->findChild<TourOverlay *>(); }

    std::unique_ptr<AppRouter> router;
    NavigationHistory history;
    GoalSettingProvider goals;
    PerformanceProvider performance;
    ProfileProvider profile{performance};
    GameAnalysisProvider games;
    CoachUpdaterService updater;
    TourProvider tour{nullptr, [](const QString &, const QVariantMap &) {}};
    std::unique_ptr<MainLayoutScreen> screen;
};

TEST_F(MainLayoutTourTest, TheTourStartsWithTheWelcomeCardAndTheTabStopsHoleTheirTabs)
{
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(tour.isActive()) << "the layout starts the tour once";
    EXPECT_EQ(overlay()->shownStop(), 0);
    ASSERT_NE(overlay()->card(), nullptr);
    EXPECT_EQ(overlay()->geometry().size(), screen->openLayout()->size());

    const struct {
        int stop;
        int tab;
    } rows[]{{1, 0}, {7, 2}, {18, 1}};
    // The stops must be listed in ascending order, because the inner loop can only step forward
    // with tour.next().
    for (const auto &row : rows) {
        SCOPED_TRACE(row.stop);
        while (tour.stopIndex() < row.stop)
            tour.next();
        test::drainEvents();
        MainTab *tab = screen->tabBar()->tab(row.tab);
        ASSERT_NE(tab, nullptr);
        // The tab and the overlay have different parents, so the tab's corner goes through global
        // coordinates into the overlay's. The hole is 2 pixels wider on each side: a tab of 100 by
        // 40 gets a hole of 104 by 44.
        const QRectF tabRect(overlay()->mapFromGlobal(tab->mapToGlobal(QPoint(0, 0))), QSizeF(tab->size()));
        ASSERT_EQ(overlay()->holeRects().size(), 1);
        EXPECT_EQ(overlay()->holeRects().first(), tabRect.adjusted(-2, -2, 2, 2));
    }
}

} // namespace
