#include "core/services/performance/perf_coach_status.h"

#include "core/services/coach/status/coach_persisted_state.h"

namespace kestrevan {

bool PerfCoachStatus::setState(const std::optional<QString> &state)
{
    m_state = state;
    const bool live = CoachPersistedState::isLive(state);
    if (live == m_live)
        return false;
    m_live = live;
    return true;
}

bool PerfCoachStatus::setReady(bool ready, const std::optional<QString> &lifecycleName)
{
    m_lifecycle = lifecycleName;
    if (ready == m_ready)
        return false;
    m_ready = ready;
    return true;
}

void PerfCoachStatus::setVersion(const std::optional<QString> &version)
{
    m_version = version && !version->isEmpty() ? version : std::nullopt;
}

PerfValueMap PerfCoachStatus::alertContext() const
{
    PerfValueMap context;
    const QString state = m_state   ? *m_state
                          : m_ready ? QStringLiteral("unknown")
                                    : QStringLiteral("not_ready");
    context.insert(QStringLiteral("coach_state"), state);
    context.insert(QStringLiteral("coach_ready"), m_ready);
    if (m_lifecycle)
        context.insert(QStringLiteral("coach_lifecycle"), *m_lifecycle);
    if (m_version)
        context.insert(QStringLiteral("coach_version"), *m_version);
    return context;
}

} // namespace kestrevan
