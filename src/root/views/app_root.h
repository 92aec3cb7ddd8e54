#pragma once

#include "data/datasources/remote/lessons_remote_datasource.h"
#include "data/repositories/pga_detail_repository.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/settings_provider.h"
#include "presentation/screens/root/app_quit_sequence.h"
#include "root/views/main_layout_wiring.h"

#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace kestrevan {

namespace platform {
class EmbeddedWebView;
class FilePicker;
class UrlLauncher;
class WindowManager;
} // namespace platform

class AnalyticsService;
class AppServices;
class AppViewServices;
class AuthSource;
class CoachCalloutsRemoteDatasource;
class ConsentService;
class GameMonitor;
class GsiService;
class HibernationService;
class KestrevanBackendService;
class MyApp;
class PerfMonitor;
class PublicAccountCheckRepository;
class RestartLoopGuard;
class SentryService;
class StaticSharedData;
class StorageService;
class TelemetryService;
class UiScaleController;

// The process-wide services the root view and its screens work with; absent ones are not used.
struct AppRootServices {
    PerfMonitor *perf = nullptr;
    HibernationService *hibernation = nullptr;
    GameMonitor *gameMonitor = nullptr;
    SentryService *reports = nullptr;
    AnalyticsService *analytics = nullptr;
    StorageService *storage = nullptr;
    ConsentService *consent = nullptr;
    TelemetryService *telemetry = nullptr;
    StaticSharedData *staticData = nullptr;
    // The set-up screen's game-state service.
    GsiService *gsi = nullptr;
    // The zoom layer and its keys wrap the root view when there is one.
    UiScaleController *zoom = nullptr;
    // The title bar's coach icon.
    KestrevanBackendService *coach = nullptr;
    // The profile's public-account checks, one repository per session token.
    std::function<std::shared_ptr<PublicAccountCheckRepository>(const QString &token)> publicChecks{};
    // The lane lessons' data source, one per session token.
    LessonsDataSourceFactory lessons{};
    // The post-game analyses' data stack, one per API token.
    PGADetailRepositoryFactory pgaDetails{};
    // The callouts editor's client over the coach's control client and the support folder.
    std::function<std::unique_ptr<CoachCalloutsRemoteDatasource>()> calloutRules{};
    // The match history's repositories and reports.
    GameAnalysisProviderDependencies gameHistory{};
    // The performance provider's statistics client and collaborators.
    PerformanceProvider::Dependencies performance{};
    // The diagnostics report's repository per session token.
    SettingsProvider::Dependencies settings{};

    // The running application's, from the composition root's services.
    static AppRootServices from(const AppServices &services);
};

struct AppRootInputs {
    QuitSteps quit{};
    GoalSettingProvider::CoachControl coach{};
    // The monitor's diagnostic sink: the coach log's writer. Empty: the console.
    std::function<void(const QString &line)> coachLog{};
    // The session log ("[tag] message") of the goals screen.
    std::function<void(const QString &message, const QString &tag)> sessionLog{};
    // The process-wide services the tree lists as existing values; any may be absent.
    QObject *coachUpdater = nullptr;
    QObject *updateService = nullptr;
    QObject *binaryUpdate = nullptr;
    // The restart-loop warning under the app bar.
    RestartLoopGuard *loopGuard = nullptr;
    QObject *coachPatch = nullptr;
    // What the main layout's app bar reaches of the coach.
    MainLayoutCoach mainLayout{};
    AppRootServices services{};
    // The views' helpers: the lifecycle, history, window controls, image loader and cue. None:
    // the root view keeps a history of its own and follows no lifecycle.
    AppViewServices *views = nullptr;
    // The host's window, folder picker and system browser (false: not opened; it may throw).
    platform::WindowManager *window = nullptr;
    platform::FilePicker *picker = nullptr;
    std::function<bool(const QUrl &url)> openUrl{};
    // The lesson viewer's web view and the launcher its links open in.
    platform::EmbeddedWebView *webView = nullptr;
    platform::UrlLauncher *urlLauncher = nullptr;
};

// Called by start-up once the session is restored: builds the provider tree around the restored
// sign-in provider, the router and the screens, puts the root view into `view` (the main window's
// content) inside the zoom layer and its keys when there is a zoom controller, and wires the
// window's frame probe to the performance monitor and analytics, and the display figures to
// error reports and analytics. Everything lives as long as `view`.
MyApp &installAppRoot(QWidget &view, AuthSource &auth, AppRootInputs inputs = {});

} // namespace kestrevan
