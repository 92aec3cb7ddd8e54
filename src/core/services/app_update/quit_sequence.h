#pragma once

#include "core/services/app_update/relaunch.h"
#include "core/utils/bounded_step.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace kestrevan {

class Clock;
class CoachLifecycleLog;
class CoachLog;
class HotkeyManagerService;
class KestrevanBackendService;

// The operations of a quit before a relaunch, bound when the sequence is built.
struct QuitSequenceSteps {
    AsyncStep scheduleRelaunch{};
    AsyncStep stopCoach{};
    AsyncStep unregisterHotkeys{};
    AsyncStep flushLog{};                     // the lifecycle log's pending writes
    std::function<void(const QString &)> log{};
    // An exit on purpose is a clean start for the restart-loop guard.
    std::function<void()> markBootStable{};
    std::function<void(int code)> exit{};     // default: hardExitProcess
    Clock *clock = nullptr;                   // empty: the project clock
};

// Quits in a fixed order with every step bounded, then ends the process with code 0. The relaunch
// is scheduled first, so a hang in a later step still ends in a reopened application.
class QuitSequence final : public QObject {
    Q_OBJECT
public:
    using Steps = QuitSequenceSteps;

    static constexpr std::chrono::milliseconds kScheduleRelaunchBound{5000};
    static constexpr std::chrono::milliseconds kStopCoachBound{8000};
    static constexpr std::chrono::milliseconds kUnregisterHotkeysBound{2000};
    static constexpr std::chrono::milliseconds kFlushLogBound{2000};
    static constexpr int kExitCode = 0;

    explicit QuitSequence(Steps steps, QObject *parent = nullptr);

    // Runs once; the process ends through the exit at its end.
    void run();

private:
    // Runs `operation` for at most `limit`; a time-out or an error is logged and `next` follows.
    void _step(const QString &name, const AsyncStep &operation, std::chrono::milliseconds limit,
               std::function<void()> next);
    void say(const QString &line) const;
    void finish();

    Steps m_steps;
    Clock &m_clock;
    bool m_started = false;
};

// Records a quit line in the lifecycle log (tag "quit") and the per-launch coach log; write
// errors are ignored.
void relaunchLog(CoachLifecycleLog &lifecycle, CoachLog &coachLog, const QString &message);

// What the production sequence is bound to.
struct ProductionQuitParts {
    KestrevanBackendService *coach = nullptr;
    HotkeyManagerService *hotkeys = nullptr;
    CoachLifecycleLog *lifecycle = nullptr;
    CoachLog *coachLog = nullptr;
    std::function<void()> markBootStable{};
    StartDetached startDetached{}; // the helper's detached start
};

// The sequence over the coach, the hotkeys and the logs, whose schedule step starts the helper
// that reopens `target` once process `pid` is gone.
QuitSequence *productionQuitSequence(const ProductionQuitParts &parts, qint64 pid, const QString &target,
                                     QObject *parent);

// Reopens the running executable once this process has gone, and quits. The sequence runs on the
// event loop and ends the process with code 0.
void relaunchAfterExitAndQuit(const ProductionQuitParts &parts);

} // namespace kestrevan
