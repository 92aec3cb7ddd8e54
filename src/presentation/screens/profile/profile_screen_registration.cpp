// The profile route's screen in the application's registry.
#include "presentation/screens/profile/profile_screen.h"
#include "presentation/screens/root/route_host.h"
#include "presentation/screens/root/screen_registry.h"

namespace kestrevan {

namespace {

// Each request gets a RouteHost, whose callback builds the screen from services gathered for that
// host; without a profile provider it returns null and no ProfileScreen is made.
const ScreenRegistration kProfile(QStringLiteral("ProfileScreen"), [](const ScreenArguments &) -> QWidget * {
    return new RouteHost([](QWidget *host) -> QWidget * {
        ProfileScreenServices services = ProfileScreenServices::fromApp(host);
        return services.profile ? new ProfileScreen(std::move(services)) : nullptr;
    });
});

} // namespace

} // namespace kestrevan
