#include "presentation/screens/auth/sign_in_services.h"

#include "core/config/app_config.h"
#include "core/di/process_instance.h"
#include "core/di/provider_tree.h"
#include "core/navigation/app_route_paths.h"
#include "core/navigation/app_router.h"
#include "core/services/analytics_service.h"
#include "core/services/storage_service.h"
#include "platform/platform_registry.h"
#include "platform/url_launcher.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/screens/root/my_app.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kestrevan {

SignInServices SignInServices::fromApp(QWidget *screen)
{
    SignInServices services;
    MyApp *app = nullptr;
    for (QWidget *w = screen; w && !app; w = w->parentWidget())
        app = qobject_cast<MyApp *>(w);
    if (app) {
        services.auth = qobject_cast<AuthProvider *>(app->providers().find<AuthSource>());
        QPointer<AppRouter> router(&app->router());
        services.go = [router](const QString &location) {
            if (router)
                router->go(location);
        };
    }
    services.isEulaAccepted = [](const QString &steamId) {
        auto *storage = ProcessInstance<StorageService>::find();
        return storage && storage->isEulaAcceptedForSteamId(steamId);
    };
    services.isGsiConfigured = [] {
        auto *storage = ProcessInstance<StorageService>::find();
        return storage && storage->isGsiConfigured();
    };
    services.logEvent = [](const QString &event) {
        if (auto *analytics = ProcessInstance<AnalyticsService>::find())
            analytics->logEvent(event);
    };
    services.copyToClipboard = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    services.openExternal = [](const QUrl &url) {
        auto *launcher = platform::PlatformRegistry::instance().find<platform::UrlLauncher>(
            platform::ServiceKind::UrlLauncher);
        if (!launcher || !launcher->openUrl(url))
            qDebug().noquote() << "[AuthFlow] could not open" << url.toString(QUrl::RemoveQuery);
    };
    return services;
}

QString signInDestination(const SignInServices &services)
{
    if (!services.auth || services.auth->state() != AuthState::Authenticated)
        return {};
    const QString steamId = services.auth->steamId();
    if (!services.isEulaAccepted || !services.isEulaAccepted(steamId))
        return routes::endUserLicenseAgreement;
    if (services.isGsiConfigured && services.isGsiConfigured())
        return routes::performanceProfile;
    return routes::gsiSetup;
}

void navigateIfAuthenticated(QWidget *screen, const SignInServices &services)
{
    if (!services.auth || services.auth->state() != AuthState::Authenticated)
        return;
    QPointer<QWidget> guard(screen);
    QTimer::singleShot(0, screen, [guard, services] {
        // A screen that was replaced or hidden meanwhile no longer decides where to go.
        if (!guard || !guard->isVisible() || !services.go)
            return;
        const QString destination = signInDestination(services);
        if (!destination.isEmpty())
            services.go(destination);
    });
}

} // namespace kestrevan
