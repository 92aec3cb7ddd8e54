/*
 * Starts a loopback HTTP server for each backend role and installs their addresses through
 * BackendEndpoints until the object goes. The scripting and log methods pick one server by role
 * and pass the work on to it, so a reply scripted for one role does not serve another.
 * requestCount() and clearLog() go over all the servers instead.
 */
#include "fake_backend.h"

#include <QJsonDocument>

#include <stdexcept>

namespace kestrevan::test {

FakeBackend::FakeBackend(Clock &clock)
{
    for (auto &server : m_servers) {
        server = std::make_unique<LoopbackHttpServer>(QHostAddress::LocalHost, clock);
        // A throw here leaves the configured endpoints untouched, because they are installed only
        // after every server listens.
        if (!server->listen())
            throw std::runtime_error("the fake backend could not bind a loopback port");
    }
    // The ports are known only once listen() has succeeded, so the URLs cannot be built earlier.
    m_endpoints.backendApi = baseUrl(BackendRole::BackendApi);
    m_endpoints.secondBackendApi = baseUrl(BackendRole::SecondBackendApi);
    m_endpoints.cloudFunctions = baseUrl(BackendRole::CloudFunctions);
    m_endpoints.goalSettingService = baseUrl(BackendRole::GoalSettingService);
    m_endpoints.sessionSummaryService = baseUrl(BackendRole::SessionSummaryService);
    m_endpoints.publicBucket = baseUrl(BackendRole::PublicBucket);
    BackendEndpoints::setForTesting(m_endpoints);
}

FakeBackend::~FakeBackend()
{
    // The destructor body runs before the members are destroyed, so the override is withdrawn
    // while the servers still exist.
    BackendEndpoints::setForTesting(std::nullopt);
}

LoopbackHttpServer &FakeBackend::server(BackendRole role) const
{
    // The role's position in the enum is its array index: a new role needs a larger m_servers,
    // otherwise at() throws std::out_of_range.
    return *m_servers.at(size_t(role));
}

QString FakeBackend::baseUrl(BackendRole role) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server(role).port());
}

void FakeBackend::reply(const QByteArray &method, const QByteArray &path, HttpResponse response, BackendRole role)
{
    server(role).route(method, path, std::move(response));
}

void FakeBackend::replyOnce(const QByteArray &method, const QByteArray &path, HttpResponse response,
                            BackendRole role)
{
    server(role).enqueue(method, path, std::move(response));
}

void FakeBackend::handle(const QByteArray &method, const QByteArray &path, LoopbackHttpServer::Handler handler,
                         BackendRole role)
{
    server(role).route(method, path, std::move(handler));
}

void FakeBackend::stall(const QByteArray &method, const QByteArray &path, BackendRole role)
{
    server(role).route(method, path, HttpResponse::stall());
}

QList<HttpRequest> FakeBackend::requests(BackendRole role) const
{
    return server(role).requests();
}

QList<HttpRequest> FakeBackend::requests(const QByteArray &method, const QByteArray &path, BackendRole role) const
{
    QList<HttpRequest> matching;
    // An empty method matches any, as in reply(); the path must be equal, not just a prefix.
    for (const HttpRequest &request : server(role).requests())
        if ((method.isEmpty() || request.method == method) && request.path() == path)
            matching.append(request);
    return matching;
}

int FakeBackend::requestCount() const
{
    int count = 0;
    for (const auto &server : m_servers)
        count += int(server->requests().size());
    return count;
}

void FakeBackend::clearLog()
{
    for (const auto &server : m_servers)
        server->clearLog();
}

HttpResponse FakeBackend::json(int status, const QJsonObject &body)
{
    return HttpResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

HttpResponse FakeBackend::json(int status, const QJsonArray &body)
{
    return HttpResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

} // namespace kestrevan::test
