#pragma once

#include <functional>
#include <vector>

class QWidget;

namespace kestrevan {

namespace platform {
class WindowManager;
struct WindowOptions;
} // namespace platform

class AppServices;
class AppViewServices;
class AuthProvider;

// The application's entry. The host calls it once, after it has created the main window and
// registered the platform services; `view` is the window's content area, which the application
// fills. It returns at once: the start-up sequence runs on the event loop. `afterFirstFrame` is
// the host's work that waits until the first screen is drawn (or start-up ends without one).
void appMain(QWidget &view, std::vector<std::function<void()>> afterFirstFrame = {});

// The main window at start: its design size, centred, its minimum size, background and title bar.
platform::WindowOptions mainWindowOptions();

// The start-up sequence's window step: a window that is visible already (the host shows it before
// anything else, so it maps as fast as a bare one) only gets its minimum size; otherwise the
// window takes `mainWindowOptions()` and shows once it is ready.
void showMainWindow(platform::WindowManager &window);

// What the window shows once start-up is done: the root view inside the provider tree, with the
// restored `auth` as the tree's sign-in state, over the composition root's services.
void buildApplicationView(QWidget &view, AuthProvider &auth, AppServices &services, AppViewServices &views);

} // namespace kestrevan
