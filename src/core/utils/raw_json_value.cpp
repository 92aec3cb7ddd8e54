#include "core/utils/raw_json_value.h"

#include "core/utils/ordered_json.h"

namespace kestrevan {

RawJsonValue RawJsonValue::of(const QJsonValue &value, const JsonOrderIndex &order, bool writtenAsReal)
{
    RawJsonValue raw;
    if (!value.isUndefined() && !value.isNull())
        raw.m_d = std::make_shared<const Data>(Data{value, order, writtenAsReal && value.isDouble()});
    return raw;
}

RawJsonValue RawJsonValue::member(const QJsonObject &object, const QString &key, const JsonOrderIndex &order)
{
    return of(object.value(key), order.member(key), order.isReal(key));
}

QJsonValue RawJsonValue::value() const
{
    return m_d ? m_d->value : QJsonValue(QJsonValue::Undefined);
}

JsonOrderIndex RawJsonValue::order() const
{
    return m_d ? m_d->order : JsonOrderIndex();
}

void RawJsonValue::writeTo(OrderedJsonObject &json, const QString &key) const
{
    if (!m_d)
        json.insert(key, QJsonValue(QJsonValue::Null));
    else
        insertOrderedJson(json, key, m_d->value, m_d->order, m_d->writtenAsReal);
}

QByteArray RawJsonValue::toJson() const
{
    if (!m_d)
        return QByteArrayLiteral("null");
    OrderedJsonArray wrapper;
    appendOrderedJson(wrapper, m_d->value, m_d->order, m_d->writtenAsReal);
    const QByteArray text = wrapper.toJson();
    return text.mid(1, text.size() - 2); // without the wrapping "[" and "]"
}

bool operator==(const RawJsonValue &a, const RawJsonValue &b)
{
    return a.isSharedWith(b) || (!a.isNone() && !b.isNone() && a.toJson() == b.toJson());
}

} // namespace kestrevan
