/*
 * Keeps the hero objects in a hash by id, filled from a JSON array that a worker thread decodes.
 * The asset calls fill() on the UI thread, and the getters read the same hash there without a
 * lock. Until a load has succeeded, lookups give none, just as for an unknown id.
 */
#include "core/utils/game_data/hero_icon_helper.h"

#include "core/utils/json_errors.h"

#include <QHash>
#include <QJsonArray>

namespace kestrevan {

namespace {

QHash<qint64, QJsonObject> &heroes()
{
    static QHash<qint64, QJsonObject> table;
    return table;
}

QString fill(const GameDataAsset::Decoded &decoded)
{
    if (!decoded.document.isArray())
        return QStringLiteral("the hero file is not a list");
    QHash<qint64, QJsonObject> table;
    const QJsonArray list = decoded.document.array();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonValue item = list.at(i);
        // toObject() gives an empty object for an item of another type, so reading the id first
        // does no harm. The two defaults expose a number that is no exact integer: 7 gives 7 both
        // times, but 7.5 gives 0 and then 1, and is refused.
        const QJsonValue id = item.toObject().value(QStringLiteral("hero_id"));
        // An integer held exactly: not a text, not a fraction.
        if (!item.isObject() || !id.isDouble() || id.toInteger(0) != id.toInteger(1))
            return QStringLiteral("hero %1 has no integer \"hero_id\"").arg(i);
        // When an id occurs twice, the later hero replaces the earlier one.
        table.insert(id.toInteger(), item.toObject());
    }
    // Replaced only after the whole list has passed, so one bad hero fails the load and leaves the
    // previous table in place.
    heroes() = std::move(table);
    return QString();
}

GameDataAsset &heroAsset()
{
    static GameDataAsset instance(QString::fromLatin1(HeroIconHelper::kAssetPath), GameDataAsset::Decode::OnWorker,
                                  false, fill);
    return instance;
}

} // namespace

void HeroIconHelper::initialize(QObject *context, GameDataDone done)
{
    heroAsset().initialize(context, std::move(done));
}

bool HeroIconHelper::isLoaded()
{
    return heroAsset().isLoaded();
}

std::optional<QJsonObject> HeroIconHelper::getHeroById(qint64 heroId)
{
    if (!isLoaded())
        return std::nullopt;
    const auto it = heroes().constFind(heroId);
    if (it == heroes().constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> HeroIconHelper::getHeroIconPath(qint64 heroId)
{
    const auto hero = getHeroById(heroId);
    if (!hero)
        return std::nullopt;
    const QJsonValue path = hero->value(QStringLiteral("hero_icon_path"));
    // A missing or null path means no icon, the same answer as for an unknown hero; another type
    // is treated as broken data and throws.
    if (path.isUndefined() || path.isNull())
        return std::nullopt;
    if (!path.isString())
        throw JsonTypeError(QStringLiteral("\"hero_icon_path\" of hero %1 is not a text").arg(heroId));
    return path.toString();
}

void HeroIconHelper::setAssetPathForTesting(const QString &path)
{
    heroAsset().setPathForTesting(path);
}

void HeroIconHelper::resetForTesting()
{
    heroAsset().resetForTesting();
    // The asset does not know this table, so it is emptied separately.
    heroes().clear();
}

} // namespace kestrevan
