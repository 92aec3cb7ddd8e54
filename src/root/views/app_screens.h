#pragma once

#include "presentation/screens/root/screen_registry.h"
#include "root/views/main_layout_wiring.h"

#include <QUrl>

#include <functional>

namespace kestrevan {

namespace platform {
class EmbeddedWebView;
class FilePicker;
class UrlLauncher;
} // namespace platform

class AnalyticsService;
class AppLifecycle;
class AppRouter;
class CoachedSessionCue;
class ConsentService;
class ErrorSink;
class NavigationHistory;
class NetworkImageLoader;
class PerfMonitor;
class ProviderTree;
class RestartLoopGuard;
class StaticSharedData;
class StorageService;
class TelemetryService;

// What the application's screens are built from: the root view's provider tree, router and
// history, and the services the screens act through. Absent ones are not used.
struct AppScreenSources {
    ProviderTree *providers = nullptr;
    AppRouter *router = nullptr;
    NavigationHistory *history = nullptr;
    StorageService *storage = nullptr;
    AnalyticsService *analytics = nullptr;
    ConsentService *consent = nullptr;
    TelemetryService *telemetry = nullptr;
    ErrorSink *errors = nullptr;
    StaticSharedData *staticData = nullptr;
    NetworkImageLoader *images = nullptr;
    CoachedSessionCue *coachedSessionCue = nullptr;
    RestartLoopGuard *loopGuard = nullptr;
    platform::FilePicker *picker = nullptr;
    // The performance monitor screen's monitor and the window's lifecycle.
    PerfMonitor *perf = nullptr;
    AppLifecycle *lifecycle = nullptr;
    // The lesson viewer's page and the launcher its web links open in.
    platform::EmbeddedWebView *webView = nullptr;
    platform::UrlLauncher *urlLauncher = nullptr;
    // Opens a page in the system browser: false when it could not; it may throw.
    std::function<bool(const QUrl &url)> openUrl{};
    // The session log ("[tag] message").
    std::function<void(const QString &message, const QString &tag)> sessionLog{};
    // Asks the running coach to speak a callout once (the callouts editor's previews).
    std::function<void(const QString &text, std::function<void(bool played)> done)> calloutPreview{};
    // What the main layout's app bar reaches of the coach.
    MainLayoutCoach mainLayout{};
};

// The application's screens by their route keys, and the main layout around the shell's pages.
// A screen whose providers are missing is not built: the router's default page shows instead.
ScreenRegistry appScreens(const AppScreenSources &sources);

} // namespace kestrevan
