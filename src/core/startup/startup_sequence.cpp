/*
 * Drives start-up as a chain of step methods, each calling the next one directly or from the
 * callback of its asynchronous job. Plain steps mostly go through attempt(), which turns an
 * exception into a StartupError; asynchronous ones go through runJob() or, when slow,
 * runWithBudget(). A failure either leaves a feature degraded, with a printed line and the chain
 * going on, or ends the chain through abort(). Normal and early ends meet in finish(), which
 * stores the outcome and calls the caller's callback. The callbacks capture this object, so it has
 * to outlive the jobs it starts.
 */
#include "core/startup/startup_sequence.h"

#include "core/services/performance/perf_recorder.h"
#include "core/services/storage_lock.h"
#include "core/startup/startup_reporter.h"
#include "core/utils/clock.h"

#include <QDebug>
#include <QMetaType>

#include <memory>

namespace kestrevan {

namespace {

// Runs a plain step; its exception, if any, as a start-up error.
std::optional<StartupError> attempt(const std::function<void()> &step)
{
    try {
        // An unset plain step counts as a success, whereas runJob() treats an unset asynchronous
        // step as a failure.
        if (step)
            step();
        return std::nullopt;
    } catch (...) {
        return StartupError::fromException(std::current_exception());
    }
}

} // namespace

// m_clock is initialised from m_deps, so the class must keep m_deps declared before it.
StartupSequence::StartupSequence(StartupSteps steps, Dependencies dependencies, QObject *parent)
    : QObject(parent),
      m_steps(std::move(steps)),
      m_deps(std::move(dependencies)),
      m_clock(m_deps.clock ? *m_deps.clock : Clock::instance())
{
}

void StartupSequence::print(const QString &line) const
{
    if (m_deps.print)
        m_deps.print(line);
    else
        qInfo().noquote() << line;
}

void StartupSequence::log(const StartupError &error) const
{
    // An exception from the log writer is dropped, since log() runs while another failure is being
    // handled and must not replace it.
    try {
        if (m_deps.writeErrorLog)
            m_deps.writeErrorLog(error.text, error.stackTrace);
    } catch (...) {
    }
}

void StartupSequence::report(const StartupError &error, const QString &name) const
{
    m_deps.reporter.reportException(error, {{QString::fromLatin1(kFailureTag), name}});
}

void StartupSequence::mark(const char *name) const
{
    m_deps.perf.mark(QString::fromLatin1(name));
}

void StartupSequence::finish(Outcome outcome)
{
    // Stored before the callback runs, so outcome() is already final inside it.
    m_outcome = outcome;
    if (auto finished = std::move(m_finished))
        finished(outcome);
}

// This does not unwind the chain by itself: a caller has to return right after it, or later steps
// would run after the end was announced.
void StartupSequence::abort(const StartupError &error)
{
    // What the uncaught-error hook does with an error that leaves main.
    print(QStringLiteral("[main] start-up stopped by an unhandled error: ") + error.text);
    log(error);
    finish(Outcome::Aborted);
}

// Returns as soon as a step has to wait, and the rest follows from callbacks. If each job answers
// at once, the whole chain, finish() included, runs before this returns.
void StartupSequence::run(std::function<void(Outcome)> finished)
{
    m_finished = std::move(finished);
    mark("main_start");
    if (auto error = attempt(m_steps.initClientIdentity))
        log(*error); // not awaited: its failure is an uncaught one
    stepHotkeys();
}

void StartupSequence::stepHotkeys()
{
    // Leaves no system-wide hotkey of an earlier run behind.
    runJob(m_steps.unregisterHotkeys, [this](const std::optional<StartupError> &error) {
        if (error)
            return abort(*error);
        // The list order is the running order, and the first failure stops the loop before the
        // next step.
        for (const auto *step : {&m_steps.installErrorHooks, &m_steps.capImageCache})
            if (auto failure = attempt(*step))
                return abort(*failure);
        stepEnvAndTour();
    });
}

void StartupSequence::stepEnvAndTour()
{
    // Failures of this step and the next are printed and logged but not reported; error reporting
    // starts only in stepTelemetryAndReports().
    if (auto error = attempt(m_steps.loadEnvAsset)) {
        print(QStringLiteral("[main] .env not loaded (expected in shipped builds): ") + error->text);
        log(*error);
    }
    runJob(m_steps.loadTourCopy, [this](const std::optional<StartupError> &error) {
        if (error) {
            print(QStringLiteral("[main] tour_copy_data load failed (tour disabled): ") + error->text);
            log(*error);
        }
        stepMigration();
    });
}

// LegacyMigration::run() skips its copy when the support folder already holds entries, so a step
// that creates files there must not move ahead of this one.
void StartupSequence::stepMigration()
{
    // The migration reports its own failures and never fails.
    runJob(m_steps.migrateLegacyData, [this](const std::optional<StartupError> &) { stepStore(); });
}

void StartupSequence::stepStore()
{
    try {
        // Checked by hand because attempt() would let an unset step pass as a success, and
        // start-up cannot go on without a store.
        if (!m_steps.openStore)
            throw std::runtime_error("no store to open");
        m_steps.openStore();
    } catch (const StorageLockException &locked) {
        print(QStringLiteral("[main] StorageLockException — ") + locked.toString());
        // If the notice itself throws, the run ends as Aborted instead of StorageLocked.
        if (auto error = attempt([this] {
                if (m_steps.showStorageLocked)
                    m_steps.showStorageLocked(QString::fromLatin1(kLockName));
            }))
            return abort(*error);
        return finish(Outcome::StorageLocked);
    } catch (...) {
        return abort(StartupError::fromException(std::current_exception()));
    }
    // Outside the try block, so an exception from a later step is not mistaken for a store
    // failure.
    mark("storage_ready");
    stepTelemetryAndReports();
}

void StartupSequence::stepTelemetryAndReports()
{
    if (auto error = attempt(m_steps.initTelemetry)) {
        print(QStringLiteral("[main] TelemetryService init failed (consent defaults off): ") + error->text);
        log(*error);
    }
    if (auto error = attempt(m_steps.startErrorReporting))
        return abort(*error);
    mark("sentry_ready");

    // Failures of these two steps are only printed; neither the error log nor the reporter
    // receives them.
    if (auto error = attempt(m_steps.startCoachFailureRelay))
        print(QStringLiteral("[main] coach failure relay skipped: ") + error->text);
    if (auto error = attempt(m_steps.startBootForensics))
        print(QStringLiteral("[main] boot forensics skipped: ") + error->text);
    stepRestartLoopGuard();
}

void StartupSequence::stepRestartLoopGuard()
{
    // Shared by all three places where the guard can fail. It moves on to stepJobs() itself, so
    // each caller returns right after it; otherwise the jobs would start twice.
    auto failed = [this](const StartupError &error) {
        print(QStringLiteral("[main] RestartLoopGuard init failed (loop detection disabled): ") + error.text);
        log(error);
        report(error, QStringLiteral("RestartLoopGuard"));
        stepJobs();
    };
    runJob(m_steps.initRestartLoopGuard, [this, failed](const std::optional<StartupError> &error) {
        if (error)
            return failed(*error);
        bool loop = false;
        if (auto failure = attempt([this, &loop] {
                if (m_steps.recordLaunch)
                    m_steps.recordLaunch();
                // The launch is recorded before this question is asked. An unset isLoopDetected
                // reads as no loop.
                loop = m_steps.isLoopDetected && m_steps.isLoopDetected();
            }))
            return failed(*failure);
        if (!loop)
            return stepJobs();
        runJob(m_steps.handleBadPatch, [this, failed](const std::optional<StartupError> &badPatch) {
            if (badPatch)
                return failed(*badPatch);
            stepJobs();
        });
    });
}

void StartupSequence::wrapInit(const QString &name, const AsyncJob &init, std::function<void()> done)
{
    // done() runs after success, failure and timeout alike and is not told which; the countdown in
    // stepJobs() relies on that.
    runWithBudget(m_clock, this, kJobBudget, init, [this, name, done](const BudgetOutcome &outcome) {
        if (outcome.error) {
            print(QStringLiteral("[main] ") + name + QStringLiteral(" init failed (degraded): ") +
                  outcome.error->text);
            log(*outcome.error);
            report(*outcome.error, name);
        }
        if (done)
            done();
    });
}

void StartupSequence::stepJobs()
{
    // The updater must never run without its callbacks, so they are set before any job starts.
    if (auto error = attempt(m_steps.setCoachUpdaterCallbacks))
        return abort(*error);
    const auto jobs = m_steps.jobs;
    // With no jobs, no callback would ever bring the counter to zero, so the chain has to be
    // continued here.
    if (jobs.isEmpty()) {
        mark("services_ready");
        return stepAnalytics();
    }
    // Set to the full count before any job starts, so jobs that answer at once cannot end the wait
    // early. With three jobs the counter goes 3, 2, 1, 0, and only the last answer moves on.
    auto remaining = std::make_shared<int>(int(jobs.size()));
    for (const auto &[name, job] : jobs) {
        wrapInit(name, job, [this, remaining] {
            if (--*remaining > 0)
                return;
            mark("services_ready");
            if (auto error = attempt(m_steps.wireCoachVersion))
                return abort(*error);
            stepAnalytics();
        });
    }
}

void StartupSequence::stepAnalytics()
{
    // The jobs' budgets run side by side, while this one and the restore's follow in turn, so the
    // three stages add up to about 30 + 30 + 45 = 105 seconds of waiting.
    runWithBudget(m_clock, this, kAnalyticsBudget, m_steps.initAnalytics, [this](const BudgetOutcome &outcome) {
        if (outcome.error) {
            print(QStringLiteral("[main] AnalyticsService init failed (analytics off): ") + outcome.error->text);
            log(*outcome.error);
            report(*outcome.error, QStringLiteral("AnalyticsService"));
        }
        stepRestore();
    });
}

void StartupSequence::stepRestore()
{
    // A restore past its budget keeps running and still updates the provider when it ends.
    runWithBudget(m_clock, this, kRestoreBudget, m_steps.restoreSession, [this](const BudgetOutcome &outcome) {
        const QString name = QStringLiteral("restoreManualSession");
        // Tested first because a timeout sets the error as well. It is sent as a warning naming
        // the step the restore had reached, while a failure answered in time is sent as an
        // exception.
        if (outcome.timedOut) {
            std::optional<QString> current;
            if (auto error = attempt([&] {
                    if (m_steps.restoreStepLabel)
                        current = m_steps.restoreStepLabel();
                }))
                current.reset();
            // A missing, empty or throwing label source ends up as "unknown", so the warning still
            // carries the tag.
            const QString label = current && !current->isEmpty() ? *current : QStringLiteral("unknown");
            print(QStringLiteral("[main] restoreManualSession exceeded its 45s budget at step=") + label +
                  QStringLiteral(": ") + outcome.error->text);
            log(*outcome.error);
            m_deps.reporter.reportWarning(
                QStringLiteral("restoreManualSession exceeded 45s (step: ") + label + QLatin1Char(')'),
                {{QString::fromLatin1(kFailureTag), name}, {QString::fromLatin1(kRestoreStepTag), label}});
        } else if (outcome.error) {
            print(QStringLiteral("[main] restoreManualSession failed: ") + outcome.error->text);
            log(*outcome.error);
            report(*outcome.error, name);
        }
        mark("auth_restored");
        stepWindow();
    });
}

void StartupSequence::stepWindow()
{
    // The stored zoom is applied before the window shows.
    if (auto error = attempt(m_steps.applyZoom))
        return abort(*error);
    runJob(m_steps.showMainWindow, [this](const std::optional<StartupError> &error) {
        if (error)
            return abort(*error);
        stepPatchTagging();
    });
}

// Called once by the start-up chain, with the next step as `done`, and again without it whenever
// the patch listener fires.
void StartupSequence::tagWithPatchInfo(std::function<void()> done)
{
    auto failed = [this, done](const QString &text) {
        print(QStringLiteral("[Sentry] patch tagging failed (non-fatal): ") + text);
        if (done)
            done();
    };
    auto apply = [this, done, failed](const std::optional<QVariantMap> &metadata,
                                      const std::optional<StartupError> &error) {
        if (error)
            return failed(error->text);
        try {
            // Missing metadata is not an error: it becomes an empty map and yields the tags
            // "baseline" and "stable".
            const QVariantMap map = metadata.value_or(QVariantMap{});
            const QVariant trackValue = map.value(QStringLiteral("track"));
            // The type is checked because toString() would also convert other values: a numeric
            // track of 3 gives "stable", not "3".
            const QString track = trackValue.typeId() == QMetaType::QString ? trackValue.toString()
                                                                            : QStringLiteral("stable");
            const QVariant patchValue = map.value(QStringLiteral("patch_number"));
            const int type = patchValue.typeId();
            // Only true integer types count: 7 gives "7", while the text "7" or the floating-point
            // 7.0 gives "baseline".
            const bool integer = type == QMetaType::Int || type == QMetaType::LongLong ||
                                 type == QMetaType::UInt || type == QMetaType::ULongLong;
            const QString patch = integer ? QString::number(patchValue.toLongLong()) : QStringLiteral("baseline");
            m_deps.reporter.setScopeTag(QStringLiteral("shorebird_patch_number"), patch);
            m_deps.reporter.setScopeTag(QStringLiteral("shorebird_track"), track);
            print(QStringLiteral("[Sentry] patch tags set — shorebird_patch_number=") + patch +
                  QStringLiteral(", shorebird_track=") + track);
        } catch (...) {
            return failed(StartupError::fromException(std::current_exception()).text);
        }
        // Outside the try block, so an exception from the continuation is not taken for a tagging
        // failure, which would call `done` again.
        if (done)
            done();
    };
    // Shared by the answer callback and the catch block. exchange() returns the old value, so the
    // first to arrive sees false and proceeds; a service that answers and then throws cannot
    // continue start-up twice.
    auto answered = std::make_shared<bool>(false);
    try {
        if (!m_steps.readPatchMetadata)
            throw std::runtime_error("no code-push service");
        m_steps.readPatchMetadata([apply, answered](const std::optional<QVariantMap> &metadata,
                                                    const std::optional<StartupError> &error) {
            if (std::exchange(*answered, true))
                return;
            apply(metadata, error);
        });
    } catch (...) {
        if (!std::exchange(*answered, true))
            failed(StartupError::fromException(std::current_exception()).text);
    }
}

void StartupSequence::stepPatchTagging()
{
    tagWithPatchInfo([this] {
        if (auto error = attempt([this] {
                if (m_steps.listenForPatchReady)
                    m_steps.listenForPatchReady([this] { tagWithPatchInfo(); });
            }))
            return abort(*error);
        if (auto error = attempt(m_steps.scheduleLoopGuardTimers))
            return abort(*error);
        stepRunApp();
    });
}

void StartupSequence::stepRunApp()
{
    mark("run_app");
    // The guarded zone: what escapes building the view is logged and reported, and main ends.
    if (auto error = attempt(m_steps.runApp)) {
        log(*error);
        m_deps.reporter.reportException(*error, {});
    }
    // Reached even when building the view threw, so Completed means that the chain got to its end,
    // not that the view exists.
    finish(Outcome::Completed);
}

} // namespace kestrevan
