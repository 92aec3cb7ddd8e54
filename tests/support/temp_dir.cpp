/*
 * Gives tests a throwaway folder, and a home inside such a folder to which environment variables
 * steer Qt's standard paths. TempHome makes each folder before it points a variable there. Its
 * m_env is declared after m_dir, so the old variables are back before the folder is removed.
 */
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrevan::test {

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/kestrevan-test-XXXXXX"))
{
    Q_ASSERT(m_dir.isValid());
}

QString TempDir::write(const QString &relative, const QByteArray &content) const
{
    const QString path = filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too, and qFatal ends the process, so no test runs on with
    // incomplete input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("TempDir: cannot write %s", qPrintable(path));
    return path;
}

QByteArray TempDir::read(const QString &relative) const
{
    QFile file(filePath(relative));
    // A missing file and an empty one both read as empty; exists() tells them apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TempDir::exists(const QString &relative) const
{
    return QFileInfo::exists(filePath(relative));
}

namespace {

const std::pair<const char *, const char *> kRedirects[] = {
    {"HOME", "home"},
    {"XDG_DATA_HOME", "home/.local/share"},
    {"XDG_CACHE_HOME", "home/.cache"},
    {"XDG_CONFIG_HOME", "home/.config"},
    {"XDG_STATE_HOME", "home/.local/state"},
};

} // namespace

TempHome::TempHome()
{
    for (const auto &[name, relative] : kRedirects) {
        const QString path = m_dir.filePath(QString::fromLatin1(relative));
        QDir().mkpath(path);
        m_env.set(name, QFile::encodeName(path));
    }
    QDir().mkpath(m_dir.filePath(QStringLiteral("home/Documents")));
}

QString TempHome::applicationSupportDirectory() const
{
    // Resolved at each call, so the path follows the application name set by then.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString TempHome::cachesDirectory() const
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

} // namespace kestrevan::test
