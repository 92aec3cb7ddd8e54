/*
 * Listens on a loopback port and turns the coach's POSTs into calls of the match and session
 * callbacks. A socket goes from accept to handle, where the guard judges the request and health
 * checks are answered; readBody's callback then decodes the body to JSON, and handleEvent picks
 * the callback by path. Bodies and event results can arrive after a connection has gone, so those
 * steps hold it through a QPointer and stop when it is null. m_connections stays in order of
 * arrival, which makeRoom relies on to find the longest-waiting caller.
 */
#include "core/services/coach/webhook/webhook_server.h"

#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/webhook/webhook_connection.h"
#include "core/services/coach/webhook/webhook_request_guard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <stdexcept>

namespace kestrevan {

namespace {

constexpr QByteArrayView kPlain = "text/plain; charset=utf-8";

void plain(WebhookConnection *connection, int status, const QByteArray &text)
{
    connection->respond(status, kPlain.toByteArray(), text);
}

void json(WebhookConnection *connection, const QJsonObject &object)
{
    connection->respond(200, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Any JSON value, not only the objects and arrays QJsonDocument takes at the top.
std::optional<QJsonValue> parseJson(const QByteArray &text)
{
    QJsonParseError error;
    // The brackets make the text one array element: 42 becomes [42] and is accepted, while 1,2
    // becomes an array of two and is refused. A body of blanks gives an empty array and is refused
    // as well.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

} // namespace

WebhookServer::WebhookServer(WebhookRequestGuard &guard, Events events, Clock &clock,
                             std::function<void(const QString &)> log, std::function<void(const QString &)> print,
                             QObject *parent)
    : QObject(parent), m_guard(guard), m_events(std::move(events)), m_clock(clock), m_log(std::move(log)),
      m_print(std::move(print))
{
}

WebhookServer::~WebhookServer() = default;

bool WebhookServer::isListening() const
{
    return m_server && m_server->isListening();
}

int WebhookServer::port() const
{
    return isListening() ? m_server->serverPort() : 0;
}

void WebhookServer::listen()
{
    QString lastError;
    for (int port = kFirstPort; port < kFirstPort + kPortCount; ++port) {
        auto server = std::make_unique<QTcpServer>();
        // With the cap at 32 the backlog below is 15, so a batch is 16 callers and two batches
        // fill the cap exactly.
        server->setMaxPendingConnections(kMaxConnections);
        // Callers wait in the kernel's queue (one more than the backlog) until the event loop
        // takes them all at once. Two such batches fit in the cap, so neither the batch a caller
        // came with nor the next one can push it out before its request could be read.
        server->setListenBacklogSize(kMaxConnections / 2 - 1);
        // A server that fails to bind is destroyed at the end of its round, so its error text is
        // copied out first.
        if (!server->listen(QHostAddress::LocalHost, quint16(port))) {
            lastError = server->errorString();
            continue;
        }
        // Stored only once bound, so a failed attempt never replaces m_server. Connecting the
        // signal after listen loses no caller, because newConnection is emitted from the event
        // loop, which runs again only after this method returns.
        m_server = std::move(server);
        connect(m_server.get(), &QTcpServer::newConnection, this, &WebhookServer::accept);
        CoachPorts::setWebhook(port);
        m_print(QStringLiteral("Webhook server listening on port %1").arg(port));
        if (port != kFirstPort)
            m_log(QStringLiteral("⚠ Port %1 was busy — webhook server bound to fallback port %2 (another app is "
                                 "holding %1).")
                      .arg(kFirstPort)
                      .arg(port));
        return;
    }
    m_print(QStringLiteral("Failed to start webhook server on any port: ") + lastError);
    // Reached only when all the ports failed; the text carries the error of the last one tried.
    throw std::runtime_error(QStringLiteral("Could not bind the Kestrevan webhook server on ports 18100–18119. "
                                            "Another application is holding all of them. Last error: %1")
                                 .arg(lastError)
                                 .toStdString());
}

void WebhookServer::accept()
{
    // Several callers may be queued by the time the signal is handled, so this takes all that are
    // pending.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (int(m_connections.size()) >= kMaxConnections && !makeRoom()) {
            socket->abort(); // every slot holds a request at work; a flood must not exhaust the process
            socket->deleteLater();
            continue;
        }
        auto *connection = new WebhookConnection(
            socket, m_clock, [this](WebhookConnection *c, const WebhookRequest &r) { handle(c, r); }, this);
        m_connections.push_back(connection);
        // The pointer is only compared here, not followed, and erasing one that makeRoom has
        // already taken out does nothing.
        connect(connection, &WebhookConnection::closed, this,
                [this, connection] { std::erase(m_connections, connection); });
    }
}

// Slow callers that hold every slot must not keep the coach out: the connection that has waited
// longest for its head makes way. One whose request is being read or handled keeps its slot.
bool WebhookServer::makeRoom()
{
    // New connections are appended, so the first match from the front is the one that came
    // earliest.
    const auto oldest = std::find_if(m_connections.begin(), m_connections.end(),
                                     [](const WebhookConnection *c) { return c->waitingForHead(); });
    if (oldest == m_connections.end())
        return false;
    WebhookConnection *connection = *oldest;
    // Taken out before drop: if dropping makes the connection emit closed, that handler erases
    // from the same vector, and the iterator must no longer be needed by then.
    m_connections.erase(oldest);
    connection->drop();
    return true;
}

void WebhookServer::handle(WebhookConnection *connection, const WebhookRequest &request)
{
    if (const auto refusal = m_guard.checkOrigin(request))
        return plain(connection, refusal->status, refusal->text);
    // Answered before checkPost, so a health check needs no token or content type, but it has
    // passed the Host and Origin checks.
    if (request.method == "GET")
        return json(connection, {{"status", "ok"},
                                 {"message", "Kestrevan webhook server is running"},
                                 {"port", CoachPorts::webhook()}});
    if (request.method != "POST")
        return plain(connection, 405, "Method not allowed. Use POST for webhooks, GET for health check.");
    if (const auto refusal = m_guard.checkPost(request))
        return plain(connection, refusal->status, refusal->text);

    // handleEvent compares names without the slash, so "/match_end" becomes "match_end". Only one
    // slash is removed: "//match_end" ends as a 404.
    const QString path = request.path.mid(request.path.startsWith(QLatin1Char('/')) ? 1 : 0);
    // The connection may be destroyed before the body is complete, and a raw pointer in the
    // callback would then dangle. The path is captured as a copy, so the callback does not depend
    // on the request object.
    QPointer<WebhookConnection> guarded(connection);
    connection->readBody(
        WebhookRequestGuard::kMaxBodyBytes, WebhookRequestGuard::kBodyTimeout,
        [this, guarded, path](const WebhookConnection::Body &body) {
            if (!guarded)
                return;
            using Status = WebhookConnection::Body::Status;
            switch (body.status) {
            case Status::TooLarge:
                return plain(guarded, 413, "Request body too large");
            case Status::TimedOut:
                m_log(QStringLiteral("[Webhook] %1: body not received in time").arg(path));
                return plain(guarded, 408, "Request body timeout");
            case Status::Failed:
                m_print(QStringLiteral("Error handling webhook %1: %2").arg(path, body.error));
                return plain(guarded, 500, "Internal error");
            case Status::Complete:
                break;
            }
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // Naming the type QString matters: decode returns a lazy object that does its work on
            // conversion, and hasError is meaningful only after that. The Stateless flag makes a
            // character cut off at the end an error, where a stateful decoder would wait for more
            // bytes.
            const QString text = utf8.decode(body.bytes);
            if (utf8.hasError()) {
                m_print(QStringLiteral("Error handling webhook %1: FormatException (malformed UTF-8)").arg(path));
                return plain(guarded, 500, "Internal error");
            }
            if (text.isEmpty())
                return plain(guarded, 400, "Empty request body");
            const std::optional<QJsonValue> parsed = parseJson(text.toUtf8());
            if (!parsed)
                return plain(guarded, 400, "Body is not valid JSON");
            // Catches what is thrown while handleEvent runs. A match end that fails later reports
            // through GatedMatchEndResult::error instead.
            try {
                handleEvent(guarded, path, *parsed);
            } catch (const std::exception &error) {
                m_print(QStringLiteral("Error handling webhook %1: %2").arg(path, QString::fromUtf8(error.what())));
                // Checked again because the event callback has run since the first check and the
                // connection may have gone meanwhile.
                if (guarded)
                    plain(guarded, 500, "Internal error");
            }
        });
}

void WebhookServer::handleEvent(WebhookConnection *connection, const QString &path, const QJsonValue &body)
{
    QPointer<WebhookConnection> guarded(connection);
    // A body that is valid JSON but no object, such as 42, becomes an empty object. match_started
    // answers it with "missing match_id"; the two end events pass the empty object on to their
    // callbacks.
    const QJsonObject object = body.isObject() ? body.toObject() : QJsonObject();
    if (path == QLatin1String("match_started")) {
        const QString matchId = webhookMatchIdText(object.value(QStringLiteral("match_id"))).trimmed();
        if (!body.isObject() || matchId.isEmpty())
            return json(connection, {{"status", "ignored"}, {"reason", "missing match_id"}});
        // This callback may be left unset; the coach is answered "ok" either way.
        if (m_events.matchStarted)
            m_events.matchStarted(matchId);
        return json(connection, {{"status", "ok"}});
    }
    if (path == QLatin1String("match_end")) {
        // The answer is sent when the callback passed here is called, which may be after this
        // method has returned, so the connection waits until then.
        m_events.matchEnd(object, [guarded](const GatedMatchEndResult &gated) {
            if (!guarded)
                return;
            // Tested first because outcome defaults to dispatched, so a failed handler's result
            // can look like a delivered one.
            if (gated.error)
                return plain(guarded, 500, "Internal error");
            // Dispatched and recorded gives "ok" with "recorded"; dispatched and malformed gives
            // "ignored" with "malformed". A match end the gate held back has no handler result, so
            // the line below names the gate's outcome, such as "duplicate".
            if (gated.outcome == GatedMatchEnd::dispatched && gated.result)
                return json(guarded, {{"status", *gated.result == MatchEndDisposition::recorded ? "ok" : "ignored"},
                                      {"disposition", matchEndDispositionName(*gated.result)}});
            json(guarded, {{"status", "ignored"}, {"disposition", gatedMatchEndName(gated.outcome)}});
        });
        return;
    }
    if (path == QLatin1String("session_end")) {
        m_print(QStringLiteral("Session ended (Dota 2 closed)"));
        m_events.sessionEnd(object, [guarded](GatedSessionEnd outcome) {
            if (!guarded)
                return;
            // A session end has no handler disposition, so being dispatched is enough for "ok".
            if (outcome == GatedSessionEnd::dispatched)
                return json(guarded, {{"status", "ok"}});
            json(guarded, {{"status", "ignored"}, {"disposition", gatedSessionEndName(outcome)}});
        });
        return;
    }
    plain(connection, 404, "Not found. Valid paths: /match_started, /match_end, /session_end");
}

} // namespace kestrevan
