// The profile route's screen in the application's registry. The router builds a screen before
// placing it under the root view, so it is a host that builds the page once it knows the root
// view, with the providers found there.
#include "presentation/screens/profile/profile_screen.h"
#include "presentation/screens/root/screen_registry.h"

#include <QEvent>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

class ProfileRouteHost final : public QWidget {
public:
    ProfileRouteHost()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    bool event(QEvent *event) override
    {
        // Placed or first shown: the root view is above by then.
        const bool placed = event->type() == QEvent::ParentChange || event->type() == QEvent::Show;
        if (placed && !m_screen && parentWidget()) {
            ProfileScreenServices services = ProfileScreenServices::fromApp(this);
            if (services.profile) {
                m_screen = new ProfileScreen(std::move(services));
                layout()->addWidget(m_screen);
            }
        }
        return QWidget::event(event);
    }

private:
    QWidget *m_screen = nullptr;
};

const ScreenRegistration kProfile(QStringLiteral("ProfileScreen"),
                                  [](const ScreenArguments &) -> QWidget * { return new ProfileRouteHost; });

} // namespace

} // namespace kestrevan
