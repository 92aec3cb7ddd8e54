/*
 * Builds the helpers the views share and publishes six of them for code that reads them through
 * ProcessInstance. The constructor creates the objects one by one and finishes with an Installed,
 * whose scopes take their references from the accessors. The lifecycle hub and the coached-session
 * cue are not published and are reached only through this object. fromPlatform() supplies the
 * options when the host's services are registered.
 */
#include "root/views/app_view_services.h"

#include "core/di/process_instance.h"
#include "core/navigation/navigation_history.h"
#include "core/utils/app_lifecycle.h"
#include "platform/platform_registry.h"
#include "platform/standard_directories.h"
#include "platform/window_manager.h"
#include "presentation/providers/coached_session_cue.h"
#include "presentation/widgets/custom/focus_highlight.h"
#include "presentation/widgets/custom/network_image_loader.h"
#include "presentation/widgets/motion/animation_ticker.h"
#include "presentation/widgets/motion/lifecycle_hub.h"
#include "presentation/widgets/shell/window_manager_controls.h"

#include <QStandardPaths>

namespace kestrevan {

// The accessors' objects, installed for the services' lifetime.
struct AppViewServices::Installed {
    // The accessors dereference the owning pointers, so all six helpers must exist before this
    // runs.
    explicit Installed(const AppViewServices &views)
        : lifecycle(views.lifecycle()), ticker(views.ticker()), focusHighlight(views.focusHighlight()),
          images(views.images()), windowControls(views.windowControls()), history(views.history())
    {
    }

    ProcessInstance<AppLifecycle>::Scope lifecycle;
    ProcessInstance<AnimationTicker>::Scope ticker;
    ProcessInstance<FocusHighlight>::Scope focusHighlight;
    ProcessInstance<NetworkImageLoader>::Scope images;
    ProcessInstance<WindowManagerControls>::Scope windowControls;
    ProcessInstance<NavigationHistory>::Scope history;
};

AppViewServices::AppViewServices() : AppViewServices(Options{}) {}

AppViewServices::AppViewServices(Options options)
{
    // Qt derives this fallback folder from the application's name, so the name has to be set by
    // now.
    const QString caches = options.cachesDirectory.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                               : options.cachesDirectory;
    m_lifecycle = std::make_unique<AppLifecycle>();
    // The hub receives the lifecycle by reference, so the lifecycle is made first.
    m_lifecycleHub = std::make_unique<LifecycleHub>(*m_lifecycle);
    m_ticker = std::make_unique<AnimationTicker>();
    m_focusHighlight = std::make_unique<FocusHighlight>();
    m_images = std::make_unique<NetworkImageLoader>(NetworkImageLoader::diskCacheDirectoryIn(caches));
    m_windowControls = std::make_unique<WindowManagerControls>(options.window);
    m_history = std::make_unique<NavigationHistory>();
    m_coachedSessionCue = std::make_unique<CoachedSessionCue>();
    m_installed = std::make_unique<Installed>(*this);
}

// Defaulted here because the header only forward-declares the owned types, and unique_ptr needs
// them complete to delete them.
AppViewServices::~AppViewServices() = default;

AppViewServices::Options AppViewServices::fromPlatform()
{
    platform::PlatformRegistry &registry = platform::PlatformRegistry::instance();
    Options options;
    options.window = registry.find<platform::WindowManager>(platform::ServiceKind::WindowManager);
    // A missing service is no error: window stays null, and an empty caches folder makes the
    // constructor use Qt's location.
    if (auto *dirs = registry.find<platform::StandardDirectories>(platform::ServiceKind::StandardDirectories))
        options.cachesDirectory = dirs->cachesDirectory();
    return options;
}

} // namespace kestrevan
