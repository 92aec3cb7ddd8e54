/*
 * Replaces the live coach with a staged build and goes back to the old one when the new one does
 * not answer. run() checks the state and waits for the current coach, then control goes through
 * snapshotAndStop(), stopOldCoach(), swapAndStart() and afterSwap() to probeNewCoach(), with one
 * done callback passed along. complete() runs only after a ready answer; a failed swap that left
 * the current folder intact, or a failed probe followed by a folder rollback, leads to
 * attemptRollbackRestart(). Callbacks hold the installer through QPointer, so one destroyed midway
 * reports no outcome.
 */
#include "core/services/coach/updates/coach_update_install.h"

#include "core/errors/error_text.h"
#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach/updates/coach_update_status.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"
#include "core/utils/version_helpers.h"

#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace kestrevan {

using namespace std::chrono_literals;

namespace {

// Running out of time does not end an install: after a stop the process is killed by name anyway,
// and after the start of a swapped or rolled-back coach the /ready probe decides.
constexpr auto kStopLimit = 8s;
constexpr auto kStartLimit = 360s;
constexpr auto kPortFreeLimit = 8s;
constexpr auto kPortFreePause = 250ms;

// Runs `action` and answers once: its error, or a time-out error after `limit`.
void awaitWithLimit(Clock &clock, std::chrono::milliseconds limit, QObject *context,
                    const std::function<void(CoachUpdateInstall::Done)> &action,
                    std::function<void(const std::optional<QString> &error, bool timedOut)> answer)
{
    // The timer is not cancelled when the action answers, and a late answer can follow a time-out.
    // The shared flag lets the first one through and drops the other.
    auto answered = std::make_shared<bool>(false);
    auto once = [answered, answer](const std::optional<QString> &error, bool timedOut) {
        if (*answered)
            return;
        *answered = true;
        answer(error, timedOut);
    };
    Timer::singleShot(clock, limit, context, [once, limit] {
        // The limit is held in milliseconds, so 8 s arrives as 8000 and reads "timed out after
        // 8s".
        once(QStringLiteral("timed out after %1s").arg(limit.count() / 1000), true);
    });
    QPointer<QObject> guard(context);
    try {
        action([once, guard](const std::exception_ptr &error) {
            if (!guard)
                return;
            // Answers may come from inside the action; deliver on a later turn all the same.
            QTimer::singleShot(0, guard, [once, error] {
                once(error ? std::optional<QString>(errorText(error)) : std::nullopt, false);
            });
        });
    } catch (...) {
        // A throw is answered right here, before awaitWithLimit returns, while an ordinary answer
        // comes on a later turn. Callers have to cope with both.
        once(errorText(std::current_exception()), false);
    }
}

// Asks every 250 ms whether the coach's port is still taken, for at most 8 s.
void pollPortFree(Clock &clock, QObject *context, const std::function<bool()> &inUse,
                  const std::shared_ptr<Stopwatch> &since, std::function<void()> done)
{
    // done runs in both cases and is not told which, so a port still taken after the limit does
    // not stop the install. With asks at 0, 250, 500 ms and so on, the one at 8000 ms is the last,
    // about 33 in all.
    if (!inUse() || since->elapsed() >= kPortFreeLimit)
        return done();
    Timer::singleShot(clock, kPortFreePause, context, [&clock, context, inUse, since, done] {
        pollPortFree(clock, context, inUse, since, done);
    });
}

} // namespace

CoachUpdateInstall::CoachUpdateInstall(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

// Worked out from the current folder, not from a build: after the swap the same path names the new
// coach, and after a rollback the old one.
QString CoachUpdateInstall::coachBinaryPath() const
{
    return coach_bundle::executableIn(m_deps.swapPaths().current);
}

void CoachUpdateInstall::step(Step s) const
{
    if (m_deps.stepHook)
        m_deps.stepHook(s);
}

// One probe serves three moments: the old coach before the swap, the new coach after it, and the
// old coach after a rollback.
void CoachUpdateInstall::probeReady(std::function<void(bool)> done)
{
    probeHealth(QStringLiteral("/ready"), m_deps.controlGet, this, std::move(done), m_deps.clock);
}

// The bool callback passed down the chain can only say installed or notInstalled. Deferred is
// answered straight through `finished`, and the state then stays readyToInstall, so a later call
// can try again.
void CoachUpdateInstall::run(bool force, std::function<void(Outcome)> finished)
{
    const CoachUpdateStatus &status = m_deps.status;
    const CoachUpdaterReports &reports = m_deps.reports;
    auto done = [finished](bool installed) {
        finished(installed ? Outcome::installed : Outcome::notInstalled);
    };
    if (status.state != CoachUpdaterState::readyToInstall) {
        reports.console(QStringLiteral("installNow() called in wrong state: ") +
                        coachUpdaterStateName(status.state) +
                        QStringLiteral(" (expected readyToInstall). No-op."));
        return done(false);
    }
    if (!status.stagedBinaryPath) {
        reports.console(QStringLiteral("installNow: no staged binary path. No-op."));
        return done(false);
    }
    const CoachSwapPaths paths = m_deps.swapPaths();
    m_previousVersion = status.installedVersion.value_or(QString());
    // Without an entry the target equals the installed version, so the forced rollback test below
    // finds no lower version and does not apply.
    m_targetVersion = status.entry ? status.entry->version : m_previousVersion;
    // No current folder means no running coach to wait for, so the readiness probe is skipped.
    if (!QFileInfo(paths.current).isDir())
        return afterReadiness(done);
    const bool knownDead = m_deps.isCoachKnownDead && m_deps.isCoachKnownDead();
    // All three conditions are needed. With 2.4.0 installed and 2.3.1 staged, the first call
    // waits, times out and defers; a second call with `force` then skips the wait. A staged 2.5.0
    // would wait again, forced or not.
    const bool forcedRollback =
        force && m_readyWaitTimedOut && compareCoachVersions(m_targetVersion, m_previousVersion) < 0;
    if (knownDead || forcedRollback) {
        const QString reason =
            knownDead ? QStringLiteral("known-dead signal from host")
                      : QStringLiteral("heuristic: force install + prior ready-wait timeout this "
                                       "session + target ") +
                            m_targetVersion + QStringLiteral(" < installed ") + m_previousVersion +
                            QStringLiteral(" (rollback)");
        const QString line =
            QStringLiteral(
                "current Coach known-dead — bypassing pre-swap /ready wait (rollback/emergency install) [") +
            reason + QLatin1Char(']');
        reports.console(line);
        reports.lifecycle(line);
        return afterReadiness(done);
    }
    QPointer<CoachUpdateInstall> self(this);
    probeReady([self, done, finished](bool ready) {
        if (!self)
            return;
        if (!ready) {
            // Remembered for the next call, where it can open the forced rollback path; a ready
            // answer or a completed install clears it.
            self->m_readyWaitTimedOut = true;
            self->m_deps.reports.console(QStringLiteral(
                "installNow: current Coach did not become ready within 360s. Deferring install "
                "to next launch to avoid racing the host extraction."));
            return finished(Outcome::deferred);
        }
        self->m_readyWaitTimedOut = false;
        self->afterReadiness(done);
    });
}

// The last point at which the install can be refused before the coach or its folders are touched.
// A refusal leaves the state at readyToInstall. The routes that skip the readiness wait pass
// through here too.
void CoachUpdateInstall::afterReadiness(std::function<void(bool)> done)
{
    if (m_deps.mayProceed) {
        QPointer<CoachUpdateInstall> self(this);
        return m_deps.mayProceed([self, done](bool go) {
            if (!self)
                return;
            if (!go)
                return done(false);
            self->snapshotAndStop(done);
        });
    }
    snapshotAndStop(std::move(done));
}

void CoachUpdateInstall::snapshotAndStop(std::function<void(bool)> done)
{
    CoachUpdateStatus &status = m_deps.status;
    step(Step::snapshotSettings);
    status.setState(CoachUpdaterState::snapshottingSettings);
    // Read now because the swap moves the current folder away. A failed read clears the member, so
    // a snapshot from an earlier install is not restored by mistake, and the install goes on
    // without one.
    try {
        m_configSnapshot = snapshotConfigJson(m_deps.swapPaths().current);
    } catch (...) {
        m_configSnapshot.reset();
    }
    if (m_configSnapshot)
        m_deps.reports.console(QStringLiteral("saved config.json (%1 bytes)").arg(m_configSnapshot->size()));
    step(Step::stopOldCoach);
    status.setState(CoachUpdaterState::stoppingOldCoach);
    QPointer<CoachUpdateInstall> self(this);
    stopOldCoach([self, done] {
        if (!self)
            return;
        // Looked at again only after the stop, since the stop, the kill and the port wait can take
        // many seconds in which the folder may vanish.
        if (!QFileInfo(self->m_deps.swapPaths().staging).isDir())
            return self->restartAfterLostStaging(done);
        self->swapAndStart(done);
    });
}

// The current folder has not been touched, so the same executable is started again. The install
// counts as not done whether or not that start works; a failed start is only logged, with no
// /ready probe.
void CoachUpdateInstall::restartAfterLostStaging(std::function<void(bool)> done)
{
    CoachUpdateStatus &status = m_deps.status;
    status.lastError = QStringLiteral(
        "staging directory disappeared between Phase 2 and swap (another service may have wiped "
        "kestrevan_backend/) — will retry on next manifest poll");
    m_deps.reports.error(*status.lastError, QStringLiteral("CoachUpdaterService.installNow pre-swap-verify"));
    // Together with the state below this makes run() refuse until a new build has been staged.
    status.stagedBinaryPath.reset();
    status.setState(CoachUpdaterState::downloadFailed);
    // The coach stopped for the install comes back.
    if (!m_deps.startCoach)
        return done(false);
    const QString executable = coachBinaryPath();
    QPointer<CoachUpdateInstall> self(this);
    awaitWithLimit(
        m_deps.clock, kStartLimit, this,
        [self, executable](Done started) { self->m_deps.startCoach(executable, std::move(started)); },
        [self, done](const std::optional<QString> &error, bool) {
            if (self && error)
                self->m_deps.reports.console(QStringLiteral("restart after a lost staging folder failed: ") +
                                             *error);
            done(false);
        });
}

// Has no way to report failure: a stop that throws, fails or times out is logged at most, and the
// kill and the port wait follow.
void CoachUpdateInstall::stopOldCoach(std::function<void()> done)
{
    QPointer<CoachUpdateInstall> self(this);
    auto afterStop = [self, done] {
        if (!self)
            return;
        // Runs after a good stop as well, to end processes that are still there; without a stop
        // callback it is the only stop.
        self->m_deps.killByName(self->coachBinaryPath());
        // The stopwatch is new here, so time spent on the stop does not count. In the worst case
        // the stop limit and the port limit add up to about 16 s.
        pollPortFree(self->m_deps.clock, self.data(), self->m_deps.portInUse,
                     std::make_shared<Stopwatch>(self->m_deps.clock), done);
    };
    if (!m_deps.stopCoach)
        return afterStop();
    awaitWithLimit(
        m_deps.clock, kStopLimit, this, [self](Done stopped) { self->m_deps.stopCoach(std::move(stopped)); },
        [self, afterStop](const std::optional<QString> &error, bool) {
            if (!self)
                return;
            if (error)
                self->m_deps.reports.console(QStringLiteral("stopCoachCallback failed: ") + *error +
                                             QStringLiteral(" — falling back to process-level kill"));
            afterStop();
        });
}

void CoachUpdateInstall::swapAndStart(std::function<void(bool)> done)
{
    m_deps.status.setState(CoachUpdaterState::swappingBinaries);
    // A copy, so the wrapper set below lasts for one swap. Written into m_deps it would wrap
    // itself again at the next install and call the hook twice.
    SwapOptions options = m_deps.swap;
    if (m_deps.stepHook) {
        // The swap's renames run on a worker; the hook sees each one as it begins.
        auto hook = m_deps.stepHook;
        // Taken out before the member is replaced, so that the wrapper can still call it. Both
        // functions are captured by value, which keeps the worker from reading m_deps.
        auto fault = options.faultForTesting;
        options.faultForTesting = [hook, fault](SwapOptions::Step s) -> std::optional<int> {
            switch (s) {
            case SwapOptions::Step::deletePrevious:
                hook(Step::swapDeletePrevious);
                break;
            case SwapOptions::Step::renameCurrentToPrevious:
                hook(Step::swapCurrentToPrevious);
                break;
            case SwapOptions::Step::renameStagingToCurrent:
                hook(Step::swapStagingToCurrent);
                break;
            default:
                break;
            }
            // The hook only watches; the result of the step still comes from the fault function,
            // if one was set.
            return fault ? fault(s) : std::nullopt;
        };
    }
    QPointer<CoachUpdateInstall> self(this);
    swapStagingIntoCurrent(
        m_deps.swapPaths(), this,
        [self, done](SwapResult result) {
            if (self)
                self->afterSwap(result, done);
        },
        options);
}

void CoachUpdateInstall::afterSwap(const SwapResult &result, std::function<void(bool)> done)
{
    CoachUpdateStatus &status = m_deps.status;
    if (!result.ok) {
        status.lastError = result.message.value_or(QStringLiteral("unknown swap error"));
        m_deps.reports.error(*status.lastError, QStringLiteral("CoachUpdaterService.installNow swap"));
        // The old coach is still in place but was stopped, so it is started again. The lambda
        // turns even a good restart into false, because the new version was not installed.
        if (result.currentIntact)
            return attemptRollbackRestart([done](bool) { done(false); });
        status.setState(CoachUpdaterState::downloadFailed);
        return done(false);
    }
    step(Step::restoreSettings);
    // Done before the start, so that the new coach finds the user's config.json when it comes up.
    // A failed restore does not stop the install.
    try {
        restoreConfigJson(m_deps.swapPaths().current, m_configSnapshot);
    } catch (...) {
    }
    step(Step::startNewCoach);
    status.setState(CoachUpdaterState::startingNewCoach);
    QPointer<CoachUpdateInstall> self(this);
    // A missing callback, a time-out, an error and a good start all end in this probe, since only
    // /ready shows whether the new coach runs.
    auto probe = [self, done] {
        if (self)
            self->probeNewCoach(done);
    };
    if (!m_deps.startCoach) {
        m_deps.reports.console(
            QStringLiteral("no startCoachCallback wired — caller must restart Coach themselves (e.g. "
                           "via KestrevanBackendService.startBackend)"));
        return probe();
    }
    const QString executable = coachBinaryPath();
    awaitWithLimit(
        m_deps.clock, kStartLimit, this,
        [self, executable](Done started) { self->m_deps.startCoach(executable, std::move(started)); },
        [self, probe](const std::optional<QString> &error, bool timedOut) {
            if (!self)
                return;
            if (timedOut)
                self->m_deps.reports.console(
                    QStringLiteral("startCoachCallback timed out after 360s — the "
                                   "process start likely succeeded; probing /ready next"));
            else if (error)
                self->m_deps.reports.console(QStringLiteral("startCoachCallback threw: ") + *error +
                                             QStringLiteral(" — the start may or may not have succeeded; "
                                                            "probing /ready"));
            probe();
        });
}

// Decides the install. Ready leads to complete(); otherwise the previous folder is put back and
// the old coach started.
void CoachUpdateInstall::probeNewCoach(std::function<void(bool)> done)
{
    QPointer<CoachUpdateInstall> self(this);
    probeReady([self, done](bool ready) {
        if (!self)
            return;
        if (ready) {
            self->complete();
            return done(true);
        }
        CoachUpdateStatus &status = self->m_deps.status;
        status.lastError = QStringLiteral("new Coach failed health probe — rolling back");
        self->m_deps.reports.error(*status.lastError,
                                   QStringLiteral("CoachUpdaterService.installNow health"));
        const CoachSwapPaths paths = self->m_deps.swapPaths();
        // rollbackSwap is tried only when there is a previous folder to put back. If there is
        // none, or the rollback fails, the state becomes installCorrupted and no restart is tried.
        if (QFileInfo(paths.previous).isDir() && rollbackSwap(paths))
            return self->attemptRollbackRestart([done](bool) { done(false); });
        status.setState(CoachUpdaterState::installCorrupted);
        done(false);
    });
}

void CoachUpdateInstall::complete()
{
    CoachUpdateStatus &status = m_deps.status;
    step(Step::recordVersion);
    status.setState(CoachUpdaterState::applyingSettings);
    // The version in memory is set before the stored one, so it is right for this session even if
    // recordVersion throws. That throw is dropped because the new coach already runs.
    status.installedVersion = m_targetVersion;
    try {
        m_deps.recordVersion(m_targetVersion);
    } catch (...) {
    }
    // The staged folder has become the current one, so the old path must not be offered for
    // another install.
    status.stagedBinaryPath.reset();
    m_readyWaitTimedOut = false;
    step(Step::completed);
    status.setState(CoachUpdaterState::installCompleted);
    m_deps.reports.console(QStringLiteral("install completed — now on ") + m_targetVersion);
    // Every downgrade is reported; only allowed ones are ever staged.
    const bool allowed = status.entry && status.entry->allowDowngrade;
    // Uses m_previousVersion, saved in run(), because status.installedVersion already holds the
    // new version here.
    if (const auto report = downgradeReportFor(allowed, m_previousVersion, m_targetVersion))
        m_deps.reports.info(report->message, report->tags);
}

// Starts the old coach again after the folders are back, or were not changed, and lets /ready
// decide between installRolledBack and installCorrupted. done(true) means that the old coach
// answers, not that the install worked; the callers here turn it into false.
void CoachUpdateInstall::attemptRollbackRestart(std::function<void(bool)> done)
{
    QPointer<CoachUpdateInstall> self(this);
    auto probe = [self, done] {
        if (!self)
            return;
        self->probeReady([self, done](bool ready) {
            if (!self)
                return;
            CoachUpdateStatus &status = self->m_deps.status;
            // lastError is left alone, so the status still tells why the install failed; only a
            // silent old coach replaces that text.
            if (ready) {
                status.setState(CoachUpdaterState::installRolledBack);
                return done(true);
            }
            status.lastError = QStringLiteral("rollback completed on disk but old Coach did not respond");
            self->m_deps.reports.error(*status.lastError,
                                       QStringLiteral("CoachUpdaterService.installNow rollback"));
            status.setState(CoachUpdaterState::installCorrupted);
            done(false);
        });
    };
    // Without a start callback the probe still runs, as the coach may be started from elsewhere.
    if (!m_deps.startCoach)
        return probe();
    const QString executable = coachBinaryPath();
    awaitWithLimit(
        m_deps.clock, kStartLimit, this,
        [self, executable](Done started) { self->m_deps.startCoach(executable, std::move(started)); },
        [self, probe](const std::optional<QString> &error, bool) {
            if (!self)
                return;
            if (error)
                self->m_deps.reports.console(
                    QStringLiteral("rollback startCoachCallback threw: ") + *error +
                    QStringLiteral(" — probing /ready anyway to determine actual state"));
            probe();
        });
}

} // namespace kestrevan
