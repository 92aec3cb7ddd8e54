/*
 * Chooses the manifest entry for a first-run coach install and holds the checks on the digest, the
 * installed version, the executable and the errors around it. Entry selection reports through a
 * callback, since it may wait for the production manifest; the other functions answer at once.
 * Refusals are CoachInstallExceptions whose stage gives the kind of failure. Errors of unknown
 * type travel as exception_ptr and are told apart by rethrowing them locally.
 */
#include "core/services/coach_install/coach_bootstrap_entry.h"

#include "core/errors/error_text.h"
#include "core/errors/file_system_exception.h"
#include "core/services/coach_install/coach_bundle_swap.h"
#include "core/services/coach_install/zip_extract.h"
#include "core/utils/download_deadlines.h"
#include "core/utils/version_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <memory>

namespace kestrevan {

namespace {

const QString kLogTag = QStringLiteral("coach");

} // namespace

QString coachEntrySourceName(CoachEntrySource source)
{
    return source == CoachEntrySource::production ? QStringLiteral("production") : QStringLiteral("channel");
}

void selectBootstrapCoachEntry(const QString &appVersion, const CoachPlatformEntry &channelEntry,
                               bool onProductionManifest, const ProductionEntryFetch &fetchProduction,
                               const BootstrapLog &log, BootstrapSelectionDone done)
{
    if (channelEntry.isEligibleForApp(appVersion))
        return done(BootstrapCoachSelection{channelEntry, CoachEntrySource::channel}, nullptr);

    const QString channelWhy = channelEntry.describeAppGate(appVersion);
    // Shared, not copied: refuse is built before the production reason is known, and a list
    // captured by value would still hold only the channel's reason. The final text joins both, as
    // in "channel: …; production: manifest unavailable".
    auto reasons = std::make_shared<QStringList>(QStringList{QStringLiteral("channel: ") + channelWhy});
    log(QStringLiteral("[Backend] manifest entry refused — ") + channelWhy, kLogTag);

    auto refuse = [appVersion, reasons, done] {
        done(std::nullopt, std::make_exception_ptr(CoachInstallException(
                               CoachInstallStage::incompatible, QStringLiteral("no Coach in the manifest accepts app ") +
                                                                    appVersion + QStringLiteral(" (") +
                                                                    reasons->join(QStringLiteral("; ")) +
                                                                    QLatin1Char(')'))));
    };
    // When the channel entry already came from the production manifest, fetching that manifest
    // again offers no second choice. An empty fetch function also ends here.
    if (onProductionManifest || !fetchProduction)
        return refuse();

    // The answer may come after this function has returned, so what it needs is captured by value,
    // including the parameters passed in by reference.
    fetchProduction([appVersion, reasons, log, done, refuse](const std::optional<CoachPlatformEntry> &fetched,
                                                             const std::exception_ptr &error) {
        std::optional<CoachPlatformEntry> production = fetched;
        // An error outweighs an entry delivered along with it: the entry is dropped and the case
        // continues as a missing manifest below.
        if (error) {
            log(QStringLiteral("[Backend] production manifest fallback failed: ") + errorText(error), kLogTag);
            production.reset();
        }
        // An entry without a URL counts as none, since there would be nothing to download.
        if (!production || production->url.isEmpty()) {
            reasons->append(QStringLiteral("production: manifest unavailable"));
            log(QStringLiteral("[Backend] production manifest has no entry for fallback"), kLogTag);
            return refuse();
        }
        if (production->isEligibleForApp(appVersion)) {
            log(QStringLiteral("[Backend] falling back to production Coach ") + production->version + QStringLiteral(" (") +
                    production->url + QLatin1Char(')'),
                kLogTag);
            return done(BootstrapCoachSelection{*production, CoachEntrySource::production}, nullptr);
        }
        const QString why = production->describeAppGate(appVersion);
        reasons->append(QStringLiteral("production: ") + why);
        log(QStringLiteral("[Backend] production entry refused too — ") + why, kLogTag);
        refuse();
    });
}

QString FloorConflictRollback::toString() const
{
    return QStringLiteral("FloorConflictRollback(floor=") + floor + QStringLiteral(", on_disk=") + onDisk +
           QStringLiteral(", manifest=") + manifestVersion + QLatin1Char(')');
}

std::optional<FloorConflictRollback> detectFloorConflictRollback(const QString &bundleFolder,
                                                                 const QString &manifestVersion)
{
    QFile file(coachVersionFilePathFor(bundleFolder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads at most 4096 bytes, so an oversized file is not loaded whole; trimming drops the line
    // end that would upset the comparison.
    const QString onDisk = QString::fromUtf8(file.read(4096)).trimmed();
    if (onDisk.isEmpty())
        return std::nullopt;
    const QString floor = QLatin1String(kMinimumCoachVersion);
    // Both conditions are needed. If the floor were 2.0.0 with 1.9.0 on disk, a manifest offering
    // 1.9.0 is a conflict, but one offering 1.9.1 is not, because installing it would change the
    // version.
    if (compareCoachVersions(manifestVersion, onDisk) == 0 && compareCoachVersions(onDisk, floor) < 0)
        return FloorConflictRollback{floor, onDisk, manifestVersion};
    return std::nullopt;
}

QString requiredCoachBundleSha(const CoachPlatformEntry &entry)
{
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    // Surrounding blanks and upper case are tolerated, and callers get the normalised form.
    // Trimming comes before the match because $ would also accept a final newline.
    const QString digest = entry.sha256.trimmed().toLower();
    if (hex64.match(digest).hasMatch())
        return digest;
    // Both remaining cases throw the same stage; the split only decides whether the message quotes
    // a malformed digest or names the URL that has none.
    if (!entry.sha256.trimmed().isEmpty())
        throw CoachInstallException(CoachInstallStage::unverifiable,
                                    QStringLiteral("the Coach manifest sha256 \"") + entry.sha256 +
                                        QStringLiteral("\" is malformed; refusing to install an unverified bundle"));
    throw CoachInstallException(CoachInstallStage::unverifiable,
                                QStringLiteral("the Coach manifest has no sha256 for ") + entry.url +
                                    QStringLiteral("; refusing to install an unverified bundle"));
}

bool smokeCheckBinary(const QString &executablePath, const std::function<void(const QString &reason)> &onFailure)
{
    const QFileInfo info(executablePath);
    // isFile is false for a directory as well as for a missing path, so both get the same reason.
    if (!info.isFile()) {
        if (onFailure)
            onFailure(QStringLiteral("binary does not exist at ") + redactUserPaths(executablePath));
        return false;
    }
    if (info.size() < kSmokeCheckMinimumBytes) {
        if (onFailure)
            onFailure(QStringLiteral("binary suspiciously small (%1 bytes)").arg(info.size()));
        return false;
    }
    // chmod +x: execute wherever reading is allowed. A failure is left to the launch to report.
    QFileDevice::Permissions mode = QFile::permissions(executablePath) | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    // Execute follows read for group and others: 0644 becomes 0755, while 0600 becomes 0700 and
    // stays closed to them.
    if (mode & QFileDevice::ReadGroup)
        mode |= QFileDevice::ExeGroup;
    if (mode & QFileDevice::ReadOther)
        mode |= QFileDevice::ExeOther;
    QFile::setPermissions(executablePath, mode);
    return true;
}

bool isFileSystemErrorWithCode(const std::exception_ptr &error, int code)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so null is answered before the try.
    if (!error)
        return false;
    // An exception_ptr can't be inspected directly; rethrowing lets the catch clauses find the
    // type. The last clause keeps other types from escaping and answers false for them.
    try {
        std::rethrow_exception(error);
    } catch (const FileSystemException &fs) {
        return fs.osErrorCode() == code;
    } catch (const ZipFormatException &zip) {
        return zip.osErrorCode() == code;
    } catch (const DownloadWriteException &write) {
        return write.osErrorCode() == code;
    } catch (...) {
        return false;
    }
}

bool isDiskFullError(const std::exception_ptr &error)
{
    return isFileSystemErrorWithCode(error, ENOSPC) || isFileSystemErrorWithCode(error, EDQUOT);
}

CoachInstallException classifyInstallError(const std::exception_ptr &error)
{
    // A null error can't be rethrown, so it gets the general download stage.
    if (!error)
        return CoachInstallException(CoachInstallStage::download, errorText(error));
    try {
        std::rethrow_exception(error);
    } catch (const CoachInstallException &install) {
        // Keeps the stage the thrower chose; without this clause an unverifiable or incompatible
        // failure would be relabelled as a download failure.
        return install;
    } catch (...) {
    }
    const QString message = errorText(error);
    // Works from the exception_ptr, which is still valid after the rethrow above. A
    // DownloadWriteException with ENOSPC becomes diskSpace, while one with EFBIG stays a download
    // failure.
    if (isDiskFullError(error))
        return CoachInstallException(CoachInstallStage::diskSpace, message);
    return CoachInstallException(CoachInstallStage::download, message);
}

} // namespace kestrevan
