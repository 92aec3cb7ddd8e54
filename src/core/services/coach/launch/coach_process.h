#pragma once

#include "core/utils/clock.h"

#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

namespace kestrevan {

class ChildProcess;

// The coach runtime's one child process and what is known about it: when it was spawned, when it
// last wrote, what it runs, and whether its next exit was asked for. The launch puts a process
// here; the stop, the exit handler and the other parts of the runtime ask.
class CoachProcess {
public:
    ChildProcess *child() const;
    bool exists() const { return !m_child.isNull(); }
    // 0 without a process.
    qint64 processId() const;

    // A process just spawned from `executable`: fresh times, no output yet.
    void adopt(ChildProcess *child, const QString &executable, Clock::TimePoint now);
    // Forgets the process: it exited, or its launch or a stop gave up on it.
    void release() { m_child.clear(); }
    // Its output is a sign of life.
    void noteOutput(Clock::TimePoint now);

    std::optional<Clock::TimePoint> spawnedAt() const { return m_spawnedAt; }
    std::optional<Clock::TimePoint> lastOutputAt() const { return m_lastOutputAt; }
    std::optional<Clock::TimePoint> lastSignOfLifeAt() const { return m_lastSignOfLifeAt; }
    // The executable of the last spawn; empty before the first.
    const QString &lastExecutable() const { return m_lastExecutable; }

    // A requested stop or a pre-launch kill: the coach's next exit is expected, and a launch still
    // preparing does not spawn. The exit handler takes it; a launch clears it once its pre-launch
    // kill is done.
    bool stopRequested() const { return m_stopRequested; }
    void requestStop() { m_stopRequested = true; }
    void clearStopRequest() { m_stopRequested = false; }
    bool takeStopRequest() { return std::exchange(m_stopRequested, false); }

private:
    QPointer<ChildProcess> m_child;
    QString m_lastExecutable;
    bool m_stopRequested = false;
    std::optional<Clock::TimePoint> m_spawnedAt;
    std::optional<Clock::TimePoint> m_lastOutputAt;
    std::optional<Clock::TimePoint> m_lastSignOfLifeAt;
};

} // namespace kestrevan
