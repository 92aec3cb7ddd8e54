// The sign-in routes' screens in the application's registry. The router builds a screen before
// placing it under the root view, so each is a host that builds the real screen once it knows
// the root view, with the providers and the router found there.
#include "core/navigation/routing_table.h"
#include "presentation/screens/auth/login_screen.h"
#include "presentation/screens/auth/manual_auth_screen.h"
#include "presentation/screens/root/screen_registry.h"

#include <QEvent>
#include <QVBoxLayout>

#include <functional>

namespace kestrevan {

namespace {

class SignInRouteHost final : public QWidget {
public:
    using Build = std::function<QWidget *(SignInServices services)>;

    explicit SignInRouteHost(Build build) : m_build(std::move(build))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ParentChange && !m_screen && parentWidget()) {
            SignInServices services = SignInServices::fromApp(this);
            if (services.auth) {
                m_screen = m_build(std::move(services));
                layout()->addWidget(m_screen);
            }
        }
        return QWidget::event(event);
    }

private:
    Build m_build;
    QWidget *m_screen = nullptr;
};

const ScreenRegistration kLogin(QStringLiteral("LoginScreen"), [](const ScreenArguments &) -> QWidget * {
    return new SignInRouteHost([](SignInServices services) { return new LoginScreen(std::move(services)); });
});

const ScreenRegistration kManualAuth(QStringLiteral("ManualAuthScreen"), [](const ScreenArguments &) -> QWidget * {
    return new SignInRouteHost([](SignInServices services) { return new ManualAuthScreen(std::move(services)); });
});

} // namespace

} // namespace kestrevan
