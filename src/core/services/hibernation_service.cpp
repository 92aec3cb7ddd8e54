#include "core/services/hibernation_service.h"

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
    static auto *service = new HibernationService; // lives until the process exits
    return *service;
}

void HibernationService::setState(HibernationState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace kestrevan
