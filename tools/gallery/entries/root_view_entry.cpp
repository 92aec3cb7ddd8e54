// The root view as a launch with no account shows it: the sign-in route, whose screen needs a
// real sign-in provider, on an empty page under the title bar.
#include "../gallery_registry.h"

#include "core/auth/auth_source.h"
#include "core/navigation/app_router.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/root/my_app.h"
#include "root/app_providers.h"
#include "root/router_config.h"

#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

class NoAccount final : public AuthSource {
public:
    using AuthSource::AuthSource;
    AuthState state() const override { return AuthState::Unauthenticated; }
    QString token() const override { return {}; }
    QString steamId() const override { return {}; }
    bool isNewSignup() const override { return false; }
};

// Holds the sign-in stand-in and the provider tree for as long as the view is shown.
class RootViewHost final : public QWidget {
public:
    RootViewHost()
    {
        auto *auth = new NoAccount(this);
        AppProviderInputs inputs;
        inputs.restoredAuth = auth;
        auto *tree = new ProviderTree(getAppProviders(std::move(inputs)), this);
        AppRouter *router =
            RouterConfig::router(*auth, tree->read<GoalSettingProvider>(), [] { return false; });
        MyApp::Options options;
        options.logEvent = [](const QString &) {};
        options.screens.addScreen(ScreenKey::Login, [](const ScreenArguments &) { return new QWidget; });
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new MyApp(*tree, router, std::move(options), this));
    }
};

const Registration kRootView({
    QStringLiteral("root_view"),
    QStringLiteral("The root view of a launch with no account"),
    kWindowSizes,
    [] { return std::make_unique<RootViewHost>(); },
});

} // namespace
} // namespace kestrevan::gallery
