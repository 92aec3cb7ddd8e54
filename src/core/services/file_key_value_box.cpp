#include "core/services/file_key_value_box.h"

#include "core/errors/file_system_exception.h"
#include "core/utils/clock.h"
#include "core/utils/plain_file_reader.h"
#include "core/utils/temporary_sibling.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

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

FileKeyValueBox::FileKeyValueBox(QString name, QString path, QJsonObject values,
                                 std::optional<QString> recoveredFrom)
    : m_name(std::move(name)), m_path(std::move(path)), m_values(std::move(values)),
      m_recoveredFrom(std::move(recoveredFrom))
{
}

std::unique_ptr<FileKeyValueBox> FileKeyValueBox::open(const QString &directory, const QString &name)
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
    file.write(content);
    if (m_beforeReplace)
        m_beforeReplace();
    file.replace();
    m_values = values;
}

} // namespace kestrevan
