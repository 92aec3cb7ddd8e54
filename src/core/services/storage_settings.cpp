#include "core/services/storage_settings.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <stdexcept>

namespace kestrevan::storage {

QString failureReason(const Operation &operation)
{
    return QStringLiteral("Local Storage Error - StorageService.") + QLatin1String(operation.name);
}

std::optional<bool> Codec<Kind::Bool>::decode(const std::optional<QJsonValue> &value)
{
    return value && value->isBool() ? std::optional<bool>(value->toBool()) : std::nullopt;
}

std::optional<QString> Codec<Kind::Text>::decode(const std::optional<QJsonValue> &value)
{
    return value && value->isString() ? std::optional<QString>(value->toString()) : std::nullopt;
}

std::optional<QString> Codec<Kind::NonEmptyText>::decode(const std::optional<QJsonValue> &value)
{
    auto text = Codec<Kind::Text>::decode(value);
    return text && !text->isEmpty() ? text : std::nullopt;
}

std::optional<double> Codec<Kind::FinitePositive>::decode(const std::optional<QJsonValue> &value)
{
    if (!value || !value->isDouble())
        return std::nullopt;
    const double number = value->toDouble();
    return std::isfinite(number) && number > 0 ? std::optional<double>(number) : std::nullopt;
}

std::optional<HotkeyBindingModel> Codec<Kind::HotkeyJson>::decode(const std::optional<QJsonValue> &value)
{
    if (!value || value->isNull())
        return std::nullopt;
    if (!value->isString())
        throw std::invalid_argument("stored hotkey bindings are not a text");
    const QString text = value->toString();
    if (text.isEmpty())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::invalid_argument("malformed hotkey bindings: " + error.errorString().toStdString());
    if (!document.isObject())
        throw std::invalid_argument("hotkey bindings are not a JSON object");
    return HotkeyBindingModel::fromJson(document.object());
}

QJsonValue Codec<Kind::HotkeyJson>::encode(const HotkeyBindingModel &value)
{
    return QString::fromUtf8(value.toJsonText());
}

} // namespace kestrevan::storage
