/*
 * Finds the coach executable to launch and, when none is on disk, installs one from a cached ZIP.
 * The lookup answers at once for an existing executable; otherwise the ZIP's SHA-256 must match
 * the manifest digest before it is extracted to staging, swapped into the bundle folder and
 * stamped with the application version. The install check restores an interrupted install and sets
 * the upgrade flag that the lookup reads, so the flag means something only after a check has run.
 * The path helpers create folders and move the legacy layout as they go. Hashing runs on a worker,
 * and its result comes back on this object's thread.
 */
#include "core/services/coach_install/coach_install_check_service.h"

#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach_install/file_digest.h"
#include "core/services/storage_paths.h"
#include "core/utils/constant_time.h"
#include "core/utils/future_result.h"
#include "core/utils/secret_redactor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent>

#include <stdexcept>

namespace kestrevan {

namespace {

// Mode 0755: the owner reads, writes and runs; group and others read and run. setPermissions
// replaces the whole mode, so bits left out here are cleared.
constexpr QFileDevice::Permissions kCoachExecutableMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

std::runtime_error plainError(const QString &message)
{
    return std::runtime_error(message.toStdString());
}

// Blocking; runs on a worker. Empty when the file cannot be read.
// Empty when the file cannot be read, so it never matches a digest.
QString sha256Hex(const QString &path)
{
    try {
        return QString::fromLatin1(sha256FileHex(path));
    } catch (const FileDigestException &) {
        return {};
    }
}

bool writeStamp(const QString &path, const QString &version)
{
    QFile file(path);
    // write() gives -1 on failure, so >= 0 also accepts an empty version. The flush is part of the
    // test because write() may only fill a buffer, and a full disk can show up as late as the
    // flush.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(version.toUtf8()) >= 0 &&
           file.flush();
}

} // namespace

CoachInstallCheckService::CoachInstallCheckService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // An empty std::function throws when called, so the three log hooks get defaults here and are
    // called below without a test. The path, version and digest hooks stay as given and are tested
    // at each use.
    if (!m_deps.coachLog)
        m_deps.coachLog = [](const QString &) {};
    if (!m_deps.lifecycleLog)
        m_deps.lifecycleLog = [](const QString &) {};
    if (!m_deps.print)
        m_deps.print = [](const QString &line) { qInfo().noquote() << SecretRedactor::redact(line); };
}

QString CoachInstallCheckService::applicationSupport() const
{
    return m_deps.applicationSupport ? m_deps.applicationSupport() : applicationSupportDirectory();
}

QString CoachInstallCheckService::appVersion() const
{
    return m_deps.appVersion ? m_deps.appVersion() : QStringLiteral("unknown");
}

QString CoachInstallCheckService::binaryDirectory() const
{
    const QString root = applicationSupport() + QLatin1Char('/') + QLatin1String(coach_bundle::kRootName);
    QDir().mkpath(root);
    return root;
}

// Settles on one folder in a fixed order: an existing bundle folder wins and the legacy folder is
// not looked at; next, a legacy folder holding the executable is moved into a new bundle folder;
// otherwise an empty bundle folder is created. The returned path therefore does not prove that a
// coach is installed.
QString CoachInstallCheckService::bundleDirectory() const
{
    const QString root = binaryDirectory();
    const QString bundle = root + QLatin1Char('/') + QLatin1String(coach_bundle::kBundleName);
    if (QFileInfo::exists(bundle))
        return bundle;
    const QString legacyFolder = root + QLatin1Char('/') + QLatin1String(coach_bundle::kCoachFolderName);
    // A legacy folder without the executable is left alone. The move puts the whole coach folder
    // one level deeper, inside the bundle folder, which is made first because a rename needs its
    // target's parent to exist.
    if (QFileInfo::exists(legacyFolder + QLatin1Char('/') + QLatin1String(coach_bundle::kExecutableName))) {
        const QString relativeNew =
            QLatin1String(coach_bundle::kBundleName) + QLatin1Char('/') + QLatin1String(coach_bundle::kCoachFolderName);
        m_deps.print(QStringLiteral("[Backend] migrating legacy bundle layout: %1 → %2")
                         .arg(QLatin1String(coach_bundle::kCoachFolderName), relativeNew));
        // Moved, not downloaded again.
        if (QDir().mkpath(bundle) && QDir().rename(legacyFolder, root + QLatin1Char('/') + relativeNew))
            m_deps.print(QStringLiteral("[Backend] legacy bundle migrated in place"));
        else
            m_deps.print(QStringLiteral("[Backend] ⚠️ legacy migration failed: cannot move ") + legacyFolder);
        return bundle;
    }
    QDir().mkpath(bundle);
    return bundle;
}

bool CoachInstallCheckService::isBinaryDownloaded() const
{
    // Asking can change the disk: bundleDirectory() may create the folder or move the legacy one
    // first.
    return QFileInfo::exists(coach_bundle::executableIn(bundleDirectory()));
}

CoachInstallCheck CoachInstallCheckService::checkCoachInstall()
{
    // Spelled out instead of calling binaryDirectory(), which would create the root and defeat the
    // test for a missing one. The early return leaves the upgrade flag as it was.
    const QString root = applicationSupport() + QLatin1Char('/') + QLatin1String(coach_bundle::kRootName);
    if (!QFileInfo::exists(root))
        return {CoachInstallState::missing, std::nullopt, std::nullopt};
    // The order matters: the legacy move gets the first chance to fill the current folder, the
    // recovery acts only when that folder still has no executable, and the evaluation then sees
    // the result of both.
    const QString bundle = bundleDirectory();
    if (recoverInterruptedBootstrapInstall(bootstrapSwapPaths(bundle)))
        m_deps.lifecycleLog(QStringLiteral("[Backend] restored the previous Coach after an interrupted install"));
    const CoachInstallCheck check = evaluateCoachInstall(root, bundle, appVersion());
    // Read by getAssetBinaryPath(), which does not write a missing stamp while the bundle counts
    // as outdated.
    m_coachNeedsUpgrade = check.state == CoachInstallState::needsUpgrade;
    QString line = QStringLiteral("[Backend] Coach install check: ") + coachInstallStateName(check.state);
    if (check.reason)
        line += QStringLiteral(" (") + *check.reason + QLatin1Char(')');
    m_deps.lifecycleLog(line);
    return check;
}

std::optional<QString> CoachInstallCheckService::loadCachedZip(const QString &applicationSupport) const
{
    const QString root = applicationSupport + QLatin1Char('/') + QLatin1String(coach_bundle::kRootName);
    const QString zip = root + QLatin1Char('/') + QLatin1String(kCachedZipName);
    // Only a regular file counts. The path is returned unchecked; installCachedThenFinish()
    // compares the digest before anything is extracted.
    if (QFileInfo(zip).isFile()) {
        m_deps.print(QStringLiteral("📦 Loading cached Coach bundle (plain ZIP) from app support dir"));
        return zip;
    }
    const QString orphan = root + QLatin1Char('/') + QLatin1String(kOrphanEncName);
    if (QFileInfo::exists(orphan)) {
        if (QFile::remove(orphan))
            m_deps.print(QStringLiteral("🧹 Deleted orphan backend.enc; the caller triggers a fresh plain-ZIP download"));
        else
            m_deps.print(QStringLiteral("⚠️ Could not delete orphan backend.enc"));
        return std::nullopt;
    }
    m_deps.print(QStringLiteral("❌ No cached backend.zip found"));
    return std::nullopt;
}

// Each step starts from the callback of the one before: extract into staging, swap staging into
// the bundle folder, delete the previous bundle. A failure ends the chain with an error, so the
// swap is not reached until the extraction has delivered an executable.
void CoachInstallCheckService::decodeAndExtract(const QString &zipPath, const QString &bundleFolder,
                                                std::function<void(const std::exception_ptr &)> done)
{
    const CoachSwapPaths paths = bootstrapSwapPaths(bundleFolder);
    ZipExtractOptions options;
    options.sentryTag = QStringLiteral("backend_extract");
    options.limits = m_deps.extractLimits;
    options.report = m_deps.extractReport;
    extractZipToDir(
        paths.staging, zipPath, this,
        [this, paths, done](const std::optional<QString> &binary, const std::exception_ptr &error) {
            if (error)
                return done(error);
            if (!binary) {
                deleteDirQuietly(paths.staging);
                return done(std::make_exception_ptr(plainError(QStringLiteral("Kestrevan Coach not found in the cached bundle"))));
            }
            // No kill here: the coach runtime stopped any running coach before asking for the path.
            swapStagingIntoCurrent(paths, this, [paths, done](const SwapResult &result) {
                if (!result.ok)
                    return done(std::make_exception_ptr(plainError(
                        QStringLiteral("cached bundle swap failed: ") + result.message.value_or(QString()))));
                // Deleted last: until the swap has succeeded, this folder is what
                // recoverInterruptedBootstrapInstall() could restore, so the failure branch above
                // leaves it alone.
                deleteDirQuietly(paths.previous);
                done(nullptr);
            });
        },
        options);
}

// Answers before returning when the executable exists, no ZIP is cached or no usable digest is
// known, and later when a ZIP must be hashed first. Callers must be ready for both.
void CoachInstallCheckService::getAssetBinaryPath(std::function<void(std::optional<QString>)> done)
{
    // Holds its own copy of done, so it can still answer after the other one has been moved into
    // installCachedThenFinish().
    auto fail = [this, done](const QString &error) {
        m_deps.print(QStringLiteral("❌ Failed to prepare encrypted backend: ") + error);
        m_deps.print(QStringLiteral("Stack trace: ") + currentStackTrace());
        done(std::nullopt);
    };
    try {
        const QString support = applicationSupport();
        const QString leftover = support + QLatin1Char('/') + QLatin1String(kLeftoverTempZipName);
        if (QFileInfo::exists(leftover)) {
            QFile file(leftover);
            if (file.remove())
                m_deps.coachLog(QStringLiteral("🧹 Deleted leftover _backend_tmp.zip"));
            else
                m_deps.coachLog(QStringLiteral("⚠️ Could not delete leftover _backend_tmp.zip (locked, skipping): ") +
                                file.errorString());
        }

        const QString bundle = bundleDirectory();
        const QString executable = coach_bundle::executableIn(bundle);
        if (QFileInfo(executable).isFile()) {
            m_deps.print(QStringLiteral("✅ Backend already exists at: ") + executable);
            const QString stamp = binaryDirectory() + QLatin1Char('/') + QLatin1String(kAppVersionStampName);
            // Replaces a lost stamp, but not for a bundle flagged as outdated: that would record
            // the running version for a bundle that was not installed for it. An existing stamp is
            // never overwritten here.
            if (!QFileInfo::exists(stamp) && !m_coachNeedsUpgrade) {
                const QString version = appVersion();
                if (writeStamp(stamp, version))
                    m_deps.print(QStringLiteral("📌 Version stamp written (recovery): ") + version);
            }
            return done(executable);
        }

        const std::optional<QString> zip = loadCachedZip(support);
        if (!zip)
            return done(std::nullopt);
        installCachedThenFinish(*zip, std::move(done));
    } catch (const std::exception &error) {
        fail(errorText(error));
    }
}

void CoachInstallCheckService::installCachedThenFinish(const QString &zipPath,
                                                       std::function<void(std::optional<QString>)> done)
{
    const std::optional<QString> expected = m_deps.cachedBundleDigest ? m_deps.cachedBundleDigest() : std::nullopt;
    // A text that does not have the form of a SHA-256 in hex counts as no digest. The ZIP then
    // stays on disk for a later start, unlike a mismatch, which deletes it.
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!expected || !hex64.match(*expected).hasMatch()) {
        // Downloaded code never runs unchecked: without a verified digest the cached bundle stays unused.
        m_deps.print(QStringLiteral("⚠️ Cached backend.zip ignored: no verified manifest digest for it"));
        return done(std::nullopt);
    }
    const QString bundle = bundleDirectory();
    // The worker's lambda captures only the path, so it never touches this object from another
    // thread. The digest may come in either case and is lowercased before the comparison.
    onFutureResult(QtConcurrent::run([zipPath] { return sha256Hex(zipPath); }), this,
                   [this, zipPath, bundle, expected = expected->toLower(), done](const QString &actual) {
                       // An unreadable ZIP gives an empty digest and is handled like a mismatch:
                       // the file is deleted and the lookup answers none.
                       if (actual.isEmpty() || !constantTimeEquals(actual, expected)) {
                           m_deps.print(QStringLiteral("❌ Cached backend.zip does not match its manifest digest; deleted"));
                           deleteFileQuietly(zipPath);
                           return done(std::nullopt);
                       }
                       decodeAndExtract(zipPath, bundle, [this, done](const std::exception_ptr &error) {
                           if (error) {
                               m_deps.print(QStringLiteral("❌ Failed to prepare encrypted backend: ") + errorText(error));
                               m_deps.print(QStringLiteral("Stack trace: ") + currentStackTrace());
                               return done(std::nullopt);
                           }
                           // The catch in getAssetBinaryPath() covers only what runs before that
                           // method returns, so a throw from finishAssetLookup() has to become
                           // none here.
                           try {
                               done(finishAssetLookup());
                           } catch (const std::exception &failure) {
                               m_deps.print(QStringLiteral("❌ Failed to prepare encrypted backend: ") +
                                            errorText(failure));
                               m_deps.print(QStringLiteral("Stack trace: ") + currentStackTrace());
                               done(std::nullopt);
                           }
                       });
                   });
}

// Runs after a good swap. The executable is confirmed first, so that a bundle without it throws
// before the stamp can name this version.
std::optional<QString> CoachInstallCheckService::finishAssetLookup()
{
    const QString bundle = bundleDirectory();
    const QString executable = coach_bundle::executableIn(bundle);
    if (!QFileInfo(executable).isFile()) {
        const QStringList items = QDir(bundle).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        throw plainError(QStringLiteral("Extraction finished but Kestrevan Coach NOT FOUND in bundle dir. Root items: ") +
                         items.join(QStringLiteral(", ")));
    }
    if (QFile::setPermissions(executable, kCoachExecutableMode))
        m_deps.print(QStringLiteral("✅ Made binary executable"));
    const QString root = binaryDirectory();
    QFile::remove(root + QLatin1Char('/') + QLatin1String(kOrphanEncName));
    const QString stampPath = root + QLatin1Char('/') + QLatin1String(kAppVersionStampName);
    writeStamp(stampPath, appVersion());
    // Read back from disk, so the log shows what the file holds and not what was meant to be
    // written. The 4096 bytes keep an oversized file out of the log.
    QFile stamp(stampPath);
    const QString content = stamp.open(QIODevice::ReadOnly) ? QString::fromUtf8(stamp.read(4096)) : QString();
    m_deps.print(QStringLiteral("📌 Version stamp: ") + stampPath);
    m_deps.print(QStringLiteral("📌 Version stamp content: ") + content);
    m_deps.print(QStringLiteral("🚀 BACKEND READY AT: ") + executable);
    return executable;
}

} // namespace kestrevan
