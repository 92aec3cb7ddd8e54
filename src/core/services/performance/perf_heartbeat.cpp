#include "core/services/performance/perf_heartbeat.h"

#include "core/services/performance/perf_snapshot.h"
#include "core/utils/timer.h"

namespace kestrevan {

PerfHeartbeat::PerfHeartbeat(Clock &clock, std::function<void()> onBeat)
    : m_clock(clock), m_onBeat(std::move(onBeat))
{
}

PerfHeartbeat::~PerfHeartbeat() = default;

void PerfHeartbeat::arm(qint64 periodMs, qint64 nowMs)
{
    if (m_timer && m_periodMs == periodMs)
        return;
    if (m_timer)
        carry(nowMs - m_lastBeatMs);
    m_timer.reset();
    m_periodMs = periodMs;
    m_lastBeatMs = nowMs;
    m_timer = std::make_unique<Timer>(m_clock, nullptr);
    QObject::connect(m_timer.get(), &Timer::timeout, m_timer.get(), [this] { m_onBeat(); });
    m_timer->start(std::chrono::milliseconds(periodMs));
}

void PerfHeartbeat::disarm()
{
    m_timer.reset();
    m_periodMs = 0;
}

void PerfHeartbeat::restartAt(qint64 nowMs)
{
    m_lastBeatMs = nowMs;
    m_resourceAccumMs = 0;
}

qint64 PerfHeartbeat::beatAt(qint64 nowMs)
{
    const qint64 elapsed = nowMs - m_lastBeatMs;
    m_lastBeatMs = nowMs;
    return elapsed;
}

void PerfHeartbeat::carry(qint64 ms)
{
    if (ms <= 0)
        return;
    m_resourceAccumMs += ms;
    m_flushAccumMs += ms;
}

std::optional<double> PerfHeartbeat::noteStall(qint64 elapsedMs, qint64 expectedMs, qint64 thresholdMs)
{
    if (elapsedMs < 1 || expectedMs < 1 || elapsedMs - expectedMs < thresholdMs)
        return std::nullopt;
    const double stall = double(elapsedMs - expectedMs);
    ++m_stalls;
    if (stall > m_worstStallMs)
        m_worstStallMs = stall;
    return stall;
}

bool PerfHeartbeat::noteMemory(double residentMb)
{
    if (residentMb <= 0)
        return false;
    m_residentMb = residentMb;
    if (residentMb > m_residentMaxMb)
        m_residentMaxMb = residentMb;
    return true;
}

PerfHeartbeat::Due PerfHeartbeat::accumulate(qint64 elapsedMs, qint64 nowMs, PerfPhase phase)
{
    const qint64 accumulated = elapsedMs < 1 ? 0 : elapsedMs;
    m_resourceAccumMs += accumulated;
    m_flushAccumMs += accumulated;

    Due due;
    if (m_resourceAccumMs >= kResourceSampleMs) {
        m_resourceAccumMs = 0;
        m_resources.add(ResourceSample{nowMs, m_residentMb, phase});
        due.resourceSample = true;
    }
    if (m_flushAccumMs >= kFlushMs) {
        m_flushAccumMs = 0;
        due.flush = true;
    }
    return due;
}

void PerfHeartbeat::clear()
{
    m_resources.clear();
    m_stalls = 0;
    m_worstStallMs = 0;
    m_residentMaxMb = m_residentMb;
    m_resourceAccumMs = 0;
    m_flushAccumMs = 0;
}

void PerfHeartbeat::addTo(PerfSnapshot &snapshot, bool includeSeries) const
{
    if (includeSeries)
        snapshot.resourceSamples = m_resources.toList();
    snapshot.stalls = m_stalls;
    snapshot.worstStallMs = m_worstStallMs;
    snapshot.rssMb = m_residentMb;
    snapshot.rssMaxMb = m_residentMaxMb;
}

} // namespace kestrevan
