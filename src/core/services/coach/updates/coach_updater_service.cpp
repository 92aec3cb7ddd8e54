/*
 * Ties the coach updater together: start-up repairs an interrupted swap, learns the installed
 * version and runs the check, which hands an entry to stageThenAutoInstall. A staged bundle puts
 * the state at readyToInstall, the resulting changed signal queues tryAutoInstall, and endInstall
 * answers everyone who waited. The check, the staging and the install all write the one m_status,
 * and each notification passes through the changed handler. m_installHold is the lock shared by
 * staging and swap; it can be let go while a running coach is not ready, so the entry is judged
 * again whenever the lock may have changed hands. Callbacks hold a QPointer because the updater
 * may be gone when they run.
 */
#include "core/services/coach/updates/coach_updater_service.h"

#include "core/di/process_instance.h"
#include "core/errors/error_text.h"
#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach/updates/coach_update_check.h"
#include "core/services/coach_install/coach_downgrade_rule.h"
#include "core/services/coach_install/coach_manifest_reports.h"
#include "core/services/coach_install/coach_manifest_source.h"
#include "core/services/coach_install/zip_extract.h"
#include "core/services/key_value_box.h"
#include "core/services/storage_settings.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace kestrevan {

using namespace std::chrono_literals;

namespace {

const QString kInstalledVersionKey = QLatin1String(storage::kCoachInstalledVersion.key);
const QString kDeferredKey = QLatin1String(storage::kCoachInstallDeferred.key);

// An updater built without the error reports: what would go there is dropped.
class NoManifestReports final : public CoachManifestReports {
public:
    void breadcrumb(const QString &, const QString &, const QList<QPair<QString, QString>> &) override {}
    void report(const QString &, RejectionReportLevel, const QStringList &,
                const QMap<QString, QString> &) override
    {
    }
};

} // namespace

// With no dependencies the fallbacks below apply, but the bundle folder has none, so bundleRoot()
// throws.
CoachUpdaterService::CoachUpdaterService() : CoachUpdaterService(Dependencies{}) {}

// m_clock is initialised from m_deps, so m_deps has to be declared before it in the class.
// Fallbacks are filled in first, because the objects built afterwards are given these members as
// they stand.
CoachUpdaterService::CoachUpdaterService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)),
      m_clock(m_deps.clock ? *m_deps.clock : Clock::instance())
{
    m_reports.print = m_deps.print;
    m_reports.lifecycleLog = m_deps.lifecycleLog;
    m_reports.logError = m_deps.logError;
    m_reports.breadcrumb = m_deps.breadcrumb;
    m_reports.reportInfo = m_deps.reportInfo;
    // m_status points into this same object, so a state change reaches m_reports and then the
    // changed signal.
    m_status.reports = &m_reports;
    m_status.changed = [this] { emit changed(); };
    // Before the store is open the boxes throw, and every caller logs and goes on.
    const auto noStore = []() -> KeyValueBox & { throw std::runtime_error("the store is not open"); };
    if (!m_deps.box)
        m_deps.box = noStore;
    if (!m_deps.updateSettingsBox)
        m_deps.updateSettingsBox = noStore;
    if (!m_deps.manifestReports) {
        m_ownReports = std::make_unique<NoManifestReports>();
        m_deps.manifestReports = m_ownReports.get();
    }
    if (!m_deps.appVersion)
        m_deps.appVersion = [] { return QString(); };
    if (!m_deps.controlGet) {
        // Answers 0 at once, which counts as not ready because askCoach looks for 200.
        m_deps.controlGet = [](const QString &, std::chrono::milliseconds, QObject *,
                               std::function<void(int)> answer) { answer(0); };
    }
    if (!m_deps.portInUse)
        m_deps.portInUse = [] { return isCoachPortInUse(); };
    if (!m_deps.killByName)
        m_deps.killByName = [](const QString &executable) { killCoachByName(executable); };
    if (!m_deps.installLock) {
        CoachInstallLock::Dependencies lock;
        // Asked through a lambda, so an unknown bundle folder throws when the lock needs it and
        // not during construction.
        lock.directory = [this] { return bundleRoot(); };
        lock.clock = &m_clock;
        lock.print = m_deps.print;
        m_ownInstallLock = std::make_unique<CoachInstallLock>(std::move(lock));
        m_deps.installLock = m_ownInstallLock.get();
    }

    CoachManifestSource::Dependencies source;
    source.coachUpdaterBox = m_deps.box;
    source.updateSettingsBox = m_deps.updateSettingsBox;
    source.reports = m_deps.manifestReports;
    source.key = m_deps.manifestKey;
    source.staticContentBaseUrl = m_deps.staticContentBaseUrl;
    source.readAppVersion = m_deps.appVersion;
    // Built before m_check, which takes a reference to it.
    m_source = std::make_unique<CoachManifestSource>(std::move(source));

    auto paths = [this] { return swapPaths(); };
    // The check stages through stageThenAutoInstall and not through m_staging directly, so the
    // install lock is taken before the download starts.
    m_check = std::make_unique<CoachUpdateCheck>(CoachUpdateCheck::Dependencies{
        .source = *m_source,
        .status = m_status,
        .reports = m_reports,
        .clock = m_clock,
        .box = m_deps.box,
        .coachBinaryPath = [this] { return coachBinaryPath(); },
        .stage = [this](const CoachPlatformEntry &entry) { stageThenAutoInstall(entry); },
    });
    m_staging = std::make_unique<CoachUpdateStaging>(CoachUpdateStaging::Dependencies{
        .status = m_status,
        .reports = m_reports,
        .clock = m_clock,
        .bundleRoot = [this] { return bundleRoot(); },
        .swapPaths = paths,
        .network = m_deps.network,
        .extract = m_deps.extract,
    });
    // Two callbacks manage the lock during the install: askCoach may let it go while the old coach
    // is not ready, and proceedToSwap takes it back before anything is stopped.
    m_install = std::make_unique<CoachUpdateInstall>(CoachUpdateInstall::Dependencies{
        .status = m_status,
        .reports = m_reports,
        .clock = m_clock,
        .swapPaths = paths,
        .controlGet = [this](const QString &path, std::chrono::milliseconds limit, QObject *context,
                             std::function<void(int)> answer) { askCoach(path, limit, context, std::move(answer)); },
        .portInUse = m_deps.portInUse,
        .killByName = m_deps.killByName,
        .stopCoach = m_deps.stopCoach,
        .startCoach = m_deps.startCoach,
        .isCoachKnownDead = m_deps.isCoachKnownDead,
        .swap = m_deps.swap,
        .stepHook = m_deps.installStepHook,
        .recordVersion = [this](const QString &version) { recordInstalledVersion(version); },
        .mayProceed = [this](std::function<void(bool)> answer) { proceedToSwap(std::move(answer)); },
    });

    // Every notification, the test setters' included, gives the automatic install its chance.
    connect(this, &CoachUpdaterService::changed, this, [this] {
        // Changes made before initialize() do not start an install.
        if (m_initialized)
            maybeAutoInstallOnReady();
    });
}

CoachUpdaterService::~CoachUpdaterService() = default;

CoachUpdaterService &CoachUpdaterService::instance()
{
    return ProcessInstance<CoachUpdaterService>::get();
}

KeyValueBox &CoachUpdaterService::box() const
{
    return m_deps.box();
}

QString CoachUpdaterService::bundleRoot() const
{
    // Start-up code that needs the folder catches this and logs it, so an unknown folder does not
    // stop initialize().
    if (!m_deps.bundleRoot)
        throw std::logic_error("the coach bundle folder is not known");
    return m_deps.bundleRoot();
}

CoachSwapPaths CoachUpdaterService::swapPaths() const
{
    return CoachSwapPaths::forPlatform(bundleRoot());
}

QString CoachUpdaterService::coachBinaryPath() const
{
    return coach_bundle::executableIn(swapPaths().current);
}

std::optional<QString> CoachUpdaterService::updateVersion() const
{
    // The value set for tests shows only while no entry is held.
    if (m_status.entry)
        return m_status.entry->version;
    return m_updateVersionForTesting;
}

// ---- Start-up ----

void CoachUpdaterService::initialize(Done done)
{
    // A repeated call does no work again but still answers, on a later turn like the first one.
    if (m_initialized) {
        QTimer::singleShot(0, this, [done] {
            if (done)
                done(nullptr);
        });
        return;
    }
    m_initialized = true;
    m_source->createManifestSignal();
    // A cached manifest that cannot be loaded is only logged; the check that follows still runs.
    try {
        m_source->loadCachedManifest();
        if (m_source->entry())
            m_status.entry = m_source->entry();
    } catch (...) {
        m_reports.console(QStringLiteral("cached manifest load failed (non-fatal): ") +
                          errorText(std::current_exception()));
    }
    loadDeferredInstallFlag();
    // Must come before the version stamp is read: the repair can rebuild the current folder, and
    // that folder's VERSION is what the stamp is taken from.
    maybeFinishInterruptedSwap();
    // Start-up goes on at once; the stamp (which may wait for a VERSION file) and the check follow.
    QPointer<CoachUpdaterService> self(this);
    QTimer::singleShot(0, this, [self, done] {
        if (done)
            done(nullptr);
        // Tested after done, since the caller's callback may have destroyed the updater.
        if (!self)
            return;
        self->loadInstalledVersionStamp([self] {
            if (!self)
                return;
            auto check = [self] {
                if (self)
                    self->m_check->run();
            };
            // The check can be handed over to run later, which is why it tests self again by
            // itself.
            if (self->m_deps.deferFirstCheck)
                self->m_deps.deferFirstCheck(check);
            else
                check();
        });
    });
}

// Finds the installed version from the store and the bundle's VERSION, then calls done even when
// reading failed, so the first check is not lost.
void CoachUpdaterService::loadInstalledVersionStamp(std::function<void()> done)
{
    std::optional<QString> stored;
    try {
        // A store that is not open throws here, before the folder is looked at, and the installed
        // version ends up unset.
        const auto value = box().get(kInstalledVersionKey);
        if (value && value->isString())
            stored = value->toString();
        const QString folder = swapPaths().current;
        const std::optional<QString> found = readBundledCoachVersion(folder);
        // Only a bundle with its executable can still be writing its VERSION; without one the
        // first-run install owns the folder and nothing is waited for.
        if (!found && QFileInfo::exists(coach_bundle::executableIn(folder))) {
            m_reports.console(QStringLiteral("bundle dir present but no VERSION yet; waiting up to %1s for "
                                             "legacy extraction to finish")
                                  .arg(m_deps.versionWaitTries));
            return waitForVersionFile(m_deps.versionWaitTries, stored, std::move(done));
        }
        adoptInstalledVersion(found, stored);
    } catch (...) {
        m_status.installedVersion.reset();
        m_reports.console(QStringLiteral("could not load installed stamp: ") +
                          errorText(std::current_exception()));
    }
    done();
}

// Reads VERSION once a second until it appears or the tries run out. With 3 tries it reads after
// 1, 2 and 3 seconds, and the third result is adopted even if nothing was found.
void CoachUpdaterService::waitForVersionFile(int triesLeft, std::optional<QString> stored, std::function<void()> done)
{
    QPointer<CoachUpdaterService> self(this);
    Timer::singleShot(m_clock, 1s, this, [self, triesLeft, stored, done] {
        if (!self)
            return;
        const std::optional<QString> found = readBundledCoachVersion(self->swapPaths().current);
        if (!found && triesLeft > 1)
            return self->waitForVersionFile(triesLeft - 1, stored, done);
        try {
            self->adoptInstalledVersion(found, stored);
        } catch (...) {
            self->m_status.installedVersion.reset();
            self->m_reports.console(QStringLiteral("could not load installed stamp: ") +
                                    errorText(std::current_exception()));
        }
        done();
    });
}

void CoachUpdaterService::adoptInstalledVersion(const std::optional<QString> &found,
                                                const std::optional<QString> &stored)
{
    if (found && !found->isEmpty()) {
        if (stored && !stored->isEmpty() && *stored != *found)
            m_reports.console(
                QStringLiteral("installed_version %1 differs from bundle VERSION %2 — the VERSION file wins")
                    .arg(*stored, *found));
        m_status.installedVersion = *found;
        box().put(kInstalledVersionKey, *found);
    } else if (stored && !stored->isEmpty()) {
        m_status.installedVersion = *stored;
    } else {
        // Neither source knows a version, so a concrete one is held and stored for later entries
        // to be judged against.
        m_status.installedVersion = QStringLiteral("0.0.0");
        box().put(kInstalledVersionKey, QStringLiteral("0.0.0"));
    }
    emit changed();
}

// Writes only the store and leaves m_status alone; entryStillApplies sets the status itself before
// calling this. It throws when the store is not open.
void CoachUpdaterService::recordInstalledVersion(const QString &version)
{
    box().put(kInstalledVersionKey, version);
    // The swap is done: its record is written now, not after the store's delay.
    box().flush();
}

void CoachUpdaterService::loadDeferredInstallFlag()
{
    try {
        const auto value = box().get(kDeferredKey);
        // A missing value, or one that is not a bool, counts as not deferred.
        m_installDeferred = value && value->isBool() && value->toBool();
    } catch (...) {
        m_installDeferred = false;
    }
}

void CoachUpdaterService::persistDeferredInstallFlag()
{
    try {
        box().put(kDeferredKey, m_installDeferred);
    } catch (...) {
        // A lost flag only changes a console line at the next launch.
    }
}

void CoachUpdaterService::maybeFinishInterruptedSwap()
{
    // A failed repair is logged and start-up goes on with the folders as they are.
    try {
        if (finishInterruptedSwap(swapPaths()))
            m_reports.console(QStringLiteral(
                "startup: finished interrupted swap (current dir reconstructed from staging or previous)"));
    } catch (...) {
        m_reports.console(QStringLiteral("startup: interrupted swap repair failed: ") +
                          errorText(std::current_exception()));
    }
}

void CoachUpdaterService::stageThenAutoInstall(const CoachPlatformEntry &entry)
{
    QPointer<CoachUpdaterService> self(this);
    // No other install runs from this download to its swap; one that ran while this waited may
    // already have put the entry (or a newer coach) in place.
    withInstallLock([self, entry] {
        if (!self)
            return;
        if (!self->entryStillApplies(entry)) {
            // Nothing will be installed, so the lock is freed before listeners hear about the new
            // state.
            self->m_installHold.reset();
            self->m_status.setState(CoachUpdaterState::upToDate);
            return;
        }
        self->m_staging->stage(entry, [self](bool staged) {
            if (!self)
                return;
            // A failed staging frees the lock; after a successful one it is kept, and the install
            // that follows uses the same hold.
            if (!staged)
                self->m_installHold.reset();
            // Reaching readyToInstall has already notified once; a further request that finds an
            // install running starts no second one. After a failure the state is not
            // readyToInstall and this returns at once.
            self->maybeAutoInstallOnReady();
        });
    });
}

void CoachUpdaterService::withInstallLock(std::function<void()> then)
{
    // Already holding the lock, the step runs immediately, which lets the install continue under
    // the hold its staging took instead of waiting for itself.
    if (m_installHold)
        return then();
    QPointer<CoachUpdaterService> self(this);
    m_deps.installLock->acquire(this, [self, then](std::shared_ptr<CoachInstallLock::Hold> hold) {
        // If the updater is gone, the hold is not stored and this callback's share of it ends
        // here.
        if (!self)
            return;
        self->m_installHold = std::move(hold);
        then();
    });
}

// Judges the entry against what is on disk now, not what was known when it was found. If 1.4.0 was
// held and another install has put 1.5.0 in place, 1.5.0 is adopted first and the entry is
// compared with that.
bool CoachUpdaterService::entryStillApplies(const CoachPlatformEntry &entry)
{
    try {
        const std::optional<QString> onDisk = readBundledCoachVersion(swapPaths().current);
        if (onDisk && onDisk != m_status.installedVersion) {
            m_reports.console(QStringLiteral("installed Coach is now ") + *onDisk +
                              QStringLiteral(" (another install finished first)"));
            // Set before the store is written, so a store that throws still leaves the version
            // from disk to judge by.
            m_status.installedVersion = *onDisk;
            recordInstalledVersion(*onDisk);
        }
    } catch (...) {
        // The version already held stands.
    }
    // An unset version is judged as an empty string.
    const QString installed = m_status.installedVersion.value_or(QString());
    const CoachEntryVerdict verdict = judgeCoachEntry(entry, installed);
    if (entryReplacesInstalled(verdict))
        return true;
    m_reports.console(QStringLiteral("manifest %1 vs installed %2: %3 — nothing to install")
                          .arg(entry.version, installed, coachEntryVerdictText(verdict)));
    return false;
}

// Gives up a bundle that is no longer wanted. A folder that cannot be deleted is ignored, because
// the state must leave readyToInstall either way; otherwise the next notification would try to
// install it again.
void CoachUpdaterService::dropStagedBundle()
{
    try {
        deleteDirQuietly(swapPaths().staging);
    } catch (...) {
    }
    m_status.stagedBinaryPath.reset();
    m_status.setState(CoachUpdaterState::upToDate);
}

// Passes the install's requests to the coach and watches the answers. The lock is let go only
// while m_awaitingReadiness is set, so an unready answer from the new coach after the swap keeps
// it.
void CoachUpdaterService::askCoach(const QString &path, std::chrono::milliseconds limit, QObject *context,
                                   std::function<void(int)> answer)
{
    QPointer<CoachUpdaterService> self(this);
    m_deps.controlGet(path, limit, context, [self, answer](int status) {
        // A running coach that is not ready yet can hold the install for minutes: an install
        // waiting for the lock (the first-run install) goes first meanwhile.
        if (self && status != 200 && self->m_awaitingReadiness)
            self->m_installHold.reset();
        answer(status);
    });
}

void CoachUpdaterService::proceedToSwap(std::function<void(bool go)> answer)
{
    // Cleared before the lock is taken back, so from here on an answer other than 200 no longer
    // releases it.
    m_awaitingReadiness = false;
    QPointer<CoachUpdaterService> self(this);
    withInstallLock([self, answer] {
        if (!self)
            return;
        // The lock may have been free during the readiness wait and another install may have run,
        // so the entry is judged once more. Answering false here comes before the old coach is
        // stopped.
        if (self->m_status.entry && !self->entryStillApplies(*self->m_status.entry)) {
            self->dropStagedBundle();
            return answer(false);
        }
        answer(true);
    });
}

// Frees the lock when neither a staging nor an install needs it; a bundle left waiting for the
// next launch must not block other installs.
void CoachUpdaterService::releaseInstallLockIfIdle()
{
    switch (m_status.state) {
    case CoachUpdaterState::downloading:
    case CoachUpdaterState::verifying:
    case CoachUpdaterState::extracting:
    case CoachUpdaterState::smokeChecking:
        return; // the staging keeps it
    default:
        if (!m_installRunning)
            m_installHold.reset();
    }
}

// ---- Install ----

void CoachUpdaterService::maybeAutoInstallOnReady()
{
    // Runs on every notification once initialized, so most calls are expected to end here.
    if (m_status.state != CoachUpdaterState::readyToInstall)
        return;
    // Counts requests made in the ready state, including those that stop below.
    ++m_autoInstallAttempts;
    if (m_deferredThisRun)
        return releaseInstallLockIfIdle(); // the user chose the next launch
    if (m_installRunning)
        return; // the running install answers this request too
    // m_installDeferred does not hold the install back; it only silences this line.
    // m_deferredThisRun is the flag that stops it.
    if (!m_installDeferred)
        m_reports.console(QStringLiteral("readyToInstall reached → auto-installing silently"));
    // On a later turn: every listener sees readyToInstall before the install moves on.
    QPointer<CoachUpdaterService> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Asked again because the user may have chosen the next launch after this turn was queued.
        if (self->m_deferredThisRun)
            return self->releaseInstallLockIfIdle();
        self->tryAutoInstall(false);
    });
}

// setState notifies only on a change, so a bundle that is already ready announces nothing more by
// itself; this starts the automatic install for a caller that became able to run it later.
void CoachUpdaterService::retryAutoInstallIfReady()
{
    if (m_status.state != CoachUpdaterState::readyToInstall)
        return;
    m_reports.console(QStringLiteral(
        "retryAutoInstallIfReady: state is readyToInstall, firing listener (callbacks now wired)"));
    maybeAutoInstallOnReady();
}

// Starts an install of the staged bundle or joins the running one. A request that starts nothing
// is answered on a later turn; the others wait in m_installWaiters until endInstall. `force` skips
// the question whether the user is busy.
void CoachUpdaterService::tryAutoInstall(bool force, std::function<void(bool installed)> done)
{
    auto answer = [this, done](bool installed) {
        if (done)
            QTimer::singleShot(0, this, [done, installed] { done(installed); });
    };
    if (m_installRunning) {
        // One install at a time: a second request joins the running one.
        if (done)
            m_installWaiters.append(std::move(done));
        return;
    }
    // Tested after m_installRunning, so a request made during an install gets that install's
    // result whatever the state is by then.
    if (m_status.state != CoachUpdaterState::readyToInstall) {
        releaseInstallLockIfIdle();
        return answer(false);
    }
    if (force)
        ++m_forcedInstallAttempts;
    // Set before the busy question, whose answer may come later; a second request in the meantime
    // joins this one.
    m_installRunning = true;
    if (done)
        m_installWaiters.append(std::move(done));
    QPointer<CoachUpdaterService> self(this);
    auto proceed = [self, force] {
        if (!self)
            return;
        // Going ahead ends both kinds of deferral, so "install now" also overrides an earlier
        // deferToNextLaunch().
        self->m_installDeferred = false;
        self->m_deferredThisRun = false;
        self->persistDeferredInstallFlag();
        // The swap waits for any other install; the staged bundle may no longer be wanted after it.
        self->withInstallLock([self, force] {
            if (!self)
                return;
            if (self->m_status.entry && !self->entryStillApplies(*self->m_status.entry)) {
                self->dropStagedBundle();
                return self->endInstall(false);
            }
            // From here until proceedToSwap, an answer other than 200 from the running coach may
            // release the lock.
            self->m_awaitingReadiness = true;
            self->m_install->run(force, [self](CoachUpdateInstall::Outcome outcome) {
                if (!self)
                    return;
                // The coach never became ready: the deferral is stored, and the waiters are told
                // that nothing was installed.
                if (outcome == CoachUpdateInstall::Outcome::deferred) {
                    self->m_installDeferred = true;
                    self->persistDeferredInstallFlag();
                }
                self->endInstall(outcome == CoachUpdateInstall::Outcome::installed);
            });
        });
    };
    // Without a way to ask, the user counts as not busy.
    if (force || !m_deps.isUserBusy)
        return proceed();
    m_deps.isUserBusy([self, proceed](bool busy) {
        if (!self)
            return;
        if (!busy)
            return proceed();
        self->m_installDeferred = true;
        self->persistDeferredInstallFlag();
        self->m_reports.console(
            QStringLiteral("user is busy (Dota / match in progress); install deferred to next launch"));
        // Needed although nothing ran: it frees the lock, clears m_installRunning and answers the
        // waiters.
        self->endInstall(false);
    });
}

// Each way out of a started install ends here. The lock and the flags are cleared before the
// waiters run, so a waiter may ask for another install at once.
void CoachUpdaterService::endInstall(bool installed)
{
    m_awaitingReadiness = false;
    m_installHold.reset();
    m_installRunning = false;
    // The list is emptied before the calls, so a waiter added during them belongs to the next
    // install and is not called now.
    const auto waiters = std::exchange(m_installWaiters, {});
    for (const auto &waiter : waiters)
        waiter(installed);
}

// Stops later automatic installs in this run; an install already running goes on, and a forced one
// clears the choice.
void CoachUpdaterService::deferToNextLaunch()
{
    m_installDeferred = true;
    m_deferredThisRun = true;
    persistDeferredInstallFlag();
    // The changed handler then reaches releaseInstallLockIfIdle when a bundle is ready, which
    // frees the lock its staging had kept.
    m_status.notify();
}

// ---- Test hooks ----

void CoachUpdaterService::checkOnceForTesting(std::function<void()> done)
{
    m_check->run(std::move(done));
}

void CoachUpdaterService::downloadAndStageForTesting(const CoachPlatformEntry &entry,
                                                     std::function<void(bool)> done)
{
    // Stages without taking the install lock; once the updater is initialized, reaching
    // readyToInstall still starts the automatic install.
    m_staging->stage(entry, std::move(done));
}

void CoachUpdaterService::setLastErrorForTesting(const std::optional<QString> &error)
{
    m_status.lastError = error;
    emit changed();
}

void CoachUpdaterService::setUpdateVersionForTesting(const std::optional<QString> &version)
{
    // Seen through updateVersion() only while m_status.entry is empty.
    m_updateVersionForTesting = version;
    emit changed();
}

void CoachUpdaterService::setStateForTesting(CoachUpdaterState state)
{
    // Assigned directly, so there is no breadcrumb and listeners are told even when the state is
    // the same.
    m_status.state = state;
    emit changed();
}

void CoachUpdaterService::setInstalledVersionForTesting(const std::optional<QString> &version)
{
    // Changes only the held version; the store keeps its stamp.
    m_status.installedVersion = version;
    emit changed();
}

void CoachUpdaterService::setDownloadForTesting(double progress, qint64 bytesReceived, qint64 bytesTotal)
{
    // The progress is taken as given and not worked out from the byte counts, and the percent
    // limit on notifications does not apply.
    m_status.downloadProgress = progress;
    m_status.bytesReceived = bytesReceived;
    m_status.bytesTotal = bytesTotal;
    emit changed();
}

void CoachUpdaterService::setStagedForTesting(const CoachPlatformEntry &entry, const QString &stagedBinaryPath)
{
    // All three fields are set before the single signal, so the install it can start finds the
    // entry, the path and the state together.
    m_status.entry = entry;
    m_status.stagedBinaryPath = stagedBinaryPath;
    m_status.state = CoachUpdaterState::readyToInstall;
    emit changed();
}

} // namespace kestrevan
