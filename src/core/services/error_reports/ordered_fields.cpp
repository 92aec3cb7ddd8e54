#include "core/services/error_reports/ordered_fields.h"

namespace kestrevan {

OrderedFields::OrderedFields(std::initializer_list<Entry> entries)
{
    for (const Entry &entry : entries)
        insert(entry.first, entry.second);
}

OrderedFields OrderedFields::fromJsonObject(const QJsonObject &object)
{
    OrderedFields fields;
    for (auto it = object.begin(); it != object.end(); ++it)
        fields.m_entries.append({it.key(), it.value()});
    return fields;
}

OrderedFields OrderedFields::fromVariantMap(const QVariantMap &map)
{
    OrderedFields fields;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        fields.m_entries.append({it.key(), QJsonValue::fromVariant(it.value())});
    return fields;
}

OrderedFields &OrderedFields::insert(const QString &name, const QJsonValue &value)
{
    for (Entry &entry : m_entries) {
        if (entry.first == name) {
            entry.second = value;
            return *this;
        }
    }
    m_entries.append({name, value});
    return *this;
}

OrderedFields &OrderedFields::insertAll(const OrderedFields &other)
{
    for (const Entry &entry : other.m_entries)
        insert(entry.first, entry.second);
    return *this;
}

bool OrderedFields::remove(const QString &name)
{
    return m_entries.removeIf([&](const Entry &entry) { return entry.first == name; }) > 0;
}

bool OrderedFields::contains(const QString &name) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [&](const Entry &entry) { return entry.first == name; });
}

QJsonValue OrderedFields::value(const QString &name) const
{
    for (const Entry &entry : m_entries)
        if (entry.first == name)
            return entry.second;
    return QJsonValue(QJsonValue::Undefined);
}

QStringList OrderedFields::keys() const
{
    QStringList names;
    names.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        names.append(entry.first);
    return names;
}

OrderedJsonObject OrderedFields::toOrderedJson() const
{
    OrderedJsonObject object;
    for (const Entry &entry : m_entries)
        object.insert(entry.first, entry.second);
    return object;
}

QJsonObject OrderedFields::toJsonObject() const
{
    QJsonObject object;
    for (const Entry &entry : m_entries)
        object.insert(entry.first, entry.second);
    return object;
}

} // namespace kestrevan
