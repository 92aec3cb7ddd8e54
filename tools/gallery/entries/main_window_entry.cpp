// The whole window of a signed-in user: a stand-in strip where the title bar goes, then the
// main layout around the routed page, with the coach in each of its states, and the gate's views
// (coach set-up, coach update, failed check) and the no-data page.
#include "../gallery_registry.h"
#include "first_frames.h"

#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "core/navigation/router_config.h"
#include "core/services/coach/coach_lifecycle_notifier.h"
#include "core/services/coach/coach_updater_service.h"
#include "core/theme/color_tokens.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/main_layout/main_layout_screen.h"
#include "presentation/screens/root/router_view.h"
#include "presentation/screens/root/screen_registry.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

// Where the title bar will stand: 32 px, as high as the bar.
class TitleBarSlot final : public QWidget {
public:
    TitleBarSlot()
    {
        setObjectName(QStringLiteral("titleBarSlot"));
        setFixedHeight(32);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgba(tokens::surfaceSunken)); }
};

enum class Scene { Open, SetupStatus, SetupUpdate, CheckError, NoData };

struct Variant {
    QString name;
    QString description;
    Scene scene;
    CoachLifecycle coach;
    std::optional<CoachRecoveryCause> cause;
};

class MainWindowHost final : public QWidget {
public:
    explicit MainWindowHost(const Variant &variant)
    {
        const QString steamId = QStringLiteral("76561198000000001");
        AppRouter::Config config;
        config.routes = RouterConfig::routes();
        config.initialLocation =
            variant.scene == Scene::NoData ? QStringLiteral("/performance-profile-no-data") : QStringLiteral("/game-analysis");
        m_router = new AppRouter(config, this);
        m_history = new NavigationHistory(this);
        m_history->attach(m_router);
        m_performance = new PerformanceProvider;
        m_performance->setParent(this);
        m_profile = new ProfileProvider(*m_performance);
        m_profile->setParent(this);
        m_profile->updateAuth(QStringLiteral("token"), true, steamId);
        m_goals = new GoalSettingProvider;
        m_goals->setParent(this);
        m_games = new GameAnalysisProvider;
        m_games->setParent(this);
        m_updater = new CoachUpdaterService;
        m_updater->setParent(this);
        m_tour = new TourProvider(nullptr, [](const QString &, const QVariantMap &) {});
        m_tour->setParent(this);
        m_coach = new CoachLifecycleNotifier(this);
        m_coach->set(variant.coach, variant.cause);

        switch (variant.scene) {
        case Scene::Open:
            m_goals->setBackendReady(true);
            m_profile->setCheckAnswer(1, false);
            break;
        case Scene::NoData:
            m_goals->setBackendReady(true);
            m_profile->setCheckAnswer(0, false);
            break;
        case Scene::SetupStatus:
            m_goals->setBackendStatus(QStringLiteral("Warming up the voice engine..."));
            break;
        case Scene::SetupUpdate:
            m_updater->setStateForTesting(CoachUpdaterState::downloading);
            m_updater->setDownloadForTesting(0.42, 105 * 1024 * 1024, 250 * 1024 * 1024);
            break;
        case Scene::CheckError:
            m_goals->setBackendReady(true);
            m_profile->setCheckAnswer(std::nullopt, true);
            break;
        }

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
            s.appBar.canRetryCoach = [] { return true; };
            s.appBar.retryCoach = [] {};
            return new MainLayoutScreen(child, std::move(s));
        });
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new TitleBarSlot);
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

const QList<Variant> kVariants{
    {"main_window_coach_stopped", "Main window, open layout, coach stopped", Scene::Open, CoachLifecycle::stopped, {}},
    {"main_window_coach_starting", "Main window, open layout, coach starting", Scene::Open, CoachLifecycle::starting, {}},
    {"main_window_coach_ready", "Main window, open layout, coach ready", Scene::Open, CoachLifecycle::ready, {}},
    {"main_window_coach_reconnecting", "Main window, open layout, coach reconnecting after a crash", Scene::Open,
     CoachLifecycle::reconnecting, CoachRecoveryCause::crashed},
    {"main_window_coach_degraded", "Main window, open layout, coach degraded with a retry", Scene::Open,
     CoachLifecycle::degraded, CoachRecoveryCause::wontStart},
    {"main_window_setup_status", "Main window, gate closed: the coach's start-up line", Scene::SetupStatus,
     CoachLifecycle::starting, {}},
    {"main_window_setup_update", "Main window, gate closed: a coach update downloading", Scene::SetupUpdate,
     CoachLifecycle::stopped, {}},
    {"main_window_check_error", "Main window, the public-account check failed", Scene::CheckError,
     CoachLifecycle::ready, {}},
    {"main_window_no_data", "Main window, the no-data page without tabs", Scene::NoData, CoachLifecycle::ready, {}},
};

const bool kRegistered = [] {
    for (const Variant &variant : kVariants)
        Registration({variant.name, variant.description, kWindowSizes,
                      [variant] {
                          auto host = std::make_unique<MainWindowHost>(variant);
                          waitForFirstFrames(host.get());
                          return host;
                      }});
    return true;
}();

} // namespace
} // namespace kestrevan::gallery
