#include "core/network/http_client.h"

namespace kestrevan {

HttpClient::HttpClient(BaseOptions options) : d(std::make_shared<HttpClientCore>())
{
    d->options = std::move(options);
}

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor)
{
    if (interceptor)
        d->interceptors.push_back(std::move(interceptor));
}

RequestOptions HttpClient::compose(const QByteArray &method, const QString &path,
                                   const QueryParameters &queryParameters, const PerRequestOptions &options,
                                   const std::optional<QByteArray> &body) const
{
    const BaseOptions &base = d->options;
    RequestOptions request;
    request.method = method.toUpper();
    request.baseUrl = base.baseUrl;
    request.path = path;
    request.queryParameters = queryParameters;
    request.headers = base.headers;
    for (const auto &[name, value] : options.headers.entries())
        request.headers.set(name, value);
    request.originBoundHeaders = base.originBoundHeaders;
    request.body = body;
    request.connectTimeout = options.connectTimeout.value_or(base.connectTimeout);
    request.sendTimeout = options.sendTimeout.value_or(base.sendTimeout);
    request.receiveTimeout = options.receiveTimeout.value_or(base.receiveTimeout);
    request.deadline = options.deadline.value_or(std::chrono::milliseconds{0});
    request.responseType = options.responseType.value_or(ResponseType::Json);
    request.validateStatus = base.validateStatus;
    request.redirects = base.redirects;
    request.maxResponseBytes = options.maxResponseBytes.value_or(base.maxResponseBytes);
    request.extra = options.extra;
    return request;
}

HttpCall *HttpClient::fetch(const RequestOptions &options, QObject *parent) const
{
    return new HttpCall(d, options, parent);
}

QPointer<HttpCall> HttpClient::deliver(HttpCall *call, QObject *context, ResultCallback done)
{
    if (!done)
        return call;
    if (!context) {
        QObject::connect(call, &HttpCall::finished, call, [call, done = std::move(done)] { done(call->result()); });
        return call;
    }
    // The result is copied on the call's thread the moment it ends; the context's thread gets only
    // that copy, in a queued slot, since the call deletes itself meanwhile. A connection (rather
    // than posting to the context) lets Qt drop the delivery safely when the context goes away.
    auto copy = std::make_shared<std::optional<HttpResult>>();
    QObject::connect(
        call, &HttpCall::finished, call, [call, copy] { *copy = call->result(); }, Qt::DirectConnection);
    QObject::connect(
        call, &HttpCall::finished, context, [copy, done = std::move(done)] { done(**copy); },
        Qt::QueuedConnection);
    return call;
}

HttpCall *HttpClient::failed(TransportError error)
{
    auto *call = new HttpCall(std::make_shared<HttpClientCore>(), error.requestOptions, nullptr);
    call->m_failOnStart = std::move(error);
    return call;
}

QPointer<HttpCall> HttpClient::send(const RequestOptions &options, QObject *context,
                                    ResultCallback done) const
{
    return deliver(fetch(options), context, std::move(done));
}

QPointer<HttpCall> HttpClient::get(const QString &path, QObject *context, ResultCallback done,
                                   const QueryParameters &queryParameters,
                                   const PerRequestOptions &options) const
{
    return send(compose("GET", path, queryParameters, options), context, std::move(done));
}

QPointer<HttpCall> HttpClient::post(const QString &path, const QByteArray &body, QObject *context,
                                    ResultCallback done, const QueryParameters &queryParameters,
                                    const PerRequestOptions &options) const
{
    return send(compose("POST", path, queryParameters, options, body), context, std::move(done));
}

Redispatch HttpClient::redispatcher() const
{
    std::weak_ptr<HttpClientCore> weak = d;
    return [weak](const RequestOptions &options, HttpCall *parent) -> HttpCall * {
        const auto core = weak.lock();
        if (!core || !parent || parent->isFinished())
            return nullptr;
        return new HttpCall(core, options, parent);
    };
}

} // namespace kestrevan
