#include "presentation/providers/game_analysis_provider.h"

namespace kestrevan {

void GameAnalysisProvider::updateAuth(const QString &token, const QString &steamId)
{
    if (!m_auth.replace(token, steamId))
        return;
    m_hasRepository = !token.isEmpty();
    m_loading = false;
    ++m_builds;
}

void GameAnalysisProvider::loadGameAnalysis(const QString &steamId)
{
    if (!m_hasRepository)
        return;
    m_auth.steamId = steamId;
    m_loading = true;
    notifyListeners();
}

void GameAnalysisProvider::silentRefresh()
{
    if (m_auth.steamId.isEmpty() || m_loading || !m_hasRepository)
        return;
    ++m_silentRefreshes;
}

} // namespace kestrevan
