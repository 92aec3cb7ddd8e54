/*
 * Posts outbox entries to the application's own webhooks over loopback HTTP. An entry's endpoint
 * is checked against the current webhook port and a fixed list of paths; only the path comes out
 * of that check, and the request is built around it with a base address set here, so text from the
 * entry never picks the host. A refused entry is answered before send returns, the others from the
 * HTTP callback.
 */
#include "core/services/coach/forensics/coach_outbox_sender.h"

#include "core/network/http_client.h"
#include "core/network/loopback_host.h"
#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/webhook/webhook_request_guard.h"
#include "core/utils/secret_redactor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>

namespace kestrevan {

namespace {

constexpr const char *kWebhookPaths[] = {"/match_started", "/match_end", "/session_end"};

// Any JSON value as its compact text; the document type holds only objects and arrays.
QByteArray jsonBytes(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar is wrapped in a one-element array and the brackets are cut off: 5 becomes [5], then
    // 5 again.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

CoachOutboxSender::CoachOutboxSender(CoachLocalAuth &auth, QObject *context, Log log)
    : m_auth(auth), m_context(context), m_log(std::move(log))
{
    BaseOptions options;
    options.validateStatus = [](int) { return true; }; // every status is an answer here
    options.maxResponseBytes = kMaxResponseBytes;
    // No redirect is followed, so the token header is not carried on to another address; a 3xx is
    // not a 200, so the entry stays for a later try.
    options.redirects.maxHops = 0;
    m_http = std::make_unique<HttpClient>(std::move(options));
}

CoachOutboxSender::~CoachOutboxSender() = default;

std::optional<QString> CoachOutboxSender::webhookPathFor(const QString &endpoint, int webhookPort)
{
    const QUrl url(endpoint, QUrl::StrictMode);
    // An endpoint that names no port gives -1 here and so fails against any real port number.
    if (!url.isValid() || url.scheme() != QLatin1String("http") || !isLoopbackHost(url.host()) ||
        url.port() != webhookPort || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    for (const char *path : kWebhookPaths) {
        // The whole path must match: "/match_end/" or "/x/match_end" is refused.
        if (url.path() == QLatin1String(path))
            return QString::fromLatin1(path);
    }
    return std::nullopt;
}

void CoachOutboxSender::send(const QJsonObject &entry, Answer answer) const
{
    const QJsonValue endpoint = entry.value(QLatin1String("endpoint"));
    const QJsonValue payload = entry.value(QLatin1String("payload"));
    const int webhookPort = CoachPorts::webhook();
    const std::optional<QString> path =
        endpoint.isString() ? webhookPathFor(endpoint.toString(), webhookPort) : std::nullopt;
    // A payload of JSON null is not undefined, so it is sent, with null as the body; only a
    // missing key is refused.
    if (!path || payload.isUndefined()) {
        const QString shown = endpoint.isString() ? endpoint.toString().left(200) : QStringLiteral("(none)");
        m_log(SecretRedactor::redact(QStringLiteral("[Backend] Outbox entry refused and deleted: ") +
                                     (path ? QStringLiteral("no payload") : QStringLiteral("not a webhook of this application")) +
                                     QStringLiteral(" (endpoint ") + shown + u')'));
        return answer(true);
    }

    RequestOptions request = m_http->compose("POST", *path, {}, PerRequestOptions{}, jsonBytes(payload));
    request.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(webhookPort);
    request.deadline = kTimeout;
    request.responseType = ResponseType::Bytes;
    HttpHeaders headers;
    headers.set("Content-Type", "application/json");
    // Looked up on each send, so an entry left from an earlier run goes out with the token held
    // now. With no token the header is left out and the request is still made.
    const std::optional<CoachLaunchAuth> &auth = m_auth.launchAuth();
    if (auth && !auth->webhookToken().isEmpty())
        headers.set(WebhookRequestGuard::kTokenHeader, auth->webhookToken().toUtf8());
    request.headers = headers; // exactly these: no client defaults

    // The callback holds copies instead of `this`, so it reads none of the sender's members when
    // it runs.
    const Log log = m_log;
    const QString shownPath = *path;
    m_http->send(request, m_context, [answer, log, shownPath](const HttpResult &result) {
        // Only 200 counts as delivered; a 204 is logged and answered false like a failed
        // connection.
        if (result.isOk() && result.response().status() == 200)
            return answer(true);
        log(QStringLiteral("[Backend] Outbox entry for ") + shownPath + QStringLiteral(" not delivered: ") +
            SecretRedactor::redact(result.isOk() ? QStringLiteral("status %1").arg(result.response().status())
                                                 : result.error().toString()));
        answer(false);
    });
}

} // namespace kestrevan
