#include "presentation/providers/token_providers.h"

namespace kestrevan {

void SettingsProvider::updateAuth(const QString &token)
{
    if (token == m_token)
        return;
    m_token = token;
    ++m_builds;
}

} // namespace kestrevan
