/*
 * Stages an update bundle in up to three attempts, each a chain of asynchronous steps: runAttempt
 * downloads, afterDownload hashes, extracts and smoke-checks, and failAttempt either schedules the
 * next runAttempt or gives up. A shared Attempt carries the entry, the attempt number and the
 * caller's callback along that chain. Progress, errors and state go into the shared
 * CoachUpdateStatus, and that state also keeps a second staging from starting. Fields that
 * listeners read are written before the setState that announces them.
 */
#include "core/services/coach/updates/coach_update_staging.h"

#include "core/errors/error_text.h"
#include "core/services/coach/updates/coach_update_status.h"
#include "core/services/coach_install/coach_bootstrap_entry.h"
#include "core/services/coach_install/coach_bundle_swap.h"
#include "core/services/coach_install/file_digest.h"
#include "core/services/coach_install/resumable_download.h"
#include "core/services/coach_install/zip_extract.h"
#include "core/utils/timer.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace kestrevan {

QString humanBytes(qint64 bytes)
{
    // Units are binary, with one decimal up to MB and two for GB: 629145600 / 1048576 gives "600.0
    // MB".
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

// One staging run of up to three attempts.
struct CoachUpdateStaging::Attempt {
    CoachPlatformEntry entry;
    int number = 0;
    QString lastError;
    std::function<void(bool)> done;
};

CoachUpdateStaging::CoachUpdateStaging(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

QString CoachUpdateStaging::downloadPath() const
{
    return m_deps.bundleRoot() + QLatin1Char('/') + QLatin1String(kDownloadName);
}

void CoachUpdateStaging::stage(const CoachPlatformEntry &entry, std::function<void(bool)> done)
{
    // Answers that need no staging work are queued, so stage() has returned before the caller's
    // callback runs.
    auto answer = [this, done](bool ok) {
        QTimer::singleShot(0, this, [done, ok] {
            if (done)
                done(ok);
        });
    };
    CoachUpdateStatus &status = m_deps.status;
    // The state also stays at one of the four busy values during the pause between attempts, since
    // failAttempt leaves it alone until the last one, so a second request is refused then too.
    switch (status.state) {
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
    // The archive and the folder it is unpacked into both need room, so twice the archive size is
    // asked for: 314572800 bytes need 629145600. An entry without a size skips the test.
    if (entry.sizeBytes > 0 && !hasEnoughFreeSpace(m_deps.bundleRoot(), entry.sizeBytes * 2)) {
        // Set before setState, whose breadcrumb includes lastError.
        status.lastError = QStringLiteral("insufficient disk space (need ") +
                           humanBytes(entry.sizeBytes * 2) + QLatin1Char(')');
        m_deps.reports.console(*status.lastError);
        status.setState(CoachUpdaterState::downloadFailed);
        return answer(false);
    }
    auto attempt = std::make_shared<Attempt>();
    attempt->entry = entry;
    attempt->done = std::move(done);
    runAttempt(attempt);
}

void CoachUpdateStaging::runAttempt(const std::shared_ptr<Attempt> &attempt)
{
    ++attempt->number;
    const CoachPlatformEntry &entry = attempt->entry;
    CoachUpdateStatus &status = m_deps.status;
    status.downloadProgress = 0;
    status.bytesReceived = 0;
    status.bytesTotal = 0;
    status.setState(CoachUpdaterState::downloading);
    // A retry after a failed download finds the state still at downloading, and setState then does
    // nothing; this call is what shows the counters back at zero.
    status.notify();
    m_deps.reports.console(QStringLiteral("downloading %1 (attempt %2/%3) from %4")
                               .arg(entry.version)
                               .arg(attempt->number)
                               .arg(kAttempts)
                               .arg(redactUserPaths(entry.url)));
    const QString zipPath = downloadPath();
    QPointer<CoachUpdateStaging> self(this);
    auto onProgress = [self](qint64 received, qint64 total) {
        if (!self)
            return;
        CoachUpdateStatus &status = self->m_deps.status;
        status.bytesReceived = received;
        status.bytesTotal = total;
        // Without a known total only the byte counts are kept, and nobody is notified.
        if (total > 0) {
            status.downloadProgress = double(received) / double(total);
            // Limits notifications to about one per percent. For 200000000 bytes the step is
            // 2000001, and only a count less than 65536 past a multiple of it notifies; below
            // about 6.5 MB the step is so small that every call does.
            if (received % (total / 100 + 1) < 65536)
                status.notify();
        }
    };
    const std::optional<qint64> expected =
        entry.sizeBytes > 0 ? std::optional<qint64>(entry.sizeBytes) : std::nullopt;
    downloadToFile(
        zipPath, expected, onProgress, QUrl(entry.url), true, this,
        [self, attempt, zipPath](const DownloadResult &result) {
            if (!self)
                return;
            if (!result.ok())
                return self->failAttempt(attempt, result.errorMessage());
            self->afterDownload(attempt, zipPath);
        },
        m_deps.network);
}

void CoachUpdateStaging::afterDownload(const std::shared_ptr<Attempt> &attempt, const QString &zipPath)
{
    m_deps.status.setState(CoachUpdaterState::verifying);
    QPointer<CoachUpdateStaging> self(this);
    sha256FileHexInBackground(zipPath, this, [self, attempt, zipPath](const FileDigest &digest) {
        if (!digest.error.isEmpty())
            return self->failAttempt(attempt, digest.error);
        // The manifest's digest is lowered before it is compared with the computed hex; when the
        // entry has none, the comparison is skipped.
        const QString expectedSha = attempt->entry.sha256.toLower();
        if (!expectedSha.isEmpty() && expectedSha != digest.hex)
            return self->failAttempt(attempt, QStringLiteral("SHA-256 mismatch: manifest=") + expectedSha +
                                                  QStringLiteral(" actual=") + digest.hex);
        self->m_deps.status.setState(CoachUpdaterState::extracting);
        extractZipToDir(
            self->m_deps.swapPaths().staging, zipPath, self.data(),
            [self, attempt](const std::optional<QString> &binary, const std::exception_ptr &error) {
                if (!self)
                    return;
                if (error)
                    return self->failAttempt(attempt, redactUserPaths(errorText(error)));
                // Unpacking can succeed and still yield no executable, which fails the attempt
                // just as an extraction error does.
                if (!binary)
                    return self->failAttempt(
                        attempt, QStringLiteral("extract finished but Kestrevan Coach not found in archive"));
                CoachUpdateStatus &status = self->m_deps.status;
                status.setState(CoachUpdaterState::smokeChecking);
                QString reason;
                if (!smokeCheckBinary(*binary, [&reason](const QString &why) { reason = why; }))
                    return self->failAttempt(attempt, QStringLiteral("smoke check failed: ") + reason);
                // Path and progress come first, because entering readyToInstall notifies at once
                // and the updater service starts its install from that notification.
                status.stagedBinaryPath = *binary;
                status.downloadProgress = 1.0;
                status.setState(CoachUpdaterState::readyToInstall);
                self->m_deps.reports.console(QStringLiteral("staged %1 at %2 — ready for Phase 3 install")
                                                 .arg(attempt->entry.version, redactUserPaths(*binary)));
                if (attempt->done)
                    attempt->done(true);
            },
            self->m_deps.extract);
    });
}

void CoachUpdateStaging::failAttempt(const std::shared_ptr<Attempt> &attempt, const QString &error)
{
    attempt->lastError = QStringLiteral("CoachUpdaterError: ") + error;
    m_deps.reports.console(
        QStringLiteral("attempt %1/%2 failed: %3").arg(attempt->number).arg(kAttempts).arg(error));
    // Cleared after every failure, so the next extraction does not meet leftovers; the downloaded
    // archive stays until the last attempt has failed.
    deleteDirQuietly(m_deps.swapPaths().staging);
    if (attempt->number < kAttempts) {
        QPointer<CoachUpdateStaging> self(this);
        // The number is still that of the attempt that just failed, so the pause is 5 * 1 = 5 s,
        // then 5 * 2 = 10 s; runAttempt raises it afterwards.
        Timer::singleShot(m_deps.clock, std::chrono::seconds(5 * attempt->number), this, [self, attempt] {
            if (self)
                self->runAttempt(attempt);
        });
        return;
    }
    CoachUpdateStatus &status = m_deps.status;
    // The failed version and the error are recorded before downloadFailed is announced, so
    // listeners and the breadcrumb find both.
    status.failedVersions.insert(attempt->entry.version);
    status.lastError = attempt->lastError.isEmpty() ? QStringLiteral("unknown error") : attempt->lastError;
    m_deps.reports.error(*status.lastError, QStringLiteral("CoachUpdaterService._downloadAndStage version=") +
                                                attempt->entry.version);
    const QString zipPath = downloadPath();
    deleteFileQuietly(zipPath);
    // The etag file describes the archive, so the two are removed together.
    deleteFileQuietly(ResumableDownload::etagFileFor(zipPath));
    status.setState(CoachUpdaterState::downloadFailed);
    if (attempt->done)
        attempt->done(false);
}

} // namespace kestrevan
