#include "core/services/file_key_value_box.h"

#include "core/errors/file_system_exception.h"
#include "core/services/write_behind.h"
#include "core/utils/atomic_file_write.h"
#include "core/utils/clock.h"
#include "core/utils/plain_file_reader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <cerrno>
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

// What lies at a box's path is read only when it is a plain file within the bound: a link is
// never followed (writing it back would put the tokens into its target), and a device, a fifo or
// a huge file would block start-up or fill memory.
PlainFileRead inspect(const QString &path)
{
    PlainFileRead entry = readPlainFile(path, FileKeyValueBox::kMaxFileBytes);
    if (entry.kind == PlainFileRead::Kind::Failed)
        throw FileSystemException(QStringLiteral("Cannot read box file"), path, entry.error);
    return entry;
}

} // namespace

FileKeyValueBox::FileKeyValueBox(QString name, QString path, const QJsonObject &values,
                                 std::optional<QString> recoveredFrom)
    : m_name(std::move(name)), m_path(std::move(path)), m_recoveredFrom(std::move(recoveredFrom))
{
    for (auto it = values.begin(); it != values.end(); ++it)
        m_values.insert(it.key(), it.value());
}

FileKeyValueBox::~FileKeyValueBox()
{
    // The writer's jobs read this box's members: end them first.
    close();
}

std::unique_ptr<FileKeyValueBox> FileKeyValueBox::open(const QString &directory, const QString &name)
{
    return open(directory, name, WriteOptions{});
}

std::unique_ptr<FileKeyValueBox> FileKeyValueBox::open(const QString &directory, const QString &name,
                                                       const WriteOptions &writes)
{
    const QString path = QDir(directory).filePath(name + QString::fromLatin1(kFileSuffix));
    const PlainFileRead entry = inspect(path);
    QJsonObject values;
    bool readable = entry.kind != PlainFileRead::Kind::Foreign;
    if (entry.kind == PlainFileRead::Kind::Plain && !entry.content.trimmed().isEmpty()) {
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
    auto box = std::unique_ptr<FileKeyValueBox>(new FileKeyValueBox(name, path, std::move(values), recoveredFrom));
    if (writes.writes == Writes::Deferred)
        box->startDeferredWrites(writes);
    return box;
}

void FileKeyValueBox::startDeferredWrites(const WriteOptions &options)
{
    WriteBehind::Owner owner;
    // The worker gets a copy of the state, which Qt shares until the next change here.
    owner.prepare = [this]() -> WriteBehind::Job {
        return [path = m_path, state = m_values, hook = m_beforeReplace] {
            AtomicFileWrite{path, encode(state), QStringLiteral("box file"), {}, hook}.run();
        };
    };
    owner.reportFailure = options.onWriteFailed;
    m_writer = std::make_unique<WriteBehind>(std::move(owner), options.clock ? *options.clock : Clock::instance(),
                                             kFlushDelay);
}

QStringList FileKeyValueBox::removeStaleTemporaryCopies(const QString &directory)
{
    const QStringList removed = removeStaleTemporarySiblings(directory, QString::fromLatin1(kFileSuffix));
    for (const QString &path : removed)
        qInfo().noquote() << "[FileKeyValueBox] removed a stale temporary copy:" << path;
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
    if (m_writer) {
        m_values.insert(key, value);
        return m_writer->markChanged();
    }
    Values next = m_values;
    next.insert(key, value);
    save(next);
}

void FileKeyValueBox::remove(const QStringList &keys)
{
    if (m_writer) {
        const qsizetype before = m_values.size();
        for (const QString &key : keys)
            m_values.remove(key);
        if (m_values.size() != before)
            m_writer->markChanged();
        return;
    }
    Values next = m_values;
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
    if (!m_writer) {
        if (!m_values.isEmpty() || entryExists(m_path))
            save(Values());
        return;
    }
    // The file holds what memory holds, or will once the pending write is done.
    if (!m_values.isEmpty()) {
        m_values.clear();
        m_writer->markChanged();
    }
}

void FileKeyValueBox::compact()
{
    // Every write rewrites the whole file.
    if (m_writer)
        return m_writer->markChanged();
    save(m_values);
}

QFuture<void> FileKeyValueBox::flush()
{
    return m_writer ? m_writer->flush() : QtFuture::makeReadyFuture();
}

void FileKeyValueBox::close()
{
    if (m_writer)
        m_writer->close();
}

QByteArray FileKeyValueBox::encode(const Values &values)
{
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), it.value());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void FileKeyValueBox::save(const Values &values)
{
    AtomicFileWrite{m_path, encode(values), QStringLiteral("box file"), {}, m_beforeReplace}.run();
    m_values = values;
}

} // namespace kestrevan
