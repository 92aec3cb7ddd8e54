#pragma once

#include "core/network/backend_endpoints.h"
#include "loopback_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <memory>

namespace kestrevan::test {

// The backend's host roles, as the configuration names their base URLs.
enum class BackendRole {
    BackendApi,
    SecondBackendApi,
    CloudFunctions,
    GoalSettingService,
    SessionSummaryService,
    PublicBucket,
};

// A stand-in for the backend services, for account, goals and other backend tests: one loopback
// server per host role, installed as the configured base URLs (BackendEndpoints) while it lives.
// Replies are scripted per method and path on each role's server: a standing reply, one-shot
// replies used first, or a handler; a path nothing scripts answers 404. Every request is logged
// per role. Delays, stalls and trickles come from the reply (HttpResponse::delay on the clock
// given here, HttpResponse::stall(), writeInterval).
class FakeBackend {
public:
    static constexpr BackendRole kApi = BackendRole::BackendApi;

    explicit FakeBackend(Clock &clock = Clock::instance());
    ~FakeBackend();
    FakeBackend(const FakeBackend &) = delete;
    FakeBackend &operator=(const FakeBackend &) = delete;

    LoopbackHttpServer &server(BackendRole role = kApi) const;
    // "http://127.0.0.1:<port>", as installed for the role.
    QString baseUrl(BackendRole role = kApi) const;
    BackendEndpoints endpoints() const { return m_endpoints; }

    // The standing reply of a method and path (empty method: any).
    void reply(const QByteArray &method, const QByteArray &path, HttpResponse response, BackendRole role = kApi);
    // One-shot replies, used in order before the standing one.
    void replyOnce(const QByteArray &method, const QByteArray &path, HttpResponse response, BackendRole role = kApi);
    // A reply made from each request.
    void handle(const QByteArray &method, const QByteArray &path, LoopbackHttpServer::Handler handler,
                BackendRole role = kApi);
    // Reads the request and never answers.
    void stall(const QByteArray &method, const QByteArray &path, BackendRole role = kApi);

    // The requests of a role in arrival order; with a method and path, only those.
    QList<HttpRequest> requests(BackendRole role = kApi) const;
    QList<HttpRequest> requests(const QByteArray &method, const QByteArray &path, BackendRole role = kApi) const;
    // Requests over every role.
    int requestCount() const;
    void clearLog();

    // A JSON reply.
    static HttpResponse json(int status, const QJsonObject &body);
    static HttpResponse json(int status, const QJsonArray &body);

private:
    std::array<std::unique_ptr<LoopbackHttpServer>, 6> m_servers;
    BackendEndpoints m_endpoints;
};

} // namespace kestrevan::test
