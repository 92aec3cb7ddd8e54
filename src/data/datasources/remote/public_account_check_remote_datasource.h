#pragma once

#include "core/network/backend_http_client.h"
#include "data/models/player_public_account_check_model.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace kestrevan {

class NetworkFailureReporter;
struct TransportError;

// Asks the cloud function whether a player's match data is public.
class PublicAccountCheckRemoteDataSource {
public:
    // A model, or an AppException kind in `error`.
    using Done = std::function<void(const PlayerPublicAccountCheckModel &model, const std::exception_ptr &error)>;

    virtual ~PublicAccountCheckRemoteDataSource() = default;

    // Delivered on `context`'s thread on a later turn of the event loop, never once it is gone.
    virtual void fetchPlayerPublicAccountCheck(const QString &steamId, bool refresh, QObject *context,
                                               Done done) = 0;
};

// GET "/public-check-dev" on the cloud-functions host with the session token as X-API-Key.
// A Steam ID that is not all digits is refused before anything is sent.
class PublicAccountCheckRemoteDataSourceImpl final : public PublicAccountCheckRemoteDataSource {
public:
    static inline const QString kEndpoint = QStringLiteral("/public-check-dev");

    // The client of BackendHttpClient::publicCheckApi; `reporter` must outlive every call.
    PublicAccountCheckRemoteDataSourceImpl(BackendHttpClient client, NetworkFailureReporter &reporter);

    void fetchPlayerPublicAccountCheck(const QString &steamId, bool refresh, QObject *context, Done done) override;

    // Reports `error`, then gives the exception it maps to.
    static std::exception_ptr handleHttpError(NetworkFailureReporter &reporter, const TransportError &error);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace kestrevan
