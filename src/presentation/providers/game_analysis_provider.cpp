/*
 * Loads a player's match history page by page and keeps what the views show. updateAuth() must
 * supply a token before anything loads, since the repository is built from it. A full load or
 * silent refresh replaces the list through applyFirstPage(), and loadMoreMatches() appends to it
 * from m_nextOffset. Answers arrive later, so two counters decide whether they still count:
 * m_loadGeneration for first pages and m_listGeneration for further ones.
 */
#include "presentation/providers/game_analysis_provider.h"

#include "core/errors/error_logger.h"
#include "core/errors/error_sink.h"
#include "data/repositories/game_analysis_repository.h"

#include <QDebug>

#include <exception>

namespace kestrevan {

GameAnalysisProvider::GameAnalysisProvider(Dependencies dependencies)
    : m_makeRepository(std::move(dependencies.makeRepository)), m_errors(dependencies.errors)
{
}

GameAnalysisProvider::~GameAnalysisProvider()
{
    dispose();
}

void GameAnalysisProvider::dispose()
{
    // Cancels no request; the callbacks test this flag and return without notifying.
    m_isDisposed = true;
}

void GameAnalysisProvider::updateAuth(const QString &token, const QString &steamId)
{
    // Copied before replace() overwrites it, to tell a new player from a mere new token.
    const QString previousSteamId = m_auth.steamId;
    if (!m_auth.replace(token, steamId))
        return;
    // A new token for the same player gets a new repository, while the history stays.
    _initializeDependencies();
    if (steamId != previousSteamId) {
        // Nothing of the previous player may stay on show or be asked for again.
        clearHistory();
        if (!m_isDisposed)
            notifyListeners();
    }
}

void GameAnalysisProvider::_initializeDependencies()
{
    // Counts builds that end without a repository too, as after signing out.
    ++m_builds;
    m_repository = m_makeRepository && !m_auth.token.isEmpty() ? m_makeRepository(m_auth.token) : nullptr;
}

void GameAnalysisProvider::clearHistory()
{
    // Both counters move, so first pages and further pages still on their way are all dropped.
    ++m_loadGeneration;
    ++m_listGeneration;
    m_state = GameAnalysisState::initial;
    m_gameAnalysis.reset();
    m_accumulatedMatches.clear();
    m_pagination.reset();
    m_failure.reset();
    m_isLoadingMore = false;
    m_loadedSteamId.reset();
    m_nextOffset = 0;
}

void GameAnalysisProvider::loadGameAnalysis(const QString &steamId)
{
    if (!m_repository || m_isDisposed)
        return;
    // If load 1 is still running when load 2 starts, the counter is 2 and the answer to load 1 is
    // ignored.
    const int generation = ++m_loadGeneration;
    m_loadedSteamId = steamId;
    m_state = GameAnalysisState::loading;
    m_failure.reset();
    notifyListeners();
    // m_gameAnalysis is kept, so matches() falls back to the earlier first page during the load.
    m_accumulatedMatches.clear();
    // Drops a further page requested for the list just cleared.
    ++m_listGeneration;
    m_repository->getGameAnalysis(steamId, this, [this, generation](const GameAnalysisResult &result) {
        if (m_isDisposed || generation != m_loadGeneration)
            return;
        onFullLoad(result);
        notifyListeners();
    });
}

void GameAnalysisProvider::onFullLoad(const GameAnalysisResult &result)
{
    if (result.data) {
        applyFirstPage(*result.data);
        qDebug().noquote() << QStringLiteral("[GameAnalysis] loadGameAnalysis: offset=0, matchesThisPage=%1, "
                                             "accumulatedTotal=%2, pagination.total=%3, totalMatches=%4")
                                  .arg(result.data->matches.size())
                                  .arg(m_accumulatedMatches.size())
                                  .arg(m_pagination->total)
                                  .arg(result.data->totalMatches);
        return;
    }
    // A result may carry neither data nor a failure, so a general one stands in.
    const Failure failure = result.failure.value_or(Failure(QStringLiteral("An unknown error occurred")));
    m_failure = failure;
    if (m_errors) {
        m_errors->setCustomKey(QStringLiteral("failure_type"), failureTypeName(failure.kind()));
        m_errors->recordError(failure.message(), QString(),
                              QStringLiteral("Provider Error - GameAnalysisProvider.loadGameAnalysis failed"));
    }
    // The error state is only for when there is no page to show.
    if (!m_gameAnalysis) {
        m_state = GameAnalysisState::error;
        return;
    }
    // The earlier page stays on show, and paging goes on from it.
    m_state = GameAnalysisState::loaded;
    m_accumulatedMatches = m_gameAnalysis->matches;
    m_pagination = m_gameAnalysis->pagination;
    // A held page with offset 0 and 20 matches makes paging resume at 20.
    m_nextOffset = m_gameAnalysis->pagination.offset + m_gameAnalysis->matches.size();
}

void GameAnalysisProvider::applyFirstPage(const GameAnalysisResponseModel &page)
{
    // A silent refresh comes through here as well: it cuts the gathered list back to the first
    // page and drops a further page requested before it.
    ++m_listGeneration;
    m_gameAnalysis = page;
    m_accumulatedMatches = page.matches;
    m_pagination = page.pagination;
    m_nextOffset = page.pagination.offset + page.matches.size();
    m_failure.reset();
    m_state = GameAnalysisState::loaded;
}

void GameAnalysisProvider::silentRefresh()
{
    // Only the signed-in player's own history is refreshed, even if another player's was loaded
    // last.
    if (!m_loadedSteamId || m_loadedSteamId->isEmpty() || *m_loadedSteamId != m_auth.steamId ||
        m_state == GameAnalysisState::loading || m_isLoadingMore || !m_repository || m_isDisposed)
        return;
    // Read but not advanced, so a refresh never displaces a full load that starts after it.
    const int generation = m_loadGeneration;
    m_repository->refreshGameAnalysis(*m_loadedSteamId, this, [this, generation](const GameAnalysisResult &result) {
        // A full load or another player since: that one's answer counts.
        if (m_isDisposed || generation != m_loadGeneration || !result.data)
            return;
        applyFirstPage(*result.data);
        notifyListeners();
    });
}

void GameAnalysisProvider::loadMoreMatches()
{
    if (!m_loadedSteamId || m_loadedSteamId->isEmpty() || !m_pagination || !m_pagination->hasMore ||
        m_isLoadingMore || m_state != GameAnalysisState::loaded || !m_repository || m_isDisposed)
        return;
    m_isLoadingMore = true;
    notifyListeners();
    const qint64 offset = m_nextOffset;
    // Captured to notice a list replaced before this page arrives.
    const int listGeneration = m_listGeneration;
    m_repository->getGameAnalysisPage(
        *m_loadedSteamId, kPageSize, int(offset), this,
        [this, offset, listGeneration](const GameAnalysisResult &result) {
            if (m_isDisposed) {
                m_isLoadingMore = false;
                return;
            }
            // The list was replaced while this page was on its way: appending it would leave a gap.
            if (listGeneration == m_listGeneration) {
                // An exception must not escape, or m_isLoadingMore below would stay true and block
                // further paging.
                try {
                    onFurtherPage(result, offset);
                } catch (...) {
                    ErrorLogger::logError(std::current_exception(),
                                          QStringLiteral("GameAnalysisProvider.loadMoreMatches(offset=%1)").arg(offset));
                }
            }
            m_isLoadingMore = false;
            notifyListeners();
        });
}

void GameAnalysisProvider::onFurtherPage(const GameAnalysisResult &result, qint64 offset)
{
    if (!result.data)
        return; // tried again from the same offset next time
    const GameAnalysisResponseModel &page = *result.data;
    m_accumulatedMatches.append(page.matches);
    // Drops the oldest-loaded matches from the front: 200 held plus 20 new makes 220, so the first
    // 20 go.
    if (m_accumulatedMatches.size() > kMatchWindow)
        m_accumulatedMatches.remove(0, m_accumulatedMatches.size() - kMatchWindow);
    m_pagination = page.pagination;
    // Taken from the page and not from the list size, which stops at 200. A page at offset 200
    // with 20 matches gives 220.
    m_nextOffset = page.pagination.offset + page.matches.size();
    qDebug().noquote() << QStringLiteral("[GameAnalysis] loadMoreMatches: offset=%1, matchesThisPage=%2, "
                                         "accumulatedTotal=%3, pagination.total=%4")
                              .arg(offset)
                              .arg(page.matches.size())
                              .arg(m_accumulatedMatches.size())
                              .arg(m_pagination->total);
}

std::optional<QList<GameAnalysisMatchModel>> GameAnalysisProvider::matches() const
{
    // Filtering happens on reading, so the stored list and the offsets still count matches without
    // a replay.
    if (!m_accumulatedMatches.isEmpty())
        return GameAnalysisMatchModel::withoutUnrecordedReplays(m_accumulatedMatches);
    if (m_gameAnalysis)
        return GameAnalysisMatchModel::withoutUnrecordedReplays(m_gameAnalysis->matches);
    return std::nullopt;
}

std::optional<QList<GameAnalysisMatchModel>> GameAnalysisProvider::recentMatches() const
{
    if (!m_gameAnalysis)
        return std::nullopt;
    return GameAnalysisMatchModel::withoutUnrecordedReplays(m_gameAnalysis->matches);
}

void GameAnalysisProvider::setMatchesForTest(QList<GameAnalysisMatchModel> matches)
{
    m_accumulatedMatches = std::move(matches);
    notifyListeners();
}

bool GameAnalysisProvider::needsRefresh(const QString &steamId) const
{
    // With nothing loaded the empty optional equals no id, so a refresh is needed.
    return !(m_loadedSteamId == steamId && m_gameAnalysis);
}

} // namespace kestrevan
