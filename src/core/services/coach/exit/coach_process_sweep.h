#pragma once

#include "core/utils/clock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QObject;

namespace kestrevan {

// How a sweep of coach processes ended.
enum class CoachSweepOutcome {
    exited,          // none left after the polite signal
    exitedAfterKill, // gone after SIGKILL
    survived,        // still there after SIGKILL
    probeFailed,     // the process table could not be read
};

QString coachSweepOutcomeName(CoachSweepOutcome outcome);

// Sends `signal` to `pid`; false when it could not be sent.
using ProcessKiller = std::function<bool(qint64 pid, int signal)>;
bool defaultProcessKiller(qint64 pid, int signal);

// Whether a process id is alive, by signal 0. An id below 1 is never alive.
struct ProcessProbe {
    static bool pidAlive(qint64 pid);
};

// Where a sweep looks and how it signals.
struct CoachSweepOptions {
    QString procRoot = QStringLiteral("/proc");
    ProcessKiller killer = defaultProcessKiller;
};

// Finds and ends coaches left over from an earlier launch or an earlier run of the application.
// A process counts as a coach only when it belongs to this user and runs exactly one of the
// coach's executable files (its /proc/<pid>/exe link): never by user name or a command-line
// pattern, so nothing that merely mentions the coach's folder is signalled.
class CoachProcessSweep {
public:
    using Done = std::function<void(CoachSweepOutcome)>;

    // The polls after SIGTERM and after SIGKILL, and their pace.
    static constexpr std::chrono::milliseconds kPoliteWait{3000};
    static constexpr std::chrono::milliseconds kKillWait{1000};
    static constexpr std::chrono::milliseconds kPollInterval{100};
    // The pause before answering probeFailed.
    static constexpr std::chrono::milliseconds kProbeFailedPause{1000};

    CoachProcessSweep(QStringList executables, Clock &clock = Clock::instance(), CoachSweepOptions options = {});

    // This user's processes running one of the executables, in listing order; none when the
    // process table cannot be listed.
    std::optional<QList<qint64>> listCoaches() const;
    // Whether `pid`, a process of this user, runs exactly one of `executables` (its exe link under
    // `procRoot` against their canonical paths); never our own process. What makes a coach.
    static bool runsCoachExecutable(const QString &procRoot, qint64 pid, const QStringList &executables);

    // SIGTERM to every coach found, then `waitForCoachExit`. Skips everything (answers none at
    // once) when kills are not allowed. Runs on the event loop; `done` is not called once
    // `context` is gone.
    void sweep(QObject *context, std::function<void(std::optional<CoachSweepOutcome>)> done) const;

    // Polls until no coach is left (3 s); SIGKILL to those still there and polls again (1 s).
    void waitForCoachExit(QObject *context, Done done) const;

private:
    struct Wait;
    void poll(const std::shared_ptr<Wait> &wait) const;

    QStringList m_executables;
    Clock &m_clock;
    CoachSweepOptions m_options;
};

} // namespace kestrevan
