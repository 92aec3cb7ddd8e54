#pragma once

#include "core/errors/failure.h"
#include "core/network/backend_http_client.h"
#include "data/models/mini_goals/mini_goals_document.h"
#include "data/models/player_stats/player_stats_response_model.h"
#include "presentation/providers/change_notifier.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class AnalyticsService;
class Clock;
class ConsentService;
class ErrorSink;
class MiniGoalsRemoteDataSource;
class NetworkFailureReporter;
class PlayerStatsRepository;
struct PlayerStatsResult;
class ReachabilityChecker;
class StorageService;

// What the performance provider works with, as the composition root fills it. Without a client
// factory or a failure reporter no data stack is built and loads do nothing; without a store
// nothing is cached; without a reachability checker the network counts as up; an empty clock is
// the process clock. Absent report, analytics and consent services are not used.
struct PerformanceProviderDependencies {
    // The statistics-service client for a session token (BackendHttpClient::statsApi).
    using MakeClient = std::function<BackendHttpClient(const QString &token)>;

    MakeClient makeClient{};
    NetworkFailureReporter *networkFailures = nullptr;
    StorageService *storage = nullptr;
    ReachabilityChecker *reachability = nullptr;
    Clock *clock = nullptr;
    ErrorSink *errors = nullptr;
    AnalyticsService *analytics = nullptr;
    ConsentService *consent = nullptr;
};

enum class PlayerStatsState { initial, loading, loaded, error };

// What the profile screen shows: the statistics whenever held, else the error view after a failed
// load, else the building view.
enum class ProfileViewState { building, error, content };

// The score-change figure: the magnitude with one decimal and "%", its direction (none: no change).
struct ImprovementImpact {
    QString label;
    std::optional<bool> isPositive;
    double value = 0.0;

    friend bool operator==(const ImprovementImpact &, const ImprovementImpact &) = default;
};

// The profile tab's state: the signed-in player's statistics (the last good ones stay on show
// through failed loads and come back from the cache when nothing else is held), the mini-goals
// document beside them, the trend rows for the chart's range, and the rank and average score
// that analytics and error reports carry. Never throws to a screen. Every load, trend refetch and
// mini-goals fetch carries a generation: a change of player or a reset drops what is in flight,
// and of overlapping requests only the newest applies its answer.
class PerformanceProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    using Dependencies = PerformanceProviderDependencies;

    static inline const QString kMilestoneEvent = QStringLiteral("mls_pprofile");

    explicit PerformanceProvider(Dependencies dependencies = {});
    ~PerformanceProvider() override;

    // From the provider wiring on every sign-in change. The same three values: nothing. Otherwise
    // they are stored and the data stack is rebuilt; another Steam id (sign-out included) first
    // clears the player's statistics, mini goals and failure and notifies.
    void updateAuth(const QString &token, bool newSignup, const QString &steamId);
    // Loads the profile and, beside it, the mini goals; nothing before sign-in built the stack.
    void loadPlayerStats(const QString &steamId);
    // Refetches with `limit` trend matches and replaces only the trend rows.
    void updateTrendData(int limit);
    // False only when `steamId`'s statistics are held.
    bool needsRefresh(const QString &steamId) const;
    // Loads the signed-in player again (or the last loaded one); nothing while a load runs.
    void retryLoad();
    // Forgets everything but the cache and notifies; loads wait for the next sign-in change.
    void reset();
    // Ends the provider: nothing in flight changes it afterwards.
    void dispose();

    ImprovementImpact improvementImpact() const;
    std::optional<QString> rankName() const;
    std::optional<QString> aiPerformanceSummary() const;
    ProfileViewState profileViewState() const;

    // Shows statistics directly, as a finished load would (none: as before any load); notifies.
    void setStats(std::optional<PlayerStatsResponseModel> stats);

    const std::optional<PlayerStatsResponseModel> &playerStats() const { return m_stats; }
    const std::optional<PlayerStatsResponseModel> &stats() const { return m_stats; }
    PlayerStatsState state() const { return m_state; }
    const std::optional<Failure> &failure() const { return m_failure; }
    const std::optional<MiniGoalsDocument> &miniGoals() const { return m_miniGoals; }
    bool isMiniGoalsUnavailable() const { return m_miniGoalsUnavailable; }
    bool isTrendUpdating() const { return m_trendUpdating; }
    const std::optional<QString> &loadedSteamId() const { return m_loadedSteamId; }
    bool isDisposed() const { return m_disposed; }
    QString steamId() const { return m_steamId; }
    QString token() const { return m_token; }
    bool hasRepository() const { return m_repository != nullptr; }
    // How often the data stack was built, for the wiring's callers.
    int dataStackBuilds() const { return m_builds; }

private:
    void initializeDependencies();
    void applyLoad(const PlayerStatsResult &result, const std::shared_ptr<PlayerStatsRepository> &repository);
    void restoreLastGoodStats(const Failure &failure, const PlayerStatsRepository &repository);
    void loadMiniGoals(const QString &steamId);
    void syncAnalyticsProfileContext();
    void logProfileCompleteIfNeeded();
    void milestoneFailed(const std::exception_ptr &error);
    void reportTrendFailure(const QString &reason, const QString &error, int limit);
    void clearPlayer();

    Dependencies m_with;
    std::unique_ptr<ReachabilityChecker> m_ownReachability;

    QString m_token;
    QString m_steamId;
    bool m_newSignup = false;
    int m_builds = 0;
    std::shared_ptr<PlayerStatsRepository> m_repository;
    std::shared_ptr<MiniGoalsRemoteDataSource> m_miniGoalsSource;
    bool m_milestoneStarted = false;
    bool m_disposed = false;

    PlayerStatsState m_state = PlayerStatsState::initial;
    std::optional<PlayerStatsResponseModel> m_stats;
    std::optional<Failure> m_failure;
    std::optional<MiniGoalsDocument> m_miniGoals;
    bool m_miniGoalsUnavailable = false;
    bool m_trendUpdating = false;
    std::optional<QString> m_loadedSteamId;

    // A clear of the player (another Steam id, reset) advances the epoch; each load and trend
    // refetch takes its own number, and only the newest of each applies.
    int m_epoch = 0;
    int m_loadGeneration = 0;
    int m_trendGeneration = 0;
};

} // namespace kestrevan
