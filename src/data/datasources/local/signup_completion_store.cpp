/*
 * Guards the storage service's signup flag against an empty id on lookups and marks. No copy of
 * the flag is held here, so each lookup asks the storage again.
 */
#include "data/datasources/local/signup_completion_store.h"

#include "core/services/storage_service.h"

namespace kestrevan {

bool LocalSignupCompletionStore::isComplete(const QString &steamId) const
{
    if (steamId.isEmpty())
        return false;
    return m_storage.isSignupCompleteForSteamId(steamId);
}

void LocalSignupCompletionStore::markComplete(const QString &steamId)
{
    if (steamId.isEmpty())
        return;
    m_storage.markSignupCompleteForSteamId(steamId);
}

void LocalSignupCompletionStore::clear(const QString &steamId)
{
    m_storage.clearSignupCompleteForSteamId(steamId);
}

} // namespace kestrevan
