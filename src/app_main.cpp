#include "app_main.h"

#include "core/di/app_services.h"
#include "core/theme/bundled_fonts.h"
#include "core/theme/ui_scale.h"
#include "platform/platform_registry.h"
#include "platform/window_manager.h"
#include "presentation/widgets/motion/lifecycle_hub.h"

#include <QDebug>
#include <QWidget>

namespace kestrevan {

namespace {

constexpr QSize kInitialWindowSize{1440, 900};
constexpr QSize kMinimumWindowSize{1280, 800};
constexpr quint32 kWindowBackground = 0xFF04080E;

void showMainWindow(platform::WindowManager &window)
{
    window.ensureInitialized();
    if (window.isVisible()) {
        window.setMinimumSize(kMinimumWindowSize);
        return;
    }
    platform::WindowOptions options;
    options.size = kInitialWindowSize;
    options.center = true;
    options.minimumSize = kMinimumWindowSize;
    options.backgroundArgb = kWindowBackground;
    options.titleBarStyle = platform::TitleBarStyle::Hidden;
    window.waitUntilReadyToShow(options, [&window] {
        // The system may have kept the window smaller than asked; start from the design size then.
        const QSize size = window.size();
        if (size.width() < kMinimumWindowSize.width() || size.height() < kMinimumWindowSize.height()) {
            window.setSize(kInitialWindowSize);
            window.center();
        }
        window.show();
    });
}

} // namespace

void appMain(QWidget &view)
{
    // The core services, created once in their fixed order; they live until the process ends,
    // since anything may report an error until then.
    static AppServices *const services = new AppServices;
    Q_UNUSED(services);
    registerBundledFonts();
    auto *window = platform::PlatformRegistry::instance().find<platform::WindowManager>(
        platform::ServiceKind::WindowManager);
    if (!window) {
        qWarning().noquote() << "[main] no window manager registered; nothing to show";
        return;
    }
    // One notion of "foreground" for every animation and timer.
    LifecycleHub::instance().start(view.window());
    // Every design unit follows the window's size.
    UiScale::instance().setWindowSize(QSizeF(window->size()));
    QObject::connect(window, &platform::WindowManager::resized, &UiScale::instance(),
                     [](QSize size) { UiScale::instance().setWindowSize(QSizeF(size)); });
    showMainWindow(*window);
}

} // namespace kestrevan
