#pragma once

#include "core/errors/failure.h"
#include "core/network/network_info.h"
#include "core/network/network_sinks.h"
#include "data/models/game_analysis/game_analysis_response_model.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class ErrorSink;
class GameAnalysisLocalDataSource;
class NetworkFailureReporter;
class StorageService;
class GameAnalysisRemoteDataSource;

// A history request's outcome: exactly one of data and failure. `isFromCache` when the data is the
// locally cached first page.
struct GameAnalysisResult {
    std::optional<GameAnalysisResponseModel> data;
    std::optional<Failure> failure;
    bool isFromCache = false;

    static GameAnalysisResult success(GameAnalysisResponseModel page, bool cached = false)
    {
        return {std::move(page), std::nullopt, cached};
    }
    static GameAnalysisResult error(Failure failure) { return {std::nullopt, std::move(failure), false}; }
    // NetworkFailure "No internet connection".
    static GameAnalysisResult offline();
    // UnknownFailure "An unknown error occurred".
    static GameAnalysisResult unknown();
};

// The player's match history for the game analysis provider. Never throws: every outcome is a
// result, delivered on `context`'s thread on a later turn of the event loop, never once it is gone.
class GameAnalysisRepository {
public:
    using Done = std::function<void(const GameAnalysisResult &result)>;

    static constexpr int kPageSize = 20;

    virtual ~GameAnalysisRepository() = default;

    // The first page, falling back to the cached one offline, on a lost connection or time-out
    // and on unexpected errors.
    virtual void getGameAnalysis(const QString &steamId, QObject *context, Done done) = 0;
    // The first page, online only, never from the cache.
    virtual void refreshGameAnalysis(const QString &steamId, QObject *context, Done done) = 0;
    // The page at `offset`, online only; neither read from nor written to the cache.
    virtual void getGameAnalysisPage(const QString &steamId, int pageSize, int offset, QObject *context,
                                     Done done) = 0;
};

// A rejected Steam id, a missing player or a refused token is a failure even with a cached page.
// A fresh first page replaces the cached one; when that store fails the page is still the answer.
class GameAnalysisRepositoryImpl final : public GameAnalysisRepository {
public:
    // Unexpected errors are reported to `errors` (null: not reported).
    GameAnalysisRepositoryImpl(std::shared_ptr<GameAnalysisRemoteDataSource> remote,
                               std::shared_ptr<GameAnalysisLocalDataSource> local, NetworkInfo networkInfo,
                               ErrorSink *errors);

    // What a repository for a session token is made over; each must outlive it.
    struct Services {
        NetworkFailureReporter &reporter;
        ReachabilityChecker &reachability;
        NetworkSinks sinks; // the request timing and the hibernation question
        StorageService &storage;
        ErrorSink *errors = nullptr;
    };
    // The statistics-service client for `sessionToken`, the two datasources and the repository.
    static std::shared_ptr<GameAnalysisRepository> forSessionToken(const QString &sessionToken,
                                                                   const Services &services);

    void getGameAnalysis(const QString &steamId, QObject *context, Done done) override;
    void refreshGameAnalysis(const QString &steamId, QObject *context, Done done) override;
    void getGameAnalysisPage(const QString &steamId, int pageSize, int offset, QObject *context,
                             Done done) override;

private:
    std::shared_ptr<GameAnalysisRemoteDataSource> m_remote;
    std::shared_ptr<GameAnalysisLocalDataSource> m_local;
    NetworkInfo m_networkInfo;
    ErrorSink *m_errors;
};

} // namespace kestrevan
