// The root view as a launch with no account shows it: the sign-in route, whose screen is not in
// the build yet, on the router's default page.
#include "../gallery_registry.h"

#include "core/auth/auth_source.h"
#include "presentation/screens/root/my_app.h"
#include "root/app_providers.h"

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
        MyApp::Options options;
        options.logEvent = [](const QString &) {};
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new MyApp(*tree, std::move(options), this));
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
