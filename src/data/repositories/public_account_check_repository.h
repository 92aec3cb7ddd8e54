#pragma once

#include "core/network/network_info.h"
#include "data/models/player_public_account_check_model.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kestrevan {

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
    PublicAccountCheckRepositoryImpl(std::shared_ptr<PublicAccountCheckRemoteDataSource> remote,
                                     NetworkInfo networkInfo);

    // A repository for `sessionToken` over the process's network services (the failure reporter,
    // the connectivity checker, the request timing); none while start-up has not installed them.
    static std::shared_ptr<PublicAccountCheckRepository> forSessionToken(const QString &sessionToken);

    void isProfilePublic(const QString &steamId, bool refresh, QObject *context, Done done) override;

    // The failure an exception of the datasource stands for.
    static Failure failureFor(const std::exception_ptr &error);

private:
    std::shared_ptr<PublicAccountCheckRemoteDataSource> m_remote;
    NetworkInfo m_networkInfo;
};

} // namespace kestrevan
