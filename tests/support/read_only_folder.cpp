/*
 * Takes write permission away from a folder and then tests the effect by creating a file in it,
 * since root writes past mode bits. Only if that probe still succeeds does the constructor set the
 * immutable flag, and a second probe decides what isReadOnly() reports. restore() undoes both
 * steps and acts once, whether a test calls it early or the destructor does.
 */
#include "read_only_folder.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrevan::test {

namespace {

bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

bool canCreateIn(const QString &path)
{
    const QByteArray probe = QFile::encodeName(path + QStringLiteral("/.write-probe"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(QString path) : m_path(std::move(path))
{
    ::chmod(QFile::encodeName(m_path).constData(), S_IRUSR | S_IXUSR);
    if (canCreateIn(m_path))
        m_immutable = setImmutable(m_path, true);
    m_readOnly = !canCreateIn(m_path);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    restore();
}

void ReadOnlyFolder::restore()
{
    if (m_restored)
        return;
    m_restored = true;
    // The flag has to go first: chmod fails on an immutable folder, which would leave it at mode
    // 0500.
    if (m_immutable)
        setImmutable(m_path, false);
    ::chmod(QFile::encodeName(m_path).constData(), S_IRWXU);
}

} // namespace kestrevan::test
