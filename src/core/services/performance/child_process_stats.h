#pragma once

#include "core/services/performance/perf_types.h"

#include <QSet>
#include <QString>

#include <optional>

namespace kestrevan {

// One sample of one descendant process (or the aggregate of one name in one sampling).
struct ProcessSample {
    qint64 timeMs = 0;
    qint64 pid = 0;
    QString name;
    std::optional<double> cpuPct; // percent of the whole machine, 0..100
    std::optional<double> residentMb;
    std::optional<int> threads;
    std::optional<int> handles;
    PerfPhase phase = PerfPhase::Focused;
    bool coachLive = false;
    bool coachReady = false;
};

// An immutable summary of one process-name bucket.
struct ProcessSnapshot {
    QString name;
    std::optional<qint64> pid;
    qint64 restarts = 0;
    qint64 samples = 0;
    std::optional<double> rssMb;
    double rssMaxMb = 0;
    std::optional<double> rssAvgMb;
    std::optional<double> cpuPct;
    std::optional<double> cpuAvgPct;
    std::optional<double> cpuLivePct;
    std::optional<double> cpuIdlePct;
    std::optional<double> cpuStartupPct;
    std::optional<int> threads;
    std::optional<int> handles;

    bool isCoach() const { return isCoachName(name); }
    // True when the lower-cased name contains "kestrevan coach".
    static bool isCoachName(const QString &name);
};

// Running statistics of one process name.
class ChildProcessStats {
public:
    explicit ChildProcessStats(QString name = QString()) : m_name(std::move(name)) {}

    // A sample whose pid set shares no pid with the previous addition's counts as a restart.
    void add(const ProcessSample &sample, const QSet<qint64> &pids);
    ProcessSnapshot toSnapshot() const;

    const QString &name() const { return m_name; }
    std::optional<qint64> pid() const { return m_pid; }
    qint64 restarts() const { return m_restarts; }
    qint64 samples() const { return m_samples; }
    std::optional<double> lastRssMb() const { return m_rssLast; }
    std::optional<double> lastCpuPct() const { return m_cpuLast; }
    // The mean CPU of the samples taken while the coach was ready and idle, and their number.
    std::optional<double> idleCpuAvg() const;
    qint64 idleCpuCount() const { return m_cpuIdle.count; }
    const QSet<qint64> &pids() const { return m_pids; }

private:
    struct Mean {
        double sum = 0;
        qint64 count = 0;
        void add(double v)
        {
            sum += v;
            ++count;
        }
        std::optional<double> value() const
        {
            return count > 0 ? std::optional<double>(sum / double(count)) : std::nullopt;
        }
    };

    QString m_name;
    std::optional<qint64> m_pid;
    qint64 m_restarts = 0;
    qint64 m_samples = 0;
    std::optional<double> m_rssLast;
    double m_rssMax = 0;
    Mean m_rss;
    std::optional<double> m_cpuLast;
    Mean m_cpu;
    Mean m_cpuLive;
    Mean m_cpuIdle;
    Mean m_cpuStartup;
    std::optional<int> m_threads;
    std::optional<int> m_handles;
    QSet<qint64> m_pids;
};

} // namespace kestrevan
