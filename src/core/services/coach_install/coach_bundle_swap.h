#pragma once

#include "core/utils/clock.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

class QObject;

namespace kestrevan {

// A new coach bundle is extracted into `staging`, a sibling of the live `current` bundle, and
// swapped in by renames; the replaced bundle waits in `previous` until the caller drops it.
struct CoachSwapPaths {
    QString current;
    QString staging;
    QString previous;

    // The coach updater's set under the bundle root: "kestrevan-coach-linux", ".staging", ".previous".
    static CoachSwapPaths forPlatform(const QString &bundleRoot);
};

struct SwapResult {
    bool ok = false;
    std::optional<QString> message; // why it failed; holds no user path
    bool canRollback = false;       // a previous bundle exists to go back to
    bool currentIntact = false;     // after a failure: a usable bundle is in current
};

// The old previous folder could not be removed; nothing was moved.
class SwapPreparationError : public std::runtime_error {
public:
    explicit SwapPreparationError(const QString &message);
    const QString &message() const { return m_message; }
    // "_SwapPreparationError: " + message
    QString toString() const;

private:
    QString m_message;
};

struct SwapOptions {
    // The steps that touch the disk; a test's fault hook answers an errno to make one fail.
    enum class Step { deletePrevious, renameCurrentToPrevious, renameStagingToCurrent, restorePrevious };
    std::function<std::optional<int>(Step)> faultForTesting;
    Clock *clock = nullptr; // the project clock when null
};

// The restore after a broken swap is retried on these errors (a busy or briefly locked folder)...
bool isRetriedRestoreError(int osErrorCode);
// ...after these waits, and is final after the last.
inline constexpr std::chrono::milliseconds kRestoreRetryDelays[] = {
    std::chrono::milliseconds{200}, std::chrono::milliseconds{400}, std::chrono::milliseconds{800},
    std::chrono::milliseconds{1600}};

// Drops the old previous, moves current to previous and staging to current. On a failure part-way
// it puts previous back (with retries on the clock). `done` runs once, on a later turn of
// `context`'s event loop, and not at all when `context` goes first; the swap never throws. The
// delete and the renames run on a worker (the fault hook is asked there), the restore on the
// calling thread.
void swapStagingIntoCurrent(const CoachSwapPaths &paths, QObject *context, std::function<void(SwapResult)> done,
                            const SwapOptions &options = {});

// Moves current aside to current + ".failed" (replacing an older one) and previous back to
// current. True when previous is current again.
bool rollbackSwap(const CoachSwapPaths &paths);

// At start-up, repairs a swap a crash interrupted: with no current, a complete staging becomes
// current, else previous does. A staging without its executable and VERSION is half-extracted and
// is deleted rather than promoted. True when a bundle was put back into current.
bool finishInterruptedSwap(const CoachSwapPaths &paths);

// "Kestrevan Coach/_internal/VERSION" and "Kestrevan Coach/_internal/config.json" of a bundle folder.
QString coachVersionFilePathFor(const QString &bundleFolder);
QString configJsonPathFor(const QString &bundleFolder);

// The coach's own settings, carried byte for byte from the old bundle into the new one.
std::optional<QByteArray> snapshotConfigJson(const QString &bundleFolder);
void restoreConfigJson(const QString &bundleFolder, const std::optional<QByteArray> &bytes);

// "swap: FileSystemException (errno 13)" for a file-system error (no message, no path), else
// "swap: " + the redacted error text.
QString describeSwapError(const std::exception_ptr &error);
// Home folders in `text` become "~" (and Windows profiles "%USERPROFILE%").
QString redactUserPaths(const QString &text);

} // namespace kestrevan
