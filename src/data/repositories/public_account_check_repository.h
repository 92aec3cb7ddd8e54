#pragma once

#include "core/network/network_info.h"
#include "core/network/network_sinks.h"
#include "data/models/player_public_account_check_model.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kestrevan {

class ErrorSink;
class NetworkFailureReporter;
class PublicAccountCheckRemoteDataSource;

// The public-account check for the profile provider. Never throws: every outcome is a result,
// delivered on `context`'s thread on a later turn of the event loop, never once it is gone.
class PublicAccountCheckRepository {
public:
    using Done = std::function<void(const PlayerPublicAccountCheckResult &result)>;

    virtual ~PublicAccountCheckRepository() = default;

    virtual void isProfilePublic(const QString &steamId, bool refresh, QObject *context, Done done) = 0;
};

// Offline: a NetworkFailure without a request. Exceptions of the datasource keep their message
// and code in the failure of their kind; anything else is reported and becomes an UnknownFailure.
class PublicAccountCheckRepositoryImpl final : public PublicAccountCheckRepository {
public:
    // Unexpected errors are reported to `errors` (null: nowhere).
    PublicAccountCheckRepositoryImpl(std::shared_ptr<PublicAccountCheckRemoteDataSource> remote,
                                     NetworkInfo networkInfo, ErrorSink *errors);

    // What a repository for a session token is made over; each must outlive it.
    struct Network {
        NetworkFailureReporter &reporter;
        ReachabilityChecker &reachability;
        NetworkSinks sinks; // the request timing and the hibernation question
        ErrorSink *errors = nullptr;
    };
    // A repository for `sessionToken` over `network`.
    static std::shared_ptr<PublicAccountCheckRepository> forSessionToken(const QString &sessionToken,
                                                                         const Network &network);

    void isProfilePublic(const QString &steamId, bool refresh, QObject *context, Done done) override;

    // The failure an exception of the datasource stands for; an unexpected one is reported to `errors`.
    static Failure failureFor(const std::exception_ptr &error, ErrorSink *errors);

private:
    std::shared_ptr<PublicAccountCheckRemoteDataSource> m_remote;
    NetworkInfo m_networkInfo;
    ErrorSink *m_errors;
};

} // namespace kestrevan
