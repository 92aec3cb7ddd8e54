#pragma once

#include "core/utils/game_data/game_data_asset.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrevan {

// Items by id and by name, from "key_item_mapped.json": an object from the decimal item id to
// {"name", "icon_url"} ("icon_url" is an asset path), kept in file order.
class KeyItemHelper {
public:
    static constexpr const char *kAssetPath = ":/assets/game_data/key_item_mapped.json";

    static void initialize(QObject *context = nullptr, GameDataDone done = {});
    static bool isLoaded();

    // Throws JsonTypeError when the item or its "icon_url" is present but of the wrong type.
    static std::optional<QString> getItemIconPath(qint64 itemId);
    // The first item in file order whose "name" equals `name` ignoring case. A malformed item met
    // before a match ends the search with none.
    static std::optional<QJsonObject> getItemByName(const QString &name);
    static std::optional<QString> getIconPathByName(const QString &name);

    static void setAssetPathForTesting(const QString &path);
    static void resetForTesting();
};

} // namespace kestrevan
