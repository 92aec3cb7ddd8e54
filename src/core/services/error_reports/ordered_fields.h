#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kestrevan {

// Named JSON values that keep their insertion order, for report contexts and analytics properties
// whose member order is fixed. Inserting a name again replaces the value in its first position.
class OrderedFields {
public:
    using Entry = QPair<QString, QJsonValue>;

    OrderedFields() = default;
    OrderedFields(std::initializer_list<Entry> entries);
    // In the source's own order (QJsonObject and QVariantMap sort their keys).
    static OrderedFields fromJsonObject(const QJsonObject &object);
    static OrderedFields fromVariantMap(const QVariantMap &map);

    OrderedFields &insert(const QString &name, const QJsonValue &value);
    // Every entry of `other`, in its order, through insert().
    OrderedFields &insertAll(const OrderedFields &other);
    bool remove(const QString &name);

    bool contains(const QString &name) const;
    // Undefined when absent.
    QJsonValue value(const QString &name) const;
    QStringList keys() const;
    const QList<Entry> &entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJsonObject() const; // sorted: the order is lost

    friend bool operator==(const OrderedFields &, const OrderedFields &) = default;

private:
    QList<Entry> m_entries;
};

} // namespace kestrevan
