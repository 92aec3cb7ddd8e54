#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

namespace kestrevan {

// A small map of text to JSON value that keeps insertion order and can be read back: the extra
// values of an alert, the coach context, the frame-driver attribution.
class PerfValueMap {
public:
    using Entry = std::pair<QString, QJsonValue>;

    // Appends an entry; a key inserted again replaces the value in its first position.
    PerfValueMap &insert(const QString &key, const QJsonValue &value)
    {
        for (Entry &entry : m_entries) {
            if (entry.first == key) {
                entry.second = value;
                return *this;
            }
        }
        m_entries.append({key, value});
        return *this;
    }

    bool contains(const QString &key) const
    {
        for (const Entry &entry : m_entries)
            if (entry.first == key)
                return true;
        return false;
    }
    // Undefined when the key is missing.
    QJsonValue value(const QString &key) const
    {
        for (const Entry &entry : m_entries)
            if (entry.first == key)
                return entry.second;
        return QJsonValue(QJsonValue::Undefined);
    }

    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    QStringList keys() const
    {
        QStringList out;
        for (const Entry &entry : m_entries)
            out.append(entry.first);
        return out;
    }
    const QList<Entry> &entries() const { return m_entries; }

    OrderedJsonObject toOrderedJson() const
    {
        OrderedJsonObject out;
        for (const Entry &entry : m_entries)
            out.insert(entry.first, entry.second);
        return out;
    }

    bool operator==(const PerfValueMap &other) const { return m_entries == other.m_entries; }

private:
    QList<Entry> m_entries;
};

} // namespace kestrevan
