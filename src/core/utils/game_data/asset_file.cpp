/*
 * Only the path's text is examined, so a missing file's path comes back like any other.
 */
#include "core/utils/game_data/asset_file.h"

#include <QFileInfo>

namespace kestrevan {

QString assetFile(const QString &path)
{
    if (path.startsWith(QLatin1Char(':')) || QFileInfo(path).isAbsolute())
        return path;
    return QStringLiteral(":/") + path;
}

} // namespace kestrevan
