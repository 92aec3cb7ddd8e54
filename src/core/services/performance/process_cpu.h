#pragma once

#include <QHash>
#include <QSet>

#include <optional>

namespace kestrevan {

// One reading of a process's accumulated CPU time.
struct ProcessCpuReading {
    quint64 startTicks = 0; // when the process started (tells a reused pid apart)
    double cpuMs = 0;       // user + system time so far
    qint64 atMs = 0;        // when the reading was taken, on the reader's monotonic clock
};

// Turns successive CPU-time readings of child processes into a share of one core.
class ProcessCpuTracker {
public:
    // Percent of one core used since the previous reading of the same process (can exceed 100 for
    // a multi-threaded process); nothing for a first reading, a new process under a reused pid or
    // readings without time between them. Keeps `reading` for the next call.
    std::optional<double> update(qint64 pid, const ProcessCpuReading &reading);

    void drop(qint64 pid) { m_last.remove(pid); }
    // Forgets every pid that is not alive.
    void prune(const QSet<qint64> &alive);
    void clear() { m_last.clear(); }
    qsizetype size() const { return m_last.size(); }

private:
    QHash<qint64, ProcessCpuReading> m_last;
};

// This process's own accumulated CPU time (user + system) in ms, or nothing when it cannot be read.
std::optional<double> processCpuTime();

} // namespace kestrevan
