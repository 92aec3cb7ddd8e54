#pragma once

#include "core/errors/failure.h"
#include "data/models/game_analysis/game_analysis_response_model.h"
#include "presentation/providers/auth_inputs.h"
#include "presentation/providers/change_notifier.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class ErrorSink;
class GameAnalysisRepository;
struct GameAnalysisResult;

enum class GameAnalysisState { initial, loading, loaded, error };

// What the match-history provider works with, as the composition root fills it. Without a
// repository factory nothing is ever loaded.
struct GameAnalysisProviderDependencies {
    using RepositoryFactory = std::function<std::shared_ptr<GameAnalysisRepository>(const QString &token)>;

    RepositoryFactory makeRepository{};
    ErrorSink *errors = nullptr; // a failed full load's report
};

// The match-history tab's state: the first history page, the matches gathered by paging (at
// most the 200 loaded last) and the last full load's failure. The newest full load wins; a
// further page asked for before the list was last replaced is dropped, so the list never has a
// gap. A change of player clears everything.
class GameAnalysisProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    using Dependencies = GameAnalysisProviderDependencies;
    using RepositoryFactory = Dependencies::RepositoryFactory;

    static constexpr int kPageSize = 20;
    static constexpr int kMatchWindow = 200;

    explicit GameAnalysisProvider(Dependencies dependencies = {});
    ~GameAnalysisProvider() override;

    // The same pair: nothing. Otherwise a new data stack for the token (none while signed out);
    // another Steam id also clears everything held, and notifies.
    void updateAuth(const QString &token, const QString &steamId);
    // The first page with a loading state; the cached page stands in when the service cannot be
    // reached. Nothing before a data stack exists.
    void loadGameAnalysis(const QString &steamId);
    // The first page again, without a loading state, for the player on show; failures change
    // nothing. Skipped while loading or while a further page is being fetched.
    void silentRefresh();
    // The next page, appended; only with a page loaded that says more follow, one at a time.
    void loadMoreMatches();
    // No further notification; answers still on their way are dropped.
    void dispose();

    GameAnalysisState state() const { return m_state; }
    bool isLoading() const { return m_state == GameAnalysisState::loading; }
    const std::optional<GameAnalysisResponseModel> &gameAnalysis() const { return m_gameAnalysis; }
    const std::optional<GameAnalysisPaginationModel> &pagination() const { return m_pagination; }
    const std::optional<Failure> &failure() const { return m_failure; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    QString steamId() const { return m_auth.steamId; }
    // The gathered matches (the first page's while none are gathered), without those that have
    // no replay; none without a page.
    std::optional<QList<GameAnalysisMatchModel>> matches() const;
    // The first page's matches without those that have no replay; none without a page.
    std::optional<QList<GameAnalysisMatchModel>> recentMatches() const;
    // False only when `steamId`'s page is held.
    bool needsRefresh(const QString &steamId) const;

    bool hasRepository() const { return m_repository != nullptr; }
    // Tests: stands in for gathered matches, and notifies.
    void setMatchesForTest(QList<GameAnalysisMatchModel> matches);
    int dataStackBuilds() const { return m_builds; }

private:
    void _initializeDependencies();
    void clearHistory();
    void applyFirstPage(const GameAnalysisResponseModel &page);
    void onFullLoad(const GameAnalysisResult &result);
    void onFurtherPage(const GameAnalysisResult &result, qint64 offset);

    RepositoryFactory m_makeRepository;
    ErrorSink *m_errors;

    AuthInputs m_auth; // the token stays in here: never shown or logged
    std::shared_ptr<GameAnalysisRepository> m_repository;
    bool m_isDisposed = false;
    int m_builds = 0;

    GameAnalysisState m_state = GameAnalysisState::initial;
    std::optional<GameAnalysisResponseModel> m_gameAnalysis;
    QList<GameAnalysisMatchModel> m_accumulatedMatches;
    std::optional<GameAnalysisPaginationModel> m_pagination;
    std::optional<Failure> m_failure;
    bool m_isLoadingMore = false;
    std::optional<QString> m_loadedSteamId;
    qint64 m_nextOffset = 0; // the service's index after the last page received

    int m_loadGeneration = 0; // a full load or a change of player
    int m_listGeneration = 0; // the gathered list was replaced
};

} // namespace kestrevan
