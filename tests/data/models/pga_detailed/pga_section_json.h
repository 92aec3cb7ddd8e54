#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kestrevan::test {

// A section as the record hands it over: the decoded object and the order index of its text.
struct SectionJson {
    QJsonObject object;
    JsonOrderIndex order;
};

inline SectionJson sectionJson(const QByteArray &text)
{
    return {QJsonDocument::fromJson(text).object(), JsonOrderIndex::fromJson(text)};
}

// T::fromJson of the section, with the order index where the reader takes one.
template <typename T> T readSection(const SectionJson &json)
{
    if constexpr (requires { T::fromJson(json.object, json.order); })
        return T::fromJson(json.object, json.order);
    else
        return T::fromJson(json.object);
}

template <typename T> T readSection(const QByteArray &text)
{
    return readSection<T>(sectionJson(text));
}

// What the cache gives back: the written text read again.
template <typename T> T readWritten(const T &value)
{
    return readSection<T>(value.toJson().toJson());
}

} // namespace kestrevan::test
