#include "core/services/coach/updates/coach_plugin_cache.h"

#include "core/services/coach/launch/coach_launch.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrevan {

QString defaultCoachCacheRoot()
{
    // Qt falls back to "$HOME/.cache"; with no HOME that would be a path under "/" or the working
    // folder, which the coach does not use either.
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(xdg) && !QDir::isAbsolutePath(home))
        return {};
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (root.isEmpty() || !QDir::isAbsolutePath(root) || QDir::cleanPath(root) == QLatin1String("/"))
        return {};
    return QDir::cleanPath(root);
}

QString defaultPluginsCacheDir()
{
    const QString root = defaultCoachCacheRoot();
    if (root.isEmpty())
        return {};
    return root + QStringLiteral("/Kestrevan/plugins");
}

bool isDeletablePluginCache(const QString &dir, const QString &cacheRoot)
{
    if (dir.isEmpty() || cacheRoot.isEmpty() || !QDir::isAbsolutePath(dir) ||
        !QDir::isAbsolutePath(cacheRoot))
        return false;
    const QString root = QDir::cleanPath(cacheRoot);
    const QString path = QDir::cleanPath(dir);
    if (root == QLatin1String("/") || !path.startsWith(root + QLatin1Char('/')))
        return false;
    // A link inside the cache folder must not lead the deletion somewhere else.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    const QString realPath = QFileInfo(path).canonicalFilePath();
    if (realPath.isEmpty())
        return true; // nothing there to delete
    return !realRoot.isEmpty() && realPath.startsWith(realRoot + QLatin1Char('/'));
}

QString pluginEnvPathFor(const QString &bundleFolder)
{
    return bundleFolder + QLatin1Char('/') + QLatin1String(coach_bundle::kCoachFolderName) +
           QStringLiteral("/_internal/plugin_env.json");
}

} // namespace kestrevan
