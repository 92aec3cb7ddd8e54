/*
 * Reads one HTTP request from a socket in stages and writes one answer. Incoming bytes collect in
 * m_buffer; parseHead cuts the head off it and hands the request to the callback, and the
 * connection then waits. readBody starts the body stage, in which pumpBody or pumpChunked moves
 * bytes into m_body until finishBody reports the result and returns to waiting. The stage decides
 * what each event may do, so it is changed before any callback runs. One timer serves the head
 * deadline first and the body deadline after it.
 */
#include "core/services/coach/webhook/webhook_connection.h"

#include "core/utils/timer.h"

#include <QTcpSocket>
#include <QUrl>

#include <sys/socket.h>

namespace kestrevan {

namespace {

// What the socket may hold unread: the rest waits in the kernel, so a flood costs no memory.
constexpr qint64 kSocketBufferBytes = 64 * 1024;
// Bounds how much may pile up while the CRLF of a chunk size or trailer line has not arrived.
constexpr qsizetype kMaxChunkLineBytes = 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// Used for the method and header names; a space is no token character, so "Host :" is refused.
bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

std::optional<qint64> parseContentLength(QByteArrayView text)
{
    const QByteArrayView digits = text.trimmed();
    // Eighteen digits reach at most 999999999999999999, which fits a qint64, so the sum below
    // cannot overflow. Signs and lists such as "5, 5" fail the digit test.
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

WebhookConnection::WebhookConnection(QTcpSocket *socket, Clock &clock, HeadReady headReady, QObject *parent)
    : QObject(parent), m_socket(socket), m_clock(clock), m_headReady(std::move(headReady)),
      m_timer(new Timer(clock, this))
{
    // As its parent, the connection takes the socket along when it is deleted.
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kSocketBufferBytes);
    connect(m_socket, &QTcpSocket::readyRead, this, &WebhookConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        // A reader still waiting is told before the stage becomes Done, because finishBody does
        // nothing outside the body stage.
        if (m_stage == Stage::Body)
            finishBody(Body::Status::Failed, QStringLiteral("the connection closed before the body was complete"));
        m_stage = Stage::Done;
        emit closed();
        deleteLater();
    });
    m_timer->setSingleShot(true);
    // A late head is answered here with 408. A late body is only reported as TimedOut, and the
    // stage is Waiting again, so the reader can still answer.
    connect(m_timer, &Timer::timeout, this, [this] {
        if (m_stage == Stage::Head)
            fail(408, "Request header timeout");
        else if (m_stage == Stage::Body)
            finishBody(Body::Status::TimedOut);
    });
    m_timer->start(kHeadTimeout);
    // Bytes may already wait in the socket.
    QMetaObject::invokeMethod(this, &WebhookConnection::onReadyRead, Qt::QueuedConnection);
}

WebhookConnection::~WebhookConnection() = default;

void WebhookConnection::onReadyRead()
{
    if (m_stage != Stage::Head && m_stage != Stage::Body)
        return; // left in the socket until someone asks for it
    m_buffer += m_socket->readAll();
    if (m_stage == Stage::Head)
        parseHead();
    else
        pumpBody();
}

void WebhookConnection::parseHead()
{
    // Runs again from the start of the buffer on each arrival until the blank line that ends the
    // head is found.
    qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_buffer.size() > kMaxHeadBytes)
            fail(431, "Request header fields too large");
        return;
    }
    if (end > kMaxHeadBytes)
        return fail(431, "Request header fields too large");
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    // What follows the blank line is the start of the body and stays in m_buffer for readBody.
    m_buffer.remove(0, end + 4);

    // Request line: METHOD SP target SP HTTP/1.x
    const QByteArray requestLine = lines.first().chopped(lines.first().endsWith('\r') ? 1 : 0);
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty() ||
        (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0"))
        return fail(400, "Malformed request line");
    m_request.method = parts[0];
    m_request.target = parts[1];
    // A path alone is no full URL, so a host is put in front: "/match?x=1" gives the path
    // "/match". It also keeps a target starting with "//" from being read as a host.
    const QUrl url = QUrl::fromEncoded(m_request.target.startsWith('/') ? "http://localhost" + m_request.target
                                                                        : m_request.target,
                                       QUrl::StrictMode);
    if (!url.isValid() || (!m_request.target.startsWith('/') && url.scheme() != QLatin1String("http")))
        return fail(400, "Malformed request target");
    m_request.path = url.path(QUrl::FullyDecoded);

    // The request line is not counted: 64 headers pass, 65 are refused.
    if (lines.size() - 1 > kMaxHeaders)
        return fail(431, "Request header fields too large");
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        // No folded lines, no blank names: a header means exactly one thing.
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon)))
            return fail(400, "Malformed header");
        m_request.headers.append(line.left(colon), line.mid(colon + 1).trimmed());
    }
    if (!m_request.target.startsWith('/'))
        m_request.targetHost = url.host();

    std::optional<qint64> length;
    for (const auto &[name, value] : m_request.headers.entries()) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        // Repeated lengths must agree: 5 and 5 pass, 5 and 6 are refused.
        const std::optional<qint64> parsed = parseContentLength(value);
        if (!parsed || (length && *length != *parsed))
            return fail(400, "Malformed Content-Length");
        length = parsed;
    }
    if (const auto encoding = m_request.headers.value("Transfer-Encoding")) {
        // Only chunked by itself is decoded; "gzip, chunked" gets 501.
        if (encoding->trimmed().compare("chunked", Qt::CaseInsensitive) != 0)
            return fail(501, "Transfer-Encoding not supported");
        if (length) // both framings: refuse rather than guess which one the sender meant
            return fail(400, "Both Content-Length and Transfer-Encoding");
        m_request.chunked = true;
    }
    m_request.contentLength = length;

    m_timer->stop();
    // Set before the callback, which may call readBody or respond straight away; readBody accepts
    // no other stage.
    m_stage = Stage::Waiting;
    m_headReady(this, m_request);
}

void WebhookConnection::readBody(qint64 maxBytes, std::chrono::milliseconds timeout,
                                 std::function<void(const Body &)> done)
{
    // Called too early, twice or after the answer, it reports Failed, the default status of Body,
    // and leaves the stage alone.
    if (m_stage != Stage::Waiting) {
        Body body;
        body.error = QStringLiteral("the body cannot be read now");
        return done(body);
    }
    m_stage = Stage::Body;
    m_maxBytes = maxBytes;
    m_bodyDone = std::move(done);
    m_timer->start(timeout);
    // Bytes that came while waiting were left in the socket and may bring no new readyRead, so
    // they are fetched here. A body already complete makes done run before readBody returns.
    m_buffer += m_socket->readAll();
    pumpBody();
}

void WebhookConnection::pumpBody()
{
    if (m_stage != Stage::Body)
        return;
    if (m_request.chunked) {
        pumpChunked();
        return;
    }
    const qint64 length = m_request.contentLength.value_or(0);
    // Refused on the declared length, before any of the body is collected. With no length given it
    // counts as 0 and an empty body completes at once.
    if (length > m_maxBytes)
        return finishBody(Body::Status::TooLarge);
    // Never takes more than the declared length: with length 10, 4 bytes collected and 9 buffered,
    // it takes 6 and leaves 3.
    const qint64 take = qMin<qint64>(length - m_body.size(), m_buffer.size());
    m_body += m_buffer.left(take);
    m_buffer.remove(0, take);
    if (m_body.size() == length)
        finishBody(Body::Status::Complete);
}

// m_chunkLeft is above 0 inside a chunk's data, 0 when the CRLF after it is due and -1 when a size
// line is due. For "5\r\nhello\r\n0\r\n\r\n" it goes from -1 to 5, to 0 and back to -1; the zero
// size then turns on the trailer flag, and the empty line completes the body.
void WebhookConnection::pumpChunked()
{
    while (m_stage == Stage::Body) {
        if (m_chunkLeft > 0) {
            const qint64 take = qMin<qint64>(m_chunkLeft, m_buffer.size());
            if (take == 0)
                return;
            m_body += m_buffer.left(take);
            m_buffer.remove(0, take);
            m_chunkLeft -= take;
            continue;
        }
        const qsizetype lineEnd = m_buffer.indexOf("\r\n");
        if (lineEnd < 0) {
            if (m_buffer.size() > kMaxChunkLineBytes)
                finishBody(Body::Status::Failed, QStringLiteral("malformed chunked body"));
            return;
        }
        const QByteArray line = m_buffer.left(lineEnd);
        m_buffer.remove(0, lineEnd + 2);
        if (m_chunkTrailer) {
            if (line.isEmpty())
                finishBody(Body::Status::Complete);
            continue; // trailer fields are ignored
        }
        if (m_chunkLeft == 0) { // the CRLF after a chunk's data
            // finishBody leaves the body stage, so the loop condition ends the loop after the
            // continue below.
            if (!line.isEmpty())
                finishBody(Body::Status::Failed, QStringLiteral("malformed chunked body"));
            m_chunkLeft = -1;
            continue;
        }
        const QByteArray sizeText = line.split(';').first().trimmed(); // chunk extensions are ignored
        bool ok = false;
        // The size is hexadecimal, "1a" being 26. Eight digits reach at most 4294967295, so adding
        // it to the body size below cannot overflow.
        const qint64 size = sizeText.size() <= 8 ? sizeText.toLongLong(&ok, 16) : -1;
        if (!ok || size < 0)
            return finishBody(Body::Status::Failed, QStringLiteral("malformed chunk size"));
        if (size == 0) {
            m_chunkTrailer = true;
            continue;
        }
        // Checked before the chunk's data is taken, so m_body stays within the limit: with 90 of
        // 100 bytes used, a chunk of 10 passes and one of 11 does not.
        if (m_body.size() + size > m_maxBytes)
            return finishBody(Body::Status::TooLarge);
        m_chunkLeft = size;
    }
}

void WebhookConnection::finishBody(Body::Status status, const QString &error)
{
    if (m_stage != Stage::Body)
        return;
    m_timer->stop();
    // The stage is Waiting before the callback runs. The callback is moved out of its member
    // first, so it runs once. Bytes are handed over only for a complete body.
    m_stage = Stage::Waiting;
    Body body;
    body.status = status;
    body.error = error;
    if (status == Body::Status::Complete)
        body.bytes = std::exchange(m_body, {});
    if (auto done = std::exchange(m_bodyDone, nullptr))
        done(body);
}

// Ends in stage Done through respond, so parsing must stop right after it.
void WebhookConnection::fail(int status, const QByteArray &text)
{
    respond(status, "text/plain; charset=utf-8", text);
}

bool WebhookConnection::waitingForHead() const
{
    if (m_stage != Stage::Head)
        return false;
    // Bytes that came since the event loop last turned are not read yet: a caller whose whole
    // head is among them has done its part and is no slow one.
    QByteArray waiting(kMaxHeadBytes, Qt::Uninitialized);
    // MSG_PEEK leaves the bytes in the kernel for the normal read, and MSG_DONTWAIT returns at
    // once. An error gives -1, taken as no bytes.
    const ssize_t got = ::recv(int(m_socket->socketDescriptor()), waiting.data(), size_t(waiting.size()),
                               MSG_PEEK | MSG_DONTWAIT);
    waiting.resize(qMax<ssize_t>(got, 0));
    // Joined in order of arrival: own buffer, Qt's buffer, kernel. Three bytes of the first are
    // enough to find a blank line split between them, as when it ends in "\r\n\r" and "\n" comes
    // next.
    return !(m_buffer.right(3) + m_socket->peek(kMaxHeadBytes) + waiting).contains("\r\n\r\n");
}

void WebhookConnection::drop()
{
    if (m_stage == Stage::Done)
        return;
    // Makes a later respond do nothing. The stage is Done before abort, so the disconnected
    // handler reports no failed body.
    m_responded = true;
    m_timer->stop();
    m_stage = Stage::Done;
    m_socket->abort(); // says disconnected(), which closes and deletes this connection
}

void WebhookConnection::respond(int status, const QByteArray &contentType, const QByteArray &body)
{
    if (m_responded)
        return;
    m_responded = true;
    m_timer->stop();
    m_stage = Stage::Done;
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    answer += "Content-Type: " + contentType + "\r\n";
    answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    answer += "Connection: close\r\n\r\n";
    answer += body;
    m_socket->write(answer);
    m_socket->disconnectFromHost(); // after the answer has gone out
}

} // namespace kestrevan
