#pragma once

#include "loopback_http_server.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QThread>

#include <memory>

namespace kestrevan::test {

// Every service the application reaches over the network.
enum class Peer {
    BackendApi,
    SecondBackendApi,
    CloudFunctions,
    GoalSetting,
    SessionSummary,
    PublicBucket,
    StaticContent,
    Analytics,
    ErrorReports,
};

QString peerName(Peer peer);

// The application's peers, on a thread of their own so that they answer whatever the driver is
// doing: the backend's hosts (the kit's FakeBackend), the static content host and the analytics and
// error-report ingestion hosts, all on loopback. The backend and the static host answer from the
// fixture files ("routes.json" names them per peer) and 404 anything else; the ingestion hosts
// take everything. Every request is logged.
class E2ePeers {
public:
    E2ePeers();
    ~E2ePeers();
    E2ePeers(const E2ePeers &) = delete;
    E2ePeers &operator=(const E2ePeers &) = delete;

    // Binds the servers and loads the fixtures; why not, or empty.
    QString start(const QString &fixtureFolder);

    // The environment variables that move each service to its server here.
    QList<QPair<QString, QString>> environment() const;
    // The base URL the application is given for `peer`.
    QString url(Peer peer) const;

    QList<HttpRequest> requests(Peer peer) const;
    QList<HttpRequest> requests(Peer peer, const QByteArray &method, const QByteArray &path) const;
    // Every request so far, one "peer METHOD target -> status" line each, for failure messages.
    QString log() const;

private:
    class Servers;

    template <class Result> Result onThread(const std::function<Result()> &work) const;

    QThread m_thread;
    std::unique_ptr<QObject> m_context; // lives on m_thread
    std::unique_ptr<Servers> m_servers; // made, used and destroyed on m_thread
};

} // namespace kestrevan::test
