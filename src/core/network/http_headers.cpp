#include "core/network/http_headers.h"

namespace kestrevan {

namespace {

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries)
{
    for (const Entry &entry : entries)
        set(entry.first, entry.second);
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value)
{
    bool placed = false;
    for (qsizetype i = 0; i < m_entries.size();) {
        if (!sameName(m_entries[i].first, name)) {
            ++i;
            continue;
        }
        if (!placed) {
            m_entries[i] = {name, value};
            placed = true;
            ++i;
        } else {
            m_entries.removeAt(i);
        }
    }
    if (!placed)
        m_entries.append({name, value});
}

void HttpHeaders::append(const QByteArray &name, const QByteArray &value)
{
    m_entries.append({name, value});
}

void HttpHeaders::remove(const QByteArray &name)
{
    m_entries.removeIf([&](const Entry &entry) { return sameName(entry.first, name); });
}

std::optional<QByteArray> HttpHeaders::value(const QByteArray &name) const
{
    for (const Entry &entry : m_entries) {
        if (sameName(entry.first, name))
            return entry.second;
    }
    return std::nullopt;
}

} // namespace kestrevan
