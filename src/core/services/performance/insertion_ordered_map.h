#pragma once

#include <QHash>
#include <QString>

#include <deque>
#include <utility>

namespace kestrevan {

// A map from text to V that iterates in insertion order. Values live in a deque, so references
// to them stay valid while more entries are added.
template <typename V> class InsertionOrderedMap {
public:
    using Entry = std::pair<QString, V>;

    V *find(const QString &key)
    {
        const auto it = m_index.constFind(key);
        return it == m_index.constEnd() ? nullptr : &m_entries[size_t(*it)].second;
    }
    const V *find(const QString &key) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.constEnd() ? nullptr : &m_entries[size_t(*it)].second;
    }
    bool contains(const QString &key) const { return m_index.contains(key); }

    // The value of `key`, inserted from `make()` when missing.
    template <typename Make> V &getOrInsert(const QString &key, Make make)
    {
        if (V *existing = find(key))
            return *existing;
        m_index.insert(key, qsizetype(m_entries.size()));
        m_entries.emplace_back(key, make());
        return m_entries.back().second;
    }

    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    void clear()
    {
        m_entries.clear();
        m_index.clear();
    }

    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }

private:
    std::deque<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
};

} // namespace kestrevan
