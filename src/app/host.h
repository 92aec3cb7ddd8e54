#pragma once

class QApplication;

namespace kestrevan::platform {
class PlatformRegistry;
}

namespace kestrevan::host {

class MainHostWindow;

// Application-wide settings the host makes before anything else: names used for the
// standard folders, and quitting when the last window goes.
void configureApplication(QApplication &app);

// Registers the native services, in their fixed order, for `window`.
void registerPlatformServices(platform::PlatformRegistry &registry, MainHostWindow &window);

// Creates the main window, registers the services and runs the application's entry. The window
// deletes itself when the application destroys it, which ends the event loop with code 0.
MainHostWindow &startHost(platform::PlatformRegistry &registry);

} // namespace kestrevan::host
