/*
 * Decides whether the installed coach can be launched, must be upgraded or is missing, and steers
 * the install that follows. The check looks for the executable first, then compares the bundle's
 * VERSION with the minimum, then the app-version stamp with the running app. prepareCoachForLaunch
 * runs that check, installs unless it says ready, and after a failed install checks again to see
 * whether a coach is left to run. Failures travel as exception pointers, which are turned here
 * into sentences for the user.
 */
#include "core/services/coach_install/coach_install_check.h"

#include "core/errors/error_text.h"
#include "core/errors/file_system_exception.h"
#include "core/errors/stack_trace.h"
#include "core/services/coach/launch/coach_launch.h"
#include "core/utils/version_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace kestrevan {

namespace {

// Bounds what is read from the VERSION and stamp files, so a damaged, huge file is not loaded
// whole.
constexpr qint64 kMaxVersionFileBytes = 4096;
constexpr int kMaxReasonLength = 120;

bool isCoachExecutableName(const QString &fileName)
{
    return fileName.toLower() == QString::fromLatin1(coach_bundle::kExecutableName).toLower();
}

// Depth first, in name order; links are not followed.
std::optional<QString> findIn(const QString &folder)
{
    const QDir dir(folder);
    // Throws instead of passing for an empty folder, which would make an installed coach look
    // missing and start an install.
    if (!dir.isReadable())
        throw FileSystemException(QStringLiteral("Directory listing failed"), folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString lower = entry.absoluteFilePath().toLower();
        if (lower.contains(QLatin1String(".staging")) || lower.contains(QLatin1String(".previous")))
            continue;
        // Must come before the two tests below, because isFile and isDir follow links; a link to a
        // parent folder would otherwise make the recursion go round in circles.
        if (entry.isSymLink())
            continue;
        if (entry.isFile() && isCoachExecutableName(entry.fileName()))
            return entry.absoluteFilePath();
        if (entry.isDir()) {
            if (auto found = findIn(entry.absoluteFilePath()))
                return found;
        }
    }
    return std::nullopt;
}

// Squeezes an error text into one short line: "Exception: port\n  busy" becomes "port busy".
QString collapseReason(QString text)
{
    text = text.trimmed();
    // 11 and 21 are the lengths of the two prefixes. They are tested one after the other, so a
    // text that carries both loses both.
    if (text.startsWith(QLatin1String("Exception: ")))
        text = text.mid(11);
    if (text.startsWith(QLatin1String("CoachInstallException")))
        text = text.mid(21);
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    text = text.replace(whiteSpace, QStringLiteral(" ")).trimmed();
    // The dots count towards the limit: a text of 200 characters keeps 117 and ends at exactly
    // 120.
    if (text.size() > kMaxReasonLength)
        text = text.left(kMaxReasonLength - 3) + QStringLiteral("...");
    return text;
}

} // namespace

QString coachInstallStateName(CoachInstallState state)
{
    switch (state) {
    case CoachInstallState::missing:
        return QStringLiteral("missing");
    case CoachInstallState::ready:
        return QStringLiteral("ready");
    case CoachInstallState::needsUpgrade:
        return QStringLiteral("needsUpgrade");
    }
    return {};
}

QString coachInstallStageName(CoachInstallStage stage)
{
    switch (stage) {
    case CoachInstallStage::manifest: return QStringLiteral("manifest");
    case CoachInstallStage::incompatible: return QStringLiteral("incompatible");
    case CoachInstallStage::unverifiable: return QStringLiteral("unverifiable");
    case CoachInstallStage::download: return QStringLiteral("download");
    case CoachInstallStage::diskSpace: return QStringLiteral("diskSpace");
    case CoachInstallStage::verify: return QStringLiteral("verify");
    case CoachInstallStage::extract: return QStringLiteral("extract");
    case CoachInstallStage::swap: return QStringLiteral("swap");
    }
    return {};
}

QString coachInstallStageUserMessage(CoachInstallStage stage)
{
    switch (stage) {
    case CoachInstallStage::manifest:
        return QStringLiteral("Couldn't reach the Kestrevan download server to get the coach. Check your internet "
                              "connection, then restart Kestrevan.");
    case CoachInstallStage::incompatible:
        return QStringLiteral("No coach is available for this version of Kestrevan yet. Update Kestrevan, or turn off "
                              "Experimental Coach Binary in Settings, then restart Kestrevan.");
    case CoachInstallStage::unverifiable:
        return QStringLiteral("The coach download couldn't be verified, so it wasn't installed. Restart Kestrevan to "
                              "try again.");
    case CoachInstallStage::download:
        return QStringLiteral("The coach download didn't finish. Check your internet connection, then restart "
                              "Kestrevan.");
    case CoachInstallStage::diskSpace:
        return QStringLiteral("Not enough disk space to install the coach. Free up some space, then restart "
                              "Kestrevan.");
    case CoachInstallStage::verify:
        return QStringLiteral("The coach download was damaged and was discarded. Restart Kestrevan to download it "
                              "again.");
    case CoachInstallStage::extract:
        return QStringLiteral("The coach download couldn't be unpacked. Restart Kestrevan to try again.");
    case CoachInstallStage::swap:
        return QStringLiteral("The coach update couldn't be installed. Restart Kestrevan to try again.");
    }
    return {};
}

// what() carries the stage name and the message, as in "CoachInstallException(swap): text", while
// m_message keeps the bare message.
CoachInstallException::CoachInstallException(CoachInstallStage stage, const QString &message)
    : std::runtime_error(
          (QStringLiteral("CoachInstallException(") + coachInstallStageName(stage) + QStringLiteral("): ") + message)
              .toStdString()),
      m_stage(stage), m_message(message)
{
}

QString CoachInstallException::toString() const
{
    return QString::fromUtf8(what());
}

QString coachFailureUserMessage(const std::exception_ptr &error)
{
    // Rethrowing is the way to learn the type behind an exception_ptr. An install error is
    // answered by its stage alone; another type, or a null pointer, falls through to the general
    // sentence below.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const CoachInstallException &install) {
        return coachInstallStageUserMessage(install.stage());
    } catch (...) {
    }
    const QString reason = error ? collapseReason(errorText(error)) : QString();
    // Covers a null error and a text that is blank once its prefixes are gone, so the user never
    // sees empty brackets.
    if (reason.isEmpty())
        return QStringLiteral("The coach failed to start. Restart Kestrevan to try again.");
    return QStringLiteral("The coach failed to start (") + reason + QStringLiteral("). Restart Kestrevan to try again.");
}

CoachSwapPaths bootstrapSwapPaths(const QString &bundleFolder)
{
    // Siblings of the bundle folder, so the swap can work by renames. The extra ".bootstrap" keeps
    // these folders apart from the updater's own ".staging" and ".previous".
    return {bundleFolder, bundleFolder + QStringLiteral(".bootstrap.staging"),
            bundleFolder + QStringLiteral(".bootstrap.previous")};
}

std::optional<QString> findInstalledCoachBinary(const QString &bundleRoot)
{
    if (!QFileInfo::exists(bundleRoot))
        return std::nullopt;
    const QFileInfo bundle(bundleRoot + QLatin1Char('/') + QLatin1String(coach_bundle::kBundleName));
    // isDir follows links, hence the second test: a bundle folder that is itself a link counts as
    // not installed.
    if (!bundle.isDir() || bundle.isSymLink())
        return std::nullopt;
    return findIn(bundle.absoluteFilePath());
}

CoachInstallCheck evaluateCoachInstall(const QString &bundleRoot, const QString &bundleFolder,
                                       const QString &appVersion)
{
    const std::optional<QString> binary = findInstalledCoachBinary(bundleRoot);
    if (!binary)
        return {CoachInstallState::missing, std::nullopt, std::nullopt};
    const QString minimum = QString::fromLatin1(kMinimumCoachVersion);
    // Each upgrade verdict carries the binary's path, which lets prepareCoachForLaunch fall back
    // on the old coach when the install fails.
    auto needsUpgrade = [&binary](const QString &reason) {
        return CoachInstallCheck{CoachInstallState::needsUpgrade, reason, binary};
    };

    QFile versionFile(coachVersionFilePathFor(bundleFolder));
    if (!versionFile.exists())
        return needsUpgrade(QStringLiteral("no Coach VERSION file; expected >= ") + minimum);
    if (!versionFile.open(QIODevice::ReadOnly))
        return needsUpgrade(QStringLiteral("Coach VERSION file unreadable: ") + versionFile.errorString());
    const QString version = QString::fromUtf8(versionFile.read(kMaxVersionFileBytes)).trimmed();
    if (compareCoachVersions(version, minimum) < 0)
        return needsUpgrade(QStringLiteral("Coach %1 < expected %2").arg(version, minimum));

    // The stamp lies in the bundle root, beside the bundle, so swapping the bundle folder leaves
    // it as it was.
    QFile stampFile(bundleRoot + QLatin1Char('/') + QLatin1String(kAppVersionStampName));
    if (!stampFile.exists())
        return needsUpgrade(QStringLiteral("no app-version stamp; current app ") + appVersion);
    // Unlike an unreadable VERSION file, this throws; prepareCoachForLaunch then reports the error
    // without trying an install.
    if (!stampFile.open(QIODevice::ReadOnly))
        throw FileSystemException(QStringLiteral("Cannot open file"), stampFile.fileName());
    const QString stamp = QString::fromUtf8(stampFile.read(kMaxVersionFileBytes)).trimmed();
    // Plain text equality, not version order: a stamp of 2.1.0 asks for a reinstall under app
    // 2.0.9 as much as under 2.1.1.
    if (stamp != appVersion)
        return needsUpgrade(QStringLiteral("installed for app %1; current app %2").arg(stamp, appVersion));
    return {CoachInstallState::ready, std::nullopt, binary};
}

bool recoverInterruptedBootstrapInstall(const CoachSwapPaths &paths)
{
    // Acts just when current has no executable and previous has one, so a working bundle is never
    // replaced by the older copy.
    if (QFileInfo::exists(coach_bundle::executableIn(paths.current)) ||
        !QFileInfo::exists(coach_bundle::executableIn(paths.previous)))
        return false;
    // A rename cannot land on an existing folder, so the broken current goes first. If it cannot
    // be removed, previous stays where it is for another try.
    if (QFileInfo::exists(paths.current) && !QDir(paths.current).removeRecursively())
        return false;
    return QDir().rename(paths.previous, paths.current);
}

void prepareCoachForLaunch(const CoachPrepareSteps &steps,
                           std::function<void(std::optional<CoachPrepareOutcome>, const std::exception_ptr &)> done)
{
    try {
        if (steps.check().state == CoachInstallState::ready)
            return done(CoachPrepareOutcome::alreadyReady, nullptr);
    } catch (...) {
        return done(std::nullopt, std::current_exception());
    }
    // Both are captured by copy because the install may answer after this function has returned
    // and the caller's objects are gone.
    steps.install([steps, done](const std::exception_ptr &installError) {
        if (!installError)
            return done(CoachPrepareOutcome::installed, nullptr);
        std::optional<QString> remaining;
        try {
            // Asked afresh, since the failed install may have changed the disk. The path is what
            // counts, not the state: a coach that needs an upgrade is still good enough to launch.
            remaining = steps.check().binaryPath;
        } catch (...) {
            return done(std::nullopt, std::current_exception());
        }
        // With nothing left to launch, the install error itself goes to the caller.
        if (!remaining)
            return done(std::nullopt, installError);
        // done gets no error on this path, so the optional hook is what passes the install failure
        // on.
        if (steps.onKeptInstalledFailure)
            steps.onKeptInstalledFailure(installError, currentStackTrace());
        done(CoachPrepareOutcome::keptInstalledAfterFailure, nullptr);
    });
}

} // namespace kestrevan
