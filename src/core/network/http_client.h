#pragma once

#include "core/network/http_call.h"
#include "core/network/interceptor.h"
#include "core/network/request_options.h"
#include "core/network/transport_error.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

// An HTTP client over QNetworkAccessManager with base options and an interceptor chain.
//
// Results come back through a callback with a context object: the callback runs exactly once, on
// the context's thread and on a later turn of the event loop than the call that started the
// request, unless the context was destroyed first (then never). The returned handle lets the
// caller cancel; it turns null once the request has ended.
//
// Redirects follow the request's redirect policy: by default only within the same scheme, host
// and port. Every response body is capped (32 MiB unless the options say otherwise); a request
// may also set a deadline over the whole call. TLS uses the system's defaults; certificate
// errors are never ignored.
class HttpClient {
public:
    using ResultCallback = std::function<void(const HttpResult &result)>;

    explicit HttpClient(BaseOptions options = {});
    HttpClient(HttpClient &&) noexcept = default;
    HttpClient &operator=(HttpClient &&) noexcept = default;
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;
    ~HttpClient();

    const BaseOptions &options() const { return d->options; }
    BaseOptions &options() { return d->options; }

    // Interceptors run in the order they were added.
    void addInterceptor(std::shared_ptr<Interceptor> interceptor);
    const std::vector<std::shared_ptr<Interceptor>> &interceptors() const { return d->interceptors; }

    // Request options from the base options and one request's own.
    RequestOptions compose(const QByteArray &method, const QString &path,
                           const QueryParameters &queryParameters = {}, const PerRequestOptions &options = {},
                           const std::optional<QByteArray> &body = std::nullopt) const;

    // Runs `options` through the chain as a job (see HttpCall); `parent` owns it when given.
    HttpCall *fetch(const RequestOptions &options, QObject *parent = nullptr) const;
    QPointer<HttpCall> send(const RequestOptions &options, QObject *context, ResultCallback done) const;

    QPointer<HttpCall> get(const QString &path, QObject *context, ResultCallback done,
                           const QueryParameters &queryParameters = {},
                           const PerRequestOptions &options = {}) const;
    QPointer<HttpCall> post(const QString &path, const QByteArray &body, QObject *context,
                            ResultCallback done, const QueryParameters &queryParameters = {},
                            const PerRequestOptions &options = {}) const;

    // Re-dispatch through this client's whole chain; it does not keep the client alive.
    Redispatch redispatcher() const;

    // Connects `done` to the end of `call` (see above): it gets a copy of the result, queued to the
    // context's thread, and never reads the call from there. Without a context it runs on the
    // call's thread as the call ends.
    static QPointer<HttpCall> deliver(HttpCall *call, QObject *context, ResultCallback done);
    // A call that ends with `error` on the next turn of the event loop, sending nothing.
    static HttpCall *failed(TransportError error);

private:
    std::shared_ptr<HttpClientCore> d;
};

} // namespace kestrevan
