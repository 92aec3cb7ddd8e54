#include "core/utils/app_lifecycle.h"

#include "core/di/process_instance.h"

namespace kestrevan {

QString lifecycleStateName(LifecycleState state)
{
    switch (state) {
    case LifecycleState::Resumed: return QStringLiteral("resumed");
    case LifecycleState::Inactive: return QStringLiteral("inactive");
    case LifecycleState::Hidden: return QStringLiteral("hidden");
    case LifecycleState::Paused: return QStringLiteral("paused");
    case LifecycleState::Detached: return QStringLiteral("detached");
    }
    return QString();
}

bool lifecycleIsForeground(std::optional<LifecycleState> state)
{
    return !state || *state == LifecycleState::Resumed;
}

AppLifecycle &AppLifecycle::instance()
{
    return ProcessInstance<AppLifecycle>::get();
}

void AppLifecycle::setState(LifecycleState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

bool postLifecycleIfChanged(LifecycleState state)
{
    try {
        return postLifecycleIfChanged(AppLifecycle::instance(), state);
    } catch (...) {
        return false;
    }
}

bool postLifecycleIfChanged(AppLifecycle &lifecycle, LifecycleState state)
{
    try {
        if (lifecycle.state() == state)
            return false;
        lifecycle.setState(state);
        return lifecycle.state() == state;
    } catch (...) {
        return false;
    }
}

} // namespace kestrevan
