/*
 * Serves the application's network peers from loopback servers that live on one worker thread.
 * Public calls hop to that thread through onThread() and block until the work is done, so the
 * servers need no locks. start() has to succeed before the addresses or requests are asked for,
 * because it creates the servers and binds their ports. One table ties each peer to its name in
 * the fixtures, its environment variable and, where it has one, its role in the fake backend.
 */
#include "e2e_peers.h"

#include "core/services/coach_install/manifest_signature.h"
#include "fake_backend.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

#include <array>
#include <map>

namespace kestrevan::test {

namespace {

struct PeerInfo {
    Peer peer;
    const char *name;                // as "routes.json" names it
    const char *variable;            // what moves the service here
    std::optional<BackendRole> role; // the kit's fake backend serves the backend's hosts
};

// The rows must stay in the order of the Peer enum, because infoOf() uses the enum value as the
// index: StaticContent is 6 and so has to be the seventh row. An empty role means that Servers
// runs a server of its own for the peer.
constexpr std::array<PeerInfo, 9> kPeers{{
    {Peer::BackendApi, "backend_api", "KESTREVAN_API_URL", BackendRole::BackendApi},
    {Peer::SecondBackendApi, "second_backend_api", "KESTREVAN_SECOND_API_URL", BackendRole::SecondBackendApi},
    {Peer::CloudFunctions, "cloud_functions", "KESTREVAN_FUNCTIONS_URL", BackendRole::CloudFunctions},
    {Peer::GoalSetting, "goal_setting", "KESTREVAN_GOAL_SETTING_URL", BackendRole::GoalSettingService},
    {Peer::SessionSummary, "session_summary", "KESTREVAN_SESSION_SUMMARY_URL",
     BackendRole::SessionSummaryService},
    {Peer::PublicBucket, "public_bucket", "KESTREVAN_PUBLIC_BUCKET_URL", BackendRole::PublicBucket},
    {Peer::StaticContent, "static_content", "KESTREVAN_STATIC_CONTENT_URL", std::nullopt},
    {Peer::Analytics, "analytics", "KESTREVAN_ANALYTICS_URL", std::nullopt},
    {Peer::ErrorReports, "error_reports", "KESTREVAN_ERROR_REPORT_DSN", std::nullopt},
}};

// A value past the end of the table throws instead of reading beyond it.
const PeerInfo &infoOf(Peer peer)
{
    return kPeers.at(size_t(peer));
}

// The static host signs the coach manifest it serves, as the publishing side does.
HttpResponse signedCoachManifest(HttpResponse response)
{
    // An HMAC-SHA256 over the exact bytes of the body, written in hex. The body must not change
    // after this, or the signature no longer fits.
    const QByteArray signature =
        QMessageAuthenticationCode::hash(response.body, manifestKeyBytes(), QCryptographicHash::Sha256)
            .toHex();
    return response.header("x-coach-manifest-signature", signature);
}

} // namespace

QString peerName(Peer peer)
{
    return QString::fromLatin1(infoOf(peer).name);
}

// Owns all the servers and hides which kind answers for a peer: server() picks the fake backend's
// host if the table gives a role, and otherwise one from m_own.
class E2ePeers::Servers {
public:
    Servers()
    {
        // Must name exactly the peers without a role in the table, since server() looks the others
        // up in the backend.
        for (Peer peer : {Peer::StaticContent, Peer::Analytics, Peer::ErrorReports}) {
            auto server = std::make_unique<LoopbackHttpServer>();
            m_own.emplace(peer, std::move(server));
        }
    }

    QString listen()
    {
        // Only m_own is bound here; the backend already listens. The first failure ends the loop
        // and is returned with the peer's name.
        for (auto &[peer, server] : m_own) {
            if (!server->listen())
                return peerName(peer) + QStringLiteral(": ") + server->errorString();
        }
        // The ingestion hosts take whatever they are sent.
        for (Peer peer : {Peer::Analytics, Peer::ErrorReports})
            server(peer).setFallback(
                [](const HttpRequest &) { return HttpResponse::json(200, R"({"status":1})"); });
        return {};
    }

    LoopbackHttpServer &server(Peer peer)
    {
        const PeerInfo &info = infoOf(peer);
        return info.role ? m_backend.server(*info.role) : *m_own.at(peer);
    }

    QString baseUrl(Peer peer)
    {
        // The port is read at the time of the call, so the address is usable only after listen().
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server(peer).port());
        // The error-report address is a DSN: key, host and project.
        return peer == Peer::ErrorReports
                   ? QStringLiteral("http://e2e@127.0.0.1:%1/1").arg(server(peer).port())
                   : origin;
    }

    // The backend keeps the consent records it is sent, newest first, as the real one does: a
    // later start reads back the consent given in an earlier one.
    void keepConsentRecords()
    {
        LoopbackHttpServer &api = server(Peer::BackendApi);
        api.route("POST", "/consent/records", [this](const HttpRequest &request) {
            QJsonObject record = QJsonDocument::fromJson(request.body).object();
            // Numbered from the count, so the first record is e2e-consent-1 and the next
            // e2e-consent-2. Records are never removed, which keeps the ids unique.
            const QString id = QStringLiteral("e2e-consent-%1").arg(m_consentRecords.size() + 1);
            record.insert(QStringLiteral("doc_id"), id);
            // Putting each record at the front gives the newest-first order: after two posts a GET
            // returns number 2, then number 1.
            m_consentRecords.prepend(record);
            return HttpResponse::json(
                201, QJsonDocument(QJsonObject{{"doc_id", id}}).toJson(QJsonDocument::Compact));
        });
        // The list is read on every request, so records posted after this set-up are included.
        api.route("GET", "/consent/records", [this](const HttpRequest &) {
            const QJsonObject body{{"records", m_consentRecords}};
            return HttpResponse::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
        });
    }

    // Returns the reason for the first file that cannot be read, or empty. A peer that routes.json
    // does not name simply gets no routes.
    QString loadRoutes(const QString &folder)
    {
        QFile file(QDir(folder).filePath(QStringLiteral("routes.json")));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read ") + file.fileName();
        const QJsonObject routes = QJsonDocument::fromJson(file.readAll()).object();
        for (const PeerInfo &info : kPeers) {
            for (const QJsonValue &entry : routes.value(QLatin1String(info.name)).toArray()) {
                const QJsonObject route = entry.toObject();
                // The body's path is relative to the fixture folder, like routes.json itself.
                QFile body(QDir(folder).filePath(route.value(QLatin1String("body")).toString()));
                if (!body.open(QIODevice::ReadOnly))
                    return QStringLiteral("cannot read the fixture ") + body.fileName();
                // A route without a numeric status answers 200.
                HttpResponse response =
                    HttpResponse::json(route.value(QLatin1String("status")).toInt(200), body.readAll());
                // Signing has to follow the reading of the body, since the signature covers its
                // bytes.
                if (route.value(QLatin1String("signed")).toBool())
                    response = signedCoachManifest(std::move(response));
                server(info.peer).route(route.value(QLatin1String("method")).toString().toLatin1(),
                                        route.value(QLatin1String("path")).toString().toLatin1(), response);
            }
        }
        return {};
    }

private:
    FakeBackend m_backend; // listens on construction
    std::map<Peer, std::unique_ptr<LoopbackHttpServer>> m_own;
    QJsonArray m_consentRecords;
};

// The context object does nothing itself; as the receiver of queued calls it decides that they run
// on m_thread. It is moved before the thread starts, while this thread still owns it.
E2ePeers::E2ePeers() : m_context(std::make_unique<QObject>())
{
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

E2ePeers::~E2ePeers()
{
    // The servers must be destroyed on the thread that uses them, and that needs its event loop,
    // so this comes before quit().
    onThread<bool>([this] {
        m_servers.reset();
        return true;
    });
    m_thread.quit();
    m_thread.wait();
}

// The caller blocks until the work has run, which is why the lambda may capture its locals by
// reference. It must not be called from m_thread itself: the thread would wait for its own event
// loop and never wake.
template <class Result> Result E2ePeers::onThread(const std::function<Result()> &work) const
{
    Result result{};
    QMetaObject::invokeMethod(
        m_context.get(), [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

QString E2ePeers::start(const QString &fixtureFolder)
{
    return onThread<QString>([this, fixtureFolder]() -> QString {
        // Caught inside the work, because Qt does not carry an exception over a queued call to the
        // waiting thread.
        try {
            m_servers = std::make_unique<Servers>();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        // Binding comes first, so a port problem is reported before any fixture is read.
        if (QString failed = m_servers->listen(); !failed.isEmpty())
            return failed;
        m_servers->keepConsentRecords();
        return m_servers->loadRoutes(fixtureFolder);
    });
}

QList<QPair<QString, QString>> E2ePeers::environment() const
{
    // The whole list is built in a single hop to the worker thread. It needs the servers that
    // start() creates.
    return onThread<QList<QPair<QString, QString>>>([this] {
        QList<QPair<QString, QString>> variables;
        for (const PeerInfo &info : kPeers)
            variables.append({QString::fromLatin1(info.variable), m_servers->baseUrl(info.peer)});
        return variables;
    });
}

QString E2ePeers::url(Peer peer) const
{
    return onThread<QString>([this, peer] { return m_servers->baseUrl(peer); });
}

QList<HttpRequest> E2ePeers::requests(Peer peer) const
{
    // Returns a list made on the worker thread, so the caller can go through it while further
    // requests arrive.
    return onThread<QList<HttpRequest>>([this, peer] { return m_servers->server(peer).requests(); });
}

QList<HttpRequest> E2ePeers::requests(Peer peer, const QByteArray &method, const QByteArray &path) const
{
    // Filters on the caller's own thread; method and path must match exactly, including upper and
    // lower case.
    QList<HttpRequest> matching;
    for (const HttpRequest &request : requests(peer))
        if (request.method == method && request.path() == path)
            matching.append(request);
    return matching;
}

QString E2ePeers::log() const
{
    QStringList lines;
    // Lines are grouped by peer in table order and not by time across peers. Each peer is asked in
    // its own hop, so requests may still arrive in between.
    for (const PeerInfo &info : kPeers)
        for (const HttpRequest &request : requests(info.peer))
            lines << QStringLiteral("%1 %2 %3")
                         .arg(QLatin1String(info.name), QString::fromLatin1(request.method),
                              QString::fromLatin1(request.path()));
    return lines.join(QLatin1Char('\n'));
}

} // namespace kestrevan::test
