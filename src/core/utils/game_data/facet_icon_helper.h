#pragma once

#include "core/utils/game_data/game_data_asset.h"

#include <QString>

#include <optional>

namespace kestrevan {

// Hero-facet icons, from "facet_icons_mapped.json": facet key -> icon path. Keys are the facet
// names ("antimage_magebanes_mirror") and the facet icon names ("mana").
class FacetIconHelper {
public:
    static constexpr const char *kAssetPath = ":/assets/game_data/facet_icons_mapped.json";

    static void initialize(QObject *context = nullptr, GameDataDone done = {});
    static bool isLoaded();

    // The entry for the key exactly as passed. Throws JsonTypeError when it is not a text.
    static std::optional<QString> getFacetIconPath(const QString &facetKey);

    static void setAssetPathForTesting(const QString &path);
    static void resetForTesting();
};

} // namespace kestrevan
