#pragma once

#include "data/models/signup_throttle.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace kestrevan {

// The backend's sign-in calls: the Steam login page's address, the signup check and the account
// deletion. Each signup or deletion request uses a client of its own that carries only the
// client-identity headers.
class AuthRemoteDatasourceImpl {
public:
    using StatusDone = std::function<void(int status)>;
    using BaseUrl = std::function<QString()>;
    // Deletion: accepted, or the failure text shown in logs (`accepted` false).
    using DeleteDone = std::function<void(bool accepted, const QString &error)>;

    static constexpr std::chrono::seconds kConnectTimeout{10};
    static constexpr std::chrono::seconds kReceiveTimeout{30};
    static constexpr std::chrono::seconds kSendTimeout{10};

    // `baseUrl` gives the backend API host at each call; by default the configured one.
    explicit AuthRemoteDatasourceImpl(BaseUrl baseUrl = {});

    // The backend API host + "/auth/steam/login" with the query "state" = `nonce`.
    QString getSteamLoginUrl(const QString &nonce) const;

    // POST "/signup" {"steam_id"} with "X-API-Key" = `token`; `done` gets the status through
    // `context`. Statuses below 500, 502 and 503 are answers; a time-out answers 504 and every
    // other transport failure 503; a response without a status 500. A 429 keeps its throttle.
    void signup(const QString &token, const QString &steamId, QObject *context, StatusDone done);

    // POST "/account/delete" with "X-API-Key" = `token`; `done` gets true for a 2xx answer,
    // otherwise false with "Failed to start delete account request (<status>)" for another
    // answer below 500, or "Delete account network error: <message>" for a status of 500 or more,
    // none, or a transport failure.
    void deleteMyAccount(const QString &token, QObject *context, DeleteDone done);

    // The quota refusal of the last signup request; none after any other answer.
    std::optional<SignupThrottle> lastThrottle() const { return m_state->lastThrottle; }

private:
    struct State {
        std::optional<SignupThrottle> lastThrottle;
    };

    QString baseUrl() const;

    BaseUrl m_baseUrl;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace kestrevan
