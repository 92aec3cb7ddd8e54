#pragma once

#include "core/utils/game_data/rank_icon_helper.h"
#include "temp_dir.h"
#include "wait.h"

#include <QByteArray>
#include <QObject>

namespace kestrevan::test {

// Loads `names` (a JSON object from rank number to name, as the statistics service's tables might
// give them) as the rank-name table, from a file in `dir`; whether the table loaded. Callers put
// the helper back with RankIconHelper::resetForTesting.
inline bool loadRankNames(const TempDir &dir, const QByteArray &names)
{
    RankIconHelper::resetForTesting();
    RankIconHelper::setAssetPathForTesting(
        dir.write(QStringLiteral("ranks.json"), R"({"rankIconMap": {}, "rankNameMap": )" + names + "}"));
    bool done = false;
    QObject context;
    RankIconHelper::initialize(&context, [&](const auto &) { done = true; });
    return waitUntil([&] { return done; }) && RankIconHelper::isLoaded();
}

} // namespace kestrevan::test
