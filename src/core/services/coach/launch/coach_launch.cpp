/*
 * Works out the paths inside an installed coach bundle, reads its version stamp, builds the spawn
 * plan and the child's environment, and checks the executable before it runs. The functions keep
 * no state of their own, but buildCoachEnvironment reads the current ports from CoachPorts, so
 * these must be chosen before it is called. prepareCoachBundle belongs before
 * verifyCoachExecutable: it sets the mode that the verification looks for and only prints its
 * problems, while the verification throws.
 */
#include "core/services/coach/launch/coach_launch.h"

#include "core/services/coach/launch/coach_ports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestrevan {

namespace {

// A stamp of exactly 256 bytes is still read; one of 257 counts as no version.
constexpr qint64 kMaxVersionBytes = 256;

// Leaves out the two write bits that writableByOthers tests, so a file that took this mode passes
// that part of verifyCoachExecutable.
constexpr QFileDevice::Permissions kExecutableMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

bool writableByOthers(const QFileInfo &info)
{
    // Either bit alone is enough; the flags convert to true when one is left after the mask.
    return info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

} // namespace

QString coach_bundle::bundleDirectory(const QString &applicationSupport)
{
    return applicationSupport + QLatin1Char('/') + QLatin1String(kRootName) + QLatin1Char('/') +
           QLatin1String(kBundleName);
}

QString coach_bundle::executableIn(const QString &bundleDirectory)
{
    return bundleDirectory + QLatin1Char('/') + QLatin1String(kCoachFolderName) + QLatin1Char('/') +
           QLatin1String(kExecutableName);
}

std::optional<QString> readBundledCoachVersion(const QString &bundleDirectory)
{
    QFile file(bundleDirectory + QLatin1Char('/') + QLatin1String(coach_bundle::kCoachFolderName) +
               QStringLiteral("/_internal/VERSION"));
    // The size is tested before reading, so a large file is refused instead of being cut to a
    // 256-byte prefix that would pass for a version.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxVersionBytes)
        return std::nullopt;
    const QString version = QString::fromUtf8(file.read(kMaxVersionBytes)).trimmed();
    // A file holding only spaces or line ends trims to nothing and counts as unstamped.
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

std::optional<QString> coachVersionFor(const QString &executable)
{
    const QFileInfo info(executable);
    // Each absolutePath() drops the last path component: "/b/Kestrevan Coach/Kestrevan Coach"
    // gives "/b/Kestrevan Coach", then "/b". The executable must therefore sit exactly one folder
    // below its bundle.
    return readBundledCoachVersion(QFileInfo(info.absolutePath()).absolutePath());
}

QString CoachSpawnPlan::toString() const
{
    // One arg() call fills all three places in a single pass, so a "%2" inside a path is not taken
    // for a placeholder.
    return QStringLiteral("CoachSpawnPlan(executable: %1, arguments: [%2], parentDeathProtected: %3)")
        .arg(executable, arguments.join(QStringLiteral(", ")),
             parentDeathProtected ? QStringLiteral("true") : QStringLiteral("false"));
}

CoachSpawnPlan resolveCoachSpawnPlan(const QString &executable, bool setprivAvailable)
{
    Q_UNUSED(setprivAvailable)
    return CoachSpawnPlan{executable, {}, false};
}

QProcessEnvironment buildCoachEnvironment(const QProcessEnvironment &base, const QString &runtimeDirectory,
                                          const QString &workingDirectory, bool coachInBotLobbies)
{
    // insert() replaces a variable that exists already, so the values set below win over inherited
    // ones.
    QProcessEnvironment environment = base;
    environment.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LOGURU_LEVEL"), QStringLiteral("INFO"));
    environment.insert(QStringLiteral("KESTREVAN_WEBHOOK_PORT"), QString::number(CoachPorts::webhook()));
    environment.insert(QStringLiteral("KESTREVAN_COACH_HTTP_PORT"), QString::number(CoachPorts::coachHttp()));
    environment.insert(QStringLiteral("KESTREVAN_GSI_PORT"), QString::number(CoachPorts::gsi()));
    environment.insert(QStringLiteral("KESTREVAN_RUNTIME_DIR"), runtimeDirectory);
    environment.insert(QStringLiteral("ESPEAK_DATA_PATH"),
                       workingDirectory + QStringLiteral("/_internal/espeakng_loader/espeak-ng-data"));
    // Written as "0" too instead of being left out, so that a "1" from the application's own
    // environment cannot reach the coach.
    environment.insert(QStringLiteral("KESTREVAN_COACH_ENABLE_BOT_LOBBY"),
                       coachInBotLobbies ? QStringLiteral("1") : QStringLiteral("0"));
    return environment;
}

void prepareCoachBundle(const QString &executable, const QString &workingDirectory,
                        const std::function<void(const QString &)> &print)
{
    QFile file(executable);
    if (file.setPermissions(kExecutableMode))
        print(QStringLiteral("✅ Made binary executable"));
    else
        print(QStringLiteral("Could not chmod: ") + file.errorString());

    const QDir directory(workingDirectory);
    // The first folder that cannot be created ends the loop: if "data" fails, "config" is not
    // tried.
    for (const char *name : {"logs", "data", "config"}) {
        const QString folder = QString::fromLatin1(name);
        if (directory.exists(folder))
            continue;
        if (!directory.mkpath(folder)) {
            print(QStringLiteral("Could not create directories: cannot create ") + directory.filePath(folder));
            return;
        }
        print(QStringLiteral("Created %1 directory").arg(folder));
    }
}

void verifyCoachExecutable(const QString &executable)
{
    const QFileInfo info(executable);
    if (!info.exists())
        throw CoachLaunchRefused(QStringLiteral("Coach executable not found: %1").arg(executable).toStdString());
    if (!info.isFile() || !info.isExecutable())
        throw CoachLaunchRefused(
            QStringLiteral("Coach executable is not an executable file: %1").arg(executable).toStdString());
    // Only the presence of a version matters here; its value is used by the launcher to pick the
    // webhook token policy.
    if (!coachVersionFor(executable))
        throw CoachLaunchRefused(
            QStringLiteral("Refusing to launch %1: its bundle has no version stamp (_internal/VERSION)")
                .arg(executable)
                .toStdString());
    const QFileInfo folder(info.absolutePath());
    const QFileInfo bundle(folder.absolutePath());
    // The folders count as well as the file, because on Unix write access to a folder lets its
    // entries be replaced whatever their own mode. The first offender is the one named.
    for (const QFileInfo &checked : {info, folder, bundle}) {
        if (writableByOthers(checked))
            throw CoachLaunchRefused(
                QStringLiteral("Refusing to launch %1: %2 is writable by group or others")
                    .arg(executable, checked.absoluteFilePath())
                    .toStdString());
    }
}

} // namespace kestrevan
