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

namespace kestrevan {

namespace {

// Bodies this large are decoded on a worker, off the UI thread.
constexpr qsizetype kWorkerDecodeBytes = 100 * 1024;

// One manager for every client of the UI thread: it owns the connection pools. Freed with the
// application object.
QNetworkAccessManager *networkAccessManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager;
        manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        qAddPostRoutine([] { delete manager.data(); });
    }
    return manager;
}

bool isJsonContentType(const QByteArray &contentType)
{
    static const QRegularExpression json(
        QStringLiteral(R"(^\s*(application/([\w.+-]*\+)?json|text/json)\s*(;|$))"),
        QRegularExpression::CaseInsensitiveOption);
    return json.match(QString::fromLatin1(contentType)).hasMatch();
}

struct DecodedBody {
    QJsonValue data;
    std::optional<QString> formatError;
};

DecodedBody decodeBody(const QByteArray &body, const QByteArray &contentType, ResponseType type)
{
    switch (type) {
    case ResponseType::Bytes:
        return {QJsonValue(QJsonValue::Undefined), std::nullopt};
    case ResponseType::Plain:
        return {body.isEmpty() ? QJsonValue() : QJsonValue(QString::fromUtf8(body)), std::nullopt};
    case ResponseType::Json:
        break;
    }
    if (body.trimmed().isEmpty())
        return {QJsonValue(), std::nullopt};
    if (!isJsonContentType(contentType))
        return {QJsonValue(QString::fromUtf8(body)), std::nullopt};
    // Wrapped in a list so that a bare string, number or literal decodes as well.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return {QJsonValue(),
                QStringLiteral("FormatException: the response body is not valid JSON (%1)")
                    .arg(error.error != QJsonParseError::NoError ? error.errorString()
                                                                 : QStringLiteral("several values"))};
    return {document.array().at(0), std::nullopt};
}

std::optional<QString> invalidHeader(const HttpHeaders &headers)
{
    for (const auto &[name, value] : headers.entries()) {
        for (const QByteArray *bytes : {&name, &value}) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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

} // namespace

HttpCall::HttpCall(std::shared_ptr<HttpClientCore> core, RequestOptions options, QObject *parent)
    : QObject(parent), m_core(std::move(core)), m_options(std::move(options))
{
    QMetaObject::invokeMethod(this, &HttpCall::start, Qt::QueuedConnection);
}

HttpCall::~HttpCall()
{
    dropTransfer();
}

void HttpCall::start()
{
    if (isFinished())
        return;
    if (m_failOnStart) {
        finish(*std::exchange(m_failOnStart, std::nullopt));
        return;
    }
    runRequest(0, m_options);
}

TransportError HttpCall::interceptorFailure(const char *what) const
{
    const QString text = QString::fromUtf8(what);
    return TransportError{TransportErrorKind::Unknown, m_options, std::nullopt,
                          UnderlyingError{UnderlyingErrorKind::Other, redactTransportText(text)},
                          redactTransportText(QStringLiteral("An interceptor failed: ") + text)};
}

void HttpCall::runRequest(int index, RequestOptions options)
{
    if (isFinished())
        return;
    m_options = options;
    if (index >= int(m_core->interceptors.size())) {
        transfer(std::move(options));
        return;
    }
    auto state = std::make_shared<detail::HandlerState>(detail::HandlerState{this, index, false});
    try {
        m_core->interceptors[size_t(index)]->onRequest(std::move(options), RequestInterceptorHandler(state));
    } catch (const std::exception &e) {
        if (!state->used) {
            state->used = true;
            finish(interceptorFailure(e.what()));
        }
    }
}

void HttpCall::runResponse(int index, ApiResponse response)
{
    if (isFinished())
        return;
    if (index >= int(m_core->interceptors.size())) {
        finish(std::move(response));
        return;
    }
    auto state = std::make_shared<detail::HandlerState>(detail::HandlerState{this, index, false});
    try {
        m_core->interceptors[size_t(index)]->onResponse(std::move(response),
                                                        ResponseInterceptorHandler(state));
    } catch (const std::exception &e) {
        if (!state->used) {
            state->used = true;
            finish(interceptorFailure(e.what()));
        }
    }
}

void HttpCall::runError(int index, TransportError error)
{
    if (isFinished())
        return;
    if (index >= int(m_core->interceptors.size())) {
        finish(std::move(error));
        return;
    }
    auto state = std::make_shared<detail::HandlerState>(detail::HandlerState{this, index, false});
    try {
        m_core->interceptors[size_t(index)]->onError(error, ErrorInterceptorHandler(state));
    } catch (const std::exception &) {
        // A failing error handler must not hide the error it was handed.
        if (!state->used) {
            state->used = true;
            runError(index + 1, std::move(error));
        }
    }
}

void HttpCall::transfer(RequestOptions options)
{
    m_options = std::move(options);
    const QUrl url = m_options.uri();
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        const QString message = redactTransportText(QStringLiteral("Invalid request URL: ") +
                                                    url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
        runError(0, TransportError{TransportErrorKind::Unknown, m_options, std::nullopt,
                                   UnderlyingError{UnderlyingErrorKind::Other, message}, message});
        return;
    }

    QNetworkRequest request(url);
    const HttpHeaders headers = m_options.headersFor(url);
    for (const auto &[name, value] : headers.entries())
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(0); // our own time-outs run on the project clock

    QNetworkAccessManager *manager = networkAccessManager();
    const QByteArray method = m_options.method.toUpper();
    QNetworkReply *reply = nullptr;
    if (m_options.body)
        reply = manager->sendCustomRequest(request, method, *m_options.body);
    else if (method == "GET")
        reply = manager->get(request);
    else if (method == "HEAD")
        reply = manager->head(request);
    else
        reply = manager->sendCustomRequest(request, method);
    reply->setParent(this);
    m_reply = reply;
    m_sawSslErrors = false;

    // The connection is up once TLS is through, the body starts to go out or the request is sent;
    // whichever the transport reports first (HTTP/2 does not report every step).
    connect(reply, &QNetworkReply::encrypted, this, [this] {
        if (m_phase != Phase::Connecting)
            return;
        if (m_options.body && !m_options.body->isEmpty())
            armPhase(Phase::Sending, m_options.sendTimeout);
        else
            armPhase(Phase::Receiving, m_options.receiveTimeout);
    });
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        if (m_phase == Phase::Connecting && sent > 0)
            m_phase = Phase::Sending;
        if (m_phase != Phase::Sending)
            return;
        if (total > 0 && sent >= total)
            armPhase(Phase::Receiving, m_options.receiveTimeout);
        else
            armPhase(Phase::Sending, m_options.sendTimeout);
    });
    connect(reply, &QNetworkReply::requestSent, this, [this] {
        if (m_phase == Phase::Connecting || m_phase == Phase::Sending)
            armPhase(Phase::Receiving, m_options.receiveTimeout);
    });
    const auto incoming = [this] {
        if (m_phase != Phase::Settling && m_phase != Phase::Idle)
            armPhase(Phase::Receiving, m_options.receiveTimeout);
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, incoming);
    connect(reply, &QNetworkReply::readyRead, this, incoming);
    connect(reply, &QNetworkReply::downloadProgress, this, incoming);
    connect(reply, &QNetworkReply::sslErrors, this, [this] { m_sawSslErrors = true; });
    connect(reply, &QNetworkReply::finished, this, &HttpCall::onReplyFinished);

    armPhase(Phase::Connecting, m_options.connectTimeout);
}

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
    dropTransfer();
    m_phase = Phase::Settling;
    runError(0, TransportError{kind, m_options, std::nullopt, {}, message});
}

void HttpCall::onReplyFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    if (m_phaseTimer)
        m_phaseTimer->stop();
    m_phase = Phase::Settling;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError code = reply->error();
    // Errors that only restate the status (4xx/5xx, refused redirects) still carry a response.
    const bool statusError =
        (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError) ||
        (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError) ||
        code == QNetworkReply::InsecureRedirectError || code == QNetworkReply::TooManyRedirectsError;
    if (!status.isValid() || (code != QNetworkReply::NoError && !statusError)) {
        runError(0, transportFailure(reply));
        return;
    }

    ApiResponse response;
    response.statusCode = status.toInt();
    response.statusMessage =
        QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    for (const auto &[name, value] : reply->rawHeaderPairs())
        response.headers.append(name, value);
    response.rawBody = reply->readAll();
    response.requestOptions = m_options;

    if (const auto headerError = invalidHeader(response.headers)) {
        runError(0, TransportError{TransportErrorKind::Unknown, m_options, std::nullopt,
                                   UnderlyingError{UnderlyingErrorKind::HeaderFormat, *headerError},
                                   *headerError});
        return;
    }

    const QByteArray contentType = response.headers.value("content-type").value_or(QByteArray());
    if (response.rawBody.size() < kWorkerDecodeBytes) {
        DecodedBody decoded = decodeBody(response.rawBody, contentType, m_options.responseType);
        response.data = decoded.data;
        settle(std::move(response), decoded.formatError);
        return;
    }
    onFutureResult(QtConcurrent::run(decodeBody, response.rawBody, contentType, m_options.responseType), this,
                   [this, response](const DecodedBody &decoded) mutable {
                       response.data = decoded.data;
                       settle(std::move(response), decoded.formatError);
                   });
}

void HttpCall::settle(ApiResponse response, const std::optional<QString> &formatError)
{
    if (isFinished())
        return;
    if (formatError) {
        runError(0, TransportError{TransportErrorKind::Unknown, m_options, std::nullopt,
                                   UnderlyingError{UnderlyingErrorKind::Format, *formatError}, *formatError});
        return;
    }
    const int status = response.status();
    if (m_options.isStatusValid(status)) {
        runResponse(0, std::move(response));
        return;
    }
    QString message = QStringLiteral("The server answered with status %1").arg(status);
    if (!response.statusMessage.isEmpty()) // the server's own words: may echo the URL
        message += QLatin1Char(' ') + redactTransportText(response.statusMessage);
    runError(0, TransportError{TransportErrorKind::BadResponse, m_options, std::move(response), {}, message});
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
    default:
        error.kind = TransportErrorKind::Unknown;
        error.underlying = {UnderlyingErrorKind::Other, detail};
        break;
    }
    return error;
}

void HttpCall::failWith(TransportError error)
{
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
    m_result = std::move(result);
    dropTransfer();
    abandonChildren();
    emit finished();
    deleteLater();
}

void HttpCall::abandon()
{
    if (isFinished())
        return;
    m_result = HttpResult(TransportError{TransportErrorKind::Cancelled,
                                         m_options,
                                         std::nullopt,
                                         {},
                                         QStringLiteral("The request was cancelled")});
    dropTransfer();
    abandonChildren();
    deleteLater();
}

void HttpCall::dropTransfer()
{
    if (m_phaseTimer)
        m_phaseTimer->stop();
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

void HttpCall::abandonChildren()
{
    const auto children = findChildren<HttpCall *>(Qt::FindDirectChildrenOnly);
    for (HttpCall *child : children)
        child->abandon();
}

} // namespace kestrevan
