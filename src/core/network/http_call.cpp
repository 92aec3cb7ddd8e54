/*
 * Carries one HTTP request from start to outcome. The options walk the interceptors' request
 * hooks, the transfer runs hop by hop over Qt's network stack, and the response or error then
 * walks its own hooks until finish stores it. During a transfer, reply signals and one phase timer
 * drive the call, with m_phase recording what is being waited for. A failed transfer enters the
 * error hooks at index 0, while the deadline and cancel go straight to finish. The first outcome
 * stands, because later steps check isFinished before they act.
 */
#include "core/network/http_call.h"

#include "core/utils/future_result.h"

#include "core/network/interceptor.h"
#include "core/utils/timer.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>

#include <atomic>

namespace kestrevan {

namespace {

// Bodies this large are decoded on a worker, off the UI thread.
constexpr qsizetype kWorkerDecodeBytes = 100 * 1024;

// How far Qt may read ahead of us. The body is taken as it arrives and counted against the
// request's cap, so without this bound Qt would buffer whatever a fast server sends before the
// count could stop it.
constexpr qint64 kReadAheadBytes = 256 * 1024;

// One manager for every client of the UI thread: it owns the connection pools. Freed with the
// application object.
QNetworkAccessManager *networkAccessManager()
{
    // The QPointer reads null once the post routine has deleted the manager, so a later
    // application object in the same process gets a new manager with its own routine.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager;
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy); // calls follow redirects themselves
        qAddPostRoutine([] { delete manager.data(); });
    }
    return manager;
}

bool isJsonContentType(const QByteArray &contentType)
{
    // Accepts suffixed types and parameters as well: "application/problem+json" and
    // "application/json; charset=utf-8" match. "application/jsonp" does not, since only white
    // space may stand between "json" and a semicolon or the end.
    static const QRegularExpression json(
        QStringLiteral(R"(^\s*(application/([\w.+-]*\+)?json|text/json)\s*(;|$))"),
        QRegularExpression::CaseInsensitiveOption);
    return json.match(QString::fromLatin1(contentType)).hasMatch();
}

struct DecodedBody {
    QJsonValue data;
    std::optional<QString> formatError;
};

// Runs either directly or on a worker thread, so it works from its arguments alone and touches no
// state of the call.
DecodedBody decodeBody(const QByteArray &body, const QByteArray &contentType, ResponseType type)
{
    switch (type) {
    case ResponseType::Bytes:
        // Undefined says that nothing was decoded, which keeps it apart from the null that an
        // empty body gives below.
        return {QJsonValue(QJsonValue::Undefined), std::nullopt};
    case ResponseType::Plain:
        return {body.isEmpty() ? QJsonValue() : QJsonValue(QString::fromUtf8(body)), std::nullopt};
    case ResponseType::Json:
        break;
    }
    // An empty or blank body is null data rather than a format error, even when the content type
    // promises JSON.
    if (body.trimmed().isEmpty())
        return {QJsonValue(), std::nullopt};
    // Text that does not declare itself as JSON is handed over as a string, although JSON was
    // asked for.
    if (!isJsonContentType(contentType))
        return {QJsonValue(QString::fromUtf8(body)), std::nullopt};
    // Wrapped in a list so that a bare string, number or literal decodes as well.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    // The size check catches what the wrapping lets through: a body of "1, 2" parses as the list
    // [1, 2] and is refused as several values.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return {QJsonValue(),
                QStringLiteral("FormatException: the response body is not valid JSON (%1)")
                    .arg(error.error != QJsonParseError::NoError ? error.errorString()
                                                                 : QStringLiteral("several values"))};
    return {document.array().at(0), std::nullopt};
}

// Gives the error text for the first header whose name or value is not UTF-8, or nullopt. The name
// is percent-encoded in that text, so its raw bytes stay out of the message.
std::optional<QString> invalidHeader(const HttpHeaders &headers)
{
    for (const auto &[name, value] : headers.entries()) {
        for (const QByteArray *bytes : {&name, &value}) {
            // Stateless makes a sequence cut off at the end an error; otherwise the decoder would
            // hold it back, waiting for more input.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // decode is lazy: the conversion to QString does the work, so hasError has nothing to
            // report before this line, even though the text itself is not used.
            QString decoded = decoder.decode(*bytes);
            Q_UNUSED(decoded);
            if (decoder.hasError())
                return QStringLiteral(
                           "FormatException: response header \"%1\" holds bytes that are not UTF-8")
                    .arg(QString::fromLatin1(name.toPercentEncoding("-_")));
        }
    }
    return std::nullopt;
}

QString millis(std::chrono::milliseconds d)
{
    return QString::number(d.count()) + QStringLiteral(" ms");
}

// Applied to the request's own URL and to each redirect target, so a redirect to another scheme,
// such as "ftp", is not followed.
bool isHttpUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// How each subject walks the chain: the interceptor hook that takes it and the handler it gets.
template <typename Subject>
struct ChainStep;
template <>
struct ChainStep<RequestOptions> {
    static constexpr auto hook = &Interceptor::onRequest;
    using Handler = RequestInterceptorHandler;
    // Read by runChain at compile time: only a request is stored in m_options on the way and ends
    // in a transfer.
    static constexpr bool isRequest = true;
};
template <>
struct ChainStep<ApiResponse> {
    static constexpr auto hook = &Interceptor::onResponse;
    using Handler = ResponseInterceptorHandler;
    static constexpr bool isRequest = false;
};
template <>
struct ChainStep<TransportError> {
    static constexpr auto hook = &Interceptor::onError;
    using Handler = ErrorInterceptorHandler;
    static constexpr bool isRequest = false;
};

} // namespace

namespace {
std::atomic<int> g_liveCalls{0};
} // namespace

int HttpCall::liveCount() { return g_liveCalls.load(); }

HttpCall::HttpCall(std::shared_ptr<HttpClientCore> core, RequestOptions options, QObject *parent)
    : QObject(parent), m_core(std::move(core)), m_options(std::move(options))
{
    ++g_liveCalls;
    // Queued, so that whatever the creator connects or sets after construction is in place first.
    // If the call is destroyed before then, Qt drops the queued start.
    QMetaObject::invokeMethod(this, &HttpCall::start, Qt::QueuedConnection);
}

HttpCall::~HttpCall()
{
    --g_liveCalls;
    // Covers a call deleted before it ended, for instance by its parent: the reply is cut off
    // while the members are still intact.
    dropTransfer();
}

void HttpCall::start()
{
    // The call may have been cancelled or abandoned between its creation and this turn of the
    // event loop.
    if (isFinished())
        return;
    // Goes straight to the outcome: no interceptor sees this error and no deadline is armed.
    if (m_failOnStart) {
        finish(*std::exchange(m_failOnStart, std::nullopt));
        return;
    }
    // Armed before the chain starts, so time spent in request interceptors counts as well.
    armDeadline();
    runChain(0, m_options);
}

void HttpCall::armDeadline()
{
    // Read once, before any interceptor runs, so an interceptor that changes the options does not
    // move the deadline. Zero or less means no deadline.
    const std::chrono::milliseconds deadline = m_options.deadline;
    if (deadline.count() <= 0)
        return;
    m_deadlineTimer = new Timer(this);
    m_deadlineTimer->setSingleShot(true);
    // Ends the call as it stands, past the error interceptors: a retry or a wait of theirs must
    // not carry it beyond its deadline.
    connect(m_deadlineTimer, &Timer::timeout, this, [this, deadline] {
        failWith(TransportError{TransportErrorKind::ReceiveTimeout, m_options, std::nullopt, {},
                                QStringLiteral("The request did not finish within ") + millis(deadline)});
    });
    m_deadlineTimer->start(deadline);
}

TransportError HttpCall::interceptorFailure(const char *what) const
{
    // The exception's text comes from the interceptor and may quote request details, so both
    // places that carry it are redacted.
    const QString text = QString::fromUtf8(what);
    return TransportError{TransportErrorKind::Unknown, m_options, std::nullopt,
                          UnderlyingError{UnderlyingErrorKind::Other, redactTransportText(text)},
                          redactTransportText(QStringLiteral("An interceptor failed: ") + text)};
}

// Each step hands the subject to one hook and returns; the walk goes on when that hook's handler
// calls back in here, at once or later. That is why every step starts with the isFinished check:
// the call may have ended while an interceptor held the subject.
template <typename Subject>
void HttpCall::runChain(int index, Subject subject)
{
    using Step = ChainStep<Subject>;
    if (isFinished())
        return;
    if constexpr (Step::isRequest)
        m_options = subject; // what the interceptors made of it so far
    // With two interceptors, indexes 0 and 1 are hooks and index 2 is the end of the chain.
    // Without interceptors, index 0 is already the end.
    if (index >= int(m_core->interceptors.size())) {
        // Past the last interceptor a request goes out; a response or an error is the outcome.
        if constexpr (Step::isRequest)
            transfer(std::move(subject));
        else
            finish(std::move(subject));
        return;
    }
    // Shared with the handler, so the catch below can tell whether the subject was already handed
    // on. Without that, an interceptor that calls its handler and then throws would send the
    // subject on twice.
    auto state = std::make_shared<detail::HandlerState>(detail::HandlerState{this, index, false});
    Interceptor &interceptor = *m_core->interceptors[size_t(index)];
    try {
        // A copy: the subject is still needed if the interceptor throws.
        (interceptor.*Step::hook)(subject, typename Step::Handler(state));
    } catch (const std::exception &e) {
        if (state->used) // it handed the subject on before it threw
            return;
        // Claims the state, so that a handler the interceptor kept finds it already used.
        state->used = true;
        // A failing error handler must not hide the error it was handed; any other failing
        // interceptor ends the call.
        if constexpr (std::is_same_v<Subject, TransportError>)
            runChain(index + 1, std::move(subject));
        else
            finish(interceptorFailure(e.what()));
    }
}

// The handlers of interceptor.cpp walk on through these.
template void HttpCall::runChain(int, RequestOptions);
template void HttpCall::runChain(int, ApiResponse);
template void HttpCall::runChain(int, TransportError);

void HttpCall::transfer(RequestOptions options)
{
    m_options = std::move(options);
    const QUrl url = m_options.uri();
    if (!isHttpUrl(url)) {
        // The query and the user info are cut out of the URL before it goes into the message,
        // since both may hold credentials.
        const QString message = redactTransportText(QStringLiteral("Invalid request URL: ") +
                                                    url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
        runChain(0, TransportError{TransportErrorKind::Unknown, m_options, std::nullopt,
                                   UnderlyingError{UnderlyingErrorKind::Other, message}, message});
        return;
    }
    // The hop fields start from the request each time because redirects change them; m_options
    // keeps the original method and body. The upper-case method is what the comparisons with "GET"
    // and "HEAD" rely on.
    m_hops = 0;
    m_hopMethod = m_options.method.toUpper();
    m_hopBody = m_options.body;
    sendHop(url);
}

void HttpCall::sendHop(const QUrl &url)
{
    m_hopUrl = url;
    QNetworkRequest request(url);
    const HttpHeaders headers = m_options.headersFor(url);
    for (const auto &[name, value] : headers.entries())
        request.setRawHeader(name, value);
    // Redirects are followed here, one hop at a time (followRedirect), not inside the transport:
    // each hop is put to the request's rule and gets the headers meant for its own origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The manager is shared between clients, so its cache and cookie jar are bypassed: answers
    // come from the network, and cookies do not leak from one client's requests into another's.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(0); // our own time-outs run on the project clock

    QNetworkAccessManager *manager = networkAccessManager();
    QNetworkReply *reply = nullptr;
    if (m_hopBody)
        reply = manager->sendCustomRequest(request, m_hopMethod, *m_hopBody);
    else if (m_hopMethod == "GET")
        reply = manager->get(request);
    else if (m_hopMethod == "HEAD")
        reply = manager->head(request);
    else
        reply = manager->sendCustomRequest(request, m_hopMethod);
    // A reply belongs to the manager at first; as a child of the call it is freed with the call at
    // the latest.
    reply->setParent(this);
    reply->setReadBufferSize(kReadAheadBytes);
    m_reply = reply;
    // Both belong to a single hop: the body of a redirect answer must not run into the body of the
    // final one.
    m_body.clear();
    m_sawSslErrors = false;

    // The connection is up once TLS is through, the body starts to go out or the request is sent;
    // whichever the transport reports first (HTTP/2 does not report every step).
    connect(reply, &QNetworkReply::encrypted, this, [this] {
        if (m_phase != Phase::Connecting)
            return;
        // Without a body there is no upload to time, so the wait for the answer begins at once.
        if (m_hopBody && !m_hopBody->isEmpty())
            armPhase(Phase::Sending, m_options.sendTimeout);
        else
            armPhase(Phase::Receiving, m_options.receiveTimeout);
    });
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        // Plain HTTP has no TLS step to report, so the first bytes sent show that the connection
        // is up.
        if (m_phase == Phase::Connecting && sent > 0)
            m_phase = Phase::Sending;
        if (m_phase != Phase::Sending)
            return;
        // With a total of 1000 bytes, 400 sent restarts the send time-out and 1000 sent moves on
        // to the receive time-out. An unknown total stays in Sending until requestSent.
        if (total > 0 && sent >= total)
            armPhase(Phase::Receiving, m_options.receiveTimeout);
        else
            armPhase(Phase::Sending, m_options.sendTimeout);
    });
    connect(reply, &QNetworkReply::requestSent, this, [this] {
        if (m_phase == Phase::Connecting || m_phase == Phase::Sending)
            armPhase(Phase::Receiving, m_options.receiveTimeout);
    });
    // These signals may overlap for the same arrival. That does no harm, as onArrival takes
    // whatever is there and an extra call reads nothing.
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpCall::onArrival);
    connect(reply, &QNetworkReply::readyRead, this, &HttpCall::onArrival);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpCall::onArrival);
    // Only remembered, not ignored, so Qt still fails the handshake; transportFailure then uses
    // the flag to name the cause.
    connect(reply, &QNetworkReply::sslErrors, this, [this] { m_sawSslErrors = true; });
    connect(reply, &QNetworkReply::finished, this, &HttpCall::onReplyFinished);

    armPhase(Phase::Connecting, m_options.connectTimeout);
}

bool HttpCall::followRedirect(QNetworkReply *reply, int status)
{
    // Other 3xx codes, such as 304, are answers in their own right.
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return false;
    const QByteArray location = reply->rawHeader("Location");
    if (location.isEmpty())
        return false;
    // Location may be relative: "/login" is resolved against the hop that answered, not against
    // the URL the request began with.
    const QUrl to = m_hopUrl.resolved(QUrl::fromEncoded(location));
    // Checked before counting: with maxHops at 5, five redirects are followed and a sixth is
    // returned as the answer; 0 follows none.
    if (m_hops >= m_options.redirects.maxHops || !isHttpUrl(to) || !m_options.followsRedirect(m_hopUrl, to))
        return false;
    ++m_hops;
    // 307 and 308 repeat the request as it was; the others fetch the new place with GET (a HEAD
    // stays a HEAD), as browsers do.
    if (status != 307 && status != 308) {
        // A POST answered with 302 goes on as a GET without a body. The body has to go along with
        // the method, or sendHop would still send it.
        if (m_hopMethod != "HEAD")
            m_hopMethod = "GET";
        m_hopBody.reset();
    }
    sendHop(to);
    return true;
}

// Enters the phase and restarts its clock. One timer serves all phases, so onPhaseTimeout looks at
// m_phase to learn which wait ran out. A timeout of zero or less stops the timer and leaves the
// phase bounded by the deadline alone.
void HttpCall::armPhase(Phase phase, std::chrono::milliseconds timeout)
{
    m_phase = phase;
    if (!m_phaseTimer) {
        m_phaseTimer = new Timer(this);
        m_phaseTimer->setSingleShot(true);
        connect(m_phaseTimer, &Timer::timeout, this, &HttpCall::onPhaseTimeout);
    }
    if (timeout.count() > 0)
        m_phaseTimer->start(timeout);
    else
        m_phaseTimer->stop();
}

void HttpCall::onArrival()
{
    if (!m_reply || m_phase == Phase::Settling || m_phase == Phase::Idle)
        return;
    // When takeBody gives false the transfer has been dropped and its error sent down the chain,
    // so the timer must not be armed again.
    if (takeBody())
        armPhase(Phase::Receiving, m_options.receiveTimeout);
}

bool HttpCall::takeBody()
{
    const qint64 cap = m_options.maxResponseBytes;
    // The announced length refuses a body too large before it comes; counting what came catches
    // one that announced none, or more than it announced once decompressed.
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // An answer to HEAD announces the length of a body it does not send, so it is not held to that
    // length. The cap itself is allowed: with a cap of 1000, an announced 1000 passes and 1001 is
    // refused.
    bool tooLarge = m_hopMethod != "HEAD" && announced.isValid() && announced.toLongLong() > cap;
    if (!tooLarge) {
        m_body += m_reply->readAll();
        tooLarge = m_body.size() > cap;
    }
    if (!tooLarge)
        return true;
    const QString message = QStringLiteral("The response is larger than its size cap of %1 bytes").arg(cap);
    endTransfer(TransportError{TransportErrorKind::Unknown, m_options, std::nullopt,
                               UnderlyingError{UnderlyingErrorKind::ResponseTooLarge, message}, message});
    return false;
}

void HttpCall::onPhaseTimeout()
{
    if (!m_reply)
        return;
    TransportErrorKind kind = TransportErrorKind::ReceiveTimeout;
    QString message;
    switch (m_phase) {
    case Phase::Connecting:
        kind = TransportErrorKind::ConnectionTimeout;
        message = QStringLiteral("The connection was not made within ") + millis(m_options.connectTimeout);
        break;
    case Phase::Sending:
        kind = TransportErrorKind::SendTimeout;
        message = QStringLiteral("Sending the request stalled for ") + millis(m_options.sendTimeout);
        break;
    default:
        message = QStringLiteral("Receiving the response stalled for ") + millis(m_options.receiveTimeout);
        break;
    }
    endTransfer(TransportError{kind, m_options, std::nullopt, {}, message});
}

void HttpCall::endTransfer(TransportError error)
{
    // Dropped before the error walks the chain: an interceptor may hold on to the error for a
    // while, and meanwhile neither the reply nor the phase timer may report a second outcome.
    dropTransfer();
    m_phase = Phase::Settling;
    runChain(0, std::move(error));
}

void HttpCall::onReplyFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply || !takeBody()) // the last bytes may come with the end
        return;
    // Detached before the answer is handled, so a finish further down finds no transfer to abort.
    // The local pointer stays usable, because deleteLater frees the reply only on a later turn of
    // the event loop.
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    if (m_phaseTimer)
        m_phaseTimer->stop();
    m_phase = Phase::Settling;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError code = reply->error();
    // Qt turns a 4xx or 5xx status into an error code of its own; that still carries the answer.
    // (A 400 becomes ProtocolInvalidOperationError.) Any error code on another status means the
    // body was lost on the way: UnknownContentError on a 200 is Qt refusing to decompress it.
    const bool statusError =
        status.toInt() >= 400 &&
        ((code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError) ||
         code == QNetworkReply::ProtocolInvalidOperationError ||
         (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError));
    // No status means that no answer came. A 200 whose connection broke midway has both a status
    // and an error code, and fails here instead of passing as a shorter body.
    if (!status.isValid() || (code != QNetworkReply::NoError && !statusError)) {
        runChain(0, transportFailure(reply));
        return;
    }
    // A redirect that is not followed is the answer.
    if (code == QNetworkReply::NoError && followRedirect(reply, status.toInt()))
        return;

    ApiResponse response;
    response.statusCode = status.toInt();
    response.statusMessage =
        QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    for (const auto &[name, value] : reply->rawHeaderPairs())
        response.headers.append(name, value);
    response.rawBody = std::exchange(m_body, {});
    response.requestOptions = m_options;

    if (const auto headerError = invalidHeader(response.headers)) {
        runChain(0, TransportError{TransportErrorKind::Unknown, m_options, std::nullopt,
                                   UnderlyingError{UnderlyingErrorKind::HeaderFormat, *headerError},
                                   *headerError});
        return;
    }

    const QByteArray contentType = response.headers.value("content-type").value_or(QByteArray());
    // A body of 102399 bytes is still decoded here; from 102400 on it goes to a worker.
    if (response.rawBody.size() < kWorkerDecodeBytes) {
        DecodedBody decoded = decodeBody(response.rawBody, contentType, m_options.responseType);
        response.data = decoded.data;
        settle(std::move(response), decoded.formatError);
        return;
    }
    // The arguments are copied into the task, so the worker does not depend on the call or its
    // buffers.
    onFutureResult(QtConcurrent::run(decodeBody, response.rawBody, contentType, m_options.responseType), this,
                   [this, response](const DecodedBody &decoded) mutable {
                       response.data = decoded.data;
                       settle(std::move(response), decoded.formatError);
                   });
}

void HttpCall::settle(ApiResponse response, const std::optional<QString> &formatError)
{
    // The call may have been cancelled or have reached its deadline while a worker was decoding.
    if (isFinished())
        return;
    // Looked at before the status: a 500 whose declared JSON does not parse arrives as a format
    // error without a response, not as BadResponse.
    if (formatError) {
        runChain(0, TransportError{TransportErrorKind::Unknown, m_options, std::nullopt,
                                   UnderlyingError{UnderlyingErrorKind::Format, *formatError}, *formatError});
        return;
    }
    const int status = response.status();
    if (m_options.isStatusValid(status)) {
        runChain(0, std::move(response));
        return;
    }
    QString message = QStringLiteral("The server answered with status %1").arg(status);
    if (!response.statusMessage.isEmpty()) // the server's own words: may echo the URL
        message += QLatin1Char(' ') + redactTransportText(response.statusMessage);
    // Carries the response along, so whoever handles the error can read its status, headers and
    // body. The message is complete by now, as it needs the response before the move.
    runChain(0, TransportError{TransportErrorKind::BadResponse, m_options, std::move(response), {}, message});
}

TransportError HttpCall::transportFailure(QNetworkReply *reply) const
{
    const QString detail = redactTransportText(reply->errorString());
    TransportError error{TransportErrorKind::Unknown, m_options, std::nullopt, {}, detail};
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        error.kind = TransportErrorKind::ConnectionError;
        error.underlying = {UnderlyingErrorKind::Socket, detail};
        error.message = QStringLiteral("Connection failed: ") + detail;
        break;
    case QNetworkReply::SslHandshakeFailedError:
        // A handshake can also fail without any complaint about the certificate, for instance when
        // the server breaks it off; that counts as a connection failure.
        if (m_sawSslErrors) {
            error.kind = TransportErrorKind::BadCertificate;
            error.message = QStringLiteral("The server's certificate was rejected: ") + detail;
        } else {
            error.kind = TransportErrorKind::ConnectionError;
            error.underlying = {UnderlyingErrorKind::Socket, detail};
            error.message = QStringLiteral("Connection failed: ") + detail;
        }
        break;
    case QNetworkReply::TimeoutError:
        error.kind = TransportErrorKind::ReceiveTimeout;
        break;
    // The call's own aborts do not come through here, since dropTransfer disconnects the reply
    // before aborting it.
    case QNetworkReply::OperationCanceledError:
        error.kind = TransportErrorKind::Cancelled;
        error.message = QStringLiteral("The request was cancelled");
        break;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        // The exchange broke after the connection was made.
        error.kind = TransportErrorKind::Unknown;
        error.underlying = {UnderlyingErrorKind::HttpProtocol, detail};
        break;
    // Takes in content errors on a successful status, such as a 200 body that Qt could not
    // decompress.
    default:
        error.kind = TransportErrorKind::Unknown;
        error.underlying = {UnderlyingErrorKind::Other, detail};
        break;
    }
    return error;
}

void HttpCall::failWith(TransportError error)
{
    // Bypasses runChain, so no error interceptor can turn a cancelled call into a retry.
    finish(std::move(error));
}

void HttpCall::cancel()
{
    failWith(TransportError{TransportErrorKind::Cancelled,
                            m_options,
                            std::nullopt,
                            {},
                            QStringLiteral("The request was cancelled")});
}

void HttpCall::finish(HttpResult result)
{
    if (isFinished())
        return;
    // Stored first: from here on isFinished is true, and anything the clean-up below sets off
    // cannot end the call a second time.
    m_result = std::move(result);
    if (m_deadlineTimer)
        m_deadlineTimer->stop();
    dropTransfer();
    abandonChildren();
    // Emitted after the clean-up, so slots see a call with nothing left running. They can still
    // read the result, as deleteLater waits for the event loop.
    emit finished();
    deleteLater();
}

void HttpCall::abandon()
{
    if (isFinished())
        return;
    // A result is set although no signal tells of it, because isFinished is what stops late
    // handlers and a queued start.
    m_result = HttpResult(TransportError{TransportErrorKind::Cancelled,
                                         m_options,
                                         std::nullopt,
                                         {},
                                         QStringLiteral("The request was cancelled")});
    if (m_deadlineTimer)
        m_deadlineTimer->stop();
    dropTransfer();
    abandonChildren();
    deleteLater();
}

void HttpCall::dropTransfer()
{
    if (m_phaseTimer)
        m_phaseTimer->stop();
    m_body.clear();
    if (QNetworkReply *reply = m_reply) {
        // The order matters: abort can emit finished before it returns, which would lead back into
        // onReplyFinished if the pointer and the connections were still there.
        m_reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

void HttpCall::abandonChildren()
{
    // Direct children suffice, since each abandons its own in turn. They delete themselves later,
    // not inside the loop, so the pointers in the list stay valid.
    const auto children = findChildren<HttpCall *>(Qt::FindDirectChildrenOnly);
    for (HttpCall *child : children)
        child->abandon();
}

} // namespace kestrevan
