#pragma once

#include "core/services/coach_install/coach_bundle_swap.h"
#include "core/services/coach_install/coach_bundle_swap_probes.h"
#include "core/services/coach_install/coach_downgrade_rule.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace kestrevan {

class Clock;
struct CoachUpdateStatus;
struct CoachUpdaterReports;

// Replaces the live coach with the staged bundle: waits for the running coach to be ready (unless
// it is known dead), snapshots its settings, stops it, swaps the folders, restores the settings,
// starts the new coach and probes its health. A new coach that never answers is rolled back to
// the old one; when the old one does not answer either, the install ends corrupted.
class CoachUpdateInstall : public QObject {
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    using StopCoach = std::function<void(Done done)>;
    using StartCoach = std::function<void(const QString &executablePath, Done done)>;
    using KnownDeadCheck = std::function<bool()>;

    // The install's steps in order, as the step hook numbers them (from 1).
    enum class Step {
        snapshotSettings = 1,
        stopOldCoach,
        swapDeletePrevious,
        swapCurrentToPrevious,
        swapStagingToCurrent,
        restoreSettings,
        startNewCoach,
        recordVersion,
        completed,
    };
    static constexpr int kStepCount = 9;

    enum class Outcome {
        installed,
        notInstalled,
        // The running coach never became ready: the install waits for the next launch.
        deferred,
    };

    struct Dependencies {
        CoachUpdateStatus &status;
        const CoachUpdaterReports &reports;
        Clock &clock;
        // The swap folders under the bundle root; throws when the root is not known.
        std::function<CoachSwapPaths()> swapPaths;
        ControlApiGet controlGet;
        std::function<bool()> portInUse;
        std::function<void(const QString &executable)> killByName;
        // Empty: nothing to stop, start (the caller restarts the coach) or know dead.
        StopCoach stopCoach;
        StartCoach startCoach;
        KnownDeadCheck isCoachKnownDead;
        SwapOptions swap;
        // Called as each step begins (tests stop the process there).
        std::function<void(Step step)> stepHook;
        // Stores the version the live coach now has.
        std::function<void(const QString &version)> recordVersion;
        // Asked once the running coach is ready (or need not be waited for), before anything is
        // stopped; false ends the install with nothing touched. Empty: go on.
        std::function<void(std::function<void(bool go)> answer)> mayProceed;
    };

    explicit CoachUpdateInstall(Dependencies dependencies);

    // Installs the staged bundle. `force` is the user's "install now": after a ready wait that
    // timed out in this run it also lets a rollback skip the wait.
    void run(bool force, std::function<void(Outcome outcome)> done);

    bool readyWaitTimedOut() const { return m_readyWaitTimedOut; }
    QString coachBinaryPath() const;

private:
    void afterReadiness(std::function<void(bool)> done);
    void snapshotAndStop(std::function<void(bool)> done);
    void restartAfterLostStaging(std::function<void(bool)> done);
    void stopOldCoach(std::function<void()> done);
    void swapAndStart(std::function<void(bool)> done);
    void afterSwap(const SwapResult &result, std::function<void(bool)> done);
    void probeNewCoach(std::function<void(bool)> done);
    void complete();
    void attemptRollbackRestart(std::function<void(bool)> done);
    void probeReady(std::function<void(bool)> done);
    void step(Step step) const;

    Dependencies m_deps;
    std::optional<QByteArray> m_configSnapshot;
    QString m_previousVersion;
    QString m_targetVersion;
    bool m_readyWaitTimedOut = false;
};

} // namespace kestrevan
