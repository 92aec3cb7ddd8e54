/*
 * Converts one JSON entry into a DotaBinding, lower-casing key and modifier so that "ALT" and
 * "alt" compare equal.
 */
#include "core/services/coach/control/dota_binding.h"

#include <stdexcept>

namespace kestrevan {

namespace {

std::optional<QString> text(const QJsonObject &json, const char *name)
{
    const QJsonValue value = json.value(QLatin1String(name));
    // A JSON null is not undefined, so it reaches the throw below; an absent member is the one
    // case that gives none.
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        throw std::invalid_argument(std::string("binding member \"") + name + "\" is not a text");
    return value.toString();
}

} // namespace

DotaBinding DotaBinding::fromJson(const QJsonObject &json)
{
    DotaBinding binding;
    binding.action = text(json, "action").value_or(QString());
    binding.key = text(json, "key").value_or(QString()).toLower();
    if (const auto modifier = text(json, "modifier"))
        binding.modifier = modifier->toLower();
    return binding;
}

} // namespace kestrevan
