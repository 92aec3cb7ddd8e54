#include "app/host.h"

#include "app/file_picker_impl.h"
#include "app/main_host_window.h"
#include "app/package_info_impl.h"
#include "app/secure_storage_impl.h"
#include "app/standard_directories_impl.h"
#include "app/url_launcher_impl.h"
#include "app/window_manager_impl.h"
#include "app/x11_global_hotkey_backend.h"
#include "app_main.h"
#include "build_info.h"
#include "platform/platform_registry.h"

#include <QApplication>

namespace kestrevan::host {

using platform::ServiceKind;

void configureApplication(QApplication &app)
{
    QApplication::setApplicationName(QString::fromLatin1(build::kAppName));
    QApplication::setApplicationVersion(QString::fromLatin1(build::kAppVersion));
    app.setQuitOnLastWindowClosed(true);
}

void registerPlatformServices(platform::PlatformRegistry &registry, MainHostWindow &window)
{
    auto unavailable = [](ServiceKind kind) { return std::make_shared<platform::UnavailableService>(kind); };

    registry.registerService(unavailable(ServiceKind::DeepLinks));
    registry.registerService(unavailable(ServiceKind::Connectivity));
    registry.registerService(std::make_shared<FilePickerImpl>());
    registry.registerService(unavailable(ServiceKind::WebView));
    registry.registerService(std::make_shared<SecureStorageImpl>());
    registry.registerService(createGlobalHotkeyBackend(QGuiApplication::platformName(), qgetenv("DISPLAY")));
    registry.registerService(std::make_shared<PackageInfoImpl>());
    registry.registerService(std::make_shared<StandardDirectoriesImpl>());
    registry.registerService(unavailable(ServiceKind::ScreenInfo));
    registry.registerService(unavailable(ServiceKind::ErrorReports));
    registry.registerService(std::make_shared<UrlLauncherImpl>());
    registry.registerService(std::make_shared<WindowManagerImpl>(window));
}

MainHostWindow &startHost(platform::PlatformRegistry &registry)
{
    auto *window = new MainHostWindow;
    // Destroying the window is how the application ends itself.
    QObject::connect(window, &QObject::destroyed, qApp, [] { QCoreApplication::exit(0); });
    registerPlatformServices(registry, *window);
    appMain(window->view());
    return *window;
}

} // namespace kestrevan::host
