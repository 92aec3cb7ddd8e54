#include "core/services/performance/perf_phase_clock.h"

#include "core/services/performance/perf_snapshot.h"

namespace kestrevan {

namespace {

template <typename T> void pushBoundary(std::deque<PerfBoundary<T>> &list, T before, qint64 engineUs)
{
    if (list.size() >= size_t(PerfPhaseClock::kMaxBoundaries))
        list.pop_front();
    list.push_back(PerfBoundary<T>{std::move(before), engineUs});
}

// The value in force at frame-clock time `v`: walking the changes from the newest, every change
// at or after `v` is undone.
template <typename T> T valueAt(const std::deque<PerfBoundary<T>> &list, T current, qint64 v)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->engineUs < v)
            break;
        current = it->before;
    }
    return current;
}

template <typename T> void pruneUpTo(std::deque<PerfBoundary<T>> &list, qint64 engineUs)
{
    while (!list.empty() && list.front().engineUs <= engineUs)
        list.pop_front();
}

} // namespace

void PerfPhaseClock::noteFrame(qint64 vsyncUs)
{
    if (vsyncUs > m_newestFrameUs)
        m_newestFrameUs = vsyncUs;
}

void PerfPhaseClock::setPhase(PerfPhase phase, qint64 nowMs, qint64 engineUs)
{
    if (phase == m_phase)
        return;
    m_phaseWallMs[size_t(perfPhaseIndex(m_phase))] += nowMs - m_phaseEnteredMs;
    pushBoundary(m_phaseBoundaries, m_phase, engineUs);
    m_phase = phase;
    m_phaseEnteredMs = nowMs;
}

std::optional<qint64> PerfPhaseClock::setRoute(const QString &route, qint64 nowMs, qint64 engineUs)
{
    if (route == m_route)
        return std::nullopt;
    const qint64 spent = nowMs - m_routeEnteredMs;
    pushBoundary(m_routeBoundaries, m_route, engineUs);
    m_route = route;
    m_routeEnteredMs = nowMs;
    return spent;
}

bool PerfPhaseClock::setHibernating(bool hibernating, qint64 engineUs)
{
    if (hibernating == m_hibernating)
        return false;
    pushBoundary(m_hibernationBoundaries, m_hibernating, engineUs);
    m_hibernating = hibernating;
    return true;
}

PerfPlace PerfPhaseClock::at(qint64 vsyncUs) const
{
    return PerfPlace{valueAt(m_phaseBoundaries, m_phase, vsyncUs),
                     valueAt(m_routeBoundaries, m_route, vsyncUs),
                     valueAt(m_hibernationBoundaries, m_hibernating, vsyncUs)};
}

void PerfPhaseClock::prune()
{
    pruneUpTo(m_phaseBoundaries, m_newestFrameUs);
    pruneUpTo(m_routeBoundaries, m_newestFrameUs);
    pruneUpTo(m_hibernationBoundaries, m_newestFrameUs);
}

std::optional<qint64> PerfPhaseClock::skipGap(qint64 gapStartMs, qint64 nowMs)
{
    if (m_phaseEnteredMs < gapStartMs)
        m_phaseWallMs[size_t(perfPhaseIndex(m_phase))] += gapStartMs - m_phaseEnteredMs;
    m_phaseEnteredMs = nowMs;
    std::optional<qint64> routeTime;
    if (m_routeEnteredMs < gapStartMs)
        routeTime = gapStartMs - m_routeEnteredMs;
    m_routeEnteredMs = nowMs;
    return routeTime;
}

void PerfPhaseClock::clear(qint64 nowMs)
{
    m_phaseWallMs.fill(0);
    m_phaseBoundaries.clear();
    m_routeBoundaries.clear();
    m_hibernationBoundaries.clear();
    m_phaseEnteredMs = nowMs;
    m_routeEnteredMs = nowMs;
}

void PerfPhaseClock::addTo(PerfSnapshot &snapshot, qint64 nowMs) const
{
    snapshot.phases.clear();
    for (int i = 0; i < kPerfPhaseCount; ++i) {
        const auto phase = PerfPhase(i);
        qint64 wall = m_phaseWallMs[size_t(i)];
        if (phase == m_phase)
            wall += nowMs - m_phaseEnteredMs;
        snapshot.phases.append(PhaseSnapshot{phase, wall, 0});
    }
    snapshot.phase = m_phase;
    snapshot.hibernating = m_hibernating;
    snapshot.route = m_route;
}

} // namespace kestrevan
