/*
 * Builds and sends the loopback requests to the coach and reduces each result to a
 * CoachHttpResult. get and post choose the headers, with the token coming from CoachLocalAuth, and
 * both end in send, which hands the request to the shared HttpClient and converts its result for
 * the callback. Port and token are looked up for each request, so a new launch needs no new
 * client.
 */
#include "core/services/coach/control/coach_http_client.h"

#include "core/di/process_instance.h"
#include "core/network/http_client.h"
#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/launch/coach_ports.h"

namespace kestrevan {

CoachHttpClient::CoachHttpClient(CoachLocalAuth &auth) : m_auth(auth)
{
    BaseOptions options;
    // With this, a 404 or 500 reaches callers as a response with a status, and the error branch in
    // send is left to exchanges that gave no usable answer.
    options.validateStatus = [](int) { return true; }; // every status is an answer here
    options.maxResponseBytes = kMaxResponseBytes;
    options.redirects.maxHops = 0;
    m_http = std::make_unique<HttpClient>(std::move(options));
}

CoachHttpClient::~CoachHttpClient() = default;

CoachHttpClient &CoachHttpClient::instance()
{
    return ProcessInstance<CoachHttpClient>::get();
}

// setPath takes the text as a path alone, so a "?" in it does not start a query.
QUrl CoachHttpClient::endpoint(const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(CoachPorts::coachHttp());
    url.setPath(path);
    return url;
}

HttpHeaders CoachHttpClient::headersFor(const QUrl &url, HttpHeaders headers) const
{
    // An empty token is treated like a missing one: the header is left out, not sent blank.
    if (const std::optional<QString> token = m_auth.controlTokenFor(url); token && !token->isEmpty())
        headers.set("X-Kestrevan-Coach-Token", token->toUtf8());
    return headers;
}

QPointer<HttpCall> CoachHttpClient::get(const QString &path, std::chrono::milliseconds limit, QObject *context,
                                        Done done) const
{
    return send("GET", path, headersFor(endpoint(path)), std::nullopt, limit, context, std::move(done));
}

QPointer<HttpCall> CoachHttpClient::post(const QString &path, const std::optional<QByteArray> &jsonBody,
                                         std::chrono::milliseconds limit, QObject *context, Done done,
                                         const HttpHeaders &headers, bool authenticate) const
{
    HttpHeaders sent;
    // Without authentication sent stays empty, so the caller's headers and the content type are
    // dropped along with the token, even when there is a body.
    if (authenticate) {
        sent = headersFor(endpoint(path), headers);
        if (jsonBody)
            sent.set("Content-Type", "application/json");
    }
    return send("POST", path, sent, jsonBody, limit, context, std::move(done));
}

QPointer<HttpCall> CoachHttpClient::send(const QByteArray &method, const QString &path, const HttpHeaders &headers,
                                         const std::optional<QByteArray> &body, std::chrono::milliseconds limit,
                                         QObject *context, Done done) const
{
    const QUrl url = endpoint(path);
    PerRequestOptions options;
    options.deadline = limit;
    options.responseType = ResponseType::Bytes;
    RequestOptions request = m_http->compose(method, url.path(), {}, options, body);
    // compose receives the path, and the base keeps scheme, host and port: for "/ready" the base
    // ends at the port and the path follows separately.
    request.baseUrl = url.toString(QUrl::RemovePath);
    request.headers = headers; // exactly these: no client defaults
    return m_http->send(request, context, [done = std::move(done)](const HttpResult &result) {
        CoachHttpResult outcome;
        // Exactly one side is filled: a response, or the error texts. CoachHttpResult::isAnswer()
        // relies on this.
        if (result.isOk()) {
            const ApiResponse &response = result.response();
            outcome.response = CoachHttpResult::Response{response.status(), response.headers, response.rawBody};
        } else {
            const TransportError &error = result.error();
            outcome.error = error.toString();
            // A timeout gets its own fixed word, whatever kind the transport error carries.
            outcome.errorType = error.isTimeout() ? QStringLiteral("timeout") : transportErrorKindName(error.kind);
        }
        done(outcome);
    });
}

} // namespace kestrevan
