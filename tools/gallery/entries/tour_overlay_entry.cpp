// The guided tour over the real main layout of a signed-in user: the welcome card, a stop whose
// hole sits on a tab, and the action-driven stop on the app bar's Start Coached Session button.
#include "../gallery_registry.h"
#include "first_frames.h"

#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "core/navigation/router_config.h"
#include "core/services/coach/coach_lifecycle_notifier.h"
#include "core/services/coach/coach_updater_service.h"
#include "core/tour/tour_copy.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/main_layout/main_layout_screen.h"
#include "presentation/screens/root/router_view.h"
#include "presentation/screens/root/screen_registry.h"
#include "presentation/widgets/tour/tour_overlay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

class TourWindowHost final : public QWidget {
public:
    explicit TourWindowHost(int stop)
    {
        if (!TourCopy::isLoaded())
            TourCopy::load(nullptr, [](const std::exception_ptr &) {});
        AppRouter::Config config;
        config.routes = RouterConfig::routes();
        config.initialLocation = QStringLiteral("/game-analysis");
        m_router = new AppRouter(config, this);
        m_history = new NavigationHistory(this);
        m_history->attach(m_router);
        m_performance = new PerformanceProvider;
        m_performance->setParent(this);
        m_profile = new ProfileProvider(*m_performance);
        m_profile->setParent(this);
        m_profile->updateAuth(QStringLiteral("token"), true, QStringLiteral("76561198000000001"));
        m_goals = new GoalSettingProvider;
        m_goals->setParent(this);
        m_games = new GameAnalysisProvider;
        m_games->setParent(this);
        m_updater = new CoachUpdaterService;
        m_updater->setParent(this);
        m_tour = new TourProvider(nullptr, [](const QString &, const QVariantMap &) {});
        m_tour->setParent(this);
        m_coach = new CoachLifecycleNotifier(this);
        m_coach->set(CoachLifecycle::ready, std::nullopt);
        m_goals->setBackendReady(true);
        m_profile->setCheckAnswer(1, false);
        m_tour->maybeStart();
        for (int i = 0; i < stop; ++i)
            m_tour->next();

        m_screens.setShell([this](QWidget *child) {
            MainLayoutServices s;
            s.router = m_router;
            s.history = m_history;
            s.goalSetting = m_goals;
            s.profile = m_profile;
            s.coachUpdater = m_updater;
            s.performance = m_performance;
            s.gameAnalysis = m_games;
            s.tour = m_tour;
            s.appBar.profile = m_profile;
            s.appBar.performance = m_performance;
            s.appBar.coachLifecycle = m_coach;
            s.appBar.tour = m_tour;
            s.tourOverlay = [this]() -> QWidget * {
                TourOverlayServices overlay;
                overlay.tour = m_tour;
                overlay.go = [](const QString &) {};
                return new TourOverlay(std::move(overlay));
            };
            return new MainLayoutScreen(child, std::move(s));
        });
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new RouterView(*m_router, m_screens, this), 1);
    }

private:
    ScreenRegistry m_screens;
    AppRouter *m_router;
    NavigationHistory *m_history;
    PerformanceProvider *m_performance;
    ProfileProvider *m_profile;
    GoalSettingProvider *m_goals;
    GameAnalysisProvider *m_games;
    CoachUpdaterService *m_updater;
    TourProvider *m_tour;
    CoachLifecycleNotifier *m_coach;
};

// The overlay finds its anchors over a few event-loop turns (wait, scroll, build): run them here,
// at the size of the picture, so the one turn the gallery gives it is enough.
void settle(QWidget *host, QSize size)
{
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->resize(size);
    host->show();
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 400) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    waitForFirstFrames(host);
}

const struct {
    const char *name;
    const char *description;
    int stop;
} kStops[]{
    {"tour_welcome", "Tour: the welcome card over the main layout", 0},
    {"tour_stop_tab", "Tour: stop 1, the hole on the Performance Profile tab with the card below", 1},
    {"tour_stop_action", "Tour: stop 6, the action-driven Start Coached Session stop (Skip only)", 6},
};

const bool kRegistered = [] {
    for (const auto &row : kStops) {
        const int stop = row.stop;
        const QSize size(1440, 900);
        Registration({row.name, row.description, {size}, [stop, size] {
                          auto host = std::make_unique<TourWindowHost>(stop);
                          settle(host.get(), size);
                          return host;
                      }});
    }
    return true;
}();

} // namespace
} // namespace kestrevan::gallery
