/*
 * Holds the items in a list in file order, with a hash from id text to list position beside it.
 * Lookups by id go through the hash, while lookups by name walk the list, so the file order
 * decides which of several equal names wins. The worker decodes and also collects the key order;
 * fillItems() then builds both parts together on the UI thread, and they must stay in step.
 */
#include "core/utils/game_data/key_item_helper.h"

#include "core/utils/json_errors.h"

#include <QHash>
#include <QJsonObject>
#include <QList>

namespace kestrevan {

namespace {

struct ItemTable {
    QList<std::pair<QString, QJsonValue>> items; // file order
    QHash<QString, qsizetype> index;             // id text -> position
};

ItemTable &table()
{
    static ItemTable items;
    return items;
}

QString fillItems(const GameDataAsset::Decoded &decoded)
{
    if (!decoded.document.isObject())
        return QStringLiteral("the item file is not an object");
    const QJsonObject object = decoded.document.object();
    // The collected order is used only when it matches the object in size. With 3 names for 2
    // members, say, the object's own sorted keys are taken instead, so each member is listed once.
    const QStringList order = decoded.keyOrder.size() == object.size() ? decoded.keyOrder : object.keys();
    ItemTable fresh;
    for (const QString &key : order) {
        // The size before the append is the position the item is about to get: 0 for the first, 1
        // for the second. Swapping these two lines would make each index point one too far.
        fresh.index.insert(key, fresh.items.size());
        fresh.items.append({key, object.value(key)});
    }
    table() = std::move(fresh);
    return QString();
}

GameDataAsset &itemAsset()
{
    static GameDataAsset instance(QString::fromLatin1(KeyItemHelper::kAssetPath), GameDataAsset::Decode::OnWorker,
                                  true, fillItems);
    return instance;
}

// Separates "no icon", a missing or null member that gives none, from malformed data, which
// throws; `what` serves only to name the item in the message.
std::optional<QString> iconOf(const QJsonValue &item, const QString &what)
{
    if (!item.isObject())
        throw JsonTypeError(QStringLiteral("item %1 is not an object").arg(what));
    const QJsonValue icon = item.toObject().value(QStringLiteral("icon_url"));
    if (icon.isUndefined() || icon.isNull())
        return std::nullopt;
    if (!icon.isString())
        throw JsonTypeError(QStringLiteral("\"icon_url\" of item %1 is not a text").arg(what));
    return icon.toString();
}

} // namespace

void KeyItemHelper::initialize(QObject *context, GameDataDone done)
{
    itemAsset().initialize(context, std::move(done));
}

bool KeyItemHelper::isLoaded()
{
    return itemAsset().isLoaded();
}

std::optional<QString> KeyItemHelper::getItemIconPath(qint64 itemId)
{
    if (!isLoaded())
        return std::nullopt;
    // Keys are compared as text, so id 7 finds "7" but not "07".
    const QString key = QString::number(itemId);
    const auto it = table().index.constFind(key);
    if (it == table().index.constEnd())
        return std::nullopt;
    return iconOf(table().items.at(*it).second, key);
}

std::optional<QJsonObject> KeyItemHelper::getItemByName(const QString &name)
{
    if (!isLoaded())
        return std::nullopt;
    for (const auto &[key, item] : std::as_const(table().items)) {
        const QJsonValue itemName = item.toObject().value(QStringLiteral("name"));
        // A bad item at position 2 hides a match at position 5, but not one at position 1.
        if (!item.isObject() || !itemName.isString())
            return std::nullopt; // the search fails as a whole
        if (itemName.toString().compare(name, Qt::CaseInsensitive) == 0)
            return item.toObject();
    }
    return std::nullopt;
}

std::optional<QString> KeyItemHelper::getIconPathByName(const QString &name)
{
    const auto item = getItemByName(name);
    if (!item)
        return std::nullopt;
    // The item found is known to be an object, so only a wrong "icon_url" type can throw here.
    return iconOf(*item, name);
}

void KeyItemHelper::setAssetPathForTesting(const QString &path)
{
    itemAsset().setPathForTesting(path);
}

void KeyItemHelper::resetForTesting()
{
    itemAsset().resetForTesting();
    // List and index are replaced together, so no index entry outlives its item.
    table() = ItemTable{};
}

} // namespace kestrevan
