#include "core/services/performance/child_process_stats.h"

namespace kestrevan {

bool ProcessSnapshot::isCoachName(const QString &name)
{
    return name.toLower().contains(QStringLiteral("kestrevan coach"));
}

void ChildProcessStats::add(const ProcessSample &sample, const QSet<qint64> &pids)
{
    if (!m_pids.isEmpty() && !m_pids.intersects(pids))
        ++m_restarts;
    m_pids = pids;
    m_pid = sample.pid;
    ++m_samples;
    if (sample.residentMb) {
        m_rssLast = sample.residentMb;
        if (*sample.residentMb > m_rssMax)
            m_rssMax = *sample.residentMb;
        m_rss.add(*sample.residentMb);
    }
    m_cpuLast = sample.cpuPct;
    if (sample.cpuPct) {
        const double cpu = *sample.cpuPct;
        m_cpu.add(cpu);
        if (!sample.coachReady)
            m_cpuStartup.add(cpu);
        else if (sample.coachLive)
            m_cpuLive.add(cpu);
        else
            m_cpuIdle.add(cpu);
    }
    m_threads = sample.threads;
    m_handles = sample.handles;
}

std::optional<double> ChildProcessStats::idleCpuAvg() const
{
    return m_cpuIdle.value();
}

ProcessSnapshot ChildProcessStats::toSnapshot() const
{
    ProcessSnapshot s;
    s.name = m_name;
    s.pid = m_pid;
    s.restarts = m_restarts;
    s.samples = m_samples;
    s.rssMb = m_rssLast;
    s.rssMaxMb = m_rssMax;
    s.rssAvgMb = m_rss.value();
    s.cpuPct = m_cpuLast;
    s.cpuAvgPct = m_cpu.value();
    s.cpuLivePct = m_cpuLive.value();
    s.cpuIdlePct = m_cpuIdle.value();
    s.cpuStartupPct = m_cpuStartup.value();
    s.threads = m_threads;
    s.handles = m_handles;
    return s;
}

} // namespace kestrevan
