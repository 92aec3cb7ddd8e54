/*
 * Works out the next route for a signed-in user and goes there from the event loop, not from
 * inside the provider's change.
 */
#include "presentation/screens/auth/sign_in_services.h"

#include "core/navigation/app_route_paths.h"
#include "presentation/providers/auth_provider.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kestrevan {

QString signInDestination(const SignInServices &services)
{
    if (!services.auth || services.auth->state() != AuthState::Authenticated)
        return {};
    const QString steamId = services.auth->steamId();
    // A missing callback counts as terms not accepted, so the terms page comes up rather than
    // being skipped.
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
        // The destination is worked out when the timer fires: a user signed out meanwhile gives an
        // empty string and no navigation.
        const QString destination = signInDestination(services);
        if (!destination.isEmpty())
            services.go(destination);
    });
}

} // namespace kestrevan
