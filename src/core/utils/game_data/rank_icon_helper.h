#pragma once

#include "core/utils/game_data/game_data_asset.h"

#include <QString>

#include <optional>

namespace kestrevan {

// Rank-medal names and icons, from "rank_medal_data.json": {"rankIconMap": {key: icon path},
// "rankNameMap": {rank number as text: display name}}.
class RankIconHelper {
public:
    static constexpr const char *kAssetPath = ":/assets/game_data/rank_medal_data.json";

    static void initialize(QObject *context = nullptr, GameDataDone done = {});
    static bool isLoaded();

    // The name of the rank number the player statistics carry (e.g. 54 -> "Legend 4").
    static std::optional<QString> getRankNameFromRankInfo(qint64 rank);
    static std::optional<QString> getRankName(const QString &key);
    static std::optional<QString> getRankIconPath(const QString &key);

    static void setAssetPathForTesting(const QString &path);
    static void resetForTesting();
};

} // namespace kestrevan
