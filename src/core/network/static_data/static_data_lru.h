#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// A map from URL to value that keeps at most `capacity` entries, dropping the least recently
// used. Small enough that a list of keys in order of use is the simplest correct form.
template <typename V> class StaticDataLru {
public:
    explicit StaticDataLru(qsizetype capacity) : m_capacity(capacity) {}

    // The value for `key`, marked most recently used.
    V *touch(const QString &key)
    {
        const auto it = m_values.find(key);
        if (it == m_values.end())
            return nullptr;
        m_order.removeOne(key);
        m_order.append(key);
        return &it.value();
    }

    // Stores `value` as the most recently used entry, then drops the least recently used ones
    // beyond the capacity.
    void put(const QString &key, V value)
    {
        m_order.removeOne(key);
        m_order.append(key);
        m_values.insert(key, std::move(value));
        while (m_order.size() > m_capacity)
            m_values.remove(m_order.takeFirst());
    }

    bool contains(const QString &key) const { return m_values.contains(key); }
    qsizetype size() const { return m_values.size(); }

private:
    qsizetype m_capacity;
    QList<QString> m_order; // least recently used first
    QHash<QString, V> m_values;
};

} // namespace kestrevan
