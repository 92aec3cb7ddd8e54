/*
 * Keeps one decoded JSON object as a lookup table, filled by a callback that the asset runs and
 * read only once that asset reports itself loaded.
 */
#pragma once

#include "core/utils/game_data/game_data_asset.h"
#include "core/utils/json_errors.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrevan::detail {

// A game-data file that maps texts to texts; a value is checked when it is looked up.
struct TextMapTable {
    QJsonObject map;

    GameDataAsset::Fill filler(const char *what)
    {
        // The callback captures this, so the table must stay at its address and live as long as
        // the callback does.
        return [this, what](const GameDataAsset::Decoded &decoded) {
            if (!decoded.document.isObject())
                return QStringLiteral("the %1 file is not an object").arg(QLatin1String(what));
            map = decoded.document.object();
            return QString();
        };
    }

    std::optional<QString> lookUp(const GameDataAsset &asset, const QString &key, const char *what) const
    {
        if (!asset.isLoaded())
            return std::nullopt;
        const QJsonValue value = map.value(key);
        // A missing key reads as undefined, so it and an explicit null both give nothing, while an
        // entry such as 5 throws.
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString())
            throw JsonTypeError(QStringLiteral("the %1 entry \"%2\" is not a text").arg(QLatin1String(what), key));
        return value.toString();
    }
};

} // namespace kestrevan::detail
