#pragma once

#include "core/errors/file_system_exception.h"

#include <QString>

#include <exception>
#include <memory>
#include <string>

namespace kestrevan {

// Another running copy of the application holds the store's lock.
class StorageLockException : public std::exception {
public:
    StorageLockException(QString box, int attempts, FileSystemException cause);

    const QString &box() const { return m_box; }
    int attempts() const { return m_attempts; }
    const FileSystemException &cause() const { return m_cause; }

    // "StorageLockException(box=kestrevan.lock, attempts=1, errno=11)"
    QString toString() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_box;
    int m_attempts;
    FileSystemException m_cause;
    std::string m_what;
};

// The single-instance lock: an exclusive flock on "kestrevan.lock" in the store's folder, held
// while this object lives (the process-wide store keeps it until the process exits). Other lock
// files (the coach install's) use it under their own name.
class SingleInstanceLock {
public:
    static constexpr char kFileName[] = "kestrevan.lock";

    // Opens (creating when missing) the lock file `fileName` in `directory` and locks it without
    // waiting. Throws StorageLockException when another process holds it, FileSystemException
    // otherwise, including when the lock's path is not a plain file: a link is refused, never
    // followed, and a fifo or device is never waited on.
    static std::unique_ptr<SingleInstanceLock> acquire(const QString &directory,
                                                       const QString &fileName = QString::fromLatin1(kFileName));

    // The exception for a failed lock request with error number `osError` on `path`: a
    // StorageLockException (its box the file's name) for "would block", the file-system error
    // itself for anything else.
    [[noreturn]] static void throwLockFailure(int osError, const QString &path);

    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    QString path() const { return m_path; }

private:
    SingleInstanceLock(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}

    int m_fd;
    QString m_path;
};

} // namespace kestrevan
