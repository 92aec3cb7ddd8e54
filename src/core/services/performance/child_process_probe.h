#pragma once

#include "core/services/performance/proc_reader.h"
#include "core/services/performance/process_cpu.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;
class Timer;

// One row of the process table.
struct ProcessInfoSample {
    qint64 pid = 0;
    qint64 parentPid = 0;
    QString name; // base name of the executable
    std::optional<double> residentMb;
    std::optional<double> cpuPercent;         // percent of one core, when the table states it
    std::optional<ProcessCpuReading> cpuTime; // accumulated CPU time, turned into a share later
    std::optional<int> threads;
    std::optional<int> handles; // open file descriptors
};

// The items below `root`, breadth first, each once, without the root. An item whose id equals its
// parent id belongs to no tree.
template <typename T, typename IdOf, typename ParentOf>
QList<T> descendantsWhere(const QList<T> &items, qint64 root, IdOf idOf, ParentOf parentOf)
{
    QHash<qint64, QList<qsizetype>> children;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qint64 id = idOf(items.at(i));
        const qint64 parent = parentOf(items.at(i));
        if (id != parent)
            children[parent].append(i);
    }
    QSet<qint64> visited{root};
    QList<qint64> work{root};
    QList<T> out;
    for (qsizetype w = 0; w < work.size(); ++w) {
        const QList<qsizetype> group = children.value(work.at(w));
        for (qsizetype index : group) {
            const qint64 id = idOf(items.at(index));
            if (visited.contains(id))
                continue;
            visited.insert(id);
            out.append(items.at(index));
            work.append(id);
        }
    }
    return out;
}

QList<ProcessInfoSample> descendantsOf(qint64 rootPid, const QList<ProcessInfoSample> &rows);

// A table of this user's processes, read from a /proc tree. Every row carries its parent and CPU
// time; the descendants of `rootPid` also get their resident memory, executable name, thread and
// descriptor counts. Nothing when the tree cannot be listed.
struct ProcessTable {
    qint64 capturedAtMs = 0;
    QList<ProcessInfoSample> rows;
};
std::optional<ProcessTable> readProcessTable(const QString &procRoot, qint64 rootPid, qint64 capturedAtMs);

// A cache of the last table. A table is read on a worker at most one run at a time, each run
// given at most 4 s on `clock`; a fresh table is handed out exactly once, to the first caller
// after it arrived. While throttled a run starts at most once a minute. A worker still reading
// when the cache goes is left to finish; its table is dropped.
class ProcessTableCache final : public QObject {
    Q_OBJECT

public:
    using Reader = std::function<std::optional<ProcessTable>(qint64 rootPid, qint64 capturedAtMs)>;

    static constexpr std::chrono::milliseconds kThrottledInterval{60000};
    static constexpr std::chrono::milliseconds kRunLimit{4000};

    // `reader` reads one table on a worker (empty: /proc).
    explicit ProcessTableCache(Clock &clock, Reader reader = {}, QObject *parent = nullptr);
    ~ProcessTableCache() override;

    // The descendants of this process in the freshest table not handed out yet, or nothing.
    // Starts the next run when one is due. Never throws.
    std::optional<QList<ProcessInfoSample>> take(bool throttled);

    bool runInFlight() const { return m_inFlight; }

private:
    qint64 clockMs() const;
    void launch(qint64 nowMs);
    void finish(quint64 generation, std::optional<ProcessTable> table);

    Clock &m_clock;
    Reader m_reader;
    std::optional<ProcessTable> m_table;
    bool m_handedOut = false;
    bool m_inFlight = false;
    std::optional<qint64> m_lastLaunchMs;
    quint64 m_generation = 0;
    std::unique_ptr<Timer> m_limit;
};

} // namespace kestrevan
