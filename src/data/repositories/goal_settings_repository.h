#pragma once

#include "core/errors/failure.h"
#include "core/network/network_info.h"
#include "data/models/areas_to_focus_response.h"
#include "data/models/benchmark_models.h"
#include "data/models/match_end_model.h"
#include "data/models/meta_data_model.h"
#include "data/models/session_analytics_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class GoalSettingsLocalDataSource;
class ErrorSink;
class GoalSettingsRemoteDatasource;

// The meta model of a role and rank, or the failure when none could be had.
struct GoalSettingsResult {
    std::optional<MetaDataModel> model;
    std::optional<Failure> failure;
};

// A session analysis, or the failure.
struct SessionAnalyticsResult {
    std::optional<SessionAnalyticsModel> model;
    std::optional<Failure> failure;
};

// A match benchmark or none; the failure, when there was one, is for logs only.
struct BenchmarkResult {
    std::optional<BenchmarGCSModel> benchmark;
    std::optional<Failure> failure;
};

// The goals data for the goal-setting screen and the coached-session controller. Never throws:
// every outcome arrives as a result, on `context`'s thread on a later turn of the event loop.
class GoalSettingsRepository {
public:
    template <typename T>
    using Done = std::function<void(const T &result)>;

    virtual ~GoalSettingsRepository() = default;

    virtual void fetchMetaData(bool noCoach, std::optional<int> playerRank, const QString &selectedRole,
                               QObject *context, Done<GoalSettingsResult> done) = 0;
    // None when nothing could be had, from the network or the cache.
    virtual void fetchAreasToFocus(const QStringList &roles, const QString &steamId, QObject *context,
                                   Done<std::optional<AreasToFocusResponse>> done) = 0;
    virtual void analyzeSession(const QList<std::optional<BenchmarGCSModel>> &benchmarks,
                                const QList<MatchEndModel> &matches, QObject *context,
                                Done<SessionAnalyticsResult> done) = 0;
    virtual void fetchBenchmarkDataV2(qint64 durationSeconds, qint64 heroId, const QString &rankName,
                                      const QString &role, QObject *context, Done<BenchmarkResult> done) = 0;
};

// Cache first when offline, network first otherwise; fresh data goes into the cache. Made with
// its datasources for one session token.
class GoalSettingsRepositoryImpl final : public GoalSettingsRepository {
public:
    // Unexpected errors of the meta fetch are reported to `errors` (null: nowhere).
    GoalSettingsRepositoryImpl(std::shared_ptr<GoalSettingsRemoteDatasource> remote,
                               std::shared_ptr<GoalSettingsLocalDataSource> local, NetworkInfo networkInfo,
                               ErrorSink *errors);

    void fetchMetaData(bool noCoach, std::optional<int> playerRank, const QString &selectedRole, QObject *context,
                       Done<GoalSettingsResult> done) override;
    void fetchAreasToFocus(const QStringList &roles, const QString &steamId, QObject *context,
                           Done<std::optional<AreasToFocusResponse>> done) override;
    void analyzeSession(const QList<std::optional<BenchmarGCSModel>> &benchmarks, const QList<MatchEndModel> &matches,
                        QObject *context, Done<SessionAnalyticsResult> done) override;
    void fetchBenchmarkDataV2(qint64 durationSeconds, qint64 heroId, const QString &rankName, const QString &role,
                              QObject *context, Done<BenchmarkResult> done) override;

private:
    std::shared_ptr<GoalSettingsRemoteDatasource> m_remote;
    std::shared_ptr<GoalSettingsLocalDataSource> m_local;
    NetworkInfo m_networkInfo;
    ErrorSink *m_errors;
};

} // namespace kestrevan
