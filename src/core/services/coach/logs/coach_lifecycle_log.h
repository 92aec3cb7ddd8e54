#pragma once

#include "core/utils/serial_writer.h"

#include <QFuture>
#include <QString>

#include <chrono>
#include <functional>

class QObject;

namespace kestrevan {

// The coach's lifecycle log: installs, updates, failed starts and quits, appended to
// "app_errors.log" in the application-support directory, the file the uncaught-error log writes
// too. It survives launches; past 1 MiB the file moves to "app_errors.log.1" before the next entry,
// so the entry that crossed the limit stays whole in the older file. Entries are secret-redacted,
// because the file goes out with support requests, and the file is its owner's alone.
class CoachLifecycleLog {
public:
    static constexpr char kFileName[] = "app_errors.log";
    static constexpr char kRotatedFileName[] = "app_errors.log.1";
    static constexpr qint64 kRotationThreshold = 1024 * 1024;

    using DirectoryProvider = std::function<QString()>;

    // `directory` is asked at each write, on the writer thread; the application-support directory
    // by default.
    explicit CoachLifecycleLog(DirectoryProvider directory = {});
    // Waits for the entries already recorded.
    ~CoachLifecycleLog();
    CoachLifecycleLog(const CoachLifecycleLog &) = delete;
    CoachLifecycleLog &operator=(const CoachLifecycleLog &) = delete;

    static CoachLifecycleLog &instance();

    // Prints "[tag] message" and queues the entry "[" local ISO time "] [" tag "] " message "\n".
    // Returns at once; entries reach the file in call order, one whole entry at a time. A failed
    // write prints "[CoachLifecycleLog] write failed: …" and later entries still try.
    void record(const QString &message, const QString &tag = QStringLiteral("coach"));

    // Finishes once every entry recorded so far is in the file.
    QFuture<void> flush() const;

    // Calls `done` on `context`'s thread once, with true when every entry recorded so far was
    // written within `limit` on the project clock, false when `limit` passed first. Nothing is
    // called if `context` goes first. For the quit sequence, which must not wait on a stuck disk.
    void flushWithin(std::chrono::milliseconds limit, QObject *context, std::function<void(bool flushed)> done) const;

private:
    void append(const QString &entry) const;

    DirectoryProvider m_directory;
    SerialWriter m_writer;
};

} // namespace kestrevan
