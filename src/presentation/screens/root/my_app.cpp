/*
 * Builds the root widget and ties the application's services to it. The constructor fills the gaps
 * in the quit hooks, puts the router's view under the title bar, then sets up hibernation and the
 * performance monitor. Later work arrives through signals: lifecycle changes, a window close, and
 * changes of the goal-setting provider, whose pending session navigation is cleared and then run
 * from the event loop. The first paint queues the first-frame mark and the focus seed. Several
 * callbacks hold their service through QPointer, so one already destroyed is skipped.
 */
#include "presentation/screens/root/my_app.h"

#include "core/di/provider_tree.h"
#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "core/services/coach/game/game_monitor.h"
#include "core/services/hibernation_service.h"
#include "core/services/performance/perf_monitor.h"
#include "core/theme/color_tokens.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"
#include "core/utils/window_focus_notifier.h"
#include "platform/window_manager.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/root/router_view.h"
#include "presentation/screens/root/screen_registry.h"
#include "presentation/widgets/custom/app_snack_bar.h"
#include "presentation/widgets/motion/foreground_gate_diagnostics.h"
#include "presentation/widgets/motion/initial_focus_seed.h"
#include "presentation/widgets/motion/window_hibernation_toolkit.h"
#include "presentation/widgets/shell/title_bar.h"

#include <QDebug>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan {

MyApp::MyApp(ProviderTree &providers, AppRouter *router, Options options, QWidget *parent)
    : QWidget(parent),
      m_providers(providers),
      m_options(std::move(options)),
      m_clock(m_options.clock ? m_options.clock : &Clock::instance()),
      m_router(router),
      m_history(m_options.history ? m_options.history : new NavigationHistory(this)),
      m_perf(m_options.perf),
      m_hibernation(m_options.hibernation)
{
    m_router->setParent(this);
    // Works on a copy: hooks the caller supplied win, and only the empty ones are filled in below.
    AppQuitSequence::Hooks quitHooks = m_options.quit;
    if (!quitHooks.logEvent)
        quitHooks.logEvent = m_options.logEvent;
    if (!quitHooks.clock)
        quitHooks.clock = m_clock;
    if (!quitHooks.stopPerfMonitor && m_perf) {
        QPointer<PerfMonitor> perf = m_perf;
        // With the monitor already gone the hook still returns a future, one that is finished at
        // once.
        quitHooks.stopPerfMonitor = [perf] { return perf ? perf->stop() : QtFuture::makeReadyFuture(); };
    }
    if (!quitHooks.destroyWindow && m_options.window) {
        QPointer<platform::WindowManager> window = m_options.window;
        quitHooks.destroyWindow = [window] {
            if (window)
                window->destroy();
        };
    }
    // m_goalSetting is still null at this point and is set further down, so the lambda reads the
    // member when it runs instead of capturing its value.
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
    if (m_options.lifecycle)
        connect(m_options.lifecycle, &AppLifecycle::stateChanged, this, &MyApp::handleLifecycleState);
    if (m_options.window) {
        connect(m_options.window, &platform::WindowManager::closeRequested, this, &MyApp::onWindowClose);
        // The handler is connected first, so no close is held back before there is a listener for
        // it.
        m_options.window->setPreventClose(true);
    }
    // 3. The provider the root reads, without listening yet.
    m_goalSetting = &m_providers.read<GoalSettingProvider>();
    // 4–5. The router's view, and the navigation history following the router.
    m_view = new RouterView(*m_router, m_options.screens, this);
    // Everything the router shows sits under the title bar, in the one window chrome.
    TitleBarServices titleBar = m_options.titleBar;
    // The bar must show the same history that is attached to the router below, so a history the
    // caller put into titleBar is replaced.
    titleBar.history = m_history;
    layout->addWidget(new WindowChrome(m_view, new TitleBar(std::move(titleBar)), this));
    m_history->attach(m_router);
    // 7–10.
    if (m_options.logEvent)
        m_options.logEvent(QStringLiteral("app_start"));
    // Connected once the view and the history are in place, since a change of the provider can
    // lead to a navigation.
    connect(m_goalSetting, &GoalSettingProvider::changed, this, &MyApp::onGoalSettingChanged);
    configureHibernation();
    startPerfMonitor();
}

MyApp::~MyApp()
{
    // The toolkit is freed with the members, while the service may live on with the pointer that
    // attachShell gave it.
    if (m_hibernation)
        m_hibernation->detachShell(m_hibernationToolkit.get());
}

void MyApp::configureHibernation()
{
    HibernationService *hibernation = m_hibernation;
    if (!hibernation)
        return;
    m_hibernationToolkit = std::make_unique<WindowHibernationToolkit>(window());
    hibernation->attachShell({m_options.window, m_hibernationToolkit.get()});
    // A service that already runs keeps its purge task and game feed; only the shell is attached
    // anew. Without this test a second root view would register the purge task again.
    if (!hibernation->isStarted()) {
        hibernation->registerPurgeTask(QStringLiteral("imageCache"), &WindowHibernationToolkit::purgeImageCaches);
        HibernationService::GameFeed feed;
        // Without a game monitor both functions of the feed stay empty.
        if (GameMonitor *games = m_options.gameMonitor) {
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
        // Only Hibernating counts as true; a change to another state tells the monitor that
        // hibernation is over.
        if (perf)
            perf->setHibernating(state == HibernationState::Hibernating);
    });
}

void MyApp::startPerfMonitor()
{
    if (!m_perf)
        return;
    // Copied into the sink, so that the sink does not reach into this view, which the monitor may
    // outlive.
    auto coachLog = m_options.coachLog;
    m_perf->setDiagnosticSink([coachLog](const QString &line) {
        if (coachLog)
            coachLog(line);
        else
            qInfo().noquote() << line;
    });
    QPointer<AppLifecycle> lifecycle(m_options.lifecycle);
    m_perf->setForegroundGateLine([lifecycle] { return ForegroundGateDiagnostics::line(lifecycle); });
    m_perf->setAlertSink([alert = m_options.perfAlert](const PerfAlert &raised) {
        if (alert)
            alert(raised);
    });
    // The sinks and the router are set before start, so that what the monitor reports from its
    // first moment on has somewhere to go.
    m_perf->attachRouter(m_router);
    m_perf->start();
}

void MyApp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(tokens::surfacePage));
    if (m_firstFrameMarked)
        return;
    // Set before the call is queued: a second paint may come before the queued call runs, and
    // would otherwise queue the first-frame work twice.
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
    if (m_options.lifecycle)
        InitialFocusSeed::apply(*m_options.lifecycle, WindowFocusNotifier(m_options.window, m_clock), this);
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
            // Cleared before the 300 ms wait, so that a provider change or another resume during
            // the wait does not start the same navigation again.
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
    // Cleared before the navigation is queued, so that further changes find nothing pending. If
    // clearing itself signals a change, the guard above ends the nested call.
    m_goalSetting->clearPendingNavigation();
    // Right after the current event-loop task; the root may be gone by then.
    QMetaObject::invokeMethod(this, &MyApp::runSessionNavigation, Qt::QueuedConnection);
}

void MyApp::runSessionNavigation()
{
    // Matches the text anywhere in the path, so /diagnostics and /settings/diagnostics/log both
    // count. There the user gets a View button instead of being moved away. A router without a
    // path gives an empty string, which does not match and so navigates.
    if (m_router->currentPath().value_or(QString()).contains(QLatin1String("/diagnostics"))) {
        qInfo().noquote() << "[App] On diagnostics screen - showing notification";
        if (!window())
            return;
        // The action runs whenever the user presses View, so it holds the router weakly and does
        // nothing once the router is gone.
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
