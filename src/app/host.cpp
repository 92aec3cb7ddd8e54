/*
 * Wires up the start of the program: the main window, the native services and the hand-over to the
 * application's entry. openMainWindow shows the window before it fills the registry, and
 * whenOnScreen can then hold further work back until the first paint. startHost skips that wait
 * and goes straight on to runApplication.
 */
#include "app/host.h"

#include "app/desktop_entry.h"
#include "app/file_picker_impl.h"
#include "app/main_host_window.h"
#include "app/package_info_impl.h"
#include "app/secure_storage_impl.h"
#include "app/standard_directories_impl.h"
#include "app/url_launcher_impl.h"
#include "app/lazy_web_view.h"
#include "app/window_manager_impl.h"
#include "app/x11_global_hotkey_backend.h"
#include "app_main.h"
#include "build_info.h"
#include "core/utils/timer.h"
#include "platform/platform_registry.h"
#include "platform/window_manager.h"

#include <QApplication>

namespace kestrevan::host {

using platform::ServiceKind;

void configureApplication(QApplication &app)
{
    // QStandardPaths builds the data and cache folders from this name, so it must be set before
    // they are asked for, and a new name means new folders.
    QApplication::setApplicationName(QString::fromLatin1(build::kAppName));
    QApplication::setApplicationVersion(QString::fromLatin1(build::kAppVersion));
    app.setQuitOnLastWindowClosed(true);
}

void registerPlatformServices(platform::PlatformRegistry &registry, MainHostWindow &window,
                              std::shared_ptr<platform::WindowManager> windowManager)
{
    if (!windowManager)
        windowManager = std::make_shared<WindowManagerImpl>(window);
    // Fills the place of a service kind that has no native implementation here, so the registry
    // still gets an entry for it.
    auto unavailable = [](ServiceKind kind) { return std::make_shared<platform::UnavailableService>(kind); };

    registry.registerService(unavailable(ServiceKind::DeepLinks));
    registry.registerService(unavailable(ServiceKind::Connectivity));
    registry.registerService(std::make_shared<FilePickerImpl>());
    registry.registerService(std::make_shared<LazyWebView>());
    registry.registerService(std::make_shared<SecureStorageImpl>());
    // The platform name is known only once the application object exists.
    registry.registerService(createGlobalHotkeyBackend(QGuiApplication::platformName(), qgetenv("DISPLAY")));
    registry.registerService(std::make_shared<PackageInfoImpl>());
    registry.registerService(std::make_shared<StandardDirectoriesImpl>());
    registry.registerService(unavailable(ServiceKind::ScreenInfo));
    registry.registerService(unavailable(ServiceKind::ErrorReports));
    registry.registerService(std::make_shared<UrlLauncherImpl>());
    registry.registerService(std::move(windowManager));
}

MainHostWindow &openMainWindow(platform::PlatformRegistry &registry)
{
    // No parent owns the window: an accepted close deletes it, and the returned reference is valid
    // only until then.
    auto *window = new MainHostWindow;
    // Destroying the window is how the application ends itself.
    QObject::connect(window, &QObject::destroyed, qApp, [] { QCoreApplication::exit(0); });
    // Shown before the other services are made (the hotkeys open a display connection of their
    // own), and not from the window manager's ready callback a turn later: a new window needs no
    // wait, and its map request goes out before anything else runs.
    auto manager = std::make_shared<WindowManagerImpl>(*window);
    manager->waitUntilReadyToShow(mainWindowOptions(), [] {});
    manager->show();
    // The manager that showed the window is the one registered, so the registry does not make a
    // second one for it.
    registerPlatformServices(registry, *window, std::move(manager));
    return *window;
}

void whenOnScreen(MainHostWindow &window, std::function<void()> work)
{
    // Shared by the paint and the timer. Whichever comes first takes the work and leaves null:
    // after a paint at 20 ms, the timer at 500 ms finds nothing to do. It is emptied before the
    // call, so an event loop nested inside the work cannot start it again.
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    auto run = [pending] {
        if (auto start = std::exchange(*pending, nullptr))
            start();
    };
    // Queued: the work never runs inside the paint.
    QObject::connect(&window, &MainHostWindow::firstPainted, &window, run,
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    Timer::singleShot(kOnScreenWait, &window, run);
}

void runApplication(MainHostWindow &window)
{
    // The result is dropped on purpose: a failure is already logged, and the application works
    // without the entry.
    appMain(window.view(), {[] { ensureDesktopEntry(QCoreApplication::applicationFilePath()); }});
}

MainHostWindow &startHost(platform::PlatformRegistry &registry)
{
    MainHostWindow &window = openMainWindow(registry);
    runApplication(window);
    return window;
}

} // namespace kestrevan::host
