/*
 * Replaces an installed bundle folder by a staged one and can undo it. The state is on disk, in
 * three sibling folders: staging becomes current while the old current becomes previous.
 * swapStagingIntoCurrent() checks staging, runs the renames on a worker and passes the outcome to
 * concludeSwap(), which brings previous back if current is left missing. finishInterruptedSwap()
 * repairs what a crash left between the renames, and rollbackSwap() goes back on request. The
 * coach's settings file is read before a swap and written back after it by the caller.
 */
#include "core/services/coach_install/coach_bundle_swap.h"

#include "core/errors/error_text.h"
#include "core/errors/file_system_exception.h"
#include "core/services/coach/launch/coach_launch.h"
#include "core/utils/future_result.h"
#include "core/utils/timer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtConcurrent>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace kestrevan {

namespace {

using Step = SwapOptions::Step;

// A larger file is treated as if there were none: snapshotConfigJson() returns nothing, and the
// new bundle keeps the file it came with.
constexpr qint64 kMaxConfigJsonBytes = 16 * 1024 * 1024;

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Follows links, so a link whose target is missing counts as absent.
bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

void printLine(const QString &line)
{
    qInfo().noquote() << line;
}

// Throws before the real operation starts, so a test sees the folders exactly as a failed system
// call would leave them.
void injectFault(const SwapOptions &options, Step step)
{
    if (!options.faultForTesting)
        return;
    if (const auto error = options.faultForTesting(step))
        throw FileSystemException(QStringLiteral("Injected failure"), QString(), *error);
}

// rename(2) does not replace a folder that has content, so callers must clear the target first.
void renameFolder(const QString &from, const QString &to, const SwapOptions &options, Step step)
{
    injectFault(options, step);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw FileSystemException(QStringLiteral("Cannot rename to '%1'").arg(to), from, errno);
}

// A folder that is already gone counts as deleted.
void deleteFolder(const QString &path, const SwapOptions &options, Step step)
{
    injectFault(options, step);
    if (!QDir(path).removeRecursively())
        throw FileSystemException(QStringLiteral("Cannot delete directory"), path);
}

QString pathStates(const CoachSwapPaths &paths)
{
    return QStringLiteral("current=%1, staging=%2, previous=%3")
        .arg(boolText(exists(paths.current)), boolText(exists(paths.staging)), boolText(exists(paths.previous)));
}

// Leaves by exception at the first failed step and repairs nothing itself; concludeSwap() works
// out from the folders on disk how far it came.
void swapPosix(const CoachSwapPaths &paths, const SwapOptions &options)
{
    if (exists(paths.previous)) {
        printLine(QStringLiteral("[Swap] _swapPosix: deleting old previous (%1)").arg(redactUserPaths(paths.previous)));
        try {
            deleteFolder(paths.previous, options, Step::deletePrevious);
        } catch (const std::exception &error) {
            // A type of its own, because previous may now be half deleted and must not be used for
            // a rollback, while current has not been touched.
            throw SwapPreparationError(
                QStringLiteral("failed to clear old previous/ before swap (filesystem may be in inconsistent state): ") +
                redactUserPaths(QString::fromUtf8(error.what())));
        }
    } else {
        printLine(QStringLiteral("[Swap] _swapPosix: no old previous to delete"));
    }
    if (exists(paths.current)) {
        printLine(QStringLiteral("[Swap] _swapPosix: renaming current → previous (%1 → %2)")
                  .arg(redactUserPaths(paths.current), redactUserPaths(paths.previous)));
        // From here until the next rename there is no current folder. A crash in this gap is what
        // finishInterruptedSwap() looks for.
        renameFolder(paths.current, paths.previous, options, Step::renameCurrentToPrevious);
        printLine(QStringLiteral("[Swap] _swapPosix: rename done; previous now exists=") + boolText(exists(paths.previous)));
    } else {
        printLine(QStringLiteral("[Swap] _swapPosix: ⚠ current did not exist — no rollback insurance will be created"));
    }
    printLine(QStringLiteral("[Swap] _swapPosix: renaming staging → current (%1 → %2)")
              .arg(redactUserPaths(paths.staging), redactUserPaths(paths.current)));
    // If this fails after the rename above, current is missing and previous holds the old bundle.
    // On a first install there is no previous, so nothing can be restored.
    renameFolder(paths.staging, paths.current, options, Step::renameStagingToCurrent);
    printLine(QStringLiteral("[Swap] _swapPosix: complete — current exists=%1, previous exists=%2")
              .arg(boolText(exists(paths.current)), boolText(exists(paths.previous))));
}

bool stagingIsEmpty(const QString &staging)
{
    // Links are listed, not followed; an unreadable folder counts as empty.
    const QDir dir(staging);
    if (!dir.isReadable())
        return true;
    // Hidden and system entries count too, so a folder holding just a dot file or a broken link is
    // not empty.
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// The restore of previous into current, retried on a busy folder. Finishes with whether it worked.
struct Restore : std::enable_shared_from_this<Restore> {
    CoachSwapPaths paths;
    SwapOptions options;
    Clock *clock;
    QPointer<QObject> context;
    std::function<void(bool restored)> finished;
    // Also the index of the next delay: with n delays there are at most n + 1 attempts.
    int retries = 0;

    void attempt()
    {
        try {
            renameFolder(paths.previous, paths.current, options, Step::restorePrevious);
            printLine(QStringLiteral("[Swap] auto-recovered: previous → current"));
            return finished(true);
        } catch (const FileSystemException &error) {
            const std::optional<int> code = error.osErrorCode();
            // Other errors, and a busy folder once the delays are used up, fall through to the
            // failure below.
            if (code && isRetriedRestoreError(*code) && retries < int(std::size(kRestoreRetryDelays))) {
                const auto delay = kRestoreRetryDelays[retries++];
                // The timer's callback holds the object; the pointer in concludeSwap() is gone by
                // the time it fires.
                auto self = shared_from_this();
                Timer::singleShot(*clock, delay, context, [self] { self->attempt(); });
                return;
            }
            printLine(QStringLiteral("[Swap] auto-recovery FAILED: ") + redactUserPaths(error.toString()));
        } catch (const std::exception &error) {
            printLine(QStringLiteral("[Swap] auto-recovery FAILED: ") + redactUserPaths(QString::fromUtf8(error.what())));
        }
        finished(false);
    }
};

// Queued even when the result is known at once, so `done` does not run inside the caller's own
// call. If the context is destroyed first, Qt drops the call.
void deliverLater(QObject *context, std::function<void(SwapResult)> done, SwapResult result)
{
    QMetaObject::invokeMethod(
        context, [done = std::move(done), result = std::move(result)] { done(result); }, Qt::QueuedConnection);
}

// Takes one of four ways out: success, failed preparation, failure with the old bundle in place,
// or failure without it. The caller gets one result for each.
void concludeSwap(const CoachSwapPaths &paths, const SwapOptions &options, QObject *context,
                  const std::function<void(SwapResult)> &done, const std::exception_ptr &error)
{
    if (!error) {
        const bool canRollback = exists(paths.previous);
        printLine(QStringLiteral("[Swap] EXIT success: %1 (canRollback=%2)").arg(pathStates(paths), boolText(canRollback)));
        return done({true, std::nullopt, canRollback, false});
    }
    try {
        std::rethrow_exception(error);
    } catch (const SwapPreparationError &preparation) {
        printLine(QStringLiteral("[Swap] EXIT preparation-failed: ") + preparation.message());
        // Rollback is reported as impossible even if previous still exists, because part of it may
        // have been deleted.
        return done({false, QStringLiteral("swap preparation failed (rollback unsafe): ") + preparation.message(), false,
                     exists(paths.current)});
    } catch (...) {
    }
    printLine(QStringLiteral("[Swap] EXIT error: ") + redactUserPaths(errorText(error)));
    const QString description = describeSwapError(error);
    // "Restored" means that a bundle stands at current again, also when the first rename failed
    // and it never left. Otherwise the result says whether previous is still there for a later
    // rollback.
    auto finish = [paths, description, done](bool restored) {
        if (restored)
            return done({false,
                         QStringLiteral("swap failed mid-way but auto-recovered to previous version: ") + description,
                         false, true});
        done({false, QStringLiteral("swap failed: ") + description, exists(paths.previous), false});
    };
    // Just this pair of states means that the old bundle was moved away and the new one did not
    // arrive.
    if (!exists(paths.current) && exists(paths.previous)) {
        auto restore = std::make_shared<Restore>();
        restore->paths = paths;
        restore->options = options;
        restore->clock = options.clock ? options.clock : &Clock::instance();
        restore->context = context;
        restore->finished = finish;
        return restore->attempt();
    }
    // Current never left (or there is nothing to go back to).
    finish(exists(paths.current));
}

} // namespace

// Staging and previous differ from current by a suffix in the same folder, which normally keeps
// the renames on one file system and therefore quick.
CoachSwapPaths CoachSwapPaths::forPlatform(const QString &bundleRoot)
{
    const QString current = bundleRoot + QLatin1Char('/') + QLatin1String(coach_bundle::kBundleName);
    return {current, current + QStringLiteral(".staging"), current + QStringLiteral(".previous")};
}

SwapPreparationError::SwapPreparationError(const QString &message)
    : std::runtime_error(("_SwapPreparationError: " + message).toStdString()), m_message(message)
{
}

QString SwapPreparationError::toString() const
{
    return QStringLiteral("_SwapPreparationError: ") + m_message;
}

// These errors can pass when another process lets go of the folder or the executable. One such as
// ENOENT will not, so the restore gives up at once.
bool isRetriedRestoreError(int osErrorCode)
{
    return osErrorCode == EBUSY || osErrorCode == ETXTBSY || osErrorCode == EACCES;
}

void swapStagingIntoCurrent(const CoachSwapPaths &paths, QObject *context, std::function<void(SwapResult)> done,
                            const SwapOptions &options)
{
    printLine(QStringLiteral("[Swap] ENTER: ") + pathStates(paths));
    // Both checks on staging come before any change to current, so a failed extraction cannot cost
    // the installed bundle.
    if (!exists(paths.staging)) {
        printLine(QStringLiteral("[Swap] FAIL: staging missing"));
        return deliverLater(context, std::move(done),
                            {false, QStringLiteral("staging directory missing — Phase 2 must run first"), false, false});
    }
    if (stagingIsEmpty(paths.staging)) {
        printLine(QStringLiteral("[Swap] FAIL: staging empty"));
        return deliverLater(
            context, std::move(done),
            {false, QStringLiteral("staging directory is empty — extraction must have failed"), false, false});
    }

    // Deleting an old bundle can take a while: the renames and the delete run on a worker.
    onFutureResult(
        QtConcurrent::run([paths, options]() -> std::exception_ptr {
            // The exception travels back as a value with its type intact, which concludeSwap()
            // needs to tell a SwapPreparationError from the rest.
            try {
                swapPosix(paths, options);
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        }),
        context,
        [paths, options, context, done = std::move(done)](const std::exception_ptr &error) {
            concludeSwap(paths, options, context, done, error);
        });
}

// Returns false when there is no previous bundle or a step failed. It runs on the calling thread
// and, unlike the swap, does not retry.
bool rollbackSwap(const CoachSwapPaths &paths)
{
    if (!exists(paths.previous))
        return false;
    try {
        const SwapOptions none;
        if (exists(paths.current)) {
            const QString failed = paths.current + QStringLiteral(".failed");
            // The rejected bundle is set aside rather than deleted. One from an earlier rollback
            // has to go first, or the rename would find its target filled.
            if (exists(failed))
                deleteFolder(failed, none, Step::deletePrevious);
            renameFolder(paths.current, failed, none, Step::renameCurrentToPrevious);
        }
        renameFolder(paths.previous, paths.current, none, Step::restorePrevious);
        return true;
    } catch (...) {
        return false;
    }
}

// Returns true only if it moved a folder into current. False covers both a current that was there
// all along and one that could not be brought back.
bool finishInterruptedSwap(const CoachSwapPaths &paths)
{
    const bool hadStaging = exists(paths.staging);
    const bool hadPrevious = exists(paths.previous);
    if (exists(paths.current))
        return false;
    if (hadStaging) {
        // A crash during extraction leaves a staging folder that must never run.
        const bool complete = QFileInfo(coach_bundle::executableIn(paths.staging)).isFile() &&
                              readBundledCoachVersion(paths.staging).has_value();
        // After a crash between the two renames both staging and previous exist, and the new
        // bundle wins. If this rename fails, the staging folder is kept and previous is tried.
        if (complete && ::rename(QFile::encodeName(paths.staging).constData(),
                                 QFile::encodeName(paths.current).constData()) == 0)
            return true;
        if (!complete)
            QDir(paths.staging).removeRecursively();
    }
    if (hadPrevious && !exists(paths.current) &&
        ::rename(QFile::encodeName(paths.previous).constData(), QFile::encodeName(paths.current).constData()) == 0)
        return true;
    return false;
}

QString coachVersionFilePathFor(const QString &bundleFolder)
{
    return bundleFolder + QLatin1Char('/') + QLatin1String(coach_bundle::kCoachFolderName) +
           QStringLiteral("/_internal/VERSION");
}

QString configJsonPathFor(const QString &bundleFolder)
{
    return bundleFolder + QLatin1Char('/') + QLatin1String(coach_bundle::kCoachFolderName) +
           QStringLiteral("/_internal/config.json");
}

// Nothing is returned for a file that is missing, unreadable or too large. An empty file is a
// value of its own and is written back as empty.
std::optional<QByteArray> snapshotConfigJson(const QString &bundleFolder)
{
    QFile file(configJsonPathFor(bundleFolder));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxConfigJsonBytes)
        return std::nullopt;
    return file.readAll();
}

// Does its best and reports no failure: if the settings cannot be written, the install goes on
// with the file of the new bundle.
void restoreConfigJson(const QString &bundleFolder, const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return;
    const QString path = configJsonPathFor(bundleFolder);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    // Through a sibling and a rename: the coach never reads half a file.
    QSaveFile file(path);
    // Without commit() QSaveFile throws its temporary file away, so a short write leaves the
    // existing settings as they were.
    if (file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size())
        file.commit();
}

// For a file error just the number is given, as in "swap: FileSystemException (errno 16)", which
// keeps folder names out of the text; other messages are redacted.
QString describeSwapError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FileSystemException &fileSystem) {
        QString text = QStringLiteral("swap: FileSystemException");
        if (fileSystem.osErrorCode())
            text += QStringLiteral(" (errno %1)").arg(*fileSystem.osErrorCode());
        return text;
    } catch (...) {
        return QStringLiteral("swap: ") + redactUserPaths(errorText(error));
    }
}

QString redactUserPaths(const QString &text)
{
    // A Windows name may contain spaces, so this match runs on to a slash, a quote or a line end;
    // the one for /home and /Users also stops at white space.
    static const QRegularExpression windowsProfile(QStringLiteral(R"([A-Za-z]:[\\/]+Users[\\/]+[^\\/"'\r\n]+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression home(QStringLiteral(R"(/(?:Users|home)/[^/\s"']+)"));
    QString result = text;
    // Must come first: in C:/Users/me/App the second pattern would match /Users/me and leave
    // "C:~/App", whereas this one gives "%USERPROFILE%/App".
    result.replace(windowsProfile, QStringLiteral("%USERPROFILE%"));
    result.replace(home, QStringLiteral("~"));
    return result;
}

} // namespace kestrevan
