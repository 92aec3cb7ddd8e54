#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace kestrevan {

class AuthProvider;

// What the sign-in screens read and act through. The application fills it from the provider
// tree, the router and the store; tests and the gallery give their own. Absent parts are not used.
struct SignInServices {
    AuthProvider *auth = nullptr;
    std::function<void(const QString &location)> go;
    // The terms acceptance stored for a Steam ID, and whether the game integration is set up.
    std::function<bool(const QString &steamId)> isEulaAccepted;
    std::function<bool()> isGsiConfigured;
    std::function<void(const QString &event)> logEvent;
    std::function<void(const QString &text)> copyToClipboard;
    // Opens a page in the system browser.
    std::function<void(const QUrl &url)> openExternal;
};

// Where a signed-in user goes from a sign-in screen: the terms first, then the game-integration
// set-up unless it is configured, then the performance profile. None while not signed in.
QString signInDestination(const SignInServices &services);

// After the current frame: when `screen` is still shown and the user is signed in, goes on to
// `signInDestination`.
void navigateIfAuthenticated(QWidget *screen, const SignInServices &services);

} // namespace kestrevan
