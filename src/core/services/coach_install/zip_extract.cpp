/*
 * Unpacks a ZIP archive into a staging folder and stops at the first entry that breaks a path,
 * type or size rule. extractZipBlocking empties the folder, runs extractZipSync and cleans up.
 * extractZipSync goes over the archive twice: first it collects names, declared sizes and modes
 * and checks them against the limits, then it writes the files through LimitedOutput, which counts
 * the real bytes. libzip is reached through a table of function pointers filled once per process,
 * so loaded() has to be checked before the pointers are used.
 */
#include "core/services/coach_install/zip_extract.h"

#include "core/utils/system_library.h"
#include "system_libraries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace kestrevan {

namespace {

// Only the owner-execute bit is taken from an archive; everything else is fixed here, so no
// entry brings setuid, setgid, sticky or group/world-writable bits.
constexpr mode_t kFileMode = 0644;
constexpr mode_t kExtractedExecutableMode = 0755;

// These apply to the upper 16 bits of an entry's external attributes, which hold a Unix mode. For
// 0xA1FF the type mask leaves 0xA000, a symbolic link; 0x81ED leaves 0x8000, a regular file, and
// its 0755 permissions contain the octal 0100 bit.
constexpr quint32 kUnixTypeMask = 0xF000;
constexpr quint32 kUnixSymlinkType = 0xA000;
constexpr quint32 kUnixOwnerExecute = 0100;

// libzip's functions, from the library opened with the first archive (a coach install).
struct LibZip {
    // decltype takes each signature from zip.h without calling the function, so the pointers match
    // the header and these uses need no link to libzip.
    decltype(&zip_open) openArchive = nullptr;
    decltype(&zip_error_init_with_code) errorInitWithCode = nullptr;
    decltype(&zip_error_strerror) errorText = nullptr;
    decltype(&zip_error_fini) errorFini = nullptr;
    decltype(&zip_get_num_entries) entryCount = nullptr;
    decltype(&zip_stat_init) statInit = nullptr;
    decltype(&zip_stat_index) statIndex = nullptr;
    decltype(&zip_file_get_external_attributes) externalAttributes = nullptr;
    decltype(&zip_fopen_index) openEntry = nullptr;
    decltype(&zip_fread) readEntry = nullptr;
    decltype(&zip_file_strerror) entryErrorText = nullptr;
    decltype(&zip_discard) discard = nullptr;
    decltype(&zip_fclose) closeEntry = nullptr;
    decltype(&zip_get_error) archiveError = nullptr;
    QString error;

    bool loaded() const
    {
        return openArchive && errorInitWithCode && errorText && errorFini && entryCount && statInit && statIndex &&
               externalAttributes && openEntry && readEntry && entryErrorText && discard && closeEntry && archiveError;
    }
};

const LibZip &libzip()
{
    // A static local is initialized once even when several threads arrive together. A failed load
    // is kept too: later calls see the same incomplete table and error text.
    static const LibZip functions = [] {
        // Static so that the library object outlives this lambda; the pointers in the table are
        // used long after it returns.
        static SystemLibrary zip(KESTREVAN_LIBZIP_SONAME);
        LibZip f;
        f.openArchive = zip.find<decltype(f.openArchive)>("zip_open");
        f.errorInitWithCode = zip.find<decltype(f.errorInitWithCode)>("zip_error_init_with_code");
        f.errorText = zip.find<decltype(f.errorText)>("zip_error_strerror");
        f.errorFini = zip.find<decltype(f.errorFini)>("zip_error_fini");
        f.entryCount = zip.find<decltype(f.entryCount)>("zip_get_num_entries");
        f.statInit = zip.find<decltype(f.statInit)>("zip_stat_init");
        f.statIndex = zip.find<decltype(f.statIndex)>("zip_stat_index");
        f.externalAttributes = zip.find<decltype(f.externalAttributes)>("zip_file_get_external_attributes");
        f.openEntry = zip.find<decltype(f.openEntry)>("zip_fopen_index");
        f.readEntry = zip.find<decltype(f.readEntry)>("zip_fread");
        f.entryErrorText = zip.find<decltype(f.entryErrorText)>("zip_file_strerror");
        f.discard = zip.find<decltype(f.discard)>("zip_discard");
        f.closeEntry = zip.find<decltype(f.closeEntry)>("zip_fclose");
        f.archiveError = zip.find<decltype(f.archiveError)>("zip_get_error");
        if (!f.loaded())
            f.error = zip.errorString();
        return f;
    }();
    return functions;
}

// zip_discard closes the archive without writing anything back. unique_ptr skips the deleter for
// null, so a failed open never gets here.
struct ArchiveCloser {
    void operator()(zip_t *archive) const { libzip().discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t *file) const { libzip().closeEntry(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryStream = std::unique_ptr<zip_file_t, EntryCloser>;

QString osErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One output file under the archive's limits. Each block is checked before it is written, so the
// block that overflows never reaches the disk.
class LimitedOutput {
public:
    LimitedOutput(const QString &path, const QString &entryName, qint64 declaredSize, qint64 budget, mode_t mode)
        : m_path(path), m_entryName(entryName), m_declaredSize(declaredSize), m_budget(budget)
    {
        // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, and
        // O_TRUNC lets a later duplicate entry replace the earlier content. The mode given here is
        // narrowed by the process umask; the one set by fchmod below is not.
        m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                      mode);
        if (m_fd < 0)
            fail(QStringLiteral("cannot create "));
        // An existing file (a duplicate entry) keeps its mode through open; set it as this entry says.
        ::fchmod(m_fd, mode);
    }
    ~LimitedOutput()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LimitedOutput(const LimitedOutput &) = delete;
    LimitedOutput &operator=(const LimitedOutput &) = delete;

    // Counts the block, checks it, then writes it. With 10 bytes declared and 8 written, a block
    // of 4 makes 12 and throws while the file still holds 8.
    void write(const char *data, qint64 size)
    {
        m_written += size;
        if (m_written > m_declaredSize)
            throw ZipLimitException(QStringLiteral("entry %1 expands past its declared %2 bytes")
                                        .arg(m_entryName)
                                        .arg(m_declaredSize));
        if (m_written > m_budget)
            throw ZipLimitException(QStringLiteral("archive expands past its size limit"));
        // ::write may take fewer bytes than asked, so the loop moves on by what was accepted; an
        // interrupting signal (EINTR) just repeats the call.
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail(QStringLiteral("cannot write "));
            }
            data += n;
            size -= n;
        }
    }

    void close()
    {
        // Cleared before ::close, so that the destructor does not close the descriptor a second
        // time when fail throws. The result is checked because some file systems report a write
        // error only at close.
        const int fd = std::exchange(m_fd, -1);
        if (fd >= 0 && ::close(fd) != 0)
            fail(QStringLiteral("cannot write "));
    }

    qint64 written() const { return m_written; }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        // Saved first, since building the message below may change errno.
        const int error = errno;
        throw ZipFormatException(what + m_path + QStringLiteral(": ") + osErrorText(error), error);
    }

    QString m_path;
    QString m_entryName;
    qint64 m_declaredSize;
    qint64 m_budget;
    qint64 m_written = 0;
    int m_fd = -1;
};

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw ZipFormatException(QStringLiteral("cannot create folder ") + path);
}

// Gives the archive's latest error, so call it right after the failed call, before another one on
// the same archive.
QString readerError(zip_t *archive)
{
    return QString::fromUtf8(libzip().errorText(libzip().archiveError(archive)));
}

} // namespace

// what() carries the class prefix while message() stays bare, as in ZipLimitException;
// ZipFormatException adds no prefix to either.
ZipSlipException::ZipSlipException(const QString &message, const QString &entryName, bool isSymlink)
    : std::runtime_error(("ZipSlipException: " + message).toStdString()), m_message(message),
      m_entryName(entryName), m_isSymlink(isSymlink)
{
}

QString ZipSlipException::toString() const
{
    return QStringLiteral("ZipSlipException: ") + m_message;
}

ZipLimitException::ZipLimitException(const QString &message)
    : std::runtime_error(("ZipLimitException: " + message).toStdString()), m_message(message)
{
}

QString ZipLimitException::toString() const
{
    return QStringLiteral("ZipLimitException: ") + m_message;
}

ZipFormatException::ZipFormatException(const QString &message, std::optional<int> osErrorCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_osErrorCode(osErrorCode)
{
}

// Cleans the joined path, then requires it to stay under the destination. For /tmp/s, the name
// a/../b gives /tmp/s/b and passes, while a/../../x gives /tmp/x and is refused. The destination
// must already be clean: a leftover ".." in it would vanish from the joined path but not from the
// prefix, and good names would be refused.
SafeZipEntry safeJoinUnderDest(const QString &destination, const QString &entryName)
{
    if (entryName.isEmpty() || entryName == QLatin1String("/") || entryName == QLatin1String("./"))
        return {std::nullopt, QStringLiteral("empty or root entry name")};
    static const QRegularExpression driveLetter(QStringLiteral("^[a-zA-Z]:"));
    if (entryName.startsWith(QLatin1Char('/')) || driveLetter.match(entryName).hasMatch() ||
        entryName.startsWith(QLatin1String("\\\\")))
        return {std::nullopt, QStringLiteral("absolute path entry: ") + entryName};

    const QString joined = QDir::cleanPath(destination + QLatin1Char('/') + entryName);
    // The trailing slash keeps siblings out: /tmp/s2/x starts with /tmp/s but not with /tmp/s/.
    const QString prefix = destination.endsWith(QLatin1Char('/')) ? destination : destination + QLatin1Char('/');
    if (joined != destination && !joined.startsWith(prefix))
        return {std::nullopt, QStringLiteral("entry escapes staging dir: %1 → %2").arg(entryName, joined)};
    return {joined, std::nullopt};
}

QString canonicalStagingDir(const QString &folder)
{
    // Created first, because canonicalFilePath gives empty text for a path that does not exist.
    makeFolder(folder);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        throw ZipFormatException(QStringLiteral("cannot resolve folder ") + folder);
    return canonical;
}

ZipExtractResult extractZipSync(const ZipExtractJob &job)
{
    if (!libzip().loaded())
        throw ZipFormatException(QStringLiteral("cannot open archive: libzip is not available: ") + libzip().error);
    int openError = 0;
    Archive archive(libzip().openArchive(QFile::encodeName(job.zipPath).constData(), ZIP_RDONLY, &openError));
    if (!archive) {
        // There is no archive object to ask, so the code from zip_open is turned into a
        // zip_error_t. The text is copied into a QString before zip_error_fini releases what the
        // error holds.
        zip_error_t error;
        libzip().errorInitWithCode(&error, openError);
        const QString text = QString::fromUtf8(libzip().errorText(&error));
        libzip().errorFini(&error);
        throw ZipFormatException(QStringLiteral("cannot open archive: ") + text);
    }

    const zip_int64_t count = libzip().entryCount(archive.get(), 0);
    if (count <= 0)
        throw ZipFormatException(QStringLiteral("not a ZIP archive, or an empty one"));
    if (count > job.limits.maxEntries)
        throw ZipLimitException(
            QStringLiteral("archive has %1 entries, limit %2").arg(count).arg(job.limits.maxEntries));

    struct Entry {
        QString name;
        qint64 declaredSize = 0;
        quint32 mode = 0;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(count));
    qint64 declaredTotal = 0;
    // This pass only reads metadata, so an archive that declares too much is refused before any
    // file is created.
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        libzip().statInit(&stat);
        if (libzip().statIndex(archive.get(), zip_uint64_t(index), 0, &stat) != 0)
            throw ZipFormatException(QStringLiteral("cannot read entry %1: %2").arg(index).arg(readerError(archive.get())));
        Entry entry;
        entry.name = QString::fromUtf8((stat.valid & ZIP_STAT_NAME) ? stat.name : "");
        // One separator for the folder, escape and file name tests below. A name starting with two
        // backslashes becomes one starting with a slash and is refused as absolute.
        entry.name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // An entry without a known size counts as 0 here, and LimitedOutput then refuses its first
        // byte.
        entry.declaredSize = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Entries not marked as Unix-made keep mode 0, so they count neither as links nor as
        // executables.
        if (libzip().externalAttributes(archive.get(), zip_uint64_t(index), 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX)
            entry.mode = attributes >> 16;
        if (!entry.name.endsWith(QLatin1Char('/'))) {
            declaredTotal += entry.declaredSize;
            if (declaredTotal > job.limits.maxBytes)
                throw ZipLimitException(
                    QStringLiteral("archive declares more than %1 expanded bytes").arg(job.limits.maxBytes));
        }
        entries.push_back(std::move(entry));
    }

    std::optional<QString> binaryPath;
    const QString binaryName = job.binaryName.toLower();
    // Bytes really written, kept apart from the declared total. With maxBytes 100 and 70 written,
    // the next entry starts with a budget of 30. Duplicate entries each count, though only the
    // last one stays on disk.
    qint64 writtenTotal = 0;
    std::unique_ptr<char[]> buffer(new char[kZipWriteBufferBytes]);
    for (zip_int64_t index = 0; index < count; ++index) {
        const Entry &entry = entries[size_t(index)];
        // Skipped before the join, which would refuse such a name and end the whole extraction.
        if (entry.name.isEmpty() || entry.name == QLatin1String("/") || entry.name == QLatin1String("./"))
            continue;
        if ((entry.mode & kUnixTypeMask) == kUnixSymlinkType)
            throw ZipSlipException(QStringLiteral("symlink entry not allowed: ") + entry.name, entry.name, true);
        const SafeZipEntry joined = safeJoinUnderDest(job.stagingDir, entry.name);
        if (!joined.path)
            throw ZipSlipException(*joined.reason, entry.name, false);

        if (entry.name.endsWith(QLatin1Char('/'))) {
            makeFolder(*joined.path);
            continue;
        }
        // An archive need not list its folders, so the parents are made for each file.
        makeFolder(QFileInfo(*joined.path).absolutePath());
        // Opened by index, not by name, so that among duplicates the data belongs to the entry
        // whose size and mode were recorded. Living inside the loop, the stream is closed before
        // the archive is discarded.
        EntryStream stream(libzip().openEntry(archive.get(), zip_uint64_t(index), 0));
        if (!stream)
            throw ZipFormatException(
                QStringLiteral("cannot read entry %1: %2").arg(entry.name, readerError(archive.get())));
        LimitedOutput output(*joined.path, entry.name, entry.declaredSize, job.limits.maxBytes - writtenTotal,
                             (entry.mode & kUnixOwnerExecute) ? kExtractedExecutableMode : kFileMode);
        for (;;) {
            const zip_int64_t n = libzip().readEntry(stream.get(), buffer.get(), zip_uint64_t(kZipWriteBufferBytes));
            if (n < 0)
                throw ZipFormatException(
                    QStringLiteral("cannot read entry %1: %2").arg(entry.name, QString::fromUtf8(libzip().entryErrorText(stream.get()))));
            if (n == 0)
                break;
            output.write(buffer.get(), n);
        }
        output.close();
        writtenTotal += output.written();

        // Compares the last path component without regard to case, at whatever depth:
        // bin/KESTREVAN COACH matches the default name. When several entries match, the last one
        // wins.
        if (QFileInfo(entry.name).fileName().toLower() == binaryName)
            binaryPath = *joined.path;
    }
    return ZipExtractResult{binaryPath};
}

ZipExtractResult extractZipBlocking(const QString &stagingDir, const QString &zipPath, const ZipExtractLimits &limits)
{
    try {
        // Leftovers must go first: safeJoinUnderDest works on text alone and would not notice a
        // symbolic link already lying in the folder.
        if (QFileInfo::exists(stagingDir) && !QDir(stagingDir).removeRecursively())
            throw ZipFormatException(QStringLiteral("cannot empty staging folder ") + stagingDir);
        ZipExtractJob job;
        job.zipPath = zipPath;
        job.stagingDir = canonicalStagingDir(stagingDir);
        job.limits = limits;
        ZipExtractResult result = extractZipSync(job);
        deleteFileQuietly(zipPath);
        return result;
    } catch (...) {
        deleteDirQuietly(stagingDir);
        deleteFileQuietly(zipPath);
        // Rethrown unchanged, because zipRefusalReport tells refusals from other errors by their
        // type.
        throw;
    }
}

void deleteDirQuietly(const QString &folder)
{
    // QDir takes an empty path as the current directory, which must not be deleted here.
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

void deleteFileQuietly(const QString &file)
{
    if (!file.isEmpty())
        QFile::remove(file);
}

} // namespace kestrevan
