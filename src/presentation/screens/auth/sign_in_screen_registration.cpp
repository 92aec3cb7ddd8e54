// The sign-in routes' screens in the application's registry, with the providers and the router
// found above them.
#include "core/navigation/routing_table.h"
#include "presentation/screens/auth/login_screen.h"
#include "presentation/screens/auth/manual_auth_screen.h"
#include "presentation/screens/root/route_host.h"
#include "presentation/screens/root/screen_registry.h"

namespace kestrevan {

namespace {

template <typename Screen> QWidget *signInRoute()
{
    return new RouteHost([](QWidget *host) -> QWidget * {
        SignInServices services = SignInServices::fromApp(host);
        return services.auth ? new Screen(std::move(services)) : nullptr;
    });
}

const ScreenRegistration kLogin(QStringLiteral("LoginScreen"),
                                [](const ScreenArguments &) { return signInRoute<LoginScreen>(); });

const ScreenRegistration kManualAuth(QStringLiteral("ManualAuthScreen"),
                                     [](const ScreenArguments &) { return signInRoute<ManualAuthScreen>(); });

} // namespace

} // namespace kestrevan
