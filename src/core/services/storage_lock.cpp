#include "core/services/storage_lock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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
        throw StorageLockException(QString::fromLatin1(kFileName), 1, std::move(cause));
    throw cause;
}

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::acquire(const QString &directory)
{
    const QString path = QDir(directory).filePath(QString::fromLatin1(kFileName));
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw FileSystemException(QStringLiteral("Cannot open file"), path, errno);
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
