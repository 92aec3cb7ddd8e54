/*
 * Tracks the current child through a QPointer, which turns null by itself once the child object is
 * destroyed; the recorded times and executable outlive it.
 */
#include "core/services/coach/launch/coach_process.h"

#include "core/utils/process_runner.h"

namespace kestrevan {

ChildProcess *CoachProcess::child() const
{
    return m_child.data();
}

qint64 CoachProcess::processId() const
{
    return m_child ? m_child->processId() : 0;
}

void CoachProcess::adopt(ChildProcess *child, const QString &executable, Clock::TimePoint now)
{
    m_child = child;
    m_lastExecutable = executable;
    m_spawnedAt = now;
    m_lastSignOfLifeAt = now;
    // Drops the previous process's output time.
    m_lastOutputAt.reset();
}

void CoachProcess::noteOutput(Clock::TimePoint now)
{
    m_lastOutputAt = now;
    m_lastSignOfLifeAt = now;
}

} // namespace kestrevan
