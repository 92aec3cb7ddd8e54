/*
 * Builds the Steam login address and sends the two account requests, signup and account deletion.
 * Each request gets its own client, set up from shared options plus a rule for which statuses
 * count as answers; the others come back as transport failures. Signup boils its outcome down to
 * one status number and keeps the details of a 429 in shared state, while deletion gives a success
 * flag with a message.
 */
#include "data/datasources/remote/auth_remote_datasource.h"

#include "core/network/backend_endpoints.h"
#include "core/network/client_identity_interceptor.h"
#include "core/network/http_client.h"
#include "core/utils/clock.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace kestrevan {

namespace {

// Statuses signup gives when it has no answer to pass on: 504 for a timeout, 503 for another
// transport failure, 500 for a response without a status. The caller sees a plain number, so a 503
// made here looks the same as one sent by the backend.
constexpr int kGatewayTimeout = 504;
constexpr int kServiceUnavailable = 503;
constexpr int kNoStatus = 500;

// Answers below 500, and the two gateway statuses the check tells apart, reach the caller.
bool isSignupAnswer(int status)
{
    // 409, 429 and 502 pass, for example, while 500 and 504 do not: those come back as a transport
    // failure, and signup replaces them with a status of its own.
    return (status > 0 && status < 500) || status == 502 || status == 503;
}

// The options every one-request client of the account calls shares.
BaseOptions accountCallOptions(const QString &baseUrl, const QString &token)
{
    BaseOptions options;
    options.baseUrl = baseUrl;
    options.connectTimeout = AuthRemoteDatasourceImpl::kConnectTimeout;
    options.receiveTimeout = AuthRemoteDatasourceImpl::kReceiveTimeout;
    options.sendTimeout = AuthRemoteDatasourceImpl::kSendTimeout;
    options.headers.set("accept", "application/json");
    options.headers.set("Content-Type", "application/json");
    options.headers.set("X-API-Key", token.toUtf8());
    options.originBoundHeaders = {"X-API-Key"};
    return options;
}

} // namespace

AuthRemoteDatasourceImpl::AuthRemoteDatasourceImpl(BaseUrl baseUrl) : m_baseUrl(std::move(baseUrl)) {}

QString AuthRemoteDatasourceImpl::baseUrl() const
{
    // Asked for anew with each address or request, so when the callback starts giving another
    // base, the next call uses it.
    return m_baseUrl ? m_baseUrl() : BackendEndpoints::current().backendApi;
}

QString AuthRemoteDatasourceImpl::getSteamLoginUrl(const QString &nonce) const
{
    const QString base = baseUrl() + QStringLiteral("/auth/steam/login");
    const QString separator = base.contains(u'?') ? QStringLiteral("&") : QStringLiteral("?");
    // Query-component encoding: "=" and "+" of the Base64 nonce travel percent-encoded.
    const QByteArray encoded = QUrl::toPercentEncoding(nonce);
    // A nonce of "a+b=" ends up as "state=a%2Bb%3D". Left bare, the "+" could be read as a space
    // on the other side and the state would no longer match.
    return base + separator + QStringLiteral("state=") + QString::fromLatin1(encoded);
}

void AuthRemoteDatasourceImpl::signup(const QString &token, const QString &steamId, QObject *context,
                                      StatusDone done)
{
    BaseOptions options = accountCallOptions(baseUrl(), token);
    options.validateStatus = isSignupAnswer;
    // One client for this one request; the call keeps what it needs alive until it ends.
    HttpClient client(std::move(options));
    client.addInterceptor(std::make_shared<ClientIdentityInterceptor>());

    // Cleared before sending, so a throttle left from an earlier attempt is not taken for the
    // result of this one.
    m_state->lastThrottle.reset();
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("steam_id"), steamId}}).toJson(QJsonDocument::Compact);
    PerRequestOptions request;
    request.responseType = ResponseType::Bytes; // a 429's body is read here, whatever its type
    // The callback holds the state by shared pointer instead of `this`, so an answer arriving
    // after the datasource is gone still has a valid place to write.
    std::shared_ptr<State> state = m_state;
    client.post(QStringLiteral("/signup"), body, context,
                [state, done = std::move(done)](const HttpResult &result) {
                    // Covers both a request that got no response and a status turned down by
                    // isSignupAnswer.
                    if (!result.isOk()) {
                        const TransportError &error = result.error();
                        qDebug().noquote() << QStringLiteral("[AuthFlow] Signup transport failure (%1): %2")
                                                  .arg(transportErrorKindName(error.kind), error.toString());
                        return done(error.isTimeout() ? kGatewayTimeout : kServiceUnavailable);
                    }
                    const ApiResponse &response = result.response();
                    if (!response.statusCode)
                        return done(kNoStatus);
                    const int status = *response.statusCode;
                    qDebug().noquote() << QStringLiteral("Signup status: %1").arg(status);
                    if (status == 429) {
                        const std::optional<QByteArray> header = response.headers.value("retry-after");
                        // Stored before `done` runs, so the throttle is already in place when the
                        // caller hears 429. A missing Retry-After header is passed as none,
                        // leaving the body as the only source.
                        state->lastThrottle = SignupThrottle::parse(
                            response.rawBody,
                            header ? std::optional(QString::fromLatin1(*header)) : std::nullopt,
                            Clock::instance().wallNow());
                    }
                    done(status);
                },
                {}, request);
}

void AuthRemoteDatasourceImpl::deleteMyAccount(const QString &token, QObject *context, DeleteDone done)
{
    BaseOptions options = accountCallOptions(baseUrl(), token);
    // Below 500 is an answer; 500 and above, or no status, count as a transport failure.
    options.validateStatus = [](int status) { return status > 0 && status < 500; };
    HttpClient client(std::move(options));
    client.addInterceptor(std::make_shared<ClientIdentityInterceptor>());
    // The body is empty; the token in the X-API-Key header is all this method passes on to tell
    // whose account is meant.
    client.post(QStringLiteral("/account/delete"), QByteArray(), context,
                [done = std::move(done)](const HttpResult &result) {
                    if (!result.isOk()) {
                        const TransportError &error = result.error();
                        qDebug().noquote() << QStringLiteral("[DeleteAccountFlow] delete account transport failure (%1): %2")
                                                  .arg(transportErrorKindName(error.kind), error.toString());
                        // Falls back to the error's full text, so the message shown after the
                        // prefix is not blank when the transport gave none.
                        const QString message = error.message.isEmpty() ? error.toString() : error.message;
                        return done(false, QStringLiteral("Delete account network error: ") + message);
                    }
                    // A missing status becomes 0, which lies outside the success range and so ends
                    // in the failure message.
                    const int status = result.response().statusCode.value_or(0);
                    qDebug().noquote() << QStringLiteral("Delete account API response code: %1").arg(status);
                    // Any 2xx counts as accepted, so 202 and 204 succeed like 200, while a 404
                    // gives false and a message ending in "(404)".
                    if (status >= 200 && status < 300)
                        return done(true, QString());
                    done(false, QStringLiteral("Failed to start delete account request (%1)").arg(status));
                });
}

} // namespace kestrevan
