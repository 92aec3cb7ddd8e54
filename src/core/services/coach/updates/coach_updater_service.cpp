#include "core/services/coach/updates/coach_updater_service.h"

#include "core/di/process_instance.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_text.h"
#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/logs/coach_lifecycle_log.h"
#include "core/services/coach_install/coach_bootstrap_entry.h"
#include "core/services/coach_install/coach_install_check.h"
#include "core/services/coach_install/coach_install_check_service.h"
#include "core/services/coach_install/coach_manifest_reports.h"
#include "core/services/coach_install/coach_manifest_source.h"
#include "core/services/coach_install/file_digest.h"
#include "core/services/coach_install/resumable_download.h"
#include "core/services/coach_install/zip_extract.h"
#include "core/services/key_value_box.h"
#include "core/services/sentry_service.h"
#include "core/services/storage_service.h"
#include "core/services/storage_settings.h"
#include "core/utils/clock.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"
#include "core/utils/version_helpers.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace kestrevan {

using namespace std::chrono_literals;

namespace {

constexpr auto kStopLimit = 8s;
constexpr auto kStartLimit = 360s;
constexpr auto kPortFreeLimit = 8s;
constexpr auto kPortFreePause = 250ms;

const QString kInstalledVersionKey = QLatin1String(storage::kCoachInstalledVersion.key);
const QString kLastCheckKey = QLatin1String(storage::kCoachLastCheckAt.key);
const QString kDeferredKey = QLatin1String(storage::kCoachInstallDeferred.key);

// The error-report service of the process, looked up at each report.
class ProcessManifestReports final : public CoachManifestReports {
public:
    void breadcrumb(const QString &message, const QString &category,
                    const QList<QPair<QString, QString>> &data) override
    {
        if (SentryService *sentry = ProcessInstance<SentryService>::find())
            SentryCoachManifestReports(*sentry).breadcrumb(message, category, data);
    }
    void report(const QString &message, RejectionReportLevel level, const QStringList &fingerprint,
                const QMap<QString, QString> &tags) override
    {
        if (SentryService *sentry = ProcessInstance<SentryService>::find())
            SentryCoachManifestReports(*sentry).report(message, level, fingerprint, tags);
    }
};

// Runs `action` and answers once: its error, or a time-out error after `limit`.
void awaitWithLimit(Clock &clock, std::chrono::milliseconds limit, QObject *context,
                    const std::function<void(CoachUpdaterService::Done)> &action,
                    std::function<void(const std::optional<QString> &error, bool timedOut)> answer)
{
    auto answered = std::make_shared<bool>(false);
    auto once = [answered, answer](const std::optional<QString> &error, bool timedOut) {
        if (*answered)
            return;
        *answered = true;
        answer(error, timedOut);
    };
    Timer::singleShot(clock, limit, context, [once, limit] {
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
        once(errorText(std::current_exception()), false);
    }
}

// Asks every 250 ms whether the coach's port is still taken, for at most 8 s.
void pollPortFree(Clock &clock, QObject *context, const std::function<bool()> &inUse,
                  const std::shared_ptr<Stopwatch> &since, std::function<void()> done)
{
    if (!inUse() || since->elapsed() >= kPortFreeLimit)
        return done();
    Timer::singleShot(clock, kPortFreePause, context, [&clock, context, inUse, since, done] {
        pollPortFree(clock, context, inUse, since, done);
    });
}

} // namespace

QString coachUpdaterStateName(CoachUpdaterState state)
{
    static const char *const names[] = {
        "idle",           "checking",          "upToDate",         "updateAvailable",  "fetchError",
        "downloading",    "verifying",         "extracting",       "smokeChecking",    "readyToInstall",
        "downloadFailed", "snapshottingSettings", "stoppingOldCoach", "swappingBinaries", "startingNewCoach",
        "applyingSettings", "installCompleted", "installRolledBack", "installCorrupted"};
    return QString::fromLatin1(names[static_cast<int>(state)]);
}

QString humanBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

std::optional<QList<QPair<QString, QString>>> downgradeTagsFor(bool allowed, const QString &from, const QString &to)
{
    if (!allowed || compareCoachVersions(to, from) >= 0)
        return std::nullopt;
    return QList<QPair<QString, QString>>{{QStringLiteral("coach_updater"), QStringLiteral("downgrade_applied")},
                                          {QStringLiteral("from_version"), from},
                                          {QStringLiteral("to_version"), to}};
}

// One staging run of up to three attempts.
struct CoachUpdaterService::Attempt {
    CoachPlatformEntry entry;
    int number = 0;
    QString lastError;
    std::function<void(bool)> done;
};

CoachUpdaterService::CoachUpdaterService() : CoachUpdaterService(Dependencies{}) {}

CoachUpdaterService::CoachUpdaterService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // Before the store is open the boxes throw, and every caller logs and goes on.
    auto store = []() -> StorageService & {
        StorageService *storage = ProcessInstance<StorageService>::find();
        if (!storage || !storage->isInitialized())
            throw std::runtime_error("the store is not open");
        return *storage;
    };
    if (!m_deps.box)
        m_deps.box = [store]() -> KeyValueBox & { return store().coachUpdaterBox(); };
    if (!m_deps.updateSettingsBox)
        m_deps.updateSettingsBox = [store]() -> KeyValueBox & { return store().updateSettingsBox(); };
    if (!m_deps.manifestReports) {
        m_ownReports = std::make_unique<ProcessManifestReports>();
        m_deps.manifestReports = m_ownReports.get();
    }
    CoachManifestSource::Dependencies source;
    source.coachUpdaterBox = m_deps.box;
    source.updateSettingsBox = m_deps.updateSettingsBox;
    source.reports = m_deps.manifestReports;
    source.key = m_deps.manifestKey;
    source.staticContentBaseUrl = m_deps.staticContentBaseUrl;
    if (m_deps.appVersion)
        source.readAppVersion = m_deps.appVersion;
    m_source = std::make_unique<CoachManifestSource>(std::move(source));
    if (!m_deps.controlGet) {
        m_deps.controlGet = [](const QString &path, std::chrono::milliseconds limit, QObject *context,
                               std::function<void(int)> answer) {
            CoachHttpClient *client = ProcessInstance<CoachHttpClient>::find();
            if (!client)
                return answer(0);
            controlApiGet(*client)(path, limit, context, std::move(answer));
        };
    }
    if (!m_deps.portInUse)
        m_deps.portInUse = [] { return isCoachPortInUse(); };
    if (!m_deps.killByName)
        m_deps.killByName = [](const QString &executable) { killCoachByName(executable); };
    if (!m_deps.print)
        m_deps.print = [](const QString &line) { qInfo().noquote() << SecretRedactor::redact(line); };
    if (!m_deps.lifecycleLog) {
        m_deps.lifecycleLog = [](const QString &line) {
            if (CoachLifecycleLog *log = ProcessInstance<CoachLifecycleLog>::find())
                log->record(line, QStringLiteral("coach"));
        };
    }
    if (!m_deps.logError)
        m_deps.logError = [](const std::exception_ptr &error, const QString &context) {
            ErrorLogger::logError(error, context);
        };
    if (!m_deps.breadcrumb) {
        m_deps.breadcrumb = [](const QString &message, const QVariantMap &data) {
            if (SentryService *sentry = ProcessInstance<SentryService>::find())
                sentry->breadcrumb(message, QStringLiteral("coach_updater"), data);
        };
    }
    if (!m_deps.reportInfo) {
        m_deps.reportInfo = [](const QString &message, const QMap<QString, QString> &tags) {
            if (SentryService *sentry = ProcessInstance<SentryService>::find())
                sentry->captureMessage(message, QStringLiteral("info"), {}, tags);
        };
    }
    // Every notification, the test setters' included, gives the automatic install its chance.
    connect(this, &CoachUpdaterService::changed, this, [this] {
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
    if (m_deps.bundleRoot)
        return m_deps.bundleRoot();
    return CoachInstallCheckService::instance().binaryDirectory();
}

QString CoachUpdaterService::appVersion() const
{
    return m_source->currentAppVersion();
}

Clock &CoachUpdaterService::clock() const
{
    return m_deps.clock ? *m_deps.clock : Clock::instance();
}

void CoachUpdaterService::print(const QString &line) const
{
    m_deps.print(QStringLiteral("[CoachUpdater] ") + line);
}

void CoachUpdaterService::lifecycle(const QString &line) const
{
    m_deps.lifecycleLog(QStringLiteral("[CoachUpdater] ") + line);
}

void CoachUpdaterService::logError(const QString &message, const QString &context) const
{
    m_deps.logError(std::make_exception_ptr(std::runtime_error(message.toStdString())), context);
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
    if (m_entry)
        return m_entry->version;
    return m_updateVersionForTesting;
}

// ---- Start-up ----

void CoachUpdaterService::initialize(Done done)
{
    if (m_initialized) {
        QTimer::singleShot(0, this, [done] {
            if (done)
                done(nullptr);
        });
        return;
    }
    m_initialized = true;
    m_source->createManifestSignal();
    try {
        m_source->loadCachedManifest();
        if (m_source->entry())
            m_entry = m_source->entry();
    } catch (...) {
        print(QStringLiteral("cached manifest load failed (non-fatal): ") + errorText(std::current_exception()));
    }
    loadDeferredInstallFlag();
    maybeFinishInterruptedSwap();
    // Start-up goes on at once; the stamp (which may wait for a VERSION file) and the check follow.
    QPointer<CoachUpdaterService> self(this);
    QTimer::singleShot(0, this, [self, done] {
        if (done)
            done(nullptr);
        if (!self)
            return;
        self->loadInstalledVersionStamp([self] {
            if (self)
                self->checkOnce();
        });
    });
}

void CoachUpdaterService::loadInstalledVersionStamp(std::function<void()> done)
{
    std::optional<QString> stored;
    try {
        const auto value = box().get(kInstalledVersionKey);
        if (value && value->isString())
            stored = value->toString();
        const QString folder = swapPaths().current;
        const std::optional<QString> found = readBundledCoachVersion(folder);
        // Only a bundle with its executable can still be writing its VERSION; without one the
        // first-run install owns the folder and nothing is waited for.
        if (!found && QFileInfo::exists(coach_bundle::executableIn(folder))) {
            print(QStringLiteral("bundle dir present but no VERSION yet; waiting up to %1s for legacy extraction to finish")
                      .arg(m_deps.versionWaitTries));
            return waitForVersionFile(m_deps.versionWaitTries, stored, std::move(done));
        }
        adoptInstalledVersion(found, stored);
    } catch (...) {
        m_installedVersion.reset();
        print(QStringLiteral("could not load installed stamp: ") + errorText(std::current_exception()));
    }
    done();
}

void CoachUpdaterService::waitForVersionFile(int triesLeft, std::optional<QString> stored, std::function<void()> done)
{
    QPointer<CoachUpdaterService> self(this);
    Timer::singleShot(clock(), 1s, this, [self, triesLeft, stored, done] {
        if (!self)
            return;
        const std::optional<QString> found = readBundledCoachVersion(self->swapPaths().current);
        if (!found && triesLeft > 1)
            return self->waitForVersionFile(triesLeft - 1, stored, done);
        try {
            self->adoptInstalledVersion(found, stored);
        } catch (...) {
            self->m_installedVersion.reset();
            self->print(QStringLiteral("could not load installed stamp: ") + errorText(std::current_exception()));
        }
        done();
    });
}

void CoachUpdaterService::adoptInstalledVersion(const std::optional<QString> &found,
                                                const std::optional<QString> &stored)
{
    if (found && !found->isEmpty()) {
        if (stored && !stored->isEmpty() && *stored != *found)
            print(QStringLiteral("installed_version %1 differs from bundle VERSION %2 — the VERSION file wins")
                      .arg(*stored, *found));
        m_installedVersion = *found;
        box().put(kInstalledVersionKey, *found);
    } else if (stored && !stored->isEmpty()) {
        m_installedVersion = *stored;
    } else {
        m_installedVersion = QStringLiteral("0.0.0");
        box().put(kInstalledVersionKey, QStringLiteral("0.0.0"));
    }
    emit changed();
}

void CoachUpdaterService::loadDeferredInstallFlag()
{
    try {
        const auto value = box().get(kDeferredKey);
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
    try {
        if (finishInterruptedSwap(swapPaths()))
            print(QStringLiteral("startup: finished interrupted swap (current dir reconstructed from staging or previous)"));
    } catch (...) {
        print(QStringLiteral("startup: interrupted swap repair failed: ") + errorText(std::current_exception()));
    }
}

// ---- The check ----

void CoachUpdaterService::checkOnce(std::function<void()> done)
{
    if (m_state == CoachUpdaterState::checking) {
        if (done)
            done();
        return;
    }
    setState(CoachUpdaterState::checking);
    QPointer<CoachUpdaterService> self(this);
    m_source->fetchManifest(this, [self, done](const std::optional<CoachManifest> &manifest) {
        if (!self)
            return;
        try {
            self->afterFetch(manifest);
        } catch (...) {
            const QString text = errorText(std::current_exception());
            self->m_lastError = text;
            self->lifecycle(QStringLiteral("manifest check failed: ") + text);
            self->m_deps.logError(std::current_exception(), QStringLiteral("CoachUpdaterService._checkOnce"));
            self->setState(CoachUpdaterState::fetchError);
        }
        self->finishCheck();
        if (done)
            done();
    });
}

void CoachUpdaterService::afterFetch(const std::optional<CoachManifest> &manifest)
{
    if (!manifest) {
        setState(CoachUpdaterState::fetchError);
        return;
    }
    m_source->persistCachedManifest();
    m_entry = manifest->platformEntry();
    const QString installed = m_installedVersion.value_or(QString());
    if (!m_entry || !parseCoachVersion(m_entry->version)) {
        print(QStringLiteral("manifest has no usable %1 entry — installed version %2 stays")
                  .arg(QLatin1String(CoachManifest::kPlatformKey), installed));
        setState(CoachUpdaterState::upToDate);
        return;
    }
    const CoachPlatformEntry entry = *m_entry;
    const int order = compareCoachVersions(entry.version, installed);
    const QString verdict = order > 0                 ? QStringLiteral("NEWER")
                            : order == 0              ? QStringLiteral("same")
                            : entry.allowDowngrade ? QStringLiteral("OLDER (downgrade accepted)")
                                                      : QStringLiteral("older");
    print(QStringLiteral("manifest %1 vs installed %2: %3").arg(entry.version, installed, verdict));
    if (!(order > 0 || (order < 0 && entry.allowDowngrade))) {
        setState(CoachUpdaterState::upToDate);
        return;
    }
    // Code is only taken from https with a digest to check it by, and never below the floor.
    if (const auto problem = entry.installProblem()) {
        print(QStringLiteral("entry %1 refused (%2) — skipping Coach update").arg(entry.version, *problem));
        setState(CoachUpdaterState::upToDate);
        return;
    }
    if (compareCoachVersions(entry.version, QLatin1String(kMinimumCoachVersion)) < 0) {
        print(QStringLiteral("entry %1 is below the minimum Coach version %2 — skipping Coach update")
                  .arg(entry.version, QLatin1String(kMinimumCoachVersion)));
        setState(CoachUpdaterState::upToDate);
        return;
    }
    const QString app = appVersion();
    if (!entry.isEligibleForApp(app)) {
        print(entry.describeAppGate(app) + QStringLiteral(" — skipping Coach update"));
        setState(CoachUpdaterState::upToDate);
        return;
    }
    if (!hasLiveCoachInstall()) {
        setState(CoachUpdaterState::upToDate);
        return;
    }
    setState(CoachUpdaterState::updateAvailable);
    if (m_failedVersions.contains(entry.version)) {
        print(QStringLiteral("skipping download — version ") + entry.version + QStringLiteral(" previously marked bad"));
        return;
    }
    QPointer<CoachUpdaterService> self(this);
    downloadAndStage(entry, [self](bool) {
        if (self)
            self->maybeAutoInstallOnReady();
    });
}

void CoachUpdaterService::finishCheck()
{
    try {
        box().put(kLastCheckKey, clock().wallNow().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    } catch (...) {
    }
    m_source->completeManifestSignal();
}

bool CoachUpdaterService::hasLiveCoachInstall() const
{
    try {
        return QFileInfo(coachBinaryPath()).isFile();
    } catch (...) {
        return false;
    }
}

// ---- Staging ----

void CoachUpdaterService::downloadAndStageForTesting(const CoachPlatformEntry &entry, std::function<void(bool)> done)
{
    downloadAndStage(entry, std::move(done));
}

void CoachUpdaterService::downloadAndStage(const CoachPlatformEntry &entry, std::function<void(bool)> done)
{
    auto answer = [this, done](bool ok) {
        QTimer::singleShot(0, this, [done, ok] {
            if (done)
                done(ok);
        });
    };
    switch (m_state) {
    case CoachUpdaterState::downloading:
    case CoachUpdaterState::verifying:
    case CoachUpdaterState::extracting:
    case CoachUpdaterState::smokeChecking:
        return answer(false);
    case CoachUpdaterState::readyToInstall:
        return answer(true);
    default:
        break;
    }
    if (entry.sizeBytes > 0 && !hasEnoughFreeSpace(bundleRoot(), entry.sizeBytes * 2)) {
        m_lastError = QStringLiteral("insufficient disk space (need ") + humanBytes(entry.sizeBytes * 2) + QLatin1Char(')');
        print(*m_lastError);
        setState(CoachUpdaterState::downloadFailed);
        return answer(false);
    }
    auto attempt = std::make_shared<Attempt>();
    attempt->entry = entry;
    attempt->done = std::move(done);
    runAttempt(attempt);
}

void CoachUpdaterService::runAttempt(const std::shared_ptr<Attempt> &attempt)
{
    ++attempt->number;
    const CoachPlatformEntry &entry = attempt->entry;
    m_downloadProgress = 0;
    m_bytesReceived = 0;
    m_bytesTotal = 0;
    setState(CoachUpdaterState::downloading);
    notify();
    print(QStringLiteral("downloading %1 (attempt %2/%3) from %4")
              .arg(entry.version)
              .arg(attempt->number)
              .arg(kStagingAttempts)
              .arg(redactUserPaths(entry.url)));
    const QString root = bundleRoot();
    const QString zipPath = root + QLatin1Char('/') + QLatin1String(kDownloadName);
    QPointer<CoachUpdaterService> self(this);
    auto onProgress = [self](qint64 received, qint64 total) {
        if (!self)
            return;
        self->m_bytesReceived = received;
        self->m_bytesTotal = total;
        if (total > 0) {
            self->m_downloadProgress = double(received) / double(total);
            if (received % (total / 100 + 1) < 65536)
                self->notify();
        }
    };
    const std::optional<qint64> expected = entry.sizeBytes > 0 ? std::optional<qint64>(entry.sizeBytes) : std::nullopt;
    downloadToFile(
        zipPath, expected, onProgress, QUrl(entry.url), true, this,
        [self, attempt, zipPath, root](const DownloadResult &result) {
            if (!self)
                return;
            if (!result.ok())
                return self->failAttempt(attempt, result.errorMessage());
            self->setState(CoachUpdaterState::verifying);
            sha256FileHexInBackground(
                zipPath, self.data(), [self, attempt, zipPath, root](const FileDigest &digest) {
                    if (!digest.error.isEmpty())
                        return self->failAttempt(attempt, digest.error);
                    const QString expectedSha = attempt->entry.sha256.toLower();
                    if (!expectedSha.isEmpty() && expectedSha != digest.hex)
                        return self->failAttempt(attempt, QStringLiteral("SHA-256 mismatch: manifest=") +
                                                              expectedSha + QStringLiteral(" actual=") +
                                                              digest.hex);
                    self->setState(CoachUpdaterState::extracting);
                    const QString staging = self->swapPaths().staging;
                    extractZipToDir(
                        staging, zipPath, self.data(),
                        [self, attempt](const std::optional<QString> &binary,
                                        const std::exception_ptr &error) {
                            if (!self)
                                return;
                            if (error)
                                return self->failAttempt(attempt, redactUserPaths(errorText(error)));
                            if (!binary)
                                return self->failAttempt(
                                    attempt,
                                    QStringLiteral(
                                        "extract finished but Kestrevan Coach not found in archive"));
                            self->setState(CoachUpdaterState::smokeChecking);
                            QString reason;
                            if (!smokeCheckBinary(*binary, [&reason](const QString &why) { reason = why; }))
                                return self->failAttempt(attempt,
                                                         QStringLiteral("smoke check failed: ") + reason);
                            self->m_stagedBinaryPath = *binary;
                            self->m_downloadProgress = 1.0;
                            self->setState(CoachUpdaterState::readyToInstall);
                            self->print(QStringLiteral("staged %1 at %2 — ready for Phase 3 install")
                                            .arg(attempt->entry.version, redactUserPaths(*binary)));
                            if (attempt->done)
                                attempt->done(true);
                        },
                        self->m_deps.extract);
                });
        },
        m_deps.network);
}

void CoachUpdaterService::failAttempt(const std::shared_ptr<Attempt> &attempt, const QString &error)
{
    attempt->lastError = QStringLiteral("CoachUpdaterError: ") + error;
    print(QStringLiteral("attempt %1/%2 failed: %3").arg(attempt->number).arg(kStagingAttempts).arg(error));
    deleteDirQuietly(swapPaths().staging);
    if (attempt->number < kStagingAttempts) {
        QPointer<CoachUpdaterService> self(this);
        Timer::singleShot(clock(), std::chrono::seconds(5 * attempt->number), this, [self, attempt] {
            if (self)
                self->runAttempt(attempt);
        });
        return;
    }
    m_failedVersions.insert(attempt->entry.version);
    m_lastError = attempt->lastError.isEmpty() ? QStringLiteral("unknown error") : attempt->lastError;
    logError(*m_lastError, QStringLiteral("CoachUpdaterService._downloadAndStage version=") + attempt->entry.version);
    const QString zipPath = bundleRoot() + QLatin1Char('/') + QLatin1String(kDownloadName);
    deleteFileQuietly(zipPath);
    deleteFileQuietly(ResumableDownload::etagFileFor(zipPath));
    setState(CoachUpdaterState::downloadFailed);
    if (attempt->done)
        attempt->done(false);
}

void CoachUpdaterService::notify()
{
    emit changed();
}

void CoachUpdaterService::setState(CoachUpdaterState state)
{
    if (state == m_state)
        return;
    const CoachUpdaterState old = m_state;
    m_state = state;
    QVariantMap data{{QStringLiteral("installed"), m_installedVersion.value_or(QString())}};
    if (m_entry)
        data.insert(QStringLiteral("available"), m_entry->version);
    if (m_lastError)
        data.insert(QStringLiteral("last_error"), *m_lastError);
    m_deps.breadcrumb(QStringLiteral("state: ") + coachUpdaterStateName(old) + QStringLiteral(" → ") +
                          coachUpdaterStateName(state),
                      data);
    notify();
}

// ---- Install ----

void CoachUpdaterService::maybeAutoInstallOnReady()
{
    if (m_state != CoachUpdaterState::readyToInstall)
        return;
    ++m_autoInstallAttempts;
    if (m_deferredThisRun)
        return; // the user chose the next launch
    if (m_installRunning)
        return; // the running install answers this request too
    if (!m_installDeferred)
        print(QStringLiteral("readyToInstall reached → auto-installing silently"));
    // On a later turn: every listener sees readyToInstall before the install moves on.
    QPointer<CoachUpdaterService> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && !self->m_deferredThisRun)
            self->tryAutoInstall(false);
    });
}

void CoachUpdaterService::retryAutoInstallIfReady()
{
    if (m_state != CoachUpdaterState::readyToInstall)
        return;
    print(QStringLiteral("retryAutoInstallIfReady: state is readyToInstall, firing listener (callbacks now wired)"));
    maybeAutoInstallOnReady();
}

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
    if (m_state != CoachUpdaterState::readyToInstall)
        return answer(false);
    if (force)
        ++m_forcedInstallAttempts;
    m_installRunning = true;
    if (done)
        m_installWaiters.append(std::move(done));
    QPointer<CoachUpdaterService> self(this);
    auto proceed = [self, force] {
        if (!self)
            return;
        self->m_installDeferred = false;
        self->m_deferredThisRun = false;
        self->persistDeferredInstallFlag();
        self->installNow(force, [self](bool installed) {
            if (self)
                self->endInstall(installed);
        });
    };
    if (force || !isUserBusy)
        return proceed();
    isUserBusy([self, proceed](bool busy) {
        if (!self)
            return;
        if (!busy)
            return proceed();
        self->m_installDeferred = true;
        self->persistDeferredInstallFlag();
        self->print(QStringLiteral("user is busy (Dota / match in progress); install deferred to next launch"));
        self->endInstall(false);
    });
}

void CoachUpdaterService::endInstall(bool installed)
{
    m_installRunning = false;
    const auto waiters = std::exchange(m_installWaiters, {});
    for (const auto &waiter : waiters)
        waiter(installed);
}

void CoachUpdaterService::deferToNextLaunch()
{
    m_installDeferred = true;
    m_deferredThisRun = true;
    persistDeferredInstallFlag();
    notify();
}

void CoachUpdaterService::step(InstallStep s) const
{
    if (m_deps.installStepHook)
        m_deps.installStepHook(s);
}

void CoachUpdaterService::probeReady(std::function<void(bool)> done)
{
    probeHealth(QStringLiteral("/ready"), m_deps.controlGet, this, std::move(done), clock());
}

void CoachUpdaterService::installNow(bool force, std::function<void(bool)> done)
{
    if (m_state != CoachUpdaterState::readyToInstall) {
        print(QStringLiteral("installNow() called in wrong state: ") + coachUpdaterStateName(m_state) +
              QStringLiteral(" (expected readyToInstall). No-op."));
        return done(false);
    }
    if (!m_stagedBinaryPath) {
        print(QStringLiteral("installNow: no staged binary path. No-op."));
        return done(false);
    }
    const CoachSwapPaths paths = swapPaths();
    m_previousVersion = m_installedVersion.value_or(QString());
    m_targetVersion = m_entry ? m_entry->version : m_previousVersion;
    if (!QFileInfo(paths.current).isDir())
        return afterReadiness(force, std::move(done));
    const bool knownDead = isCoachKnownDead && isCoachKnownDead();
    const bool forcedRollback =
        force && m_readyWaitTimedOut && compareCoachVersions(m_targetVersion, m_previousVersion) < 0;
    if (knownDead || forcedRollback) {
        const QString reason = knownDead ? QStringLiteral("known-dead signal from host")
                                         : QStringLiteral("heuristic: force install + prior ready-wait timeout this "
                                                          "session + target ") +
                                               m_targetVersion + QStringLiteral(" < installed ") + m_previousVersion +
                                               QStringLiteral(" (rollback)");
        const QString line = QStringLiteral(
                                 "current Coach known-dead — bypassing pre-swap /ready wait (rollback/emergency install) [") +
                             reason + QLatin1Char(']');
        print(line);
        lifecycle(line);
        return afterReadiness(force, std::move(done));
    }
    QPointer<CoachUpdaterService> self(this);
    probeReady([self, force, done](bool ready) {
        if (!self)
            return;
        if (!ready) {
            self->m_readyWaitTimedOut = true;
            self->print(QStringLiteral("installNow: current Coach did not become ready within 360s. Deferring install "
                                       "to next launch to avoid racing the host extraction."));
            self->m_installDeferred = true;
            self->persistDeferredInstallFlag();
            return done(false);
        }
        self->m_readyWaitTimedOut = false;
        self->afterReadiness(force, done);
    });
}

void CoachUpdaterService::afterReadiness(bool, std::function<void(bool)> done)
{
    step(InstallStep::snapshotSettings);
    setState(CoachUpdaterState::snapshottingSettings);
    try {
        m_configSnapshot = snapshotConfigJson(swapPaths().current);
    } catch (...) {
        m_configSnapshot.reset();
    }
    if (m_configSnapshot)
        print(QStringLiteral("saved config.json (%1 bytes)").arg(m_configSnapshot->size()));
    step(InstallStep::stopOldCoach);
    setState(CoachUpdaterState::stoppingOldCoach);
    QPointer<CoachUpdaterService> self(this);
    stopOldCoach([self, done] {
        if (!self)
            return;
        const CoachSwapPaths paths = self->swapPaths();
        if (!QFileInfo(paths.staging).isDir()) {
            self->m_lastError = QStringLiteral(
                "staging directory disappeared between Phase 2 and swap (another service may have wiped "
                "kestrevan_backend/) — will retry on next manifest poll");
            self->logError(*self->m_lastError, QStringLiteral("CoachUpdaterService.installNow pre-swap-verify"));
            self->m_stagedBinaryPath.reset();
            self->setState(CoachUpdaterState::downloadFailed);
            // The coach stopped for the install comes back.
            if (!self->startCoachCallback)
                return done(false);
            const QString executable = self->coachBinaryPath();
            awaitWithLimit(self->clock(), kStartLimit, self.data(),
                           [self, executable](Done started) { self->startCoachCallback(executable, std::move(started)); },
                           [self, done](const std::optional<QString> &error, bool) {
                               if (self && error)
                                   self->print(QStringLiteral("restart after a lost staging folder failed: ") + *error);
                               done(false);
                           });
            return;
        }
        self->swapAndStart(done);
    });
}

void CoachUpdaterService::stopOldCoach(std::function<void()> done)
{
    QPointer<CoachUpdaterService> self(this);
    auto afterStop = [self, done] {
        if (!self)
            return;
        self->m_deps.killByName(self->coachBinaryPath());
        self->waitForCoachPortFree(done);
    };
    if (!stopCoachCallback)
        return afterStop();
    awaitWithLimit(clock(), kStopLimit, this, [self](Done stopped) { self->stopCoachCallback(std::move(stopped)); },
                   [self, afterStop](const std::optional<QString> &error, bool) {
                       if (!self)
                           return;
                       if (error)
                           self->print(QStringLiteral("stopCoachCallback failed: ") + *error +
                                       QStringLiteral(" — falling back to process-level kill"));
                       afterStop();
                   });
}

void CoachUpdaterService::waitForCoachPortFree(std::function<void()> done)
{
    pollPortFree(clock(), this, m_deps.portInUse, std::make_shared<Stopwatch>(clock()), std::move(done));
}

void CoachUpdaterService::swapAndStart(std::function<void(bool)> done)
{
    setState(CoachUpdaterState::swappingBinaries);
    SwapOptions options = m_deps.swap;
    if (m_deps.installStepHook) {
        // The swap's renames run on a worker; the hook sees each one as it begins.
        auto hook = m_deps.installStepHook;
        auto fault = options.faultForTesting;
        options.faultForTesting = [hook, fault](SwapOptions::Step s) -> std::optional<int> {
            switch (s) {
            case SwapOptions::Step::deletePrevious: hook(InstallStep::swapDeletePrevious); break;
            case SwapOptions::Step::renameCurrentToPrevious: hook(InstallStep::swapCurrentToPrevious); break;
            case SwapOptions::Step::renameStagingToCurrent: hook(InstallStep::swapStagingToCurrent); break;
            default: break;
            }
            return fault ? fault(s) : std::nullopt;
        };
    }
    QPointer<CoachUpdaterService> self(this);
    swapStagingIntoCurrent(
        swapPaths(), this,
        [self, done](SwapResult result) {
            if (!self)
                return;
            if (!result.ok) {
                self->m_lastError = result.message.value_or(QStringLiteral("unknown swap error"));
                self->logError(*self->m_lastError, QStringLiteral("CoachUpdaterService.installNow swap"));
                if (result.currentIntact)
                    return self->attemptRollbackRestart([done](bool) { done(false); });
                self->setState(CoachUpdaterState::downloadFailed);
                return done(false);
            }
            self->step(InstallStep::restoreSettings);
            try {
                restoreConfigJson(self->swapPaths().current, self->m_configSnapshot);
            } catch (...) {
            }
            self->step(InstallStep::startNewCoach);
            self->setState(CoachUpdaterState::startingNewCoach);
            auto probe = [self, done] {
                if (!self)
                    return;
                self->probeReady([self, done](bool ready) {
                    if (!self)
                        return;
                    if (ready) {
                        self->step(InstallStep::recordVersion);
                        self->setState(CoachUpdaterState::applyingSettings);
                        self->m_installedVersion = self->m_targetVersion;
                        try {
                            self->box().put(kInstalledVersionKey, self->m_targetVersion);
                        } catch (...) {
                        }
                        self->m_stagedBinaryPath.reset();
                        self->m_readyWaitTimedOut = false;
                        self->step(InstallStep::completed);
                        self->setState(CoachUpdaterState::installCompleted);
                        self->print(QStringLiteral("install completed — now on ") + self->m_targetVersion);
                        // Every downgrade is reported; only allowed ones are ever staged.
                        const bool allowed = self->m_entry && self->m_entry->allowDowngrade;
                        if (const auto tags = downgradeTagsFor(allowed, self->m_previousVersion, self->m_targetVersion)) {
                            QMap<QString, QString> map;
                            for (const auto &[key, value] : *tags)
                                map.insert(key, value);
                            self->m_deps.reportInfo(QStringLiteral("Coach downgrade applied (") + self->m_previousVersion +
                                                        QStringLiteral(" → ") + self->m_targetVersion + QLatin1Char(')'),
                                                    map);
                        }
                        return done(true);
                    }
                    self->m_lastError = QStringLiteral("new Coach failed health probe — rolling back");
                    self->logError(*self->m_lastError, QStringLiteral("CoachUpdaterService.installNow health"));
                    const CoachSwapPaths paths = self->swapPaths();
                    if (QFileInfo(paths.previous).isDir() && rollbackSwap(paths))
                        return self->attemptRollbackRestart([done](bool) { done(false); });
                    self->setState(CoachUpdaterState::installCorrupted);
                    done(false);
                });
            };
            if (!self->startCoachCallback) {
                self->print(QStringLiteral("no startCoachCallback wired — caller must restart Coach themselves (e.g. via "
                                           "KestrevanBackendService.startBackend)"));
                return probe();
            }
            const QString executable = self->coachBinaryPath();
            awaitWithLimit(self->clock(), kStartLimit, self.data(),
                           [self, executable](Done started) { self->startCoachCallback(executable, std::move(started)); },
                           [self, probe](const std::optional<QString> &error, bool timedOut) {
                               if (!self)
                                   return;
                               if (timedOut)
                                   self->print(QStringLiteral("startCoachCallback timed out after 360s — the process "
                                                              "start likely succeeded; probing /ready next"));
                               else if (error)
                                   self->print(QStringLiteral("startCoachCallback threw: ") + *error +
                                               QStringLiteral(" — the start may or may not have succeeded; probing /ready"));
                               probe();
                           });
        },
        options);
}

void CoachUpdaterService::attemptRollbackRestart(std::function<void(bool)> done)
{
    QPointer<CoachUpdaterService> self(this);
    auto probe = [self, done] {
        if (!self)
            return;
        self->probeReady([self, done](bool ready) {
            if (!self)
                return;
            if (ready) {
                self->setState(CoachUpdaterState::installRolledBack);
                return done(true);
            }
            self->m_lastError = QStringLiteral("rollback completed on disk but old Coach did not respond");
            self->logError(*self->m_lastError, QStringLiteral("CoachUpdaterService.installNow rollback"));
            self->setState(CoachUpdaterState::installCorrupted);
            done(false);
        });
    };
    if (!startCoachCallback)
        return probe();
    const QString executable = coachBinaryPath();
    awaitWithLimit(clock(), kStartLimit, this,
                   [self, executable](Done started) { self->startCoachCallback(executable, std::move(started)); },
                   [self, probe](const std::optional<QString> &error, bool) {
                       if (!self)
                           return;
                       if (error)
                           self->print(QStringLiteral("rollback startCoachCallback threw: ") + *error +
                                       QStringLiteral(" — probing /ready anyway to determine actual state"));
                       probe();
                   });
}

// ---- Test hooks ----

void CoachUpdaterService::setLastErrorForTesting(const std::optional<QString> &error)
{
    m_lastError = error;
    emit changed();
}

void CoachUpdaterService::setUpdateVersionForTesting(const std::optional<QString> &version)
{
    m_updateVersionForTesting = version;
    emit changed();
}

void CoachUpdaterService::setStateForTesting(CoachUpdaterState state)
{
    m_state = state;
    emit changed();
}

void CoachUpdaterService::setInstalledVersionForTesting(const std::optional<QString> &version)
{
    m_installedVersion = version;
    emit changed();
}

void CoachUpdaterService::setDownloadForTesting(double progress, qint64 bytesReceived, qint64 bytesTotal)
{
    m_downloadProgress = progress;
    m_bytesReceived = bytesReceived;
    m_bytesTotal = bytesTotal;
    emit changed();
}

void CoachUpdaterService::setStagedForTesting(const CoachPlatformEntry &entry, const QString &stagedBinaryPath)
{
    m_entry = entry;
    m_stagedBinaryPath = stagedBinaryPath;
    m_state = CoachUpdaterState::readyToInstall;
    emit changed();
}

} // namespace kestrevan
