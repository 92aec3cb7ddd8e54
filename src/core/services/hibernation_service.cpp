#include "core/services/hibernation_service.h"

#include "core/di/process_instance.h"

namespace kestrevan {

QString hibernationStateName(HibernationState state)
{
    switch (state) {
    case HibernationState::Awake:
        return QStringLiteral("awake");
    case HibernationState::Hibernating:
        return QStringLiteral("hibernating");
    }
    return QStringLiteral("awake");
}

HibernationService &HibernationService::instance()
{
    return ProcessInstance<HibernationService>::get();
}

void HibernationService::setState(HibernationState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace kestrevan
