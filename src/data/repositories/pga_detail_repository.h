#pragma once

#include "core/errors/failure.h"
#include "core/network/network_info.h"
#include "core/network/network_sinks.h"
#include "data/models/pga_detailed/pga_details_model.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kestrevan {

class ErrorSink;
class NetworkFailureReporter;
class PGALocalDataSource;
class PGARemoteDataSource;
class StorageService;

// One match's analysis, a failure, and whether the analysis is the cached copy.
using PGADetailResult = DataResult<PGADetailsModel>;

// Post-game analyses for the analysis provider. Never throws: every outcome is a result,
// delivered on `context`'s thread on a later turn of the event loop, never once it is gone.
class PGADetailRepository {
public:
    using Done = std::function<void(PGADetailResult result)>;

    virtual ~PGADetailRepository() = default;

    virtual void fetchMatchAnalysis(const QString &matchId, const QString &steamId, QObject *context,
                                    Done done) = 0;
};

// The cached copy first, then the network check, then the service. A cached copy wins over every
// failure and over "still processing"; offline with one, nothing is sent. A fresh record replaces
// the cached one and is the answer even when that write fails.
class PGADetailRepositoryImpl final : public PGADetailRepository {
public:
    // Unexpected errors are reported to `errors` (null: the error logger's report only).
    PGADetailRepositoryImpl(std::shared_ptr<PGARemoteDataSource> remote, std::shared_ptr<PGALocalDataSource> local,
                            NetworkInfo networkInfo, ErrorSink *errors);

    // What a repository for an API token is made over; each must outlive it.
    struct Services {
        NetworkFailureReporter &reporter;
        ReachabilityChecker &reachability;
        NetworkSinks sinks; // the request timing and the hibernation question
        StorageService &storage;
        ErrorSink *errors = nullptr;
    };
    // The statistics-service client for `apiToken`, the two datasources and the repository.
    static std::shared_ptr<PGADetailRepository> forApiToken(const QString &apiToken, const Services &services);

    void fetchMatchAnalysis(const QString &matchId, const QString &steamId, QObject *context, Done done) override;

private:
    std::shared_ptr<PGARemoteDataSource> m_remote;
    std::shared_ptr<PGALocalDataSource> m_local;
    NetworkInfo m_networkInfo;
    ErrorSink *m_errors;
};

// The data stack of an API token; the composition root makes one, the provider calls it at every
// credential change.
using PGADetailRepositoryFactory = std::function<std::shared_ptr<PGADetailRepository>(const QString &apiToken)>;

} // namespace kestrevan
