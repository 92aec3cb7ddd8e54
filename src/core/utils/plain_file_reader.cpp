#include "core/utils/plain_file_reader.h"

#include "core/utils/file_descriptor.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>

namespace kestrevan {

namespace {

// Opens the entry at `name` into `fd` when it is a plain file of at most `maxBytes`, with `info`
// its state once open. Anything else is never opened: a device may act on open, a fifo waits.
PlainFileRead::Kind openPlain(const QByteArray &name, qint64 maxBytes, FileDescriptor &fd, struct stat &info,
                              int &error)
{
    const auto fits = [maxBytes](const struct stat &s) {
        return S_ISREG(s.st_mode) && s.st_size <= maxBytes;
    };
    if (::lstat(name.constData(), &info) != 0) {
        if (errno == ENOENT)
            return PlainFileRead::Kind::Missing;
        error = errno;
        return PlainFileRead::Kind::Failed;
    }
    if (!fits(info))
        return PlainFileRead::Kind::Foreign;
    // The entry may change between the check and the open: never follow nor wait here either.
    fd.reset(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return PlainFileRead::Kind::Missing;
        if (errno == ELOOP)
            return PlainFileRead::Kind::Foreign;
        error = errno;
        return PlainFileRead::Kind::Failed;
    }
    if (::fstat(fd.get(), &info) != 0) {
        error = errno;
        return PlainFileRead::Kind::Failed;
    }
    return fits(info) ? PlainFileRead::Kind::Plain : PlainFileRead::Kind::Foreign;
}

} // namespace

PlainFileRead readPlainFile(const QString &path, qint64 maxBytes)
{
    FileDescriptor fd;
    struct stat info {};
    PlainFileRead result;
    result.kind = openPlain(QFile::encodeName(path), maxBytes, fd, info, result.error);
    if (result.kind != PlainFileRead::Kind::Plain)
        return result;
    // Room for one byte more than announced tells a file that grew since the check; it may grow
    // up to one byte past the bound, which is enough to refuse it.
    QByteArray content(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == content.size()) {
            if (total > maxBytes)
                break;
            content.resize(qsizetype(std::min<qint64>(total * 2, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd.get(), content.data() + total, size_t(content.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {PlainFileRead::Kind::Failed, {}, errno};
        if (n == 0)
            break;
        total += n;
    }
    if (total > maxBytes)
        return {PlainFileRead::Kind::Foreign, {}, 0};
    content.truncate(total);
    content.squeeze();
    result.content = std::move(content);
    return result;
}

std::optional<QByteArray> readPlainFileContent(const QString &path, qint64 maxBytes)
{
    PlainFileRead read = readPlainFile(path, maxBytes);
    if (read.kind != PlainFileRead::Kind::Plain)
        return std::nullopt;
    return std::move(read.content);
}

bool openPlainFile(QFile &file, const QString &path)
{
    FileDescriptor fd;
    struct stat info {};
    int error = 0;
    if (openPlain(QFile::encodeName(path), std::numeric_limits<qint64>::max(), fd, info, error) !=
        PlainFileRead::Kind::Plain)
        return false;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return false;
    fd.release(); // the file closes it now
    return true;
}

} // namespace kestrevan
