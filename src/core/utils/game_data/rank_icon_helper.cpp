/*
 * Serves rank names and rank icon paths from two text maps read out of one JSON object. Both maps
 * are filled in one step and looked up by text key through one shared function, which gives none
 * until the asset is loaded. Decoding runs inside initialize() on the calling thread, so after a
 * successful first load isLoaded() is already true when that call returns, before the callback
 * runs.
 */
#include "core/utils/game_data/rank_icon_helper.h"

#include <QHash>
#include <QJsonObject>

namespace kestrevan {

namespace {

struct RankTables {
    QHash<QString, QString> icons;
    QHash<QString, QString> names;
};

RankTables &tables()
{
    static RankTables rank;
    return rank;
}

// A member that must be an object of texts when present.
QString readTextMap(const QJsonObject &root, const QString &member, QHash<QString, QString> &out)
{
    const QJsonValue value = root.value(member);
    // An absent member is accepted and leaves its map empty, so the load can succeed while lookups
    // in that map find nothing. A member that is present but null is refused by the next check.
    if (value.isUndefined())
        return QString();
    if (!value.isObject())
        return QStringLiteral("\"%1\" is not an object").arg(member);
    const QJsonObject map = value.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Entries read before a bad one are already in `out`, so the caller must throw the map
        // away on an error.
        if (!it.value().isString())
            return QStringLiteral("\"%1\" of \"%2\" is not a text").arg(it.key(), member);
        out.insert(it.key(), it.value().toString());
    }
    return QString();
}

QString fillRanks(const GameDataAsset::Decoded &decoded)
{
    if (!decoded.document.isObject())
        return QStringLiteral("the rank file is not an object");
    const QJsonObject root = decoded.document.object();
    // Both maps are read into a local copy first; if the names are malformed, the icons just read
    // are discarded too and the live tables keep their former content.
    RankTables fresh;
    if (QString error = readTextMap(root, QStringLiteral("rankIconMap"), fresh.icons); !error.isEmpty())
        return error;
    if (QString error = readTextMap(root, QStringLiteral("rankNameMap"), fresh.names); !error.isEmpty())
        return error;
    tables() = std::move(fresh);
    return QString();
}

GameDataAsset &rankAsset()
{
    static GameDataAsset instance(QString::fromLatin1(RankIconHelper::kAssetPath),
                                  GameDataAsset::Decode::OnUiThread, false, fillRanks);
    return instance;
}

std::optional<QString> lookUp(const QHash<QString, QString> &table, const QString &key)
{
    // Checked before the search, so a key that is not found and a table that is not loaded look
    // the same to the caller.
    if (!rankAsset().isLoaded())
        return std::nullopt;
    const auto it = table.constFind(key);
    return it == table.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace

void RankIconHelper::initialize(QObject *context, GameDataDone done)
{
    rankAsset().initialize(context, std::move(done));
}

bool RankIconHelper::isLoaded()
{
    return rankAsset().isLoaded();
}

std::optional<QString> RankIconHelper::getRankNameFromRankInfo(qint64 rank)
{
    // The number becomes plain decimal text to match the map's keys: 80 looks up "80".
    return lookUp(tables().names, QString::number(rank));
}

std::optional<QString> RankIconHelper::getRankName(const QString &key)
{
    return lookUp(tables().names, key);
}

std::optional<QString> RankIconHelper::getRankIconPath(const QString &key)
{
    return lookUp(tables().icons, key);
}

void RankIconHelper::setAssetPathForTesting(const QString &path)
{
    rankAsset().setPathForTesting(path);
}

void RankIconHelper::resetForTesting()
{
    rankAsset().resetForTesting();
    // Resetting the asset leaves the maps filled, so both are replaced with empty ones here.
    tables() = RankTables{};
}

} // namespace kestrevan
