#include "core/services/file_key_value_box.h"

#include "core/errors/file_system_exception.h"
#include "core/utils/clock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrevan {

namespace {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

bool entryExists(const QString &path)
{
    struct stat info {};
    return ::lstat(nativePath(path).constData(), &info) == 0;
}

QString corruptSiblingPath(const QString &path)
{
    const QString stamp =
        Clock::instance().wallNow().toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; entryExists(candidate); ++n)
        candidate = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    return candidate;
}

// A file descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

bool isBoxSized(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_size <= FileKeyValueBox::kMaxFileBytes;
}

// What lies at a box's path. Only a plain file within the bound is read: a link is never followed
// (writing it back would put the tokens into its target), and a device, a fifo or a huge file
// would block start-up or fill memory.
struct BoxEntry {
    enum class Kind { Missing, Plain, Foreign };
    Kind kind = Kind::Missing;
    QByteArray content;
};

BoxEntry inspect(const QString &path)
{
    const QByteArray name = nativePath(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        if (errno == ENOENT)
            return {};
        throw FileSystemException(QStringLiteral("Cannot inspect box file"), path, errno);
    }
    if (!isBoxSized(info))
        return {BoxEntry::Kind::Foreign, {}};
    // The entry may change between the check and the open: never follow nor wait here either.
    Descriptor fd(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return {};
        if (errno == ELOOP)
            return {BoxEntry::Kind::Foreign, {}};
        throw FileSystemException(QStringLiteral("Cannot read box file"), path, errno);
    }
    if (::fstat(fd.get(), &info) != 0)
        throw FileSystemException(QStringLiteral("Cannot read box file"), path, errno);
    if (!isBoxSized(info))
        return {BoxEntry::Kind::Foreign, {}};
    // Room for one byte more than announced tells a file that grew since the check; it may grow
    // up to one byte past the bound, which is enough to refuse it.
    QByteArray content(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == content.size()) {
            if (total > FileKeyValueBox::kMaxFileBytes)
                break;
            content.resize(std::min<qint64>(total * 2, FileKeyValueBox::kMaxFileBytes + 1));
        }
        const ssize_t n = ::read(fd.get(), content.data() + total, size_t(content.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileSystemException(QStringLiteral("Cannot read box file"), path, errno);
        if (n == 0)
            break;
        total += n;
    }
    if (total > FileKeyValueBox::kMaxFileBytes)
        return {BoxEntry::Kind::Foreign, {}};
    content.truncate(total);
    content.squeeze();
    return {BoxEntry::Kind::Plain, content};
}

// Temporary copies are named like QSaveFile names them ("<file>.XXXXXX"), which the boxes used
// before, so one rule finds the leftovers of both.
QString temporarySiblingName(const QString &path)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))]);
    return path + QLatin1Char('.') + suffix;
}

// A new temporary sibling of `path`, owner-only; removed again unless it was renamed into place.
class TemporarySibling {
public:
    explicit TemporarySibling(const QString &path)
    {
        for (int attempt = 0; attempt < 16 && m_fd.get() < 0; ++attempt) {
            m_path = temporarySiblingName(path);
            m_fd.reset(::open(nativePath(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              S_IRUSR | S_IWUSR));
            if (m_fd.get() < 0 && errno != EEXIST)
                break;
        }
        if (m_fd.get() < 0)
            throw FileSystemException(QStringLiteral("Cannot write box file"), path, errno);
    }
    ~TemporarySibling()
    {
        m_fd.reset();
        if (!m_renamed)
            ::unlink(nativePath(m_path).constData());
    }

    void write(const QByteArray &content, const QString &target)
    {
        // The mode given at creation is narrowed by the umask only; make it exactly owner-only.
        if (::fchmod(m_fd.get(), S_IRUSR | S_IWUSR) != 0)
            throw FileSystemException(QStringLiteral("Cannot restrict box file permissions"), target, errno);
        qint64 written = 0;
        while (written < content.size()) {
            const ssize_t n = ::write(m_fd.get(), content.constData() + written, size_t(content.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw FileSystemException(QStringLiteral("Cannot write box file"), target, errno);
            written += n;
        }
        if (::fsync(m_fd.get()) != 0)
            throw FileSystemException(QStringLiteral("Cannot write box file"), target, errno);
    }

    // rename(2) replaces the entry at `target` itself: a link there is replaced, never followed.
    void replace(const QString &target)
    {
        if (::rename(nativePath(m_path).constData(), nativePath(target).constData()) != 0)
            throw FileSystemException(QStringLiteral("Cannot replace box file"), target, errno);
        m_renamed = true;
    }

private:
    QString m_path;
    Descriptor m_fd;
    bool m_renamed = false;
};

} // namespace

FileKeyValueBox::FileKeyValueBox(QString name, QString path, QJsonObject values,
                                 std::optional<QString> recoveredFrom)
    : m_name(std::move(name)), m_path(std::move(path)), m_values(std::move(values)),
      m_recoveredFrom(std::move(recoveredFrom))
{
}

std::unique_ptr<FileKeyValueBox> FileKeyValueBox::open(const QString &directory, const QString &name)
{
    const QString path = QDir(directory).filePath(name + QString::fromLatin1(kFileSuffix));
    const BoxEntry entry = inspect(path);
    QJsonObject values;
    bool readable = entry.kind != BoxEntry::Kind::Foreign;
    if (entry.kind == BoxEntry::Kind::Plain && !entry.content.trimmed().isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(entry.content, &error);
        readable = error.error == QJsonParseError::NoError && document.isObject();
        if (readable)
            values = document.object();
    }
    std::optional<QString> recoveredFrom;
    if (!readable) {
        // Never overwrite what we cannot read: keep it beside the box for inspection. rename(2)
        // moves the entry itself, whatever its kind, and never opens it.
        const QString aside = corruptSiblingPath(path);
        if (::rename(nativePath(path).constData(), nativePath(aside).constData()) != 0)
            throw FileSystemException(QStringLiteral("Cannot move unreadable box file aside"), path, errno);
        recoveredFrom = aside;
    }
    return std::unique_ptr<FileKeyValueBox>(new FileKeyValueBox(name, path, std::move(values), recoveredFrom));
}

QStringList FileKeyValueBox::removeStaleTemporaryCopies(const QString &directory)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^.+\.box\.json\.[A-Za-z0-9]{6}$)"));
    QStringList removed;
    const QDir dir(directory);
    const QString filter = QStringLiteral("*") + QString::fromLatin1(kFileSuffix) + QStringLiteral(".??????");
    for (const QString &entry : dir.entryList({filter}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!pattern.match(entry).hasMatch())
            continue;
        const QString path = dir.filePath(entry);
        struct stat info {};
        if (::lstat(nativePath(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (::unlink(nativePath(path).constData()) == 0) {
            qInfo().noquote() << "[FileKeyValueBox] removed a stale temporary copy:" << path;
            removed.append(path);
        }
    }
    return removed;
}

std::optional<QJsonValue> FileKeyValueBox::get(const QString &key) const
{
    const auto it = m_values.constFind(key);
    return it == m_values.constEnd() ? std::nullopt : std::optional<QJsonValue>(*it);
}

QStringList FileKeyValueBox::keys() const
{
    return m_values.keys();
}

void FileKeyValueBox::put(const QString &key, const QJsonValue &value)
{
    QJsonObject next = m_values;
    next.insert(key, value);
    save(next);
}

void FileKeyValueBox::remove(const QStringList &keys)
{
    QJsonObject next = m_values;
    bool changed = false;
    for (const QString &key : keys) {
        if (next.contains(key)) {
            next.remove(key);
            changed = true;
        }
    }
    if (changed)
        save(next);
}

void FileKeyValueBox::clear()
{
    if (!m_values.isEmpty() || entryExists(m_path))
        save(QJsonObject());
}

void FileKeyValueBox::compact()
{
    save(m_values);
}

void FileKeyValueBox::save(const QJsonObject &values)
{
    const QByteArray content = QJsonDocument(values).toJson(QJsonDocument::Compact);
    TemporarySibling file(m_path);
    file.write(content, m_path);
    if (m_beforeReplace)
        m_beforeReplace();
    file.replace(m_path);
    m_values = values;
}

} // namespace kestrevan
