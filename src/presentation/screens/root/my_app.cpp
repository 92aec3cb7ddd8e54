#include "presentation/screens/root/my_app.h"

#include "core/auth/auth_source.h"
#include "core/di/process_instance.h"
#include "core/di/provider_tree.h"
#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "core/services/analytics_service.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/game/game_monitor.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/services/hibernation_service.h"
#include "core/services/performance/perf_monitor.h"
#include "core/services/sentry_service.h"
#include "core/theme/color_tokens.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"
#include "core/utils/window_focus_notifier.h"
#include "platform/window_manager.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/gsi_setup_provider.h"
#include "presentation/screens/root/router_view.h"
#include "presentation/screens/root/screen_registry.h"
#include "presentation/widgets/custom/app_snack_bar.h"
#include "presentation/widgets/motion/foreground_gate_diagnostics.h"
#include "presentation/widgets/motion/initial_focus_seed.h"
#include "presentation/widgets/motion/window_hibernation_toolkit.h"
#include "presentation/widgets/shell/title_bar.h"
#include "root/app_providers.h"

#include <QDebug>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan {

MyApp::MyApp(ProviderTree &providers, Options options, QWidget *parent)
    : QWidget(parent),
      m_providers(providers),
      m_options(std::move(options)),
      m_clock(m_options.clock ? m_options.clock : &Clock::instance()),
      m_perf(m_options.perf ? m_options.perf : ProcessInstance<PerfMonitor>::find())
{
    if (!m_options.logEvent) {
        m_options.logEvent = [](const QString &event) {
            if (auto *analytics = ProcessInstance<AnalyticsService>::find())
                analytics->logEvent(event);
        };
    }
    AppQuitSequence::Hooks quitHooks = m_options.quit;
    if (!quitHooks.logEvent)
        quitHooks.logEvent = m_options.logEvent;
    if (!quitHooks.clock)
        quitHooks.clock = m_clock;
    if (!quitHooks.stopPerfMonitor && m_perf) {
        QPointer<PerfMonitor> perf = m_perf;
        quitHooks.stopPerfMonitor = [perf] { return perf ? perf->stop() : QtFuture::makeReadyFuture(); };
    }
    if (!quitHooks.destroyWindow && m_options.window) {
        QPointer<platform::WindowManager> window = m_options.window;
        quitHooks.destroyWindow = [window] {
            if (window)
                window->destroy();
        };
    }
    if (!quitHooks.steps.stopCoach) {
        quitHooks.steps.stopCoach = [this] {
            return m_goalSetting ? m_goalSetting->stopBackend() : QtFuture::makeReadyFuture();
        };
    }
    m_quit = new AppQuitSequence(std::move(quitHooks), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setAutoFillBackground(false);

    // 1–2. Lifecycle and the intercepted close.
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, &MyApp::handleLifecycleState);
    if (m_options.window) {
        connect(m_options.window, &platform::WindowManager::closeRequested, this, &MyApp::onWindowClose);
        m_options.window->setPreventClose(true);
    }
    // 3. The providers the root reads, without listening yet.
    AuthSource &auth = m_providers.read<AuthSource>();
    m_goalSetting = &m_providers.read<GoalSettingProvider>();
    m_gsiSetup = &m_providers.read<GsiSetupProvider>();
    // 4–5. The router, its view, and the navigation history following it.
    QPointer<GsiSetupProvider> gsiSetup = m_gsiSetup;
    m_router = RouterConfig::router(
        auth, *m_goalSetting, [gsiSetup] { return gsiSetup && gsiSetup->state() == GsiSetupState::Success; },
        this, m_options.router);
    const ScreenRegistry *screens = m_options.screens ? m_options.screens : &ScreenRegistry::app();
    if (m_options.mainLayout) {
        m_screens = *screens;
        m_screens.setShell([this, layout = m_options.mainLayout](QWidget *child) { return layout(child, *this); });
        screens = &m_screens;
    }
    m_view = new RouterView(*m_router, *screens, this);
    // Everything the router shows sits under the title bar, in the one window chrome.
    layout->addWidget(new WindowChrome(m_view, new TitleBar(titleBarServices()), this));
    history().attach(m_router);
    // 7–10.
    m_options.logEvent(QStringLiteral("app_start"));
    connect(m_goalSetting, &GoalSettingProvider::changed, this, &MyApp::onGoalSettingChanged);
    configureHibernation();
    startPerfMonitor();
}

MyApp::~MyApp()
{
    if (auto *hibernation = ProcessInstance<HibernationService>::find())
        hibernation->detachShell(m_hibernationToolkit.get());
}

TitleBarServices MyApp::titleBarServices()
{
    auto existing = [this](const QByteArray &key) {
        return m_providers.contains(key) ? m_providers.readObject(key) : nullptr;
    };
    TitleBarServices services;
    services.history = m_options.history;
    auto *updater = qobject_cast<CoachUpdaterService *>(existing(provider_keys::kCoachUpdaterService));
    if (auto *backend = ProcessInstance<KestrevanBackendService>::find())
        services.coach = TitleBarCoachSources::from(*backend, updater);
    else
        services.coach.updater = updater;
    services.updates.codePush = qobject_cast<UpdateService *>(existing(provider_keys::kUpdateService));
    services.updates.binary =
        qobject_cast<BinaryUpdateService *>(existing(provider_keys::kBinaryUpdateService));
    return services;
}

void MyApp::configureHibernation()
{
    auto *hibernation = ProcessInstance<HibernationService>::find();
    if (!hibernation)
        return;
    m_hibernationToolkit = std::make_unique<WindowHibernationToolkit>(window());
    hibernation->attachShell({m_options.window, m_hibernationToolkit.get()});
    if (!hibernation->isStarted()) {
        hibernation->registerPurgeTask(QStringLiteral("imageCache"), &WindowHibernationToolkit::purgeImageCaches);
        HibernationService::GameFeed feed;
        if (auto *games = ProcessInstance<GameMonitor>::find()) {
            QPointer<GameMonitor> monitor(games);
            feed.subscribe = [monitor](QObject *context, std::function<void(bool)> onChange) {
                if (monitor)
                    connect(monitor, &GameMonitor::onGameRunningChanged, context, std::move(onChange));
            };
            feed.startMonitor = [monitor] {
                if (monitor)
                    monitor->start();
            };
        }
        hibernation->start(std::move(feed));
    }
    if (m_options.window) {
        QPointer<HibernationService> guard(hibernation);
        connect(m_options.window, &platform::WindowManager::restored, this, [guard] {
            if (guard)
                guard->noteWindowRestoredExternally();
        });
    }
    QPointer<PerfMonitor> perf = m_perf;
    connect(hibernation, &HibernationService::stateChanged, this, [perf](HibernationState state) {
        if (perf)
            perf->setHibernating(state == HibernationState::Hibernating);
    });
}

void MyApp::startPerfMonitor()
{
    if (!m_perf)
        return;
    auto coachLog = m_options.coachLog;
    m_perf->setDiagnosticSink([coachLog](const QString &line) {
        if (coachLog)
            coachLog(line);
        else
            qInfo().noquote() << line;
    });
    m_perf->setForegroundGateLine([] { return ForegroundGateDiagnostics::line(); });
    m_perf->setAlertSink([](const PerfAlert &alert) {
        if (auto *sentry = ProcessInstance<SentryService>::find())
            sentry->capturePerformanceAlert(alert);
    });
    m_perf->attachRouter(m_router);
    m_perf->start();
}

void MyApp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(tokens::surfacePage));
    if (m_firstFrameMarked)
        return;
    m_firstFrameMarked = true;
    // After the first frame, not inside it.
    QPointer<PerfMonitor> perf = m_perf;
    QMetaObject::invokeMethod(
        this,
        [this, perf] {
            if (perf)
                perf->mark(QStringLiteral("first_frame"));
            emit firstFramePainted();
            seedInitialFocus();
        },
        Qt::QueuedConnection);
}

void MyApp::seedInitialFocus()
{
    InitialFocusSeed::apply(WindowFocusNotifier(m_options.window, m_clock), this);
}

NavigationHistory &MyApp::history() const
{
    return m_options.history ? *m_options.history : NavigationHistory::instance();
}

QWidget *MyApp::currentPage() const
{
    return m_view->currentPage();
}

void MyApp::handleLifecycleState(LifecycleState state)
{
    switch (state) {
    case LifecycleState::Detached:
        m_quit->onDetached();
        return;
    case LifecycleState::Resumed: {
        if (auto *games = m_providers.find<GameAnalysisProvider>())
            games->silentRefresh();
        if (m_goalSetting && m_goalSetting->hasPendingSessionNavigation()) {
            m_goalSetting->clearPendingNavigation();
            Timer::singleShot(*m_clock, kResumeNavigationDelay, this, [this] { runSessionNavigation(); });
        }
        return;
    }
    default:
        return;
    }
}

void MyApp::onGoalSettingChanged()
{
    if (!m_goalSetting || !m_goalSetting->hasPendingSessionNavigation())
        return;
    m_goalSetting->clearPendingNavigation();
    // Right after the current event-loop task; the root may be gone by then.
    QMetaObject::invokeMethod(this, &MyApp::runSessionNavigation, Qt::QueuedConnection);
}

void MyApp::runSessionNavigation()
{
    if (m_router->currentPath().value_or(QString()).contains(QLatin1String("/diagnostics"))) {
        qInfo().noquote() << "[App] On diagnostics screen - showing notification";
        if (!window())
            return;
        QPointer<AppRouter> router = m_router;
        SnackBarAction action{QStringLiteral("View"), std::nullopt, [router] {
                                  if (router)
                                      router->go(kSessionRoute);
                              }};
        appSnackBar(std::move(action))->showIn(this);
        return;
    }
    qInfo().noquote() << "[App] Navigating to session summary...";
    m_router->go(kSessionRoute);
}

void MyApp::onWindowClose()
{
    m_quit->onWindowClose();
}

} // namespace kestrevan
