#pragma once

#include <QString>

#include <memory>

namespace kestrevan {

namespace platform {
class WindowManager;
}

class AnimationTicker;
class AppLifecycle;
class CoachedSessionCue;
class FocusHighlight;
class LifecycleHub;
class NavigationHistory;
class NetworkImageLoader;
class WindowManagerControls;

// The views' process-wide helpers. The composition root makes them once, in a fixed order, after
// the application object; it hands them to the views it builds and installs the ones read through
// an accessor (kit widgets deep inside the screens; see core/di/README.md) for its own lifetime.
class AppViewServices {
public:
    struct Options {
        // The host's window manager, for the title bar; none: its buttons do nothing.
        platform::WindowManager *window = nullptr;
        // Where the avatars' raw pictures are kept; empty: the system's caches folder.
        QString cachesDirectory;
    };

    AppViewServices();
    explicit AppViewServices(Options options);
    ~AppViewServices();
    AppViewServices(const AppViewServices &) = delete;
    AppViewServices &operator=(const AppViewServices &) = delete;

    // The host's window manager and caches folder, as the platform registry has them.
    static Options fromPlatform();

    // Fed by the lifecycle hub; the performance monitor, hibernation and animations read it.
    AppLifecycle &lifecycle() const { return *m_lifecycle; }
    LifecycleHub &lifecycleHub() const { return *m_lifecycleHub; }
    AnimationTicker &ticker() const { return *m_ticker; }
    FocusHighlight &focusHighlight() const { return *m_focusHighlight; }
    NetworkImageLoader &images() const { return *m_images; }
    WindowManagerControls &windowControls() const { return *m_windowControls; }
    NavigationHistory &history() const { return *m_history; }
    // The app bar's Start Coached Session, for the goals screen's launch emphasis.
    CoachedSessionCue &coachedSessionCue() const { return *m_coachedSessionCue; }

private:
    struct Installed;

    // In creation order; destroyed in reverse.
    std::unique_ptr<AppLifecycle> m_lifecycle;
    std::unique_ptr<LifecycleHub> m_lifecycleHub;
    std::unique_ptr<AnimationTicker> m_ticker;
    std::unique_ptr<FocusHighlight> m_focusHighlight;
    std::unique_ptr<NetworkImageLoader> m_images;
    std::unique_ptr<WindowManagerControls> m_windowControls;
    std::unique_ptr<NavigationHistory> m_history;
    std::unique_ptr<CoachedSessionCue> m_coachedSessionCue;
    // Last: uninstalled first, putting back what was installed before.
    std::unique_ptr<Installed> m_installed;
};

} // namespace kestrevan
