#pragma once

class QApplication;

#include <chrono>
#include <functional>
#include <memory>

namespace kestrevan::platform {
class PlatformRegistry;
class WindowManager;
} // namespace kestrevan::platform

namespace kestrevan::host {

class MainHostWindow;

// Application-wide settings the host makes before anything else: names used for the
// standard folders, and quitting when the last window goes.
void configureApplication(QApplication &app);

// Registers the native services, in their fixed order, for `window`; its window manager is
// `windowManager` when given.
void registerPlatformServices(platform::PlatformRegistry &registry, MainHostWindow &window,
                              std::shared_ptr<platform::WindowManager> windowManager = nullptr);

// Creates the main window, registers the native services for it and shows it at once, at its
// design size: the window maps as fast as a bare one, and start-up fills it. The window deletes
// itself when the application destroys it, which ends the event loop with code 0.
MainHostWindow &openMainWindow(platform::PlatformRegistry &registry);

// Calls `work` once, a turn after `window` first paints (it is on screen then), or after
// `kOnScreenWait` should no paint come (a window the system keeps minimised).
void whenOnScreen(MainHostWindow &window, std::function<void()> work);
inline constexpr std::chrono::milliseconds kOnScreenWait{500};

// Opens the main window and runs the application in it at once: the host's start without the link
// server, for tests and benchmarks that drive the whole application in process.
MainHostWindow &startHost(platform::PlatformRegistry &registry);

// Runs the application's entry in `window`. Registering the link handler with the desktop waits
// until the first screen is drawn.
void runApplication(MainHostWindow &window);

} // namespace kestrevan::host
