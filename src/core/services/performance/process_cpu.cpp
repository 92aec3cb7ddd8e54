#include "core/services/performance/process_cpu.h"

#include <ctime>

namespace kestrevan {

std::optional<double> ProcessCpuTracker::update(qint64 pid, const ProcessCpuReading &reading)
{
    std::optional<double> share;
    const auto previous = m_last.constFind(pid);
    if (previous != m_last.constEnd() && previous->startTicks == reading.startTicks) {
        const qint64 wallMs = reading.atMs - previous->atMs;
        const double cpuMs = reading.cpuMs - previous->cpuMs;
        if (wallMs > 0 && cpuMs >= 0)
            share = cpuMs / double(wallMs) * 100.0;
    }
    m_last.insert(pid, reading);
    return share;
}

void ProcessCpuTracker::prune(const QSet<qint64> &alive)
{
    for (auto it = m_last.begin(); it != m_last.end();) {
        if (alive.contains(it.key()))
            ++it;
        else
            it = m_last.erase(it);
    }
}

std::optional<double> processCpuTime()
{
    timespec ts{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0)
        return std::nullopt;
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

} // namespace kestrevan
