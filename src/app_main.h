#pragma once

class QWidget;

namespace kestrevan {

class AppServices;
class AppViewServices;
class AuthProvider;

// The application's entry. The host calls it once, after it has created the main window and
// registered the platform services; `view` is the window's content area, which the application
// fills. It returns at once: the start-up sequence runs on the event loop.
void appMain(QWidget &view);

// What the window shows once start-up is done: the root view inside the provider tree, with the
// restored `auth` as the tree's sign-in state, over the composition root's services.
void buildApplicationView(QWidget &view, AuthProvider &auth, AppServices &services, AppViewServices &views);

} // namespace kestrevan
