/*
 * Counts a build whenever replacing the token and Steam id reports true.
 */
#include "presentation/providers/token_providers.h"

namespace kestrevan {

void PGADetailProvider::updateAuth(const QString &token, const QString &steamId)
{
    if (m_auth.replace(token, steamId))
        ++m_builds;
}

} // namespace kestrevan
