/*
 * Replaces an installed application folder with a newly downloaded one. The installed folder is
 * worked out once, at construction, and the staging, staged and old paths all derive from it.
 * prepare unpacks the archive, picks the one folder that fits the target version and leaves it at
 * stagedBundle. launch writes a shell script into the download folder and starts it detached,
 * because the folders change places only after this process has gone. A successful prepare has to
 * come before launch, since the script moves the staged bundle into place.
 */
#include "core/services/app_update/linux_folder_applier.h"

#include "core/errors/error_text.h"
#include "core/services/coach/updates/coach_plugin_cache.h"
#include "core/services/coach_install/zip_extract_task.h"
#include "core/utils/process_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrevan {

namespace {

// Just enough for a "VERSION" stamp; a larger file is no stamp.
constexpr qint64 kFolderApplierMaxVersionBytes = 256;

// Gives none when the stamp is missing, not a regular file, too large or unreadable. The size is
// tested before the file is opened, so a large file of that name is not read into memory.
std::optional<AppVersion> folderApplierStampedVersion(const QString &folder)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(LinuxFolderApplier::kVersionFile));
    const QFileInfo info(file.fileName());
    if (!info.isFile() || info.size() > kFolderApplierMaxVersionBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return AppVersion::tryParseInstalled(QString::fromUtf8(file.readAll()));
}

std::optional<QString> folderApplierInstalledFolder(const QString &executable, const QString &runningVersion)
{
    // Symbolic links are followed first, so a link such as /usr/bin/app leads to the real folder,
    // not to /usr/bin. The result is empty when the file does not exist.
    const QString resolved = QFileInfo(executable).canonicalFilePath();
    const auto running = AppVersion::tryParseInstalled(runningVersion);
    if (resolved.isEmpty() || !running)
        return std::nullopt;
    // From here on running holds a value, so a folder without a readable stamp compares unequal
    // below and is refused just like one with another version.
    const QString folder = QFileInfo(resolved).absolutePath();
    // The root folder has no parent to stage beside.
    if (folder == QLatin1String("/") || folderApplierStampedVersion(folder) != running)
        return std::nullopt;
    return folder;
}

} // namespace

LinuxFolderApplier::Inputs LinuxFolderApplier::Inputs::ofThisProcess(ProcessRunner &runner,
                                                                      const QString &runningVersion)
{
    Inputs inputs;
    inputs.executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    inputs.pid = QCoreApplication::applicationPid();
    inputs.cacheRoot = defaultCoachCacheRoot();
    inputs.runningVersion = runningVersion;
    inputs.runner = &runner;
    return inputs;
}

// The folder is computed from m_inputs, not from the parameter, which has been moved from by then.
// That relies on m_inputs being declared before m_installed in the class.
LinuxFolderApplier::LinuxFolderApplier(Inputs inputs)
    : m_inputs(std::move(inputs)),
      m_installed(folderApplierInstalledFolder(m_inputs.executable, m_inputs.runningVersion))
{
}

// prepare and launch both ask this first. An empty answer guarantees that m_installed and
// downloadDirectory() hold values, and launch dereferences the latter on the strength of it.
std::optional<QString> LinuxFolderApplier::unsupportedReason() const
{
    if (!m_installed)
        return QString::fromLatin1(kNotInstalled);
    if (m_inputs.cacheRoot.isEmpty())
        return QString::fromLatin1(kNoHome);
    return std::nullopt;
}

std::optional<QString> LinuxFolderApplier::downloadDirectory() const
{
    if (m_inputs.cacheRoot.isEmpty())
        return std::nullopt;
    return m_inputs.cacheRoot + QStringLiteral("/Kestrevan/update");
}

QString LinuxFolderApplier::folderName() const
{
    return m_installed ? QFileInfo(*m_installed).fileName() : QString();
}

QString LinuxFolderApplier::executableName() const
{
    return QFileInfo(m_inputs.executable).fileName();
}

// For /opt/Kestrevan this is /opt/.Kestrevan.update, and stagedBundle is
// /opt/.Kestrevan.update/Kestrevan.
QString LinuxFolderApplier::stagingDir() const
{
    if (!m_installed)
        return {};
    return QFileInfo(*m_installed).absolutePath() + QStringLiteral("/.") + folderName() + QStringLiteral(".update");
}

QString LinuxFolderApplier::stagedBundle() const
{
    return m_installed ? stagingDir() + QLatin1Char('/') + folderName() : QString();
}

// helperScript appends the same suffix itself for its OLD variable, so the two have to change
// together.
QString LinuxFolderApplier::oldBundle() const
{
    return m_installed ? *m_installed + QStringLiteral(".old") : QString();
}

std::optional<QString> LinuxFolderApplier::findStagedFolder(const QString &unpacked, const AppVersion &target) const
{
    std::optional<QString> found;
    // Looks one level deep only, hidden folders included. Links to folders are listed too, which
    // is why the loop has to filter them out.
    const auto entries = QDir(unpacked).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        // isFile follows links, so the separate isSymLink tests are needed to accept only a real
        // folder with a real executable in it.
        const QFileInfo executable(entry.absoluteFilePath() + QLatin1Char('/') + executableName());
        if (entry.isSymLink() || !executable.isFile() || executable.isSymLink())
            continue;
        if (folderApplierStampedVersion(entry.absoluteFilePath()) != target)
            continue;
        if (found)
            return std::nullopt; // two candidates: which one was meant is anyone's guess
        found = entry.absoluteFilePath();
    }
    return found;
}

void LinuxFolderApplier::prepare(const QString &file, const AppVersion &target, QObject *context, PrepareDone done)
{
    // Queued, so a refusal reaches the caller only after prepare has returned, and is dropped when
    // the context has been destroyed by then.
    const auto answer = [context, done](ApplyOutcome outcome) {
        QPointer<QObject> guard(context);
        QMetaObject::invokeMethod(
            context, [guard, done, outcome] { if (guard) done(outcome); }, Qt::QueuedConnection);
    };
    if (const auto reason = unsupportedReason())
        return answer(ApplyOutcome::failure(*reason));

    const QString staging = stagingDir();
    // Clears what an earlier attempt left behind. A leftover staged bundle would make the rename
    // further down fail, because its destination would already exist.
    deleteDirQuietly(staging);
    if (!QDir().mkpath(staging))
        return answer(ApplyOutcome::failure(QStringLiteral("staging failed: cannot create ") + staging));
    // The extractor empties and owns this folder; the staged one is moved out of it.
    const QString unpacked = staging + QStringLiteral("/.unpacked");
    // The callback uses this object, so the applier has to stay alive until the extraction has
    // answered.
    extractZipInBackground(
        unpacked, file, m_inputs.limits, context,
        [this, unpacked, staging, target, done](const ZipExtractResult &, const std::exception_ptr &error) {
            // Each failure after the extraction removes the whole staging folder before answering,
            // so no partly prepared bundle stays beside the installed one.
            const auto fail = [&](const QString &text) {
                deleteDirQuietly(staging);
                done(ApplyOutcome::failure(text));
            };
            if (error)
                return fail(QStringLiteral("staging failed: ") + errorText(error));
            const auto folder = findStagedFolder(unpacked, target);
            if (!folder)
                return fail(QString::fromLatin1(kNoFolderInUpdate));
            // The bundle takes the installed folder's name whatever the archive called it:
            // .unpacked/Kestrevan-2 becomes .Kestrevan.update/Kestrevan when the installed folder
            // is Kestrevan.
            if (!QDir().rename(*folder, stagedBundle()))
                return fail(QStringLiteral("staging failed: cannot move ") + *folder + QStringLiteral(" to ") +
                            stagedBundle());
            deleteDirQuietly(unpacked);
            done(ApplyOutcome::success());
        });
}

QString LinuxFolderApplier::helperScript() const
{
    const QString target = m_installed.value_or(QString());
    const QString log = downloadDirectory().value_or(QString()) + QLatin1Char('/') + QLatin1String(kLogName);
    // The two quoted pieces touch, so the shell joins them into one word. $TARGET is expanded when
    // start_app runs, so the same function starts the new bundle or the restored old one,
    // whichever is in place.
    const QString executable = QStringLiteral("\"$TARGET/\"") + shQuote(executableName());
    // kill -0 sends no signal and only tests that the process exists. The wait gives up after 600
    // sleeps of 0.5 s, about five minutes, before any bundle has been moved. OLD is deleted before
    // the first mv because mv would otherwise put TARGET inside an existing OLD folder. The old
    // bundle is kept until start_app has seen the new one alive after 2 s; until then a failure
    // can still move it back.
    const QStringList lines{
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("# Written by Kestrevan's in-app updater (BinaryUpdateService)."),
        QStringLiteral("PID=") + QString::number(m_inputs.pid),
        QStringLiteral("TARGET=") + shQuote(target),
        QStringLiteral("STAGED=") + shQuote(stagedBundle()),
        QStringLiteral("STAGING_DIR=") + shQuote(stagingDir()),
        QStringLiteral("OLD=") + shQuote(target + QStringLiteral(".old")),
        QStringLiteral("exec >>") + shQuote(log) + QStringLiteral(" 2>&1"),
        QStringLiteral("echo \"apply-update start $(date)\""),
        // Starts the installed executable in a session of its own; it must still run 2 s later.
        QStringLiteral("start_app() {"),
        QStringLiteral("  [ -x ") + executable + QStringLiteral(" ] || { echo \"no executable to start\"; return 1; }"),
        QStringLiteral("  setsid ") + executable + QStringLiteral(" >/dev/null 2>&1 </dev/null &"),
        QStringLiteral("  APP_PID=$!"),
        QStringLiteral("  sleep 2"),
        QStringLiteral("  kill -0 \"$APP_PID\" 2>/dev/null"),
        QStringLiteral("}"),
        QStringLiteral("i=0"),
        QStringLiteral("while kill -0 \"$PID\" 2>/dev/null; do"),
        QStringLiteral("  i=$((i+1))"),
        QStringLiteral("  if [ \"$i\" -gt 600 ]; then echo \"app did not exit; aborting\"; rm -rf \"$STAGING_DIR\"; "
                       "exit 1; fi"),
        QStringLiteral("  sleep 0.5"),
        QStringLiteral("done"),
        QStringLiteral("rm -rf \"$OLD\""),
        QStringLiteral("if ! mv \"$TARGET\" \"$OLD\"; then"),
        QStringLiteral("  echo \"could not move the old bundle aside\"; rm -rf \"$STAGING_DIR\"; start_app; exit 1"),
        QStringLiteral("fi"),
        QStringLiteral("if ! mv \"$STAGED\" \"$TARGET\"; then"),
        QStringLiteral("  echo \"swap failed; restoring\""),
        QStringLiteral("  [ -e \"$TARGET\" ] || mv \"$OLD\" \"$TARGET\""),
        QStringLiteral("  rm -rf \"$STAGING_DIR\"; start_app; exit 1"),
        QStringLiteral("fi"),
        QStringLiteral("if ! start_app; then"),
        QStringLiteral("  echo \"new bundle did not launch; restoring\""),
        QStringLiteral("  rm -rf \"$TARGET\"; mv \"$OLD\" \"$TARGET\"; rm -rf \"$STAGING_DIR\"; start_app; exit 1"),
        QStringLiteral("fi"),
        QStringLiteral("rm -rf \"$OLD\" \"$STAGING_DIR\""),
        QStringLiteral("echo \"apply-update done $(date)\""),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

ApplyOutcome LinuxFolderApplier::launch()
{
    if (const auto reason = unsupportedReason())
        return ApplyOutcome::failure(*reason);
    // Also discards the prepared bundle, so another attempt has to begin with prepare again.
    const auto fail = [this](const QString &error) {
        deleteDirQuietly(stagingDir());
        return ApplyOutcome::failure(QStringLiteral("could not start the update helper: ") + error);
    };
    const QString folder = *downloadDirectory();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create ") + folder);
    const QString script = folder + QLatin1Char('/') + QLatin1String(kScriptName);

    // Written whole to a private sibling, then renamed over whatever was there.
    QTemporaryFile temporary(script + QStringLiteral(".XXXXXX"));
    // While this is on, each early return below deletes the partly written script.
    temporary.setAutoRemove(true);
    if (!temporary.open())
        return fail(temporary.errorString());
    const QByteArray content = helperScript().toUtf8();
    // The flush pushes Qt's buffer out now, so a write error such as a full disk shows up before
    // the old script is replaced.
    if (!temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
        temporary.write(content) != content.size() || !temporary.flush())
        return fail(temporary.errorString());
    // QFile::rename refuses an existing destination, whereas the C library call replaces it in one
    // step on Linux. The temporary file lies in the same folder, so the rename stays within one
    // file system.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(script).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // The file now lives under the script's name, so there is nothing left to remove under the
    // temporary one.
    temporary.setAutoRemove(false);

    if (!m_inputs.runner)
        return fail(QStringLiteral("no process runner"));
    // Success means only that the helper has started. The swap waits for this process to exit, so
    // the caller has to quit soon, within the script's five minutes.
    if (const auto error = m_inputs.runner->startDetached(QStringLiteral("/bin/sh"), {script}))
        return fail(*error);
    return ApplyOutcome::success();
}

} // namespace kestrevan
