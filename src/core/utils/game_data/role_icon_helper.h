#pragma once

#include "core/utils/game_data/game_data_asset.h"

#include <QString>

#include <optional>

namespace kestrevan {

// Role icons, from "role_icons_mapped.json": role name (lower case, words separated by spaces)
// -> icon path.
class RoleIconHelper {
public:
    static constexpr const char *kAssetPath = ":/assets/game_data/role_icons_mapped.json";

    static void initialize(QObject *context = nullptr, GameDataDone done = {});
    static bool isLoaded();

    // "Hard_Support " finds "hard support". Throws JsonTypeError when the entry is not a text.
    static std::optional<QString> getRoleIconPath(const QString &role);

    static void setAssetPathForTesting(const QString &path);
    static void resetForTesting();
};

} // namespace kestrevan
