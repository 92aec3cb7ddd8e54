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
    request.responseType = options.responseType.value_or(ResponseType::Json);
    request.validateStatus = base.validateStatus;
    request.extra = options.extra;
    return request;
}

HttpCall *HttpClient::fetch(const RequestOptions &options, QObject *parent) const
{
    return new HttpCall(d, options, parent);
}

QPointer<HttpCall> HttpClient::deliver(HttpCall *call, QObject *context, ResultCallback done)
{
    QObject::connect(call, &HttpCall::finished, context ? context : call, [call, done = std::move(done)] {
        if (done)
            done(call->result());
    });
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
