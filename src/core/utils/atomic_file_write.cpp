/*
 * Replaces a file in one step by filling a fresh sibling and renaming it over the target. A run
 * creates the sibling, writes and syncs it, calls the optional hook and then renames. An exception
 * on the way unwinds through the sibling's destructor, which unlinks it, so the target keeps its
 * old content. The sibling sits in the target's own directory because rename(2) works only within
 * one file system. A killed process runs no destructor, so a separate sweep deletes such leftovers
 * by their name pattern.
 */
#include "core/utils/atomic_file_write.h"

#include "core/errors/file_system_exception.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrevan {

namespace {

// Temporary siblings are named like QSaveFile names them ("<file>.XXXXXX"), which the boxes used
// before, so one rule finds the leftovers of both.
QString randomSiblingName(const QString &path)
{
    // Must stay within the character class of the pattern in removeStaleTemporarySiblings, or
    // leftovers would no longer be recognised.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    // The array's size counts the closing NUL, hence the minus one: bounded(62) yields indexes 0
    // to 61.
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))]);
    return path + QLatin1Char('.') + suffix;
}

// A new temporary sibling of the target, owner-only; removed again unless it was renamed into place.
class AtomicSibling {
public:
    explicit AtomicSibling(const AtomicFileWrite &write) : m_write(write)
    {
        // Only a name collision is worth another try with a new name; a missing directory, for
        // example, would fail the same way again. When this constructor throws, the destructor
        // does not run, so a colliding file that belongs to someone else is not unlinked.
        for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
            m_path = randomSiblingName(write.target);
            m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            fail("Cannot write");
    }
    ~AtomicSibling()
    {
        closeDescriptor();
        if (!m_renamed)
            ::unlink(QFile::encodeName(m_path).constData());
    }
    AtomicSibling(const AtomicSibling &) = delete;
    AtomicSibling &operator=(const AtomicSibling &) = delete;

    void write()
    {
        // The mode given at creation is narrowed by the umask only; make it exactly owner-only.
        if (::fchmod(m_fd, S_IRUSR | S_IWUSR) != 0)
            fail("Cannot restrict permissions of");
        const QByteArray &content = m_write.content;
        qint64 written = 0;
        // write(2) may take fewer bytes than it was offered, so each round goes on from what has
        // been written so far.
        while (written < content.size()) {
            const ssize_t n = ::write(m_fd, content.constData() + written, size_t(content.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                fail("Cannot write");
            written += n;
        }
        // Stamped after the last write, which would itself move the modification time, and before
        // the sync, so the stamp is synced too.
        if (m_write.modified.isValid()) {
            const qint64 ms = m_write.modified.toMSecsSinceEpoch();
            const struct timespec times[2] = {{ms / 1000, (ms % 1000) * 1000000}, {ms / 1000, (ms % 1000) * 1000000}};
            if (::futimens(m_fd, times) != 0)
                fail("Cannot stamp");
        }
        // The content has to reach the disk before the rename, or a power loss could leave the
        // target's name on an incomplete file.
        if (::fsync(m_fd) != 0)
            fail("Cannot write");
    }

    // rename(2) replaces the entry at the target itself: a link there is replaced, never followed.
    void replace()
    {
        if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_write.target).constData()) != 0)
            fail("Cannot replace");
        // From here on the temporary name is gone and the destructor must leave it alone.
        m_renamed = true;
    }

private:
    [[noreturn]] void fail(const char *action) const
    {
        // Saved first, because building the message may overwrite errno.
        const int error = errno;
        throw FileSystemException(QLatin1String(action) + QLatin1Char(' ') + m_write.what, m_write.target, error);
    }
    void closeDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    const AtomicFileWrite &m_write;
    QString m_path;
    int m_fd = -1;
    bool m_renamed = false;
};

} // namespace

void AtomicFileWrite::run() const
{
    AtomicSibling file(*this);
    file.write();
    if (beforeReplace)
        beforeReplace();
    file.replace();
}

QStringList removeStaleTemporarySiblings(const QString &directory, const QString &suffix)
{
    // The glob below only narrows the listing, since its question marks match other characters
    // too. With the suffix ".json", "a.json.Ab12Cd" matches, while ".json.Ab12Cd" has no name
    // before the suffix and is kept.
    const QRegularExpression pattern(QStringLiteral("^.+") + QRegularExpression::escape(suffix) +
                                     QStringLiteral(R"(\.[A-Za-z0-9]{6}$)"));
    QStringList removed;
    const QDir dir(directory);
    for (const QString &entry : dir.entryList({QStringLiteral("*") + suffix + QStringLiteral(".??????")},
                                              QDir::Files | QDir::Hidden | QDir::System)) {
        if (!pattern.match(entry).hasMatch())
            continue;
        const QString path = dir.filePath(entry);
        struct stat info {};
        // lstat looks at the entry itself, so a link to a regular file is skipped.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (::unlink(QFile::encodeName(path).constData()) == 0)
            removed.append(path);
    }
    return removed;
}

} // namespace kestrevan
