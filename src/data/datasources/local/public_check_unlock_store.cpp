/*
 * Stores two independent texts per player, the unlock verdict and the refresh cooldown, each under
 * its own key. No failure reaches the caller: reads fall back to none, and writes and removals
 * leave the caller unaware.
 */
#include "data/datasources/local/public_check_unlock_store.h"

#include "core/errors/error_text.h"
#include "core/services/storage_service.h"

#include <QDebug>

#include <exception>

namespace kestrevan {

std::optional<PublicCheckUnlock> LocalPublicCheckUnlockStore::read(const QString &steamId) const
{
    if (steamId.isEmpty())
        return std::nullopt;
    try {
        // A missing entry is passed on as an empty optional, so tryParse decides on absent and
        // malformed text alike.
        return PublicCheckUnlock::tryParse(m_storage.getCachedString(keyFor(steamId)));
    } catch (...) {
        return std::nullopt; // an unreadable unlock counts as none
    }
}

void LocalPublicCheckUnlockStore::write(const QString &steamId, const PublicCheckUnlock &unlock)
{
    if (steamId.isEmpty())
        return;
    try {
        m_storage.cacheString(keyFor(steamId), unlock.toJsonText());
    } catch (...) {
        qDebug().noquote() << "[PublicCheckUnlockStore] write failed: " + errorText(std::current_exception());
    }
}

// Drops the verdict only. The refresh cooldown has a separate key and stays in force.
void LocalPublicCheckUnlockStore::remove(const QString &steamId)
{
    if (steamId.isEmpty())
        return;
    try {
        m_storage.removeCached(keyFor(steamId)); // the store reports its own failures
    } catch (...) {
    }
}

std::optional<QDateTime> LocalPublicCheckUnlockStore::readRefreshAvailableAt(const QString &steamId) const
{
    if (steamId.isEmpty())
        return std::nullopt;
    try {
        const std::optional<QString> text = m_storage.getCachedString(refreshKeyFor(steamId));
        if (!text || text->isEmpty())
            return std::nullopt;
        QDateTime at = QDateTime::fromString(*text, Qt::ISODateWithMs);
        // Text that fails the first format gets a second try as ISO 8601 without the milliseconds
        // flag; only when both fail is there no cooldown.
        if (!at.isValid())
            at = QDateTime::fromString(*text, Qt::ISODate);
        if (!at.isValid())
            return std::nullopt;
        return at.toUTC();
    } catch (...) {
        return std::nullopt;
    }
}

void LocalPublicCheckUnlockStore::writeRefreshAvailableAt(const QString &steamId, const QDateTime &at)
{
    if (steamId.isEmpty())
        return;
    try {
        // Saved in UTC so the text does not depend on the local zone: noon at UTC+2 is stored as
        // 10:00:00.000Z. An invalid time becomes an empty text, which reads back as none.
        m_storage.cacheString(refreshKeyFor(steamId), at.toUTC().toString(Qt::ISODateWithMs));
    } catch (...) {
        qDebug().noquote() << "[PublicCheckUnlockStore] refresh write failed: " + errorText(std::current_exception());
    }
}

} // namespace kestrevan
