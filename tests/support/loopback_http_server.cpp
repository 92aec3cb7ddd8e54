/*
 * Runs a small HTTP/1.1 server whose answers a test can script, slow down or hold back. accept
 * wraps each socket in a Connection, which buffers bytes, parses requests and works on one at a
 * time. For each request respond picks the answer, sendHead writes the status line and headers,
 * and pump writes the body in pieces. pump returns to the event loop when the socket queue is
 * full, a pause is due or a stall point is reached, and m_sent remembers where to go on. Socket
 * and timer signals drive everything, so an event loop must be running.
 */
#include "loopback_http_server.h"

#include "core/utils/timer.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <array>

namespace kestrevan::test {

namespace {

// Checked only while the blank line that ends the headers has not arrived, so it bounds how much
// an unfinished head can buffer.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
// Above this many unsent bytes pump stops producing, so a slow reader of a huge generated body
// does not make memory grow with the body.
constexpr qint64 kMaxQueuedWriteBytes = 1024 * 1024;

QByteArray standardReason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// The first match wins. An absent header and an empty one both give an empty result;
// hasHeaderNamed tells them apart.
QByteArray headerValue(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool hasHeaderNamed(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::optional<qint64> parseCount(const QByteArray &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // toLongLong alone would accept a sign or surrounding spaces, so only digits get through here.
    // A number too large for qint64 still fails below through ok.
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Requests and responses

QByteArray HttpRequest::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray HttpRequest::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    return hasHeaderNamed(headers, name);
}

HttpResponse &HttpResponse::header(const QByteArray &name, const QByteArray &value)
{
    // Appends without replacing: adding the same name twice sends both lines, while lookups see
    // the first.
    headers.append({name, value});
    return *this;
}

HttpResponse HttpResponse::text(int status, const QByteArray &body)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.header("Content-Type", "text/plain; charset=utf-8");
    return r;
}

HttpResponse HttpResponse::json(int status, const QByteArray &body)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.header("Content-Type", "application/json");
    return r;
}

HttpResponse HttpResponse::stall()
{
    HttpResponse r;
    r.neverRespond = true;
    return r;
}

HttpResponse HttpResponse::endless(qint64 bound)
{
    HttpResponse r;
    r.header("Content-Type", "application/json");
    r.framing = Framing::Chunked;
    r.bodyLength = bound;
    // The bytes are made on demand, piece by piece, so a large bound costs no matching amount of
    // memory.
    r.bodySource = [](qint64, qint64 n) { return QByteArray(n, ' '); }; // JSON white space
    r.closeAfterBody = true; // a server that gives up: no connection is left over for reuse
    return r;
}

QByteArray gzip(const QByteArray &data)
{
    // qCompress gives a 4-byte length, then a zlib stream: a 2-byte header, the raw deflate
    // data and a 4-byte Adler-32. gzip wraps the same deflate data in its own header and a
    // CRC-32 and length trailer.
    const QByteArray zlib = qCompress(data, 9);
    // Skips the 4-byte length and 2-byte zlib header, and drops the 4-byte checksum at the end: of
    // 30 bytes from qCompress, the 20 starting at offset 6 remain.
    const QByteArray deflate = zlib.mid(6, zlib.size() - 10);
    // The lookup table for the bit-reversed CRC-32 that gzip uses, built on the first call and
    // then kept.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    crc ^= 0xFFFFFFFFu;
    // gzip stores its trailer numbers lowest byte first: 0x01020304 becomes 04 03 02 01.
    const auto littleEndian = [](quint32 v) {
        QByteArray out(4, '\0');
        for (int i = 0; i < 4; ++i)
            out[i] = char((v >> (8 * i)) & 0xFF);
        return out;
    };
    // Magic, deflate, no flags, no time, no extra flags, unknown system.
    const QByteArray header("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    return header + deflate + littleEndian(crc) + littleEndian(quint32(data.size()));
}

// Turns a full answer into the part the request's Range header asks for. The result is the
// unchanged full answer when the range does not apply, a 206 with the chosen bytes, or a 416 when
// the range lies outside the body.
HttpResponse applyRange(const HttpRequest &request, HttpResponse full)
{
    // Added before any early return, so a full answer also tells the client that ranges work.
    if (!hasHeaderNamed(full.headers, "Accept-Ranges"))
        full.header("Accept-Ranges", "bytes");
    const QByteArray range = request.header("Range").trimmed();
    if (range.isEmpty() || (request.method != "GET" && request.method != "HEAD") || full.status != 200)
        return full;

    // A stale validator asks for the whole, current body.
    const QByteArray ifRange = request.header("If-Range").trimmed();
    if (!ifRange.isEmpty()) {
        const QByteArray etag = headerValue(full.headers, "ETag");
        const QByteArray modified = headerValue(full.headers, "Last-Modified");
        // The validator must equal the ETag or Last-Modified text exactly; dates are not compared
        // as times.
        if (ifRange != etag && ifRange != modified)
            return full;
    }

    // Only one range of the "bytes" unit; anything else is ignored, as a server may.
    if (!range.startsWith("bytes=") || range.contains(','))
        return full;
    const QByteArray spec = range.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return full;
    // Taken from the whole body before any cut, since both the range limits and the total in
    // Content-Range refer to it.
    const qint64 size = full.bodySize();
    const auto first = parseCount(spec.left(dash).trimmed());
    const auto last = parseCount(spec.mid(dash + 1).trimmed());

    qint64 start = 0;
    qint64 end = size - 1;
    bool satisfiable = true;
    if (!first && last) { // suffix: the final N bytes
        if (*last == 0)
            satisfiable = false;
        // For a body of 1000 bytes, "bytes=-200" starts at 800 and ends at 999. A suffix longer
        // than the body is clamped to start at 0, which gives all of it.
        start = std::max<qint64>(0, size - *last);
    } else if (first) {
        if (last && *last < *first)
            return full; // syntactically invalid: ignored
        start = *first;
        if (last)
            end = std::min(*last, size - 1);
        // With 1000 bytes, "bytes=900-2000" becomes 900 to 999, while "bytes=1000-" starts just
        // past the last byte and cannot be served.
        satisfiable = start < size;
    } else {
        return full;
    }
    // Needed for suffix ranges: on an empty body "bytes=-5" gives start 0 and end -1, which the
    // branch above does not reject.
    if (size == 0)
        satisfiable = false;

    HttpResponse partial = full;
    // A length declared for the full body would be wrong for the part, so Content-Length falls
    // back to the part's own size.
    partial.declaredLength.reset();
    if (!satisfiable) {
        partial.status = 416;
        // Clearing the reason lets sendHead use the standard text for the new status.
        partial.reason.clear();
        partial.body.clear();
        partial.bodySource = nullptr;
        partial.bodyLength = 0;
        partial.header("Content-Range", "bytes */" + QByteArray::number(size));
        return partial;
    }
    partial.status = 206;
    partial.reason.clear();
    if (full.bodySource) {
        // The part counts its offsets from 0, so they are shifted: with start 900, offset 10 reads
        // byte 910 of the full source.
        partial.bodySource = [source = full.bodySource, start](qint64 offset, qint64 n) {
            return source(start + offset, n);
        };
        // end is inclusive, hence the extra 1: bytes 900 to 999 are 100 bytes.
        partial.bodyLength = end - start + 1;
    } else {
        partial.body = full.body.mid(start, end - start + 1);
    }
    partial.header("Content-Range", "bytes " + QByteArray::number(start) + '-' + QByteArray::number(end) +
                                        '/' + QByteArray::number(size));
    return partial;
}

// ---------------------------------------------------------------------------------------------
// One client connection: parses requests (persistent, pipelined) and writes answers in order.

class LoopbackHttpServer::Connection final : public QObject {
public:
    Connection(LoopbackHttpServer &server, QTcpSocket *socket, int id)
        : QObject(&server), m_server(server), m_socket(socket), m_id(id), m_timer(server.m_clock, this)
    {
        // A pending socket belongs to the QTcpServer at first; taking it over ties its lifetime to
        // this connection.
        socket->setParent(this);
        m_timer.setSingleShot(true);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            // Goes on after pump stopped at the queue limit. During a timed pause or a stall, the
            // timer or release resumes the body instead, so draining bytes must not.
            if (m_busy && !m_waitingOnTimer && !m_stalled)
                pump();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this] {
            m_server.m_connections.removeOne(this);
            // The signal comes from the socket, a child of this object, so deleting at once would
            // destroy the sender while it is still emitting.
            deleteLater();
        });
        connect(&m_timer, &Timer::timeout, this, [this] {
            m_waitingOnTimer = false;
            // One timer serves both the delay before the answer and the pause between body pieces;
            // m_headSent tells which has ended.
            if (m_headSent)
                pump();
            else
                sendHead();
        });
    }

    bool isOpen() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    bool isHoldingAnswer() const
    {
        return m_busy && (m_stalled || m_waitingOnTimer || m_response.neverRespond);
    }

    void release()
    {
        // Only an answer stopped at its stall point is released; delayed ones and those with
        // neverRespond stay as they are.
        if (!m_stalled)
            return;
        m_stalled = false;
        // m_sent has already reached the stall point, so pump would stall again at once if the
        // limit stayed.
        m_response.stallAfterBytes.reset();
        pump();
    }

    void close() { m_socket->abort(); }

private:
    void onReadyRead()
    {
        m_in.append(m_socket->readAll());
        // Takes every complete request out of the buffer, since one read can bring several or only
        // a part of one.
        while (true) {
            HttpRequest request;
            const int parsed = parseOne(request);
            if (parsed < 0) {
                m_socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                m_socket->disconnectFromHost();
                return;
            }
            if (parsed == 0)
                break;
            m_pending.push_back(std::move(request));
        }
        startNext();
    }

    // 1: a request was taken from the buffer; 0: more bytes needed; -1: malformed.
    int parseOne(HttpRequest &out)
    {
        // Bytes leave m_in only once a whole request is there. Until then each call parses again
        // from the start of the buffer, so no half-parsed state has to be kept.
        const qsizetype headEnd = m_in.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return m_in.size() > kMaxHeaderBytes ? -1 : 0;

        // Splitting at the line feed leaves a carriage return on each line, which trimmed removes.
        const QList<QByteArray> lines = m_in.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3)
            return -1;
        HttpRequest request;
        request.method = requestLine[0];
        request.target = requestLine[1];
        request.version = requestLine[2];
        request.connectionId = m_id;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Rejects a line without a colon as well as one with an empty name.
            if (colon <= 0)
                return -1;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }

        const qsizetype bodyStart = headEnd + 4;
        if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
            qsizetype pos = bodyStart;
            QByteArray body;
            while (true) {
                const qsizetype lineEnd = m_in.indexOf("\r\n", pos);
                if (lineEnd < 0)
                    return needBody(request);
                bool ok = false;
                // Chunk sizes are hexadecimal and anything after a semicolon is ignored: "1a;x=1"
                // means 26 bytes.
                const qint64 size = m_in.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok || size < 0)
                    return -1;
                pos = lineEnd + 2;
                if (size == 0) {
                    const qsizetype trailerEnd = m_in.indexOf("\r\n", pos);
                    if (trailerEnd < 0)
                        return needBody(request);
                    pos = trailerEnd + 2;
                    break;
                }
                // The 2 extra bytes are the line end after the chunk's data; the chunk is taken
                // only when that has arrived too.
                if (m_in.size() < pos + size + 2)
                    return needBody(request);
                body.append(m_in.mid(pos, size));
                pos += size + 2;
            }
            request.body = body;
            m_in.remove(0, pos);
        } else {
            const QByteArray lengthText = request.header("Content-Length");
            // Without a Content-Length the body is empty, and the next request starts right after
            // the blank line.
            const auto length = lengthText.isEmpty() ? std::optional<qint64>(0) : parseCount(lengthText);
            if (!length)
                return -1;
            if (m_in.size() < bodyStart + *length)
                return needBody(request);
            request.body = m_in.mid(bodyStart, *length);
            m_in.remove(0, bodyStart + *length);
        }
        // Reset for each request, so a later one on this connection can get its own 100 Continue.
        m_continueSent = false;
        out = std::move(request);
        return 1;
    }

    int needBody(const HttpRequest &request)
    {
        // Runs each time the body is still incomplete, but the flag lets the interim answer out
        // only once per request. A body that came together with its head gets none.
        if (!m_continueSent && request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0) {
            m_continueSent = true;
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        return 0;
    }

    void startNext()
    {
        // One answer at a time keeps pipelined answers in request order; finishResponse calls back
        // here for the next one.
        if (m_busy || m_pending.empty())
            return;
        m_request = std::move(m_pending.front());
        m_pending.pop_front();
        m_busy = true;
        m_headSent = false;
        m_sent = 0;
        // Logged and announced before respond runs, so a handler already finds the request
        // counted, and a directly connected slot can still queue the answer for it.
        m_server.m_log.append(m_request);
        emit m_server.requestReceived(m_request);
        m_response = m_server.respond(m_request);
        if (m_response.neverRespond)
            return; // busy forever: later requests on this connection wait behind it
        if (m_response.delay.count() > 0) {
            m_waitingOnTimer = true;
            m_timer.start(m_response.delay);
            return;
        }
        sendHead();
    }

    // Decides only whether body bytes are sent. A HEAD answer still announces the body's length in
    // its head.
    bool hasBody() const
    {
        return m_request.method != "HEAD" && m_response.status != 204 && m_response.status != 304 &&
               m_response.status >= 200;
    }

    bool closesAfter() const
    {
        return m_response.closeAfterBody || m_response.framing == HttpResponse::Framing::UntilClose ||
               m_request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
    }

    void sendHead()
    {
        const HttpResponse &r = m_response;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' +
                          (r.reason.isEmpty() ? standardReason(r.status) : r.reason) + "\r\n";
        for (const auto &[name, value] : r.headers)
            head += name + ": " + value + "\r\n";
        switch (r.framing) {
        case HttpResponse::Framing::ContentLength:
            // A Content-Length header set by the test wins, then declaredLength, then the real
            // size. The first two can announce a length that differs from what is sent.
            if (!hasHeaderNamed(r.headers, "Content-Length"))
                head += "Content-Length: " + QByteArray::number(r.declaredLength.value_or(r.bodySize())) + "\r\n";
            break;
        case HttpResponse::Framing::Chunked:
            head += "Transfer-Encoding: chunked\r\n";
            break;
        case HttpResponse::Framing::UntilClose:
            break;
        }
        if (closesAfter() && !hasHeaderNamed(r.headers, "Connection"))
            head += "Connection: close\r\n";
        head += "\r\n";
        m_socket->write(head);
        m_headSent = true;
        pump();
    }

    void pump()
    {
        const qint64 total = hasBody() ? m_response.bodySize() : 0;
        const bool chunked = m_response.framing == HttpResponse::Framing::Chunked && hasBody();
        while (m_sent < total) {
            // Tested only while bytes remain: a limit of 0 stalls right after the head, and a
            // limit equal to the body size does not stall.
            if (m_response.stallAfterBytes && m_sent >= *m_response.stallAfterBytes) {
                m_stalled = true;
                return;
            }
            if (m_socket->bytesToWrite() > kMaxQueuedWriteBytes)
                return; // bytesWritten resumes
            // At least one byte per round; a writeSize of 0 would otherwise leave m_sent in place
            // and loop forever.
            qint64 n = std::min(std::max<qint64>(1, m_response.writeSize), total - m_sent);
            // Ends a piece exactly at the stall point: with writeSize 4 and a stall after 10
            // bytes, the pieces are 4, 4 and 2.
            if (m_response.stallAfterBytes)
                n = std::min(n, *m_response.stallAfterBytes - m_sent);
            // A bodySource must return exactly n bytes, because both the chunk size and m_sent are
            // taken from n and not from the piece.
            const QByteArray piece =
                m_response.bodySource ? m_response.bodySource(m_sent, n) : m_response.body.mid(m_sent, n);
            if (chunked)
                m_socket->write(QByteArray::number(n, 16) + "\r\n" + piece + "\r\n");
            else
                m_socket->write(piece);
            m_sent += n;
            // Pauses only between pieces; after the last one the answer finishes without a wait.
            if (m_response.writeInterval.count() > 0 && m_sent < total) {
                m_waitingOnTimer = true;
                m_timer.start(m_response.writeInterval);
                return;
            }
        }
        if (chunked)
            m_socket->write("0\r\n\r\n");
        finishResponse();
    }

    void finishResponse()
    {
        // m_busy stays set here, so requests waiting behind a closing answer are not started.
        if (closesAfter()) {
            m_socket->disconnectFromHost();
            return;
        }
        m_busy = false;
        startNext();
    }

    LoopbackHttpServer &m_server;
    QTcpSocket *m_socket;
    int m_id;
    Timer m_timer;
    // Received bytes that do not yet belong to a parsed request.
    QByteArray m_in;
    std::deque<HttpRequest> m_pending;
    HttpRequest m_request;
    HttpResponse m_response;
    // Counts body bytes only, without the head or chunk framing, so it doubles as the offset into
    // the body.
    qint64 m_sent = 0;
    bool m_busy = false;
    bool m_headSent = false;
    bool m_stalled = false;
    bool m_waitingOnTimer = false;
    bool m_continueSent = false;
};

// ---------------------------------------------------------------------------------------------

LoopbackHttpServer::LoopbackHttpServer(QHostAddress address, Clock &clock, QObject *parent)
    : QObject(parent), m_address(std::move(address)), m_clock(clock), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Aborting here lets the disconnected handlers remove themselves from m_connections while that
    // list still exists.
    closeAllConnections();
}

bool LoopbackHttpServer::listen(quint16 port)
{
    return m_server->listen(m_address, port);
}

QString LoopbackHttpServer::errorString() const
{
    return m_server->errorString();
}

quint16 LoopbackHttpServer::port() const
{
    // This is 0 until listen has succeeded; after listen(0) it is the port the system chose.
    return m_server->serverPort();
}

QUrl LoopbackHttpServer::url(const QString &pathAndQuery) const
{
    return QUrl(QStringLiteral("http://%1:%2%3").arg(m_address.toString()).arg(port()).arg(pathAndQuery));
}

void LoopbackHttpServer::route(const QByteArray &method, const QByteArray &path, Handler handler)
{
    // respond searches from the back, so a route added later overrides an earlier one for the same
    // method and path.
    m_routes.push_back({method, path, std::move(handler)});
}

void LoopbackHttpServer::route(const QByteArray &method, const QByteArray &path, HttpResponse response)
{
    route(method, path, [response = std::move(response)](const HttpRequest &) { return response; });
}

void LoopbackHttpServer::enqueue(const QByteArray &method, const QByteArray &path, HttpResponse response)
{
    // Each queued answer is used once, in the order added, and goes before any route. An empty
    // method matches every method.
    m_queued[{method, path}].push_back(std::move(response));
}

void LoopbackHttpServer::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

int LoopbackHttpServer::requestCount(const QByteArray &path) const
{
    // An empty path counts all requests. Otherwise the query is ignored, so "/a?x=1" counts for
    // "/a".
    if (path.isEmpty())
        return int(m_log.size());
    return int(std::count_if(m_log.begin(), m_log.end(), [&](const HttpRequest &r) { return r.path() == path; }));
}

int LoopbackHttpServer::openConnections() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(),
                             [](const Connection *c) { return c->isOpen(); }));
}

int LoopbackHttpServer::heldAnswers() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(),
                             [](const Connection *c) { return c->isHoldingAnswer(); }));
}

void LoopbackHttpServer::releaseStalls()
{
    for (Connection *connection : std::as_const(m_connections))
        connection->release();
}

void LoopbackHttpServer::closeAllConnections()
{
    // abort emits disconnected at once, and that handler removes the connection from
    // m_connections, so the loop must walk a copy.
    const auto connections = m_connections;
    for (Connection *connection : connections)
        connection->close();
}

HttpResponse LoopbackHttpServer::respond(const HttpRequest &request)
{
    const QByteArray path = request.path();
    // Answers queued for the exact method are tried first, then those queued for any method.
    for (const QByteArray &method : {request.method, QByteArray()}) {
        auto queued = m_queued.find({method, path});
        if (queued != m_queued.end() && !queued->second.empty()) {
            HttpResponse response = std::move(queued->second.front());
            queued->second.pop_front();
            return response.servesRanges ? applyRange(request, std::move(response)) : response;
        }
    }
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if ((it->method.isEmpty() || it->method == request.method) && it->path == path) {
            HttpResponse response = it->handler(request);
            return response.servesRanges ? applyRange(request, std::move(response)) : response;
        }
    }
    // The fallback's answer is returned as it is; servesRanges has no effect on it.
    if (m_fallback)
        return m_fallback(request);
    return HttpResponse::text(404, "not found");
}

void LoopbackHttpServer::accept()
{
    // Several sockets may be waiting when the signal arrives, so the loop takes them all.
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        m_connections.append(new Connection(*this, socket, m_nextConnectionId++));
}

} // namespace kestrevan::test
