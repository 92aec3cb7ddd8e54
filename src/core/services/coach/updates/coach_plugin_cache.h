#pragma once

#include <QString>

namespace kestrevan {

// Where the coach keeps its plugin patches and track choice, and which of it a reset may delete.

// "<cache root>/Kestrevan/plugins" under the user's XDG cache folder; "" when that folder is not
// known as an absolute path (no HOME and no XDG_CACHE_HOME).
QString defaultCoachCacheRoot();
QString defaultPluginsCacheDir();
// Whether `dir` may be deleted by a reset: an absolute path strictly inside the absolute
// `cacheRoot`, also after symbolic links are resolved.
bool isDeletablePluginCache(const QString &dir, const QString &cacheRoot);
// "Kestrevan Coach/_internal/plugin_env.json" of a bundle folder.
QString pluginEnvPathFor(const QString &bundleFolder);

} // namespace kestrevan
