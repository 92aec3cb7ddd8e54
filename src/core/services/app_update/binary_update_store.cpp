/*
 * Text values pass straight through to a key-value box fetched afresh on each call; reads turn
 * every failure into none, while writes, removals and flushes let errors reach the caller.
 */
#include "core/services/app_update/binary_update_store.h"

#include "core/services/key_value_box.h"

#include <stdexcept>

namespace kestrevan {

std::optional<QString> LocalBinaryUpdateStore::read(const QString &key) const
{
    try {
        if (!m_box)
            return std::nullopt;
        // Fetching the box can itself throw, so it stays inside the try.
        const auto value = m_box().get(key);
        if (!value || !value->isString())
            return std::nullopt;
        return value->toString();
    } catch (...) {
        return std::nullopt;
    }
}

void LocalBinaryUpdateStore::write(const QString &key, const QString &value)
{
    if (!m_box)
        throw std::runtime_error("the store is not open");
    m_box().put(key, value);
}

void LocalBinaryUpdateStore::remove(const QString &key)
{
    if (!m_box)
        throw std::runtime_error("the store is not open");
    m_box().remove({key});
}

QFuture<void> LocalBinaryUpdateStore::flush()
{
    // This throws from the call itself, not through the returned future, so callers must handle
    // both.
    if (!m_box)
        throw std::runtime_error("the store is not open");
    return m_box().flush();
}

} // namespace kestrevan
