/*
 * Passes reads and writes of the game-state token straight through to the storage service, keeping
 * no copy here.
 */
#include "core/services/coach/gsi/local_gsi_auth_token_store.h"

#include "core/services/storage_service.h"

namespace kestrevan {

std::optional<QString> LocalGsiAuthTokenStore::read() const
{
    return m_storage.gsiAuthToken();
}

bool LocalGsiAuthTokenStore::write(const QString &token)
{
    return m_storage.setGsiAuthToken(token);
}

} // namespace kestrevan
