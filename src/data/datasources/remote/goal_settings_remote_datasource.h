#pragma once

#include "core/network/backend_http_client.h"
#include "data/models/areas_to_focus_response.h"
#include "data/models/benchmark_models.h"
#include "data/models/match_end_model.h"
#include "data/models/meta_data_model.h"
#include "data/models/session_analytics_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class NetworkFailureReporter;
class SentryService;
class StaticSharedData;
struct TransportError;

// The goals data from the network: meta heroes and areas to focus (these fail with AppException
// kinds), the session summary and match benchmarks (these never fail: every failure gives none).
// Results arrive on `context`'s thread on a later turn of the event loop, never once `context`
// is gone.
class GoalSettingsRemoteDatasource {
public:
    template <typename T>
    using Done = std::function<void(const T &value, const std::exception_ptr &error)>;
    template <typename T>
    using Maybe = std::function<void(const std::optional<T> &value)>;

    virtual ~GoalSettingsRemoteDatasource() = default;

    // `noCoach` is always false; `selectedRole` is a role position "1" to "5" (or a role key).
    virtual void fetchMetaData(bool noCoach, std::optional<int> playerRank, const QString &selectedRole,
                               QObject *context, Done<MetaDataModel> done) = 0;
    // Role keys ("carry", "mid", ...) in the order to send them.
    virtual void fetchAreasToFocus(const QStringList &roles, const QString &steamId, QObject *context,
                                   Done<AreasToFocusResponse> done) = 0;
    // One benchmark (or none) per match, in match order.
    virtual void analyzeSession(const QList<std::optional<BenchmarGCSModel>> &benchmarks,
                                const QList<MatchEndModel> &matches, QObject *context,
                                Maybe<SessionAnalyticsModel> done) = 0;
    // `rankName` such as "Legend", `role` such as "Soft Support".
    virtual void fetchBenchmarkDataV2(qint64 durationSeconds, qint64 heroId, const QString &rankName,
                                      const QString &role, QObject *context, Maybe<BenchmarGCSModel> done) = 0;
};

// The remote datasource over the shared datasets first and the backend functions second. Made
// for one session token; a summary still polling when it is dropped runs to its end.
class GoalSettingsRemoteDatasourceImpl final : public GoalSettingsRemoteDatasource {
public:
    // Told when a shared dataset failed and the backend function is asked instead.
    using StaticFallback = std::function<void(const QString &dataset, const std::exception_ptr &error)>;

    static constexpr std::chrono::milliseconds kAreasRetryDelay{1500};
    static constexpr std::chrono::seconds kPollInterval{3};
    static constexpr int kMaxPolls = 200;
    static constexpr int kMaxMatches = 20;

    // The four clients are those of BackendHttpClient's goalSettingsApi, goalSettingServiceApi,
    // llmApi and benchmarkApiV2. `staticData` and `reporter` must outlive every call.
    // `staticFallback` hears of each dataset that fell back (empty: breadcrumbsTo(nullptr)).
    GoalSettingsRemoteDatasourceImpl(BackendHttpClient metaClient, BackendHttpClient goalSettingClient,
                                     BackendHttpClient sessionSummaryClient, BackendHttpClient benchmarkClient,
                                     StaticSharedData &staticData, NetworkFailureReporter &reporter,
                                     StaticFallback staticFallback = {});
    // The four clients for `sessionToken`, each carrying it as its X-API-Key.
    static std::unique_ptr<GoalSettingsRemoteDatasourceImpl>
    create(const NetworkSinks &sinks, const QString &sessionToken, StaticSharedData &staticData,
           NetworkFailureReporter &reporter, StaticFallback staticFallback = {});

    void fetchMetaData(bool noCoach, std::optional<int> playerRank, const QString &selectedRole, QObject *context,
                       Done<MetaDataModel> done) override;
    void fetchAreasToFocus(const QStringList &roles, const QString &steamId, QObject *context,
                           Done<AreasToFocusResponse> done) override;
    void analyzeSession(const QList<std::optional<BenchmarGCSModel>> &benchmarks, const QList<MatchEndModel> &matches,
                        QObject *context, Maybe<SessionAnalyticsModel> done) override;
    void fetchBenchmarkDataV2(qint64 durationSeconds, qint64 heroId, const QString &rankName, const QString &role,
                              QObject *context, Maybe<BenchmarGCSModel> done) override;

    // The application's fallback hook: a debug line and, with `sentry`, an error-report breadcrumb.
    static StaticFallback breadcrumbsTo(SentryService *sentry);

    // The rank the meta request uses: the given rank, 30 when none or below 10.
    static int effectiveRank(std::optional<int> playerRank);
    // The session-summary request body: one object per match (benchmarks.size() must not be
    // smaller than matches.size()).
    static QByteArray sessionSummaryBody(const QList<std::optional<BenchmarGCSModel>> &benchmarks,
                                         const QList<MatchEndModel> &matches);
    // Reports `error` under `endpoint`, then gives the exception it maps to.
    static std::exception_ptr handleHttpError(NetworkFailureReporter &reporter, const TransportError &error,
                                           const QString &endpoint);

    struct Shared; // what calls in flight keep alive

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace kestrevan
