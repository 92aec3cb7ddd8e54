#include "core/services/coach/launch/coach_runtime_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrevan {

QString CoachRuntimeDir::file(const QString &name) const
{
    return m_path + QLatin1Char('/') + name;
}

QString CoachRuntimeDir::resolveRuntimeDirPath(const QProcessEnvironment &environment,
                                               const QString &cachesDirectory)
{
    const QString injected = environment.value(QString::fromLatin1(kEnvVariable));
    if (!injected.trimmed().isEmpty())
        return injected;

    const QString home = environment.value(QStringLiteral("HOME"));
    if (!home.isEmpty()) {
        QString caches = cachesDirectory;
        if (caches.isEmpty())
            caches = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (caches.isEmpty())
            caches = home + QStringLiteral("/.cache/Kestrevan");
        return caches + QStringLiteral("/runtime");
    }
    return QStringLiteral("./kestrevan_runtime");
}

CoachRuntimeDir CoachRuntimeDir::resolve()
{
    const QString path = resolveRuntimeDirPath(QProcessEnvironment::systemEnvironment());
    try {
        // The coach publishes its control token here: a folder this process makes is its owner's
        // alone. One that already exists (an injected path) keeps the mode it has.
        if (!QFileInfo::exists(path) && QDir().mkpath(path))
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } catch (...) {
    }
    return CoachRuntimeDir(path);
}

} // namespace kestrevan
