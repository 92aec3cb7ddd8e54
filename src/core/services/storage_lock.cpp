#include "core/services/storage_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrevan {

StorageLockException::StorageLockException(QString box, int attempts, FileSystemException cause)
    : m_box(std::move(box)), m_attempts(attempts), m_cause(std::move(cause))
{
    m_what = toString().toStdString();
}

QString StorageLockException::toString() const
{
    const auto code = m_cause.osErrorCode();
    return QStringLiteral("StorageLockException(box=") + m_box + QStringLiteral(", attempts=") +
           QString::number(m_attempts) + QStringLiteral(", errno=") +
           (code ? QString::number(*code) : QStringLiteral("null")) + QLatin1Char(')');
}

void SingleInstanceLock::throwLockFailure(int osError, const QString &path)
{
    FileSystemException cause(QStringLiteral("Cannot lock file"), path, osError);
    if (osError == EWOULDBLOCK)
        throw StorageLockException(QFileInfo(path).fileName(), 1, std::move(cause));
    throw cause;
}

namespace {

// Why the lock at `path` could not be opened: a clearer word when the entry is not a plain file.
QString openFailure(const QByteArray &native)
{
    struct stat info {};
    if (::lstat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return S_ISLNK(info.st_mode) ? QStringLiteral("Lock file is a symbolic link")
                                     : QStringLiteral("Lock file is not a regular file");
    return QStringLiteral("Cannot open file");
}

} // namespace

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::acquire(const QString &directory, const QString &fileName)
{
    const QString path = QDir(directory).filePath(fileName);
    const QByteArray native = QFile::encodeName(path);
    // Never through a link (it would create or lock its target), never waiting on a fifo, and
    // never truncating: the lock's content is not ours to clear.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        throw FileSystemException(openFailure(native), path, error);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw FileSystemException(QStringLiteral("Lock file is not a regular file"), path);
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        throwLockFailure(error, path);
    }
    return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd, path));
}

SingleInstanceLock::~SingleInstanceLock()
{
    ::close(m_fd); // the kernel drops the lock with the last descriptor
}

} // namespace kestrevan
