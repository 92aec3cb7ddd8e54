#include "presentation/providers/token_providers.h"

namespace kestrevan {

void SettingsProvider::updateAuth(const QString &token)
{
    if (token == m_token)
        return;
    m_token = token;
    ++m_builds;
}

void CoachCalloutsProvider::updateAuth(const QString &token)
{
    if (m_seen && token == m_token)
        return;
    const bool first = !m_seen;
    m_seen = true;
    m_token = token;
    if (first)
        return; // nothing loaded yet to forget
    m_loadedRules = 0;
    m_stagedOverrides = 0;
    ++m_forgets;
}

void PGADetailProvider::updateAuth(const QString &token, const QString &steamId)
{
    if (m_auth.replace(token, steamId))
        ++m_builds;
}

} // namespace kestrevan
