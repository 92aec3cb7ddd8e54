#include "presentation/providers/performance_provider.h"

#include "core/utils/game_data/rank_icon_helper.h"

namespace kestrevan {

void PerformanceProvider::updateAuth(const QString &token, bool newSignup, const QString &steamId)
{
    if (m_builds > 0 && token == m_token && steamId == m_steamId && newSignup == m_newSignup)
        return;
    m_token = token;
    m_steamId = steamId;
    m_newSignup = newSignup;
    m_hasRepository = !token.isEmpty();
    ++m_builds;
}

void PerformanceProvider::loadPlayerStats(const QString &steamId)
{
    if (!m_hasRepository)
        return;
    m_steamId = steamId;
    m_state = State::Loading;
    notifyListeners();
}

void PerformanceProvider::reset()
{
    m_stats.reset();
    m_failure.reset();
    m_state = State::Initial;
    m_steamId.clear();
    m_token.clear();
    m_hasRepository = false;
    notifyListeners();
}

void PerformanceProvider::setStats(std::optional<PlayerStatsResponseModel> stats)
{
    m_stats = std::move(stats);
    m_state = m_stats ? State::Loaded : State::Initial;
    notifyListeners();
}

std::optional<QString> PerformanceProvider::rankName() const
{
    if (!m_stats)
        return std::nullopt;
    return RankIconHelper::getRankNameFromRankInfo(m_stats->rankInfo);
}

} // namespace kestrevan
