// The sign-in screens: "/login" idle, signing in, after a browser that did not open, and for a
// restricted account; "/manual-auth" with its form.
#include "../gallery_registry.h"

#include "data/datasources/remote/auth_remote_datasource.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/screens/auth/login_screen.h"
#include "presentation/screens/auth/manual_auth_screen.h"

#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

// Registers five views of the sign-in screens, all made by one template that takes the screen type
// and the sign-in state. The template creates a page, puts a real provider into the wanted state
// and builds the screen on top of it, with provider and screen both owned by the page. The server
// name lies in the reserved .invalid domain, which does not resolve, so a request made from a view
// cannot reach a real server.
const QString kBrowserFailed = QStringLiteral(
    "Couldn't open your browser for Steam sign-in. Copy the sign-in link and open it manually to continue.");

// A page holding a sign-in provider in `state` and the screen built over it.
template <class Screen>
std::unique_ptr<QWidget> screenIn(AuthState state, std::optional<QString> error = std::nullopt,
                                  std::optional<QString> link = std::nullopt)
{
    settleEntrances({"sign-in.steam.header", "sign-in.steam.actions"});
    auto page = std::make_unique<QWidget>();
    // Parented to the page, so the provider lives as long as the widget that the caller receives
    // and goes away with it.
    auto *auth = new AuthProvider(std::make_shared<AuthRemoteDatasourceImpl>(
                                      [] { return QStringLiteral("https://api.gallery.invalid"); }),
                                  nullptr, {}, page.get());
    // Done before the screen is constructed, so the screen finds the final state from its first
    // moment. The error and link are moved out here and must not be used afterwards.
    auth->setStateForPreview(state, std::move(error), std::move(link));
    SignInServices services;
    services.auth = auth;
    auto *layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the screen to the layout also makes it a child of the page; with zero margins it
    // fills the whole window size under test.
    layout->addWidget(new Screen(services));
    return page;
}

const Registration kLoginIdle({
    QStringLiteral("login_idle"),
    QStringLiteral("/login: the Steam sign-in, nothing under way"),
    kWindowSizes,
    [] { return screenIn<LoginScreen>(AuthState::Unauthenticated); },
});

const Registration kLoginAuthenticating({
    QStringLiteral("login_authenticating"),
    QStringLiteral("/login: waiting for the browser's sign-in, with Cancel"),
    kWindowSizes,
    [] { return screenIn<LoginScreen>(AuthState::Authenticating); },
});

const Registration kLoginBrowserFailed({
    QStringLiteral("login_browser_failed"),
    QStringLiteral("/login: the browser did not open; the link can be copied"),
    kWindowSizes,
    [] {
        // The one view that passes an error and a link; the others leave both at nullopt.
        return screenIn<LoginScreen>(AuthState::Error, kBrowserFailed,
                                     QStringLiteral("https://api.gallery.invalid/auth/steam/login?state=preview"));
    },
});

const Registration kLoginRestricted({
    QStringLiteral("login_restricted"),
    QStringLiteral("/login: an account without enough ranked games"),
    kWindowSizes,
    [] { return screenIn<LoginScreen>(AuthState::Restricted); },
});

// Uses the same state as the idle login view; only the screen type differs.
const Registration kManualAuthForm({
    QStringLiteral("manual_auth_form"),
    QStringLiteral("/manual-auth: the Steam ID and API token form"),
    kWindowSizes,
    [] { return screenIn<ManualAuthScreen>(AuthState::Unauthenticated); },
});

} // namespace
} // namespace kestrevan::gallery
