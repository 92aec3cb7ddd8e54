#pragma once

#include "core/errors/failure.h"
#include "core/network/network_info.h"
#include "data/models/player_stats/player_stats_response_model.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class ErrorSink;
class PlayerLocalDataSource;
class PlayerStatsRemoteDataSource;

// A profile load's outcome: exactly one of data and failure. `isFromCache` when the data is the
// locally cached copy.
struct PlayerStatsResult {
    std::optional<PlayerStatsResponseModel> data;
    std::optional<Failure> failure;
    bool isFromCache = false;

    static PlayerStatsResult success(PlayerStatsResponseModel model, bool cached = false)
    {
        return {std::move(model), std::nullopt, cached};
    }
    static PlayerStatsResult error(Failure failure) { return {std::nullopt, std::move(failure), false}; }
};

// The player's profile for the profile provider. Never throws: every outcome is a result,
// delivered on `context`'s thread on a later turn of the event loop, never once it is gone.
class PlayerStatsRepository {
public:
    using Done = std::function<void(const PlayerStatsResult &result)>;

    static constexpr int kDefaultLimit = 20; // trend matches asked for

    virtual ~PlayerStatsRepository() = default;

    virtual void getPlayerStats(const QString &steamId, QObject *context, Done done,
                                int limit = kDefaultLimit) = 0;
    virtual std::optional<PlayerStatsResponseModel> getCachedPlayerStats(const QString &steamId) const = 0;
};

// Offline: the cached copy, else a NetworkFailure, without a request. Online: the fresh profile,
// which replaces the cached copy. A rejected Steam id, a missing player or a refused token is a
// failure even with a copy held; any other failure falls back to the copy when there is one.
// A fresh profile whose cache write fails is still the answer; the write is only reported.
class PlayerStatsRepositoryImpl final : public PlayerStatsRepository {
public:
    // Unexpected errors are reported to `errors` (null: the error logger's report only).
    PlayerStatsRepositoryImpl(std::shared_ptr<PlayerStatsRemoteDataSource> remote,
                              std::shared_ptr<PlayerLocalDataSource> local, NetworkInfo networkInfo,
                              ErrorSink *errors);

    void getPlayerStats(const QString &steamId, QObject *context, Done done,
                        int limit = kDefaultLimit) override;
    std::optional<PlayerStatsResponseModel> getCachedPlayerStats(const QString &steamId) const override;

    // The answer to a failed fetch, given the cached copy (or none).
    static PlayerStatsResult resultForFailure(const std::exception_ptr &error,
                                              const std::optional<PlayerStatsResponseModel> &cached,
                                              ErrorSink *errors);

private:
    std::shared_ptr<PlayerStatsRemoteDataSource> m_remote;
    std::shared_ptr<PlayerLocalDataSource> m_local;
    NetworkInfo m_networkInfo;
    ErrorSink *m_errors;
};

} // namespace kestrevan
