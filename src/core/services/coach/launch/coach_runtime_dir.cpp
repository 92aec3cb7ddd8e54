#include "core/services/coach/launch/coach_runtime_dir.h"

#include "core/utils/secret_redactor.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrevan {

namespace {

// Makes the folder owner-only from the start; its parents are ordinary folders.
void createPrivately(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ::mkdir(QFile::encodeName(path).constData(), S_IRWXU);
}

// Why the folder at `path` must not be used; none when it is a folder of this user (then narrowed
// to its owner) or does not exist. Looked at through one descriptor opened without following a
// link, so what is checked is what is narrowed.
std::optional<QString> refusalFor(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    auto refused = [&path](const QString &why) {
        return QStringLiteral("Coach runtime folder refused (%1): %2").arg(why, path);
    };
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return std::nullopt; // nothing there: readers find its files absent
    if (S_ISLNK(info.st_mode))
        return refused(QStringLiteral("a symbolic link"));
    if (!S_ISDIR(info.st_mode))
        return refused(QStringLiteral("not a folder"));

    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return refused(QString::fromLocal8Bit(std::strerror(errno)));
    std::optional<QString> refusal;
    if (::fstat(fd, &info) != 0)
        refusal = refused(QString::fromLocal8Bit(std::strerror(errno)));
    else if (info.st_uid != ::getuid())
        refusal = refused(QStringLiteral("owned by uid %1").arg(info.st_uid));
    else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, S_IRWXU) != 0)
        refusal = refused(QStringLiteral("open to others: ") + QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return refusal;
}

} // namespace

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
    std::optional<QString> refusal;
    try {
        // The coach publishes its control token here: only a folder of this user, for its eyes
        // only, will do.
        createPrivately(path);
        refusal = refusalFor(path);
    } catch (...) {
    }
    if (refusal)
        qWarning().noquote() << SecretRedactor::redact(QStringLiteral("[Backend] ") + *refusal);
    return CoachRuntimeDir(path, std::move(refusal));
}

} // namespace kestrevan
