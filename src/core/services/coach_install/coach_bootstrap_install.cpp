/*
 * Takes a coach bundle from manifest entry to installed folder. One Run object, shared by the
 * callbacks, goes from the install lock through entry selection, download, digest check and
 * extraction to the swap and the stamp; finish() then releases the lock and answers the caller.
 * The lock comes before the entry is resolved, and the stamp after the swap, so an install that
 * breaks off in between keeps the old stamp. Errors of a run meet in fail(), which gives them a
 * stage. installCoachBundleAtomically() does the work on the installed folder and knows nothing of
 * Run.
 */
#include "core/services/coach_install/coach_bootstrap_install.h"

#include "core/errors/error_text.h"
#include "core/errors/file_system_exception.h"
#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach_install/coach_downgrade_rule.h"
#include "core/services/coach_install/coach_install_check_service.h"
#include "core/services/coach_install/coach_manifest_source.h"
#include "core/services/coach_install/file_digest.h"
#include "core/services/coach_install/resumable_download.h"
#include "core/utils/secret_redactor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace kestrevan {

namespace {

// Downloading moves the bar from 0 to 0.6; install() reports 0.75 when it starts, and 1.0 is kept
// for a finished install.
constexpr double kDownloadShare = 0.6;
constexpr double kBytesPerMb = 1048576.0;

// Redaction sits here so that a message built from a path, such as /home/user/x, reaches the
// caller as ~/x whichever step failed.
std::exception_ptr installError(CoachInstallStage stage, const QString &message)
{
    return std::make_exception_ptr(CoachInstallException(stage, redactUserPaths(message)));
}

[[noreturn]] void throwFileError(const QString &what, const QString &path, int error)
{
    throw FileSystemException(what, path, error);
}

// rename(2) replaces the target in one step; QFile::rename refuses an existing one.
void replaceFile(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throwFileError(QStringLiteral("Cannot rename file to '%1'").arg(to), from, errno);
}

// One decimal, in units of 1024 * 1024 bytes: 1572864 gives "1.5".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / kBytesPerMb, 'f', 1);
}

// Through a ".tmp" sibling renamed over the stamp; a failed write leaves no ".tmp" behind.
void writeAppVersionStamp(const QString &stampFile, const QString &appVersion, const InstallFileWriter &writeFile)
{
    // A sibling lies in the same folder and so on the same file system, which rename(2) needs.
    const QString temporary = stampFile + QStringLiteral(".tmp");
    try {
        const InstallFileWriter write = writeFile ? writeFile : writeFileDurably;
        write(temporary, appVersion.toUtf8());
        // The rename comes after the write has succeeded, so a reader of the stamp finds the old
        // text or the whole new one, not a part.
        replaceFile(temporary, stampFile);
    } catch (...) {
        deleteFileQuietly(temporary);
        throw;
    }
}

} // namespace

void writeFileDurably(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    // O_TRUNC clears what an earlier broken attempt left. O_NOFOLLOW makes the open fail when the
    // last part of the path is a symbolic link, and O_CLOEXEC keeps the descriptor out of programs
    // started meanwhile.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        throwFileError(QStringLiteral("Cannot open file"), path, errno);
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // write() may take fewer bytes than asked: of 10 bytes a first call may take 4, then data
        // moves on by 4 and the loop asks for the remaining 6. Empty input skips the loop and
        // leaves an empty file.
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same bytes are
            // tried again.
            if (errno == EINTR)
                continue;
            // Saved before close(), which may set errno itself and hide the real cause.
            const int error = errno;
            ::close(fd);
            throwFileError(QStringLiteral("Cannot write file"), path, error);
        }
        data += n;
        left -= n;
    }
    // A full disk can show first at fsync or close.
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throwFileError(QStringLiteral("Cannot flush file"), path, error);
    }
    if (::close(fd) != 0)
        throwFileError(QStringLiteral("Cannot close file"), path, errno);
}

void installCoachBundleAtomically(const AtomicInstallRequest &requestIn, QObject *context, AtomicInstallDone done)
{
    // The callbacks run after this function has returned, when the caller's request may be gone,
    // so they share one copy of it.
    auto request = std::make_shared<AtomicInstallRequest>(requestIn);
    QPointer<QObject> guard(context);
    // Each outcome passes through here. Once the context has been destroyed the answer is dropped,
    // because `done` may refer to objects that went with it.
    auto finish = [guard, done](const std::optional<QString> &path, const std::exception_ptr &error) {
        if (guard)
            done(path, error);
    };
    auto log = [request](const QString &line) {
        if (request->log)
            request->log(redactUserPaths(line));
    };
    const CoachSwapPaths paths = request->paths;

    auto swapIn = [request, paths, context, guard, finish, log](const QString &relativeExecutable) {
        if (!guard)
            return;
        // Read after the coach has been stopped, so its last write is included, and before the
        // swap, which moves this folder away to paths.previous.
        const std::optional<QByteArray> config = snapshotConfigJson(paths.current);
        swapStagingIntoCurrent(
            paths, context,
            [request, paths, config, relativeExecutable, finish, log](const SwapResult &result) {
                // The swap code has already tried to bring the old bundle back; here the unused
                // staging folder is removed, so that finishInterruptedSwap() cannot take it for a
                // bundle to promote later.
                if (!result.ok) {
                    deleteDirQuietly(paths.staging);
                    return finish(std::nullopt,
                                  installError(CoachInstallStage::swap, result.message.value_or(QStringLiteral("swap failed"))));
                }
                // The order matters: the settings go in first and the stamp last, so a stamp with
                // the new version stands for a bundle that has been swapped in.
                try {
                    restoreConfigJson(paths.current, config);
                    writeAppVersionStamp(request->stampFile, request->appVersion, request->writeFile);
                } catch (...) {
                    // The new bundle stays with the old stamp: the next check asks for this install again.
                    return finish(std::nullopt, std::current_exception());
                }
                // The old bundle is given up only now that the stamp is written. When the stamp
                // fails it stays on disk, and the next swap clears it before its first rename.
                deleteDirQuietly(paths.previous);
                // The executable was checked under staging, a folder that no longer exists under
                // that name, so its path is rebuilt from the part below the bundle folder.
                const QString executable = QDir(paths.current).filePath(relativeExecutable);
                log(QStringLiteral("[Backend] Coach installed at ") + executable + QStringLiteral(" (stamp ") +
                    request->appVersion + QLatin1Char(')'));
                finish(executable, nullptr);
            },
            request->swap);
    };

    // Up to the kill, work touches just the staging folder. A broken archive, a missing executable
    // or a failed smoke check therefore leaves the installed coach in place and running.
    extractZipToDir(
        paths.staging, request->zipPath, context,
        [request, paths, finish, log, swapIn](const std::optional<QString> &binary, const std::exception_ptr &error) {
            if (error) {
                deleteDirQuietly(paths.staging);
                // A full disk gets its own stage because the user can do something about it; other
                // extraction errors count as a bad archive.
                const CoachInstallStage stage =
                    isDiskFullError(error) ? CoachInstallStage::diskSpace : CoachInstallStage::extract;
                return finish(std::nullopt, installError(stage, errorText(error)));
            }
            // No error and no path is an outcome of its own: the archive was unpacked, but no
            // coach executable was found in it.
            if (!binary) {
                deleteDirQuietly(paths.staging);
                return finish(std::nullopt, installError(CoachInstallStage::extract,
                                                         QStringLiteral("Kestrevan Coach not found in the downloaded bundle")));
            }
            // Filled by the callback during the check. It stays empty when the check gives no
            // reason, and the general text below is used.
            QString reason;
            if (!smokeCheckBinary(*binary, [&reason](const QString &why) { reason = why; })) {
                deleteDirQuietly(paths.staging);
                return finish(std::nullopt,
                              installError(CoachInstallStage::verify,
                                           reason.isEmpty() ? QStringLiteral("staged Coach failed its smoke check") : reason));
            }
            // The extraction names the executable under the canonical staging folder.
            const QString relative = QDir(QFileInfo(paths.staging).canonicalFilePath()).relativeFilePath(*binary);
            log(QStringLiteral("[Backend] new Coach staged and verified at ") + paths.staging);
            // The swap waits for the coach to be gone, since it renames the folder the coach runs
            // from. With no kill function set, it goes ahead at once.
            if (request->killCoach)
                request->killCoach([swapIn, relative] { swapIn(relative); });
            else
                swapIn(relative);
        },
        request->extract);
}

// ---------------------------------------------------------------------------------------------

CoachBootstrapInstaller::ManifestAccess CoachBootstrapInstaller::ManifestAccess::from(CoachManifestSource &source)
{
    // The accessors may outlive the source. Once it is destroyed they answer with no manifest, and
    // isOnProductionManifest answers false, so a waiting install gets its answer rather than
    // hanging.
    QPointer<CoachManifestSource> held(&source);
    ManifestAccess access;
    access.held = [held]() -> std::optional<CoachManifest> { return held ? held->manifest() : std::nullopt; };
    access.waitForManifest = [held](QObject *context, Answer answer) {
        if (held)
            held->waitForManifest(context, std::move(answer));
        else
            answer(std::nullopt);
    };
    access.isOnProductionManifest = [held] { return held && held->isOnProductionManifest(); };
    access.fetchProductionManifest = [held](QObject *context, Answer answer) {
        if (held)
            held->fetchProductionManifest(context, std::move(answer));
        else
            answer(std::nullopt);
    };
    // lastError stays unset here, so resolveBootstrapEntry() falls back to its fixed text.
    return access;
}

// The state of one install. Each callback holds a shared pointer to it, so it lives as long as a
// step is still pending.
struct CoachBootstrapInstaller::Run {
    Progress progress;
    Done done;
    QString appVersion;
    QString root;
    QString bundle;
    QString zipPath;
    // Set once the entry is resolved; download(), install() and keepInstalledCoach() read it
    // without a check and must not run before that.
    std::optional<BootstrapCoachSelection> selection;
    QString digest;
    // Holding this keeps other installs waiting. finish() resets it, so each path through the
    // install has to end there.
    std::shared_ptr<CoachInstallLock::Hold> hold;
    std::optional<QString> downgradeFrom; // the installed version an allowed downgrade replaces
    // Makes finish() a one-time step and silences byte counts that arrive late.
    bool finished = false;
};

CoachBootstrapInstaller::CoachBootstrapInstaller(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // The optional callbacks are filled with defaults here, so the steps below call them without
    // testing for empty. The manifest functions, network and writeFile are not filled and are
    // handled where they are used.
    if (!m_deps.print)
        m_deps.print = [](const QString &line) { qInfo().noquote() << SecretRedactor::redact(line); };
    if (!m_deps.lifecycleLog)
        m_deps.lifecycleLog = [](const QString &) {};
    if (!m_deps.killCoach)
        m_deps.killCoach = [](std::function<void()> done) { done(); };
    if (!m_deps.report)
        m_deps.report = [](ReportLevel, const QString &, const QMap<QString, QString> &,
                           const QVariantMap &) {};
    // Comes after the default for print, because the lock copies that function. The folder is
    // passed as a function that asks installCheck() when it is called.
    if (!m_deps.installLock) {
        CoachInstallLock::Dependencies lock;
        lock.directory = [this] { return installCheck().binaryDirectory(); };
        lock.print = m_deps.print;
        m_ownInstallLock = std::make_unique<CoachInstallLock>(std::move(lock));
        m_deps.installLock = m_ownInstallLock.get();
    }
}

// Throws when the required service is not set. The callers within an install do so inside a try
// block, so there it ends in fail().
CoachInstallCheckService &CoachBootstrapInstaller::installCheck() const
{
    if (!m_deps.installCheck)
        throw std::logic_error("the coach install check is not wired");
    return *m_deps.installCheck;
}

QString CoachBootstrapInstaller::appVersion() const
{
    return m_deps.appVersion ? m_deps.appVersion() : QStringLiteral("unknown");
}

void CoachBootstrapInstaller::downloadAndPrepareBackend(Progress onProgress, Done done)
{
    auto run = std::make_shared<Run>();
    run->progress = std::move(onProgress);
    run->done = std::move(done);
    try {
        run->progress(0.0, QStringLiteral("Starting download..."));
        m_deps.lifecycleLog(QStringLiteral("[Backend] Coach download starting"));
        // Read once and kept, so entry selection and the stamp work with the same version text.
        run->appVersion = appVersion();
        run->root = installCheck().binaryDirectory();
        run->zipPath = run->root + QLatin1Char('/') + QLatin1String(kDownloadName);
        // The entry is resolved under the lock: an install that ran first may have changed both
        // the held manifest and the coach on disk.
        m_deps.installLock->acquire(this, [this, run](std::shared_ptr<CoachInstallLock::Hold> hold) {
            // Stored in the run, the lock outlasts this callback and covers the asynchronous steps
            // up to finish().
            run->hold = std::move(hold);
            resolveThenInstall(run);
        });
    } catch (...) {
        fail(run, std::current_exception());
    }
}

void CoachBootstrapInstaller::resolveThenInstall(const std::shared_ptr<Run> &run)
{
    resolveBootstrapEntry(run->appVersion, [this, run](const std::optional<BootstrapCoachSelection> &selection,
                                                       const std::exception_ptr &error) {
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const CoachInstallException &) {
                // This error already carries its stage, manifest or incompatible, and must keep
                // it; wrapping it below would turn each one into a manifest failure.
                return fail(run, error);
            } catch (...) {
                return fail(run, installError(CoachInstallStage::manifest, errorText(error)));
            }
        }
        // This callback can run after downloadAndPrepareBackend() has returned, when the try block
        // there no longer covers it. Without this one, an exception would skip finish(): the lock
        // would stay held and the caller would get no answer.
        try {
            run->selection = selection;
            const CoachPlatformEntry &entry = selection->entry;
            run->bundle = installCheck().bundleDirectory();
            // The manifest offers the very version on disk, and that version is below the minimum.
            // Downloading it would change nothing, and the next check would ask for an install
            // again.
            if (const auto conflict = detectFloorConflictRollback(run->bundle, entry.version)) {
                const QString line = QStringLiteral("[KestrevanBackendService] Manifest version ") + entry.version +
                                     QStringLiteral(" == on-disk version; floor mismatch expected=") +
                                     QLatin1String(kMinimumCoachVersion) +
                                     QStringLiteral(". Skipping re-download to avoid unbounded loop (rollback below floor).");
                m_deps.print(line);
                m_deps.lifecycleLog(line);
                m_deps.report(ReportLevel::warning, QStringLiteral("Coach rollback below floor — skipping re-download"),
                              {{QStringLiteral("coach_bootstrap"), QStringLiteral("floor_conflict_rollback")}},
                              {{QStringLiteral("floor"), conflict->floor},
                               {QStringLiteral("on_disk"), conflict->onDisk},
                               {QStringLiteral("manifest"), conflict->manifestVersion}});
                // Nothing is installed: the caller keeps the installed coach and says it is out of date.
                return fail(run, installError(CoachInstallStage::incompatible,
                                              conflict->toString() +
                                                  QStringLiteral(": the manifest offers only the installed Coach, "
                                                                 "which is below the minimum version")));
            }
            // The installed coach is replaced only as the updater would replace it.
            if (const std::optional<QString> installed = readBundledCoachVersion(run->bundle)) {
                // With 2.3.0 installed, an entry for 2.2.0 is refused as older, or goes on as
                // olderAllowed if the entry permits a downgrade. Without a readable installed
                // version there is nothing to compare, and the install goes on.
                const CoachEntryVerdict verdict = judgeCoachEntry(entry, *installed);
                if (verdict == CoachEntryVerdict::older)
                    return fail(run, installError(CoachInstallStage::incompatible,
                                                  QStringLiteral("the manifest offers Coach ") + entry.version +
                                                      QStringLiteral(", older than the installed ") + *installed +
                                                      QStringLiteral(", and does not allow a downgrade")));
                // The same version counts as done only if this install had to wait for another
                // one. Without a wait the bundle is downloaded and installed again.
                if (verdict == CoachEntryVerdict::same && run->hold && run->hold->waited())
                    return keepInstalledCoach(run);
                // Noted now because the swap replaces the bundle this version is read from;
                // install() needs it for the report.
                if (verdict == CoachEntryVerdict::olderAllowed)
                    run->downgradeFrom = *installed;
            }
            // Settled before the first byte is fetched, so an entry without a usable digest costs
            // no download.
            run->digest = requiredCoachBundleSha(entry);
            download(run);
        } catch (...) {
            fail(run, std::current_exception());
        }
    });
}

void CoachBootstrapInstaller::download(const std::shared_ptr<Run> &run)
{
    const CoachPlatformEntry &entry = run->selection->entry;
    // A size of zero or less in the manifest means unknown and is not passed on as an expectation.
    const std::optional<qint64> expected = entry.sizeBytes > 0 ? std::optional<qint64>(entry.sizeBytes) : std::nullopt;
    auto onBytes = [run, expected](qint64 received, qint64 total) {
        // The total given by the transfer wins over the manifest's size. If neither is known there
        // is no fraction to compute, and the bar stays where it is.
        const qint64 size = total > 0 ? total : expected.value_or(0);
        if (size <= 0 || run->finished)
            return;
        // 150 MB of 300 MB is half the download and gives 0.5 * 0.6 = 0.3, with the text
        // "Downloading... 150.0 MB / 300.0 MB".
        run->progress(double(received) / double(size) * kDownloadShare,
                      QStringLiteral("Downloading... ") + megabytes(received) + QStringLiteral(" MB / ") +
                          megabytes(size) + QStringLiteral(" MB"));
    };
    downloadToFile(
        run->zipPath, expected, onBytes, QUrl(entry.url), false, this,
        [this, run](const DownloadResult &result) {
            if (!result.ok()) {
                // Write failures go to the classification as they are; everything else is the download's.
                if (isDiskFullError(result.error))
                    return fail(run, result.error);
                return fail(run, installError(CoachInstallStage::download, errorText(result.error)));
            }
            m_deps.lifecycleLog(QStringLiteral("[Backend] Coach download complete (%1 bytes)")
                                    .arg(result.bytesWritten.value_or(0)));
            // The archive is opened only after its digest matched; a mismatch or a read error ends
            // the run before install().
            verifyDownloadedSha(run->zipPath, run->digest, run->progress, [this, run](const std::exception_ptr &error) {
                if (error)
                    return fail(run, error);
                install(run);
            });
        },
        m_deps.network);
}

void CoachBootstrapInstaller::verifyDownloadedSha(const QString &path, const QString &expected,
                                                  const Progress &onProgress, Done done)
{
    onProgress(0.58, QStringLiteral("Verifying download..."));
    sha256FileHexInBackground(path, this, [this, expected, done](const FileDigest &digest) {
        // The file could not be hashed, which says nothing about its content. The error is passed
        // on without a stage, and fail() classifies it.
        if (!digest.error.isEmpty())
            return done(std::make_exception_ptr(FileSystemException(digest.error, QString())));
        // A plain text comparison in which case counts, so the expected digest must be written the
        // way the hash step writes it.
        if (digest.hex == expected) {
            m_deps.print(QStringLiteral("✅ SHA-256 verified against manifest"));
            return done(nullptr);
        }
        m_deps.report(
            ReportLevel::fatal, QStringLiteral("Coach first-launch SHA-256 mismatch — bundle rejected"),
            {{QStringLiteral("backend_first_launch"), QStringLiteral("sha_mismatch")}},
            {{QStringLiteral("expected_sha"), expected}, {QStringLiteral("actual_sha"), digest.hex}});
        done(installError(CoachInstallStage::verify, QStringLiteral("SHA-256 mismatch: expected=") +
                                                         expected + QStringLiteral(" actual=") + digest.hex));
    });
}

void CoachBootstrapInstaller::install(const std::shared_ptr<Run> &run)
{
    run->progress(0.75, QStringLiteral("Installing..."));
    AtomicInstallRequest request;
    request.appVersion = run->appVersion;
    request.log = m_deps.lifecycleLog;
    // Current, staging and previous folders all come from the one bundle folder that the version
    // checks used.
    request.paths = bootstrapSwapPaths(run->bundle);
    request.stampFile = run->root + QLatin1Char('/') + QLatin1String(kAppVersionStampName);
    request.killCoach = m_deps.killCoach;
    request.zipPath = run->zipPath;
    request.extract.limits = m_deps.extractLimits;
    request.extract.report = m_deps.extractReport;
    request.writeFile = m_deps.writeFile;
    request.swap = m_deps.swap;
    // The executable's path is not needed here, so the callback looks at the error alone.
    installCoachBundleAtomically(request, this,
                                 [this, run](const std::optional<QString> &, const std::exception_ptr &error) {
                                     if (error)
                                         return fail(run, error);
                                     // Cleared after the swap and the stamp have both succeeded; a
                                     // failed install leaves the flag as it was.
                                     installCheck().setCoachNeedsUpgrade(false);
                                     // A downgrade is reported once it is really in place, not
                                     // when it was allowed, so a failed attempt sends no such
                                     // report.
                                     if (run->downgradeFrom) {
                                         if (const auto report = downgradeReportFor(true, *run->downgradeFrom,
                                                                                    run->selection->entry.version))
                                             m_deps.report(ReportLevel::info, report->message, report->tags, {});
                                     }
                                     run->progress(1.0, QStringLiteral("Ready!"));
                                     m_deps.print(QStringLiteral("✅ Backend prepared and ready"));
                                     finish(run, nullptr);
                                 });
}

// The install that held the lock before this one put this very version in place: only this
// application's stamp is missing.
void CoachBootstrapInstaller::keepInstalledCoach(const std::shared_ptr<Run> &run)
{
    // A stamp that cannot be written fails the install even though the coach is right, because the
    // next check would find the old stamp.
    try {
        writeAppVersionStamp(run->root + QLatin1Char('/') + QLatin1String(kAppVersionStampName), run->appVersion,
                             m_deps.writeFile);
    } catch (...) {
        return fail(run, std::current_exception());
    }
    m_deps.lifecycleLog(QStringLiteral("[Backend] Coach ") + run->selection->entry.version +
                        QStringLiteral(" was installed while this install waited; stamp ") + run->appVersion +
                        QStringLiteral(" written, nothing downloaded"));
    // The same closing steps as after a full install, so the caller cannot tell the two apart and
    // needs no special case.
    installCheck().setCoachNeedsUpgrade(false);
    run->progress(1.0, QStringLiteral("Ready!"));
    m_deps.print(QStringLiteral("✅ Backend prepared and ready"));
    finish(run, nullptr);
}

void CoachBootstrapInstaller::resolveBootstrapEntry(const QString &appVersion, EntryDone done)
{
    // Runs at once when a manifest is held, or later with the one waited for. No manifest, no
    // entry for this platform and an entry without a URL are treated alike: there is nothing to
    // download.
    auto afterManifest = [this, appVersion, done](const std::optional<CoachManifest> &manifest) {
        const std::optional<CoachPlatformEntry> entry = manifest ? manifest->platformEntry() : std::nullopt;
        if (!entry || entry->url.isEmpty()) {
            // The accessor may be unset, and its text may be missing or empty; each case ends in
            // the fixed text below.
            std::optional<QString> lastError = m_deps.manifest.lastError ? m_deps.manifest.lastError() : std::nullopt;
            if (!lastError || lastError->isEmpty())
                lastError = QStringLiteral("CDN fetch did not complete");
            return done(std::nullopt,
                        installError(CoachInstallStage::manifest,
                                     QStringLiteral("Coach manifest unreachable — cannot bootstrap the Coach binary. Check "
                                                    "your internet connection and restart Kestrevan. (Manifest URL: ") +
                                         *lastError + QLatin1Char(')')));
        }
        const bool onProduction = m_deps.manifest.isOnProductionManifest && m_deps.manifest.isOnProductionManifest();
        QPointer<CoachBootstrapInstaller> self(this);
        // selectBootstrapCoachEntry() may ask for the production manifest after the installer is
        // gone. It then gets "no entry" without an error, the same answer as when that manifest
        // cannot be had.
        ProductionEntryFetch fetchProduction = [self](ProductionEntryAnswer answer) {
            if (!self || !self->m_deps.manifest.fetchProductionManifest)
                return answer(std::nullopt, nullptr);
            self->m_deps.manifest.fetchProductionManifest(self, [answer](const std::optional<CoachManifest> &production) {
                answer(production ? production->platformEntry() : std::nullopt, nullptr);
            });
        };
        BootstrapLog log = [self](const QString &line, const QString &) {
            if (self)
                self->m_deps.lifecycleLog(line);
        };
        selectBootstrapCoachEntry(
            appVersion, *entry, onProduction, fetchProduction, log,
            [self, done](const std::optional<BootstrapCoachSelection> &selection, const std::exception_ptr &error) {
                // With the installer gone nobody is left to continue the run, so `done` is not
                // called.
                if (!self)
                    return;
                if (selection) {
                    const CoachPlatformEntry &chosen = selection->entry;
                    // The first 12 digits of the digest are enough to tell bundles apart in the
                    // log.
                    self->m_deps.lifecycleLog(QStringLiteral("[Backend] Using manifest URL: ") + chosen.url +
                                              QStringLiteral(" (version ") + chosen.version + QStringLiteral(", source ") +
                                              coachEntrySourceName(selection->source) + QStringLiteral(", sha256 ") +
                                              chosen.sha256.left(12) + QStringLiteral("…)"));
                }
                done(selection, error);
            });
    };
    // A manifest already at hand saves the wait for the first fetch.
    const std::optional<CoachManifest> held = m_deps.manifest.held ? m_deps.manifest.held() : std::nullopt;
    if (held)
        return afterManifest(held);
    if (!m_deps.manifest.waitForManifest)
        return afterManifest(std::nullopt);
    m_deps.manifest.waitForManifest(this, afterManifest);
}

void CoachBootstrapInstaller::fail(const std::shared_ptr<Run> &run, const std::exception_ptr &error)
{
    // Deleted while the lock is still held. After finish() the next install may be writing its own
    // download to this same path.
    deleteFileQuietly(run->zipPath);
    // Each failure leaves as a CoachInstallException here, whatever was thrown, so the caller can
    // rely on finding a stage.
    const CoachInstallException classified = classifyInstallError(error);
    m_deps.lifecycleLog(QStringLiteral("[Backend] Coach install failed: ") + redactUserPaths(classified.toString()));
    finish(run, std::make_exception_ptr(classified));
}

void CoachBootstrapInstaller::finish(const std::shared_ptr<Run> &run, const std::exception_ptr &error)
{
    if (run->finished)
        return;
    // Set before the callback runs, so a second call from inside it, or from a late step, does
    // nothing.
    run->finished = true;
    // Released before the caller is told, so a caller that starts another install from its
    // callback does not wait for this one.
    run->hold.reset(); // the next install may start
    run->done(error);
}

} // namespace kestrevan
