#pragma once

#include "core/services/coach/exit/coach_process_sweep.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace kestrevan {

class ChildProcess;
class Clock;
class CoachHeartbeatMonitor;
class CoachHttpClient;
class CoachProcess;
class CoachRecovery;
class LazyCoachRuntimeDir;

// Ends coaches: the requested stop of the runtime's own (POST /stop, SIGTERM, SIGKILL, each step
// bounded), and before every launch the kill of whatever coach is left: a stop request, a sweep of
// this user's processes running a coach executable, and the ports the last coach held.
class CoachStopper : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    using Line = std::function<void(const QString &line)>;

    // After SIGTERM a coach whose start failed gets this long before SIGKILL.
    static constexpr std::chrono::milliseconds kStopGrace{5000};
    // A requested stop: POST /stop, SIGTERM, SIGKILL, each step bounded. Together they stay under
    // the quit sequence's 8 s for the stop.
    static constexpr std::chrono::milliseconds kStopRequestTimeout{2000};
    static constexpr std::chrono::milliseconds kStopTermGrace{3000};
    static constexpr std::chrono::milliseconds kStopKillWait{2000};
    // The pre-launch kill's stop request.
    static constexpr std::chrono::milliseconds kPreLaunchStopTimeout{1500};
    static constexpr std::chrono::milliseconds kPreLaunchStopGrace{250};

    struct Dependencies {
        CoachProcess &process;
        CoachHttpClient &client;
        CoachRecovery &recovery;
        CoachHeartbeatMonitor *heartbeat = nullptr; // null: none runs
        LazyCoachRuntimeDir &runtimeDir;
        Clock &clock;
        // The coach executables a leftover coach may be running, and where this user's processes
        // are listed and how they are signalled.
        std::function<QStringList()> executables;
        CoachSweepOptions processes;
        // Flushes and closes the coach log at the end of a requested stop.
        std::function<void()> closeLog;
        Line log;   // the coach log
        Line print; // the console
    };

    explicit CoachStopper(Dependencies dependencies, QObject *parent = nullptr);

    // The requested stop; completes when the coach has gone or the last bound has passed, never with
    // an error. Callers during a stop join it. Without a coach it completes at once and the stop
    // request stays set until the next launch, so a start still preparing does not spawn.
    void stop(Done done);
    // POST /stop to the coach's control port with its token; a time-out counts as an answer. After an
    // answer waits `flushGrace`. Never fails: an error is printed.
    void postStop(std::chrono::milliseconds timeout, std::chrono::milliseconds flushGrace,
                  std::function<void()> done, bool authenticate = true);
    // Before every launch, and the installer's kill before it swaps the bundle. Never fails.
    void killExisting(Done done);
    // SIGTERM to this user's coach processes, then SIGKILL to what is left.
    void sweep(std::function<void()> done);
    // A child whose launch failed: SIGTERM now, SIGKILL after kStopGrace unless it has exited.
    void terminate(ChildProcess *child);

private:
    void stopAfterRequest();
    void completeStop();
    void finishStops();
    void reapPorts(QList<int> ports, std::optional<qint64> expectedHolder, Done done);
    void afterOwnCoachExit(std::function<void()> done);

    Dependencies m_deps;
    std::vector<Done> m_stopWaiters;
    bool m_stopInFlight = false;
};

} // namespace kestrevan
