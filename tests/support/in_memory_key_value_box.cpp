/*
 * Holds the values in a hash; get, keys and the changing calls throw InjectedFailure while the
 * matching switch is on, and they check it first, so a failed call changes neither values nor
 * counters.
 */
#include "in_memory_key_value_box.h"

namespace kestrevan::test {

std::optional<QJsonValue> InMemoryKeyValueBox::get(const QString &key) const
{
    if (m_failReads)
        throw InjectedFailure("injected read failure in box " + m_name.toStdString());
    const auto it = m_values.constFind(key);
    return it == m_values.cend() ? std::nullopt : std::optional<QJsonValue>(*it);
}

QStringList InMemoryKeyValueBox::keys() const
{
    if (m_failReads)
        throw InjectedFailure("injected read failure in box " + m_name.toStdString());
    QStringList keys = m_values.keys();
    // QHash has no defined order, so sorting gives callers a stable list.
    keys.sort();
    return keys;
}

void InMemoryKeyValueBox::checkWrite()
{
    if (m_failWrites)
        throw InjectedFailure("injected write failure in box " + m_name.toStdString());
}

void InMemoryKeyValueBox::put(const QString &key, const QJsonValue &value)
{
    checkWrite();
    m_values.insert(key, value);
    ++m_writes;
}

void InMemoryKeyValueBox::remove(const QStringList &keys)
{
    checkWrite();
    for (const QString &key : keys)
        m_values.remove(key);
    // Counts once per call, however many keys were named and even if none was stored.
    ++m_writes;
}

void InMemoryKeyValueBox::clear()
{
    checkWrite();
    m_values.clear();
    ++m_writes;
}

void InMemoryKeyValueBox::compact()
{
    checkWrite();
    ++m_compactions;
}

} // namespace kestrevan::test
