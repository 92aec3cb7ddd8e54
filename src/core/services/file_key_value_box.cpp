#include "core/services/file_key_value_box.h"

#include "core/errors/file_system_exception.h"
#include "core/utils/clock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>

namespace kestrevan {

namespace {

QString corruptSiblingPath(const QString &path)
{
    const QString stamp =
        Clock::instance().wallNow().toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFile::exists(candidate); ++n)
        candidate = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    return candidate;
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
    QFile file(path);
    QJsonObject values;
    std::optional<QString> recoveredFrom;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw FileSystemException(QStringLiteral("Cannot read box file: ") + file.errorString(), path);
        const QByteArray content = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw FileSystemException(QStringLiteral("Cannot read box file: ") + file.errorString(), path);
        file.close();
        if (!content.trimmed().isEmpty()) {
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(content, &error);
            if (error.error == QJsonParseError::NoError && document.isObject()) {
                values = document.object();
            } else {
                // Never overwrite what we cannot read: keep it beside the box for inspection.
                const QString aside = corruptSiblingPath(path);
                if (!QFile::rename(path, aside))
                    throw FileSystemException(QStringLiteral("Cannot move unreadable box file aside"), path);
                recoveredFrom = aside;
            }
        }
    }
    return std::unique_ptr<FileKeyValueBox>(
        new FileKeyValueBox(name, path, std::move(values), recoveredFrom));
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
    if (!m_values.isEmpty() || QFile::exists(m_path))
        save(QJsonObject());
}

void FileKeyValueBox::compact()
{
    save(m_values);
}

void FileKeyValueBox::save(const QJsonObject &values)
{
    const QByteArray content = QJsonDocument(values).toJson(QJsonDocument::Compact);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemException(QStringLiteral("Cannot write box file: ") + file.errorString(), m_path);
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
        throw FileSystemException(QStringLiteral("Cannot restrict box file permissions"), m_path, errno);
    if (file.write(content) != content.size())
        throw FileSystemException(QStringLiteral("Cannot write box file: ") + file.errorString(), m_path);
    if (m_beforeReplace)
        m_beforeReplace();
    if (!file.commit())
        throw FileSystemException(QStringLiteral("Cannot replace box file: ") + file.errorString(), m_path);
    m_values = values;
}

} // namespace kestrevan
