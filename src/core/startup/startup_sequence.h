#pragma once

#include "core/startup/startup_job.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

class Clock;
class PerfRecorder;
class StartupReporter;

// What the application's start-up does, one callable per step, in the order main runs them. The
// application fills them with the real services; tests with their own. A step reports failure by
// throwing (plain steps) or through its `done` (asynchronous steps).
struct StartupSteps {
    // 1. Not awaited.
    std::function<void()> initClientIdentity;
    // 2. Unguarded.
    AsyncJob unregisterHotkeys;
    // 3. The toolkit's error hook first, then the uncaught-error hook.
    std::function<void()> installErrorHooks;
    // 4.
    std::function<void()> capImageCache;
    // 5. Both throw their error.
    std::function<void()> loadEnvAsset;
    AsyncJob loadTourCopy;
    // 6. Never fails.
    AsyncJob migrateLegacyData;
    // 7. Throws StorageLockException when another copy holds the lock (then `showStorageLocked`
    // runs and nothing after); any other error is unguarded.
    std::function<void()> openStore;
    std::function<void(const QString &lockName)> showStorageLocked;
    // 8.
    std::function<void()> initTelemetry;
    // 9. Unguarded.
    std::function<void()> startErrorReporting;
    // 10. Started, not awaited; throwing while starting is printed.
    std::function<void()> startCoachFailureRelay;
    std::function<void()> startBootForensics;
    // 11.
    AsyncJob initRestartLoopGuard; // initialize with the update_guard box
    std::function<void()> recordLaunch;
    std::function<bool()> isLoopDetected;
    AsyncJob handleBadPatch;
    // 12.
    std::function<void()> setCoachUpdaterCallbacks;
    // 13. Run concurrently, each under the job budget, in this order.
    QList<QPair<QString, AsyncJob>> jobs;
    // 14. The coach version for the monitor, its listener and the install retry.
    std::function<void()> wireCoachVersion;
    // 15.
    AsyncJob initAnalytics;
    // 16. The restore and the provider's current restore-step label.
    AsyncJob restoreSession;
    std::function<std::optional<QString>()> restoreStepLabel;
    // 17.
    std::function<void()> applyZoom;
    // 18. Unguarded.
    AsyncJob showMainWindow;
    // 19. Answers {"patch_number": int or absent, "track": text or absent}.
    std::function<void(std::function<void(const std::optional<QVariantMap> &, const std::optional<StartupError> &)>)>
        readPatchMetadata;
    // Calls its argument whenever the code-push service becomes ready.
    std::function<void(std::function<void()> onReady)> listenForPatchReady;
    // 20.
    std::function<void()> scheduleLoopGuardTimers;
    // 21. After the "run_app" mark.
    std::function<void()> runApp;
};

// The start-up sequence of the application: every step in its fixed order, each failure handled
// as its row of the failure table says, the slow steps under their budgets on the project clock.
// Lives for the process: late answers of timed-out steps still arrive through it.
class StartupSequence : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Running, Completed, StorageLocked, Aborted };

    static constexpr std::chrono::seconds kJobBudget{30};
    static constexpr std::chrono::seconds kAnalyticsBudget{30};
    static constexpr std::chrono::seconds kRestoreBudget{45};
    static constexpr char kFailureTag[] = "startup_init_failure";
    static constexpr char kRestoreStepTag[] = "restore_step";
    static constexpr char kLockName[] = "kestrevan.lock";

    struct Dependencies {
        PerfRecorder &perf;
        StartupReporter &reporter;
        // Appends one error-log entry; never fails.
        std::function<void(const QString &error, const QString &stackTrace)> writeErrorLog;
        // One console line; empty: qInfo.
        std::function<void(const QString &line)> print;
        Clock *clock = nullptr; // null: the process clock
    };

    StartupSequence(StartupSteps steps, Dependencies dependencies, QObject *parent = nullptr);

    // Runs main's steps; `finished` is called once main has handed a view to the toolkit (or
    // stopped at an unguarded step).
    void run(std::function<void(Outcome)> finished = {});
    Outcome outcome() const { return m_outcome; }

    // One start-up job under the job budget. Never fails: a failure or a timeout is printed,
    // logged and reported with the job's name.
    void wrapInit(const QString &name, const AsyncJob &init, std::function<void()> done);

    // Tags the error reports with the running code-push patch. Never fails.
    void tagWithPatchInfo(std::function<void()> done = {});

private:
    void stepHotkeys();
    void stepEnvAndTour();
    void stepMigration();
    void stepStore();
    void stepTelemetryAndReports();
    void stepRestartLoopGuard();
    void stepJobs();
    void stepAnalytics();
    void stepRestore();
    void stepWindow();
    void stepPatchTagging();
    void stepRunApp();

    // An unguarded step failed: the uncaught-error hook's log entry, then main ends.
    void abort(const StartupError &error);
    void finish(Outcome outcome);
    void print(const QString &line) const;
    void log(const StartupError &error) const;
    void report(const StartupError &error, const QString &name) const;
    void mark(const char *name) const;

    StartupSteps m_steps;
    Dependencies m_deps;
    Clock &m_clock;
    Outcome m_outcome = Outcome::Running;
    std::function<void(Outcome)> m_finished;
};

} // namespace kestrevan
