#pragma once

#include "core/utils/clock.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>

class QTcpServer;

namespace kestrevan::test {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as the server received it.
struct HttpRequest {
    QByteArray method;
    QByteArray target; // path and query, as sent
    QByteArray version;
    HttpHeaders headers; // in arrival order, names as sent
    QByteArray body;
    int connectionId = 0;

    QByteArray path() const; // target without the query
    QByteArray query() const;
    // First header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// What the server answers. Defaults give a plain 200 with a Content-Length.
struct HttpResponse {
    enum class Framing {
        ContentLength, // Content-Length header (declaredLength when set, else the body size)
        Chunked,       // Transfer-Encoding: chunked, one chunk per write
        UntilClose,    // no length; the body ends when the server closes the connection
    };

    int status = 200;
    QByteArray reason; // empty: the standard phrase of `status`
    HttpHeaders headers;
    QByteArray body;
    Framing framing = Framing::ContentLength;
    std::optional<qint64> declaredLength; // announce a length other than the body's

    // Timing, on the server's clock: wait before the status line, and between writes.
    std::chrono::milliseconds delay{0};
    std::chrono::milliseconds writeInterval{0};
    qint64 writeSize = 64 * 1024; // bytes per write (and per chunk)

    bool neverRespond = false;            // read the request, answer nothing, keep the socket open
    std::optional<qint64> stallAfterBytes; // send this many body bytes, then go silent
    bool closeAfterBody = false;          // close the connection once the body is out

    // Answer Range / If-Range requests for `body` with 206 or 416.
    bool servesRanges = false;

    // A body made on demand instead of `body`, for bodies too large to hold: `bodyLength` bytes,
    // produced `n` at a time from `offset` as the server writes them.
    std::function<QByteArray(qint64 offset, qint64 n)> bodySource;
    qint64 bodyLength = 0;

    // The size of the body this response carries (`bodyLength` with a source, else `body`).
    qint64 bodySize() const { return bodySource ? bodyLength : body.size(); }

    HttpResponse &header(const QByteArray &name, const QByteArray &value);

    static HttpResponse text(int status, const QByteArray &body);
    static HttpResponse json(int status, const QByteArray &body);
    static HttpResponse stall(); // never answers
    // A 200 whose body never seems to end: chunked, no length announced, and it goes on until
    // the client hangs up. At `bound` bytes the server gives up and closes the connection, so a
    // client that keeps reading cannot make the test exhaust the machine.
    static HttpResponse endless(qint64 bound);
};

// `data` as one gzip member (RFC 1952), e.g. for a "Content-Encoding: gzip" body.
QByteArray gzip(const QByteArray &data);

// A scriptable HTTP/1.1 server on a loopback address, for tests. It serves persistent and
// concurrent connections, logs every request, answers from routes (a fixed response, a queue of
// one-shot responses or a handler) and can stall, trickle, truncate or chunk its answers.
class LoopbackHttpServer final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit LoopbackHttpServer(QHostAddress address = QHostAddress::LocalHost,
                                Clock &clock = Clock::instance(), QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    // Starts listening (port 0: any free port). False when the address cannot be bound.
    bool listen(quint16 port = 0);
    quint16 port() const;
    QString errorString() const;
    QHostAddress address() const { return m_address; }
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;

    // Routes match the method (empty: any) and the path without query. The newest route wins.
    void route(const QByteArray &method, const QByteArray &path, Handler handler);
    void route(const QByteArray &method, const QByteArray &path, HttpResponse response);
    // One-shot responses for a path, used in order before its route (e.g. 502, 502, then 200).
    void enqueue(const QByteArray &method, const QByteArray &path, HttpResponse response);
    // Answer for requests no route matches; 404 by default.
    void setFallback(Handler handler);

    QList<HttpRequest> requests() const { return m_log; }
    int requestCount(const QByteArray &path = {}) const;
    void clearLog() { m_log.clear(); }

    int openConnections() const;
    // Answers that wait on the test: stalled, never to be sent, or delayed on the clock.
    int heldAnswers() const;
    // Resumes every stalled answer where it stopped.
    void releaseStalls();
    // Drops every client connection at once.
    void closeAllConnections();

signals:
    void requestReceived(const kestrevan::test::HttpRequest &request);

private:
    class Connection;
    struct Route {
        QByteArray method;
        QByteArray path;
        Handler handler;
    };

    HttpResponse respond(const HttpRequest &request);
    void accept();

    QHostAddress m_address;
    Clock &m_clock;
    QTcpServer *m_server;
    std::vector<Route> m_routes;
    std::map<std::pair<QByteArray, QByteArray>, std::deque<HttpResponse>> m_queued;
    Handler m_fallback;
    QList<HttpRequest> m_log;
    QList<Connection *> m_connections;
    int m_nextConnectionId = 1;
};

// Applies Range and If-Range of `request` to a full response for `body`: 206 with the slice and
// Content-Range, 416 with "bytes */size", or the response unchanged.
HttpResponse applyRange(const HttpRequest &request, HttpResponse full);

} // namespace kestrevan::test
