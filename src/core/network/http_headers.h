#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <initializer_list>
#include <optional>

namespace kestrevan {

// HTTP headers in order, names matched without regard to case.
class HttpHeaders {
public:
    using Entry = QPair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    // Replaces every header of that name: the first keeps its place and takes the new name's
    // spelling; a new name goes last.
    void set(const QByteArray &name, const QByteArray &value);
    // Adds one more header of that name (response headers may repeat).
    void append(const QByteArray &name, const QByteArray &value);
    void remove(const QByteArray &name);

    // The first value of that name.
    std::optional<QByteArray> value(const QByteArray &name) const;
    bool contains(const QByteArray &name) const { return value(name).has_value(); }

    const QList<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }

    friend bool operator==(const HttpHeaders &, const HttpHeaders &) = default;

private:
    QList<Entry> m_entries;
};

} // namespace kestrevan
