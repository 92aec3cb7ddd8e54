#pragma once

#include "core/network/http_headers.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

namespace kestrevan {

class Clock;
class Timer;

// The head of one HTTP/1.1 request as the webhook server reads it.
struct WebhookRequest {
    QByteArray method;
    QByteArray target;  // as sent
    QString path;       // the target's path, percent-decoded, without the query
    QString targetHost; // the host of an absolute-form target ("http://host/path"), else empty
    HttpHeaders headers;
    std::optional<qint64> contentLength;
    bool chunked = false;
};

// One connection to the webhook server, serving exactly one request: it reads the head (size,
// count and time capped), hands it on, reads the body only when asked (Content-Length or chunked,
// the size limit enforced while reading, a deadline over the whole body), writes one answer and
// closes. Owned by the server; deletes itself once closed.
class WebhookConnection : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;
    static constexpr int kMaxHeaders = 64;
    // A caller whose whole head has not come within this long of connecting is answered 408 and
    // dropped, however its bytes trickle in: a slow caller must not hold a slot for long.
    static constexpr std::chrono::milliseconds kHeadTimeout{2000};

    struct Body {
        enum class Status { Complete, TooLarge, TimedOut, Failed };
        Status status = Status::Failed;
        QByteArray bytes;
        QString error; // for Failed
    };
    using HeadReady = std::function<void(WebhookConnection *connection, const WebhookRequest &request)>;

    WebhookConnection(QTcpSocket *socket, Clock &clock, HeadReady headReady, QObject *parent = nullptr);
    ~WebhookConnection() override;

    // Reads the body: at most `maxBytes`, all of it within `timeout`. `done` runs once.
    void readBody(qint64 maxBytes, std::chrono::milliseconds timeout, std::function<void(const Body &)> done);
    // Writes the answer and closes. Only the first answer counts.
    void respond(int status, const QByteArray &contentType, const QByteArray &body);
    bool hasResponded() const { return m_responded; }
    // Still waiting for its request head: none has been handed on, and no whole head waits
    // unread in the socket.
    bool waitingForHead() const;
    // Closes at once, without an answer.
    void drop();

signals:
    void closed();

private:
    enum class Stage { Head, Waiting, Body, Done };

    void onReadyRead();
    void parseHead();
    void pumpBody();
    void pumpChunked();
    void finishBody(Body::Status status, const QString &error = {});
    void fail(int status, const QByteArray &text);

    QTcpSocket *m_socket;
    Clock &m_clock;
    HeadReady m_headReady;
    Stage m_stage = Stage::Head;
    QByteArray m_buffer;
    WebhookRequest m_request;
    Timer *m_timer;

    qint64 m_maxBytes = 0;
    QByteArray m_body;
    std::function<void(const Body &)> m_bodyDone;
    // Chunked decoding: bytes left in the current chunk; -1 while a size line is due.
    qint64 m_chunkLeft = -1;
    bool m_chunkTrailer = false; // the last chunk was read; trailers until an empty line
    bool m_responded = false;
};

} // namespace kestrevan
