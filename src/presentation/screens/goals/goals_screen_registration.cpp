// The goals route's screen in the application's registry.
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/goals/goals_screen.h"
#include "presentation/screens/root/route_host.h"
#include "presentation/screens/root/screen_registry.h"

namespace kestrevan {

namespace {

// A namespace-scope object, so its constructor runs during static initialization and needs no call
// from elsewhere.
const ScreenRegistration kGoals(QStringLiteral("GoalsScreen"), [](const ScreenArguments &) -> QWidget * {
    return new RouteHost([](QWidget *host) -> QWidget * {
        GoalsScreenServices services = GoalsScreenServices::fromApp(host);
        // Without a goals provider the callback returns null, so this route never builds a screen
        // that lacks its controller.
        return services.context.goals ? new GoalsScreen(std::move(services)) : nullptr;
    });
});

} // namespace

} // namespace kestrevan
