#include "presentation/widgets/motion/lifecycle_hub.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace kestrevan {

LifecycleHub::LifecycleHub(AppLifecycle &lifecycle, QObject *parent) : QObject(parent), m_lifecycle(lifecycle)
{
}

LifecycleHub::~LifecycleHub()
{
    stop();
}

void LifecycleHub::start(QWidget *window)
{
    stop();
    if (!window)
        return;
    m_window = window;
    m_everShown = window->isVisible();
    window->installEventFilter(this);
    m_applicationState = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                 [this](Qt::ApplicationState) { evaluate(); });
    m_destroyed = connect(window, &QObject::destroyed, this, [this] {
        stop();
        m_lifecycle.setState(LifecycleState::Detached);
    });
    evaluate();
}

void LifecycleHub::stop()
{
    disconnect(m_applicationState);
    disconnect(m_destroyed);
    if (m_window)
        m_window->removeEventFilter(this);
    m_window.clear();
    m_everShown = false;
}

std::optional<LifecycleState> LifecycleHub::merge(Qt::ApplicationState applicationState, bool everShown,
                                                  bool visible, bool minimized)
{
    if (!everShown)
        return std::nullopt;
    if (!visible || minimized)
        return LifecycleState::Hidden;
    switch (applicationState) {
    case Qt::ApplicationActive:
        return LifecycleState::Resumed;
    case Qt::ApplicationInactive:
        return LifecycleState::Inactive;
    case Qt::ApplicationHidden:
        return LifecycleState::Hidden;
    case Qt::ApplicationSuspended:
        return LifecycleState::Paused;
    }
    return LifecycleState::Inactive;
}

void LifecycleHub::overrideApplicationStateForTesting(std::optional<Qt::ApplicationState> state)
{
    m_stateOverride = state;
    evaluate();
}

void LifecycleHub::evaluate()
{
    if (!m_window)
        return;
    if (m_window->isVisible())
        m_everShown = true;
    const Qt::ApplicationState applicationState =
        m_stateOverride.value_or(QGuiApplication::applicationState());
    const std::optional<LifecycleState> state =
        merge(applicationState, m_everShown, m_window->isVisible(), m_window->isMinimized());
    if (state)
        m_lifecycle.setState(*state);
}

bool LifecycleHub::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::ActivationChange:
            evaluate();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrevan
