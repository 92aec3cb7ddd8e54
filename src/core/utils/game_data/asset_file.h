#pragma once

#include <QString>

namespace kestrevan {

// The file to open for an icon path of the game data: "assets/…" paths name our compiled-in
// resources (":/assets/…"); resource and absolute paths are used as given.
QString assetFile(const QString &path);

} // namespace kestrevan
