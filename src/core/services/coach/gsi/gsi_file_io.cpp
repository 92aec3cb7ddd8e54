#include "core/services/coach/gsi/gsi_file_io.h"

#include "core/errors/file_system_exception.h"
#include "core/services/coach/gsi/gsi_constants.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace kestrevan {

namespace {

QByteArray encodedPath(const QString &path)
{
    return QFile::encodeName(path);
}

class GsiFileDescriptor {
public:
    explicit GsiFileDescriptor(int fd) : m_fd(fd) {}
    ~GsiFileDescriptor() { close(); }
    GsiFileDescriptor(const GsiFileDescriptor &) = delete;
    GsiFileDescriptor &operator=(const GsiFileDescriptor &) = delete;
    int get() const { return m_fd; }
    // The result of close(2); a descriptor closes once.
    int close()
    {
        const int fd = std::exchange(m_fd, -1);
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int m_fd;
};

void failStep(const CfgWriteOptions &options, CfgWriteOptions::Step step)
{
    if (!options.faultForTesting)
        return;
    if (const auto error = options.faultForTesting(step))
        throw std::system_error(*error, std::generic_category());
}

// Runs `work`; a failure ends as the FileSystemException `message` for `file`.
template <class Work> void step(const char *message, const QString &file, Work work)
{
    try {
        if (!work())
            throw FileSystemException(QString::fromLatin1(message), file, errno);
    } catch (const std::system_error &injected) {
        throw FileSystemException(QString::fromLatin1(message), file, injected.code().value());
    }
}

} // namespace

std::optional<QByteArray> readFileCapped(const QString &path, qint64 maxBytes)
{
    // Non-blocking open: a pipe put where a file belongs must not hang the reader.
    GsiFileDescriptor fd(::open(encodedPath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes)
        return std::nullopt;
    // Room for one byte more than announced tells a file that grew since the check.
    QByteArray content(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == content.size()) {
            if (total > maxBytes)
                return std::nullopt;
            content.resize(qsizetype(std::min<qint64>(total * 2, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd.get(), content.data() + total, size_t(content.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        total += n;
    }
    if (total > maxBytes)
        return std::nullopt;
    content.truncate(total);
    return content;
}

bool resolvesInside(const QString &path, const QString &canonicalFolder)
{
    if (canonicalFolder.isEmpty())
        return false;
    QString existing = path;
    struct stat info {};
    while (::lstat(encodedPath(existing).constData(), &info) != 0) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0)
            return false;
        existing.truncate(slash);
    }
    const QString real = QFileInfo(existing).canonicalFilePath();
    return !real.isEmpty() && (real == canonicalFolder || real.startsWith(canonicalFolder + u'/'));
}

void writeCfgAtomically(const QString &file, const QByteArray &content, const CfgWriteOptions &options)
{
    if (options.writeAllowed && !options.writeAllowed(file))
        throw FileSystemException(QStringLiteral("GSI cfg write refused under the test harness"), file);

    const QString temp = file + QLatin1String(GsiConstants::kTempSuffix);
    const QByteArray tempName = encodedPath(temp);
    // A sibling left by a crash is ours to replace; a fresh exclusive create never follows a link.
    ::unlink(tempName.constData());
    GsiFileDescriptor fd(::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         S_IRUSR | S_IWUSR));
    if (fd.get() < 0)
        throw FileSystemException(QStringLiteral("Cannot create the temporary GSI cfg"), temp, errno);

    bool renamed = false;
    try {
        // The game runs as this user, so the file needs no other reader. A file system without
        // modes (a shared library drive) refuses this; the file is then as private as it allows.
        (void)::fchmod(fd.get(), S_IRUSR | S_IWUSR);
        step("Cannot write the GSI cfg", temp, [&] {
            failStep(options, CfgWriteOptions::Step::write);
            qint64 written = 0;
            while (written < content.size()) {
                const ssize_t n =
                    ::write(fd.get(), content.constData() + written, size_t(content.size() - written));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return false;
                written += n;
            }
            return true;
        });
        step("Cannot flush the GSI cfg", temp, [&] {
            failStep(options, CfgWriteOptions::Step::flush);
            return ::fsync(fd.get()) == 0 && fd.close() == 0;
        });
        // rename(2) replaces the entry at `file` itself: a link there is replaced, not followed.
        step("Cannot replace the GSI cfg", file, [&] {
            failStep(options, CfgWriteOptions::Step::rename);
            return ::rename(tempName.constData(), encodedPath(file).constData()) == 0;
        });
        renamed = true;
    } catch (...) {
        fd.close();
        if (!renamed)
            ::unlink(tempName.constData()); // a failed clean-up changes nothing for the caller
        throw;
    }
}

} // namespace kestrevan
