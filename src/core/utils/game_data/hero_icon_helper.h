#pragma once

#include "core/utils/game_data/game_data_asset.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrevan {

// Heroes by id, from "hero_icons_mapped.json": an array of objects with "hero_id", "hero_name"
// and "hero_icon_path" (an asset path; when no picture exists there, views draw their own).
class HeroIconHelper {
public:
    static constexpr const char *kAssetPath = ":/assets/game_data/hero_icons_mapped.json";

    static void initialize(QObject *context = nullptr, GameDataDone done = {});
    static bool isLoaded();

    // The whole hero object; callers read "hero_name" themselves.
    static std::optional<QJsonObject> getHeroById(qint64 heroId);
    // Throws JsonTypeError when the hero's "hero_icon_path" is present but not a text.
    static std::optional<QString> getHeroIconPath(qint64 heroId);

    static void setAssetPathForTesting(const QString &path);
    static void resetForTesting();
};

} // namespace kestrevan
