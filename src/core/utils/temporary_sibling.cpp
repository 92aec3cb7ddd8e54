#include "core/utils/temporary_sibling.h"

#include "core/errors/file_system_exception.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace kestrevan {

namespace {

QByteArray siblingNativePath(const QString &path)
{
    return QFile::encodeName(path);
}

QString temporarySiblingName(const QString &path)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))]);
    return path + QLatin1Char('.') + suffix;
}

} // namespace

TemporarySibling::TemporarySibling(QString target) : m_target(std::move(target))
{
    for (int attempt = 0; attempt < 16 && m_fd.get() < 0; ++attempt) {
        m_path = temporarySiblingName(m_target);
        m_fd.reset(::open(siblingNativePath(m_path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (m_fd.get() < 0 && errno != EEXIST)
            break;
    }
    if (m_fd.get() < 0)
        throw FileSystemException(QStringLiteral("Cannot write file"), m_target, errno);
}

TemporarySibling::~TemporarySibling()
{
    m_fd.reset();
    if (!m_renamed)
        ::unlink(siblingNativePath(m_path).constData());
}

void TemporarySibling::write(const QByteArray &content)
{
    // The mode given at creation is narrowed by the umask only; make it exactly owner-only.
    if (::fchmod(m_fd.get(), S_IRUSR | S_IWUSR) != 0)
        throw FileSystemException(QStringLiteral("Cannot restrict file permissions"), m_target, errno);
    qint64 written = 0;
    while (written < content.size()) {
        const ssize_t n =
            ::write(m_fd.get(), content.constData() + written, size_t(content.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileSystemException(QStringLiteral("Cannot write file"), m_target, errno);
        written += n;
    }
    if (::fsync(m_fd.get()) != 0)
        throw FileSystemException(QStringLiteral("Cannot write file"), m_target, errno);
}

void TemporarySibling::replace()
{
    // rename(2) replaces the entry at the target itself: a link there is replaced, never followed.
    if (::rename(siblingNativePath(m_path).constData(), siblingNativePath(m_target).constData()) != 0)
        throw FileSystemException(QStringLiteral("Cannot replace file"), m_target, errno);
    m_renamed = true;
}

} // namespace kestrevan
