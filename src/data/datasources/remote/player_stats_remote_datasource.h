#pragma once

#include "core/network/backend_http_client.h"
#include "data/models/player_stats/player_stats_response_model.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;
class ErrorSink;
class NetworkFailureReporter;
struct TransportError;

// The player's profile from the statistics service.
class PlayerStatsRemoteDataSource {
public:
    // A model, or an AppException kind in `error`: TimeoutException, NetworkException,
    // ValidationException, UnauthorizedException, NotFoundException or ServerException.
    using Done = std::function<void(const std::optional<PlayerStatsResponseModel> &model,
                                    const std::exception_ptr &error)>;

    virtual ~PlayerStatsRemoteDataSource() = default;

    // Delivered on `context`'s thread on a later turn of the event loop, never once it is gone.
    virtual void fetchPlayerStats(const QString &steamId, int matchLimit, QObject *context, Done done) = 0;
};

// GET "/player/<Steam id>" with include_matches and match_limit, in at most three attempts of
// 12 s each under a 45 s deadline. Passing failures (time-outs, lost connections, 502/503/504,
// broken sockets or exchanges) are retried after 500 ms and then 1000 ms; the client's own
// transient retries are switched off for these requests. A Steam id that is not all digits is
// refused before anything is sent. Bodies of 100 KB or more are read on a worker.
class PlayerStatsRemoteDataSourceImpl final : public PlayerStatsRemoteDataSource {
public:
    static constexpr int kMaxRetries = 2;
    static constexpr int kMaxAttempts = kMaxRetries + 1;
    static constexpr std::chrono::seconds kAttemptTimeout{12};
    static constexpr std::chrono::seconds kOverallDeadline{45};
    static constexpr std::chrono::milliseconds kFirstRetryDelay{500}; // doubled after each attempt
    static constexpr qsizetype kWorkerReadBytes = 100 * 1024;
    static inline const QString kRoute = QStringLiteral("/player/:id"); // what reports and logs name
    static inline const QString kSource = QStringLiteral("Player Stats");
    static inline const QString kTimeoutMessage =
        QStringLiteral("Request timeout while fetching player stats");

    struct Dependencies {
        BackendHttpClient client; // BackendHttpClient::statsApi with the session token
        NetworkFailureReporter &reporter;
        ErrorSink *errors = nullptr; // unexpected errors (null: the error logger's only)
        Clock &clock;                // the retry waits and the deadline
    };

    explicit PlayerStatsRemoteDataSourceImpl(Dependencies dependencies);

    void fetchPlayerStats(const QString &steamId, int matchLimit, QObject *context, Done done) override;

    // Whether an attempt that failed so may be tried again.
    static bool isRetryable(const TransportError &error);
    // Reports `error` for `endpoint`, then gives the exception it maps to.
    static std::exception_ptr handleHttpError(NetworkFailureReporter &reporter, const TransportError &error,
                                              const QString &endpoint);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace kestrevan
