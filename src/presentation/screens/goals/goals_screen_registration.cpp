// The goals route's screen in the application's registry. The router builds a screen before
// placing it under the root view, so it is a host that builds the page once it knows the root
// view, with the providers found there.
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/goals/goals_screen.h"
#include "presentation/screens/root/screen_registry.h"

#include <QEvent>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

class GoalsRouteHost final : public QWidget {
public:
    GoalsRouteHost()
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
            GoalsScreenServices services = GoalsScreenServices::fromApp(this);
            if (services.context.goals) {
                m_screen = new GoalsScreen(std::move(services));
                layout()->addWidget(m_screen);
            }
        }
        return QWidget::event(event);
    }

private:
    QWidget *m_screen = nullptr;
};

const ScreenRegistration kGoals(QStringLiteral("GoalsScreen"),
                                [](const ScreenArguments &) -> QWidget * { return new GoalsRouteHost; });

} // namespace

} // namespace kestrevan
