/*
 * Drives the full-app update as a state machine: a manifest check leads to an offer, the offer to
 * a download, and a requested apply to staging, a helper launch and the process exit. Timers and
 * callers enter through checkNow, requestApply and _tryApply. Overlapping checks share one
 * OneShot, which resolves where the check's path ends, a download included. State changes pass
 * through _setState, which tells the listeners. initialize must come first, since it reads the
 * installed version without which a check fetches nothing. Asynchronous callbacks hold a QPointer
 * because they can outlive the service.
 */
#include "core/services/app_update/binary_update_service.h"

#include "core/di/process_instance.h"
#include "core/errors/error_text.h"
#include "core/services/app_update/app_update_track.h"
#include "core/services/app_update/artifact_file.h"
#include "core/services/app_update/binary_update_applier.h"
#include "core/services/app_update/binary_update_store.h"
#include "core/services/app_update/rollout_bucket.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach_install/zip_extract.h"
#include "core/utils/ordered_json.h"
#include "core/utils/timer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>

namespace kestrevan {

namespace {

constexpr char kBinaryUpdateAvailable[] = "app_binary_update_available";
constexpr char kBinaryUpdateDownloaded[] = "app_binary_update_downloaded";
constexpr char kBinaryUpdateFailed[] = "app_binary_update_failed";
constexpr char kBinaryUpdateApplied[] = "app_binary_update_applied";

// 16 bytes from the system's secure source, as 32 lower-case hex digits.
QString binaryUpdateNewInstallId()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

// These names go out as the "stage" property of the failure event.
QString binaryUpdateStageName(BinaryUpdateStage stage)
{
    switch (stage) {
    case BinaryUpdateStage::manifest:
        return QStringLiteral("manifest");
    case BinaryUpdateStage::signature:
        return QStringLiteral("signature");
    case BinaryUpdateStage::download:
        return QStringLiteral("download");
    case BinaryUpdateStage::verify:
        return QStringLiteral("verify");
    case BinaryUpdateStage::apply:
        return QStringLiteral("apply");
    }
    return {};
}

// No timer starts here; initialize does that. The first-check and network-retry timers fire once
// per start, while the periodic and apply-retry timers repeat until stopped.
BinaryUpdateService::BinaryUpdateService(Dependencies dependencies, QObject *parent)
    : QObject(parent),
      m_deps(std::move(dependencies)),
      m_clock(m_deps.clock ? *m_deps.clock : Clock::instance())
{
    const auto timer = [this](bool singleShot) {
        auto *made = new Timer(m_clock, this);
        made->setSingleShot(singleShot);
        return made;
    };
    m_periodicTimer = timer(false);
    m_firstCheckTimer = timer(true);
    m_applyRetryTimer = timer(false);
    m_networkRetryTimer = timer(true);
    connect(m_periodicTimer, &Timer::timeout, this, [this] { checkNow(); });
    connect(m_firstCheckTimer, &Timer::timeout, this, [this] { triggerFirstCheck(); });
    connect(m_applyRetryTimer, &Timer::timeout, this, [this] { _tryApply(); });
    connect(m_networkRetryTimer, &Timer::timeout, this, [this] { checkNow(); });
}

BinaryUpdateService::~BinaryUpdateService() = default;

BinaryUpdateService &BinaryUpdateService::instance()
{
    return ProcessInstance<BinaryUpdateService>::get();
}

BinaryUpdateService &binaryUpdateService()
{
    return BinaryUpdateService::instance();
}

void initializeBinaryUpdates(BinaryUpdateService &service, UpdateService &codePush, BinaryUpdateService::Done done)
{
    QPointer<BinaryUpdateService> binary(&service);
    // Set before initialize, so the rule is in place before the first check can find an offer.
    // Once the service is gone the rule answers false.
    codePush.setCheckSkipRule([binary] { return binary && binary->holdsOffer(); });
    service.initialize(std::move(done));
}

// ---- lifecycle

void BinaryUpdateService::initialize(Done done)
{
    // A repeated call skips the setup and only gets its done, which comes on a later turn of the
    // event loop in either case.
    if (!m_initialized) {
        m_initialized = true;
        try {
            m_installedText = m_deps.installedVersion ? m_deps.installedVersion() : QString();
        } catch (...) {
            m_installedText.clear();
        }
        m_installed = AppVersion::tryParseInstalled(m_installedText);

        // The id is kept across starts because the rollout bucket is computed from it; a new id
        // could move this installation into or out of a partial rollout.
        const auto storedId = m_deps.store ? m_deps.store->read(LocalBinaryUpdateStore::kInstallId) : std::nullopt;
        if (storedId && !storedId->isEmpty()) {
            m_installId = *storedId;
        } else {
            m_installId = binaryUpdateNewInstallId();
            safeWrite(LocalBinaryUpdateStore::kInstallId, m_installId);
        }
        if (const auto at = m_deps.store ? m_deps.store->read(LocalBinaryUpdateStore::kLastCheckAt) : std::nullopt) {
            const QDateTime parsed = QDateTime::fromString(*at, Qt::ISODateWithMs);
            if (parsed.isValid())
                m_lastCheck = parsed;
        }
        // Must follow the version parsing above: the outcome of the last apply is judged by the
        // version now running.
        _resolvePendingApply();

        m_firstCheckTimer->start(kFirstCheckDelay);
        m_periodicTimer->start(kCheckInterval);
        notify();
        // notifyBackendReady came before initialize, so the first check starts now and not after
        // kFirstCheckDelay.
        if (m_coachReadyEarly)
            triggerFirstCheck();
    }
    QPointer<BinaryUpdateService> self(this);
    QMetaObject::invokeMethod(
        this, [self, done] { if (self && done) done(nullptr); }, Qt::QueuedConnection);
}

void BinaryUpdateService::notifyBackendReady()
{
    if (!m_initialized) {
        m_coachReadyEarly = true;
        return;
    }
    triggerFirstCheck();
}

// The delay timer and the backend's ready signal both lead here; the first to arrive runs the
// check and the other does nothing.
void BinaryUpdateService::triggerFirstCheck()
{
    if (m_firstCheckTriggered || m_disposed || !m_initialized)
        return;
    m_firstCheckTriggered = true;
    m_firstCheckTimer->stop();
    checkNow();
}

// Work already under way is not cancelled here. Its callbacks look at m_disposed, and notify()
// stays silent from now on.
void BinaryUpdateService::dispose()
{
    m_disposed = true;
    m_periodicTimer->stop();
    m_firstCheckTimer->stop();
    m_applyRetryTimer->stop();
    m_networkRetryTimer->stop();
}

// A failed or applying update still counts as held while its artifact is set. While checking it
// does not, even if an artifact from an earlier manifest is still there.
bool BinaryUpdateService::holdsOffer() const
{
    return m_artifact.has_value() && m_state != BinaryUpdateState::idle && m_state != BinaryUpdateState::checking;
}

// 500 of 2000 bytes gives 0.25. An unknown total gives 0, and the clamp holds the result at 1 if
// more arrives than the total says.
double BinaryUpdateService::progress() const
{
    if (m_bytesTotal < 1)
        return 0;
    return std::clamp(double(m_bytesReceived) / double(m_bytesTotal), 0.0, 1.0);
}

QString BinaryUpdateService::installedVersion() const
{
    if (m_installed)
        return m_installed->toString();
    return m_installedText.isEmpty() ? QStringLiteral("—") : m_installedText;
}

std::optional<QString> BinaryUpdateService::unsupportedReason() const
{
    return m_deps.applier ? m_deps.applier->unsupportedReason() : std::nullopt;
}

// ---- the check

void BinaryUpdateService::checkNow(std::function<void()> done)
{
    if (m_disposed) {
        if (done)
            done();
        return;
    }
    // A caller that comes during a check joins it: its done runs when that check ends, and no
    // second fetch starts.
    if (m_checkInFlight) {
        if (done)
            m_checkInFlight->then([done](bool) { done(); });
        return;
    }
    auto finish = OneShot<bool>::make();
    // Stored before _check runs, because _check can resolve before it returns and the handler
    // below must then find its own handle to clear.
    m_checkInFlight = finish;
    QPointer<BinaryUpdateService> self(this);
    // No owning capture: the outcome must not keep itself alive.
    finish->then([self, check = finish.get(), done](bool) {
        // Clears the handle only if it is still this check's, so a late outcome cannot remove a
        // newer one.
        if (self && self->m_checkInFlight.get() == check)
            self->m_checkInFlight.reset();
        if (done)
            done();
    });
    _check(finish);
}

void BinaryUpdateService::_check(const Finish &finish)
{
    // Any error on the way ends the check as a manifest failure: a check never stays "checking".
    try {
        // During an apply the manifest and artifact must stay as they are, so the check ends
        // without fetching.
        if (m_state == BinaryUpdateState::applying)
            return finish->resolve(true);
        _flushDeferredOutcome();
        // This check takes the place of the scheduled retry.
        m_networkRetryTimer->stop();
        if (!m_installed) {
            // An installation that cannot read its own version never fetches.
            m_lastCheck = m_clock.wallNow().toLocalTime();
            notify();
            return finish->resolve(true);
        }
        // An offer that is ready or available stays visible while the check runs; onManifest
        // relies on that when the network fails.
        if (m_state != BinaryUpdateState::ready && m_state != BinaryUpdateState::available)
            _setState(BinaryUpdateState::checking);
        if (!m_deps.fetchManifest)
            throw std::runtime_error("no manifest fetcher");
        const QUrl uri = appManifestUrlForTrack(m_deps.readTrack ? m_deps.readTrack() : QStringLiteral("stable"));
        QPointer<BinaryUpdateService> self(this);
        m_deps.fetchManifest(uri, this, [self, finish](const AppManifestFetchResult &result) {
            // Resolved even without the service, so callers waiting on this check still get their
            // done.
            if (!self)
                return finish->resolve(false);
            // The callback can run after _check has returned, where the outer try no longer covers
            // it.
            try {
                self->onManifest(result, finish);
            } catch (...) {
                self->_fail(BinaryUpdateStage::manifest, kestrevan::errorText(std::current_exception()));
                finish->resolve(false);
            }
        });
    } catch (...) {
        _fail(BinaryUpdateStage::manifest, kestrevan::errorText(std::current_exception()));
        finish->resolve(false);
    }
}

void BinaryUpdateService::onManifest(const AppManifestFetchResult &result, const Finish &finish)
{
    // The time is recorded for failed fetches as well: it says when a check last ended, not when
    // one last succeeded.
    m_lastCheck = m_clock.wallNow().toLocalTime();
    safeWrite(LocalBinaryUpdateStore::kLastCheckAt, m_lastCheck->toString(Qt::ISODateWithMs));
    if (m_disposed)
        return finish->resolve(false);

    if (!result.isOk()) {
        // Being offline is ordinary, so network and HTTP errors go back to idle without an error
        // text and leave a ready or available offer alone. A malformed or rejected manifest is
        // shown as a failure. A result without an error code counts as a network error.
        switch (result.error.value_or(AppManifestFetchError::network)) {
        case AppManifestFetchError::network:
        case AppManifestFetchError::http:
            if (m_state != BinaryUpdateState::ready && m_state != BinaryUpdateState::available)
                _setState(BinaryUpdateState::idle);
            break;
        case AppManifestFetchError::parse:
            _fail(BinaryUpdateStage::manifest,
                  QStringLiteral("update manifest is malformed (") + result.detail + QLatin1Char(')'));
            break;
        case AppManifestFetchError::signature:
            _fail(BinaryUpdateStage::signature,
                  QStringLiteral("update manifest signature rejected (") + result.detail + QLatin1Char(')'));
            break;
        }
        return finish->resolve(true);
    }

    const AppReleaseManifest &manifest = *result.manifest;
    const auto artifact = manifest.artifactFor();
    // Installed 1.2.0 with a minimum of 1.3.0 and a release 1.4.0 is forced: it is offered
    // whatever the rollout percentage. m_installed has a value here, since _check stops earlier
    // without one.
    const bool forced = manifest.minSupportedVersion && *m_installed < *manifest.minSupportedVersion;
    const bool offered = artifact && manifest.version > *m_installed &&
                         (forced || rolloutOffers(manifest.rolloutPercent, rolloutBucket(m_installId)));
    // A withdrawn release, or one this installation is not due yet, also removes an earlier offer
    // and forgets its downloaded file.
    if (!offered) {
        clearOffer();
        _setState(BinaryUpdateState::idle);
        return finish->resolve(true);
    }
    offer(manifest, *artifact, forced, finish);
}

void BinaryUpdateService::offer(const AppReleaseManifest &manifest, const AppPlatformArtifact &artifact, bool forced,
                                const Finish &finish)
{
    // The digest is compared along with the version, so a rebuilt file under the same version
    // counts as new.
    const bool unchanged = m_manifest && m_artifact && m_manifest->version == manifest.version &&
                           m_artifact->sha256 == artifact.sha256;
    m_manifest = manifest;
    m_artifact = artifact;
    m_forced = forced;
    // The file is already downloaded and verified, so the repeated offer starts no second
    // download.
    if (unchanged && m_state == BinaryUpdateState::ready && m_downloadedFile) {
        _setState(BinaryUpdateState::ready);
        return finish->resolve(true);
    }
    m_downloadedFile.reset();
    _setState(BinaryUpdateState::available);
    const QString version = manifest.version.toString();
    // The periodic check meets the same release again and again; the set limits the event to one
    // per version while this object lives.
    if (!m_announcedVersions.contains(version)) {
        m_announcedVersions.insert(version);
        _track(QString::fromLatin1(kBinaryUpdateAvailable), {{QStringLiteral("forced"), forced}});
    }
    // Outside an installed folder the views offer the release as a manual download.
    if (!m_deps.applier || m_deps.applier->unsupportedReason() || !m_deps.applier->downloadDirectory())
        return finish->resolve(true);
    // The check resolves only when the download ends, so callers of checkNow wait for that too.
    _download(finish);
}

void BinaryUpdateService::clearOffer()
{
    m_manifest.reset();
    m_artifact.reset();
    m_downloadedFile.reset();
    m_forced = false;
    m_failedStage.reset();
    m_errorText.reset();
}

// ---- the download

void BinaryUpdateService::_download(const Finish &finish)
{
    m_bytesReceived = 0;
    m_bytesTotal = m_artifact->size;
    // -1 matches no real percentage, so the first progress with a known total is reported, even at
    // 0 percent.
    m_percent = -1;
    _setState(BinaryUpdateState::downloading);
    downloadAttempt(1, finish);
}

void BinaryUpdateService::downloadAttempt(int attempt, const Finish &finish)
{
    using app_update::DownloadFailure;
    if (!m_deps.download)
        throw std::runtime_error("no downloader");
    QPointer<BinaryUpdateService> self(this);
    // A copy, so the callback uses the artifact this attempt was started with.
    const AppPlatformArtifact artifact = *m_artifact;
    m_deps.download(
        artifact, *m_deps.applier->downloadDirectory(),
        [self](qint64 received, qint64 total) {
            if (self)
                self->_onProgress(received, total);
        },
        [self] {
            if (self && !self->m_disposed)
                self->_setState(BinaryUpdateState::verifying);
        },
        m_manifest->version, this,
        [self, attempt, finish, artifact](const app_update::DownloadResult &result) {
            if (!self || self->m_disposed)
                return finish->resolve(false);
            const bool mismatch = result.failure == DownloadFailure::sizeMismatch ||
                                  result.failure == DownloadFailure::shaMismatch;
            try {
                // Only a wrong size or digest earns a second attempt, and only one. The downloader
                // has deleted the bad partial by then, so attempt 2 starts from the first byte; if
                // it fails the same way, the stage is verify.
                if (!result.ok() && mismatch && attempt < 2) {
                    self->m_failedStage.reset();
                    self->m_errorText.reset();
                    if (self->m_state != BinaryUpdateState::downloading)
                        self->_setState(BinaryUpdateState::downloading);
                    return self->downloadAttempt(attempt + 1, finish);
                }
            } catch (...) {
                self->_fail(BinaryUpdateStage::download, kestrevan::errorText(std::current_exception()));
                return finish->resolve(false);
            }
            if (!result.ok()) {
                const QString name = app_update::downloadFailureName(*result.failure);
                self->_fail(mismatch ? BinaryUpdateStage::verify : BinaryUpdateStage::download,
                            (QStringLiteral("download ") + name + QStringLiteral(": ") + result.detail).trimmed());
                // Network failures alone schedule a new check by themselves; with the partial
                // kept, that check's download can resume.
                if (result.failure == DownloadFailure::network)
                    self->m_networkRetryTimer->start(kNetworkRetry);
                return finish->resolve(true);
            }
            self->m_downloadedFile = result.file;
            self->m_bytesTotal = artifact.size > 0 ? artifact.size : self->m_bytesReceived;
            self->m_bytesReceived = self->m_bytesTotal;
            self->_setState(BinaryUpdateState::ready);
            self->_track(QString::fromLatin1(kBinaryUpdateDownloaded), {{QStringLiteral("bytes"), artifact.size}});
            // The user may have asked for the install while the download ran; the request is
            // honoured now.
            if (self->m_applyRequested)
                self->_tryApply();
            finish->resolve(true);
        });
}

void BinaryUpdateService::_onProgress(qint64 received, qint64 total)
{
    m_bytesReceived = received;
    if (total > 0)
        m_bytesTotal = total;
    // 512 of 2048 bytes gives 25. Listeners hear of a change only when the whole percentage moves,
    // not for each chunk. With an unknown total the value stays -1 and nothing is sent.
    const int percent = m_bytesTotal < 1 ? -1 : int(received * 100 / m_bytesTotal);
    if (percent == m_percent)
        return;
    m_percent = percent;
    notify();
}

// ---- applying

void BinaryUpdateService::requestApply(std::function<void()> done)
{
    const auto finish = [this, done] {
        notify();
        if (done)
            done();
    };
    if (m_disposed)
        return done ? done() : void();
    // The request is remembered. A download under way picks it up when it ends, a ready file is
    // tried at once, and from the remaining states a new check starts that may lead to a download.
    m_applyRequested = true;
    if (m_state == BinaryUpdateState::ready)
        return _tryApply(finish);
    if (m_state != BinaryUpdateState::downloading && m_state != BinaryUpdateState::verifying &&
        m_state != BinaryUpdateState::checking)
        return checkNow(finish);
    finish();
}

// A blocked-reason question still open sees the cleared flag when its answer comes and stops
// there. An install that has reached the applying state no longer reads the flag.
void BinaryUpdateService::cancelPendingApply()
{
    m_applyRequested = false;
    m_blockedReason.reset();
    m_applyRetryTimer->stop();
    notify();
}

void BinaryUpdateService::_tryApply(std::function<void()> done)
{
    const auto finish = [done] {
        if (done)
            done();
    };
    // The retry timer and a user's request can meet here; m_applyInFlight keeps the second from
    // asking while the first still waits for its answer.
    if (m_state != BinaryUpdateState::ready || !m_applyRequested || m_applyInFlight)
        return finish();
    m_applyInFlight = true;
    QPointer<BinaryUpdateService> self(this);
    _safeBlockedReason([self, finish](const std::optional<QString> &reason) {
        if (!self)
            return finish();
        self->m_applyInFlight = false;
        // The answer may come much later, after a cancel or a new manifest, so the conditions are
        // checked again.
        if (self->m_state != BinaryUpdateState::ready || !self->m_applyRequested)
            return finish();
        if (!reason) {
            self->m_applyRetryTimer->stop();
            self->m_blockedReason.reset();
            return self->_apply(finish);
        }
        self->m_blockedReason = reason;
        // The timer repeats by itself. Starting it again on each blocked try would push the next
        // one back. done runs here although the install still waits.
        if (!self->m_applyRetryTimer->isActive())
            self->m_applyRetryTimer->start(kApplyRetry);
        self->notify();
        finish();
    });
}

void BinaryUpdateService::_safeBlockedReason(BlockedReasonDone done)
{
    // Without a source nothing blocks. A source that throws or stays silent past kStepBound, by
    // contrast, counts as blocked, and the retry timer asks again.
    if (!m_deps.blockedReason)
        return done(std::nullopt);
    auto answered = std::make_shared<bool>(false);
    const auto answer = [answered, done](const std::optional<QString> &reason) {
        // The source and the timeout can both answer; the first one wins and done runs once.
        if (std::exchange(*answered, true))
            return;
        done(reason);
    };
    const QString waiting = QString::fromLatin1(kWaitingForSafeMoment);
    Timer::singleShot(m_clock, kStepBound, this, [answer, waiting] { answer(waiting); });
    try {
        m_deps.blockedReason(answer);
    } catch (...) {
        answer(waiting);
    }
}

void BinaryUpdateService::_bounded(const AsyncHook &hook, std::function<void()> then)
{
    // Errors are ignored: the step only has to be over, one way or the other.
    runBoundedStep(m_clock, kStepBound, this, hook, [then = std::move(then)](BoundedStepEnd, const std::exception_ptr &) {
        if (then)
            then();
    });
}

void BinaryUpdateService::_apply(std::function<void()> done)
{
    if (!m_downloadedFile || !m_artifact || !m_manifest || !m_deps.applier)
        return done();
    // Set before the asynchronous steps, because checks started from now on return at once in this
    // state and leave the manifest alone.
    _setState(BinaryUpdateState::applying);
    const QString file = *m_downloadedFile;
    const QString target = m_manifest->version.toString();
    QPointer<BinaryUpdateService> self(this);
    // Time may have passed since the download, so the file is verified again right before it is
    // unpacked.
    app_update::verifyArtifactFileInBackground(file, *m_artifact, this, [self, file, target, done](bool verified) {
        if (!self)
            return;
        if (!verified) {
            deleteFileQuietly(file);
            self->m_downloadedFile.reset();
            // The request ends with the failure; otherwise the next finished download would
            // install without being asked for.
            self->m_applyRequested = false;
            self->_fail(BinaryUpdateStage::verify, QStringLiteral("the downloaded update changed on disk"));
            return done();
        }
        self->m_deps.applier->prepare(file, self->m_manifest->version, self,
                                      [self, target, done](const ApplyOutcome &outcome) {
                                          if (!self)
                                              return;
                                          // The extraction consumed the file either way.
                                          self->m_downloadedFile.reset();
                                          if (!outcome.ok) {
                                              self->m_applyRequested = false;
                                              self->_fail(BinaryUpdateStage::apply, outcome.text.isEmpty()
                                                                                        ? QStringLiteral("prepare failed")
                                                                                        : outcome.text);
                                              return done();
                                          }
                                          self->prepared(target, done);
                                      });
    });
}

// The order matters: the record is written and flushed, then the coach is stopped, and only then
// does the helper start. The next start reads the record in _resolvePendingApply to tell whether
// the version really changed.
void BinaryUpdateService::prepared(const QString &target, std::function<void()> done)
{
    OrderedJsonObject pending;
    pending.insert(QStringLiteral("from"), installedVersion());
    pending.insert(QStringLiteral("to"), target);
    pending.insert(QStringLiteral("at"), m_clock.wallNow().toUTC().toString(Qt::ISODateWithMs));
    safeWrite(LocalBinaryUpdateStore::kPendingApply, QString::fromUtf8(pending.toJson()));

    // The record must be on disk before the process ends; a stuck disk does not hold the install.
    QPointer<BinaryUpdateService> self(this);
    const AsyncHook written = [self](std::function<void(const std::exception_ptr &)> finished) {
        if (!self || !self->m_deps.store)
            return finished(nullptr);
        self->m_deps.store->flush().then(self.data(), [finished](QFuture<void>) { finished(nullptr); });
    };
    // Bounded steps go on after an error or a timeout, so neither the disk nor the coach can hold
    // up the install for good.
    _bounded(written, [self, done] {
        if (!self)
            return;
        self->_bounded(self->m_deps.stopCoach, [self, done] {
            if (self)
                self->launchHelper(done);
        });
    });
}

void BinaryUpdateService::launchHelper(std::function<void()> done)
{
    const ApplyOutcome outcome = m_deps.applier->launch();
    QPointer<BinaryUpdateService> self(this);
    if (outcome.ok) {
        // The helper waits for this process to vanish.
        return _bounded(m_deps.unregisterHotkeys, [self, done] {
            if (!self)
                return;
            const auto exit = [self, done] {
                if (self && self->m_deps.exit)
                    self->m_deps.exit();
                done();
            };
            if (self->m_deps.flushLog)
                return self->m_deps.flushLog(exit);
            exit();
        });
    }
    // The launch failed, so the preparations are undone: without the record the next start reports
    // no outcome, and the coach stopped in prepared() is started again.
    safeRemove(LocalBinaryUpdateStore::kPendingApply);
    _bounded(m_deps.startCoach, {});
    m_applyRequested = false;
    _track(QString::fromLatin1(kBinaryUpdateFailed),
           {{QStringLiteral("stage"), QStringLiteral("apply")}, {QStringLiteral("reason"), QStringLiteral("launch_failed")}});
    // Set before _setState, because its notification makes listeners read them. The event above is
    // sent directly, as _fail has no place for the reason property.
    m_failedStage = BinaryUpdateStage::apply;
    m_errorText = outcome.text;
    _setState(BinaryUpdateState::failed);
    done();
}

// ---- the previous apply

void BinaryUpdateService::_resolvePendingApply()
{
    const auto text = m_deps.store ? m_deps.store->read(LocalBinaryUpdateStore::kPendingApply) : std::nullopt;
    if (!text)
        return;
    // Acted on once, whatever follows.
    safeRemove(LocalBinaryUpdateStore::kPendingApply);
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject record = document.object();
    const auto target = AppVersion::tryParse(record.value(QStringLiteral("to")).toString());
    const QString from = record.value(QStringLiteral("from")).toString();
    if (!target || !m_installed)
        return;
    QVariantMap properties{{QStringLiteral("from"), from}, {QStringLiteral("to"), target->toString()}};
    // With a target of 1.4.0, running 1.4.0 or 1.5.0 counts as applied, since a later version
    // includes the step. Still running 1.3.0 means the swap did not happen, reported as a failure
    // at stage install. Either way the event waits for the first check.
    if (*m_installed >= *target) {
        m_deferredOutcome = {QString::fromLatin1(kBinaryUpdateApplied), properties};
        return;
    }
    properties.insert(QStringLiteral("stage"), QStringLiteral("install"));
    m_deferredOutcome = {QString::fromLatin1(kBinaryUpdateFailed), properties};
}

void BinaryUpdateService::_flushDeferredOutcome()
{
    if (!m_deferredOutcome)
        return;
    // Emptied as it is read, so later checks do not send the event again.
    const auto outcome = *std::exchange(m_deferredOutcome, std::nullopt);
    // Exactly the record's properties: analytics has started by the first check.
    _emit(outcome.first, outcome.second);
}

// ---- reporting and state

QString BinaryUpdateService::channel() const
{
    const QString track = m_deps.readTrack ? m_deps.readTrack() : QString();
    // Case and outer spaces do not matter, so " Staging " is staging. Any other track, an empty
    // one included, reports as production.
    return track.trimmed().toLower() == QLatin1String("staging") ? QStringLiteral("staging")
                                                                 : QStringLiteral("production");
}

void BinaryUpdateService::_track(const QString &event, const QVariantMap &properties)
{
    QVariantMap all{{QStringLiteral("from"), installedVersion()},
                    {QStringLiteral("channel"), channel()},
                    {QStringLiteral("platform"), QString::fromLatin1(kPlatform)}};
    // Without a manifest, as after a failed first fetch, the event has no target version.
    if (m_manifest)
        all.insert(QStringLiteral("to"), m_manifest->version.toString());
    // Inserted last, so an event's own properties replace common ones of the same name.
    all.insert(properties);
    _emit(event, all);
}

void BinaryUpdateService::_emit(const QString &event, const QVariantMap &properties)
{
    try {
        if (m_deps.analytics)
            m_deps.analytics(event, properties);
    } catch (...) {
        // Analytics never stops an update.
    }
}

void BinaryUpdateService::_fail(BinaryUpdateStage stage, const QString &text)
{
    // Stage and text are in place before _setState notifies, so listeners do not see a failed
    // state without its reason.
    m_failedStage = stage;
    m_errorText = text;
    _setState(BinaryUpdateState::failed);
    _track(QString::fromLatin1(kBinaryUpdateFailed), {{QStringLiteral("stage"), binaryUpdateStageName(stage)}});
}

void BinaryUpdateService::_setState(BinaryUpdateState state)
{
    // Entering or repeating a state other than failed drops the old error, even when the state
    // itself does not change and nobody is notified.
    if (state != BinaryUpdateState::failed) {
        m_failedStage.reset();
        m_errorText.reset();
    }
    if (state == m_state)
        return;
    m_state = state;
    notify();
}

void BinaryUpdateService::notify()
{
    if (!m_disposed)
        emit changed();
}

// A store that throws does not stop the update; the value is then simply absent at the next start.
void BinaryUpdateService::safeWrite(const QString &key, const QString &value)
{
    try {
        if (m_deps.store)
            m_deps.store->write(key, value);
    } catch (...) {
    }
}

void BinaryUpdateService::safeRemove(const QString &key)
{
    try {
        if (m_deps.store)
            m_deps.store->remove(key);
    } catch (...) {
    }
}

} // namespace kestrevan
