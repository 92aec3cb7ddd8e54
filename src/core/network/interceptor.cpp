#include "core/network/interceptor.h"

#include "core/network/http_call.h"
#include "core/utils/timer.h"

namespace kestrevan {

HttpCall *InterceptorHandler::call() const
{
    HttpCall *call = m_state->call.data();
    return call && !call->isFinished() ? call : nullptr;
}

bool InterceptorHandler::isActive() const
{
    return !m_state->used && call() != nullptr;
}

HttpCall *InterceptorHandler::claim() const
{
    if (!isActive())
        return nullptr;
    m_state->used = true;
    return m_state->call.data();
}

void InterceptorHandler::resolve(ApiResponse response) const
{
    if (HttpCall *c = claim())
        c->finish(std::move(response));
}

void InterceptorHandler::reject(TransportError error) const
{
    if (HttpCall *c = claim())
        c->finish(std::move(error));
}

void RequestInterceptorHandler::next(RequestOptions options) const
{
    if (HttpCall *c = claim())
        c->runChain(index() + 1, std::move(options));
}

void ResponseInterceptorHandler::next(ApiResponse response) const
{
    if (HttpCall *c = claim())
        c->runChain(index() + 1, std::move(response));
}

void ErrorInterceptorHandler::next(TransportError error) const
{
    if (HttpCall *c = claim())
        c->runChain(index() + 1, std::move(error));
}

void Interceptor::onRequest(RequestOptions options, RequestInterceptorHandler handler)
{
    handler.next(std::move(options));
}

void Interceptor::onResponse(ApiResponse response, ResponseInterceptorHandler handler)
{
    handler.next(std::move(response));
}

void Interceptor::onError(TransportError error, ErrorInterceptorHandler handler)
{
    handler.next(std::move(error));
}

void retryThroughChain(const Redispatch &redispatch, const RequestOptions &options,
                       const ErrorInterceptorHandler &handler, TransportError error)
{
    HttpCall *retry = redispatch ? redispatch(options, handler.call()) : nullptr;
    if (!retry) {
        handler.next(std::move(error));
        return;
    }
    QObject::connect(retry, &HttpCall::finished, handler.call(), [retry, handler] {
        const HttpResult &result = retry->result();
        if (result.isOk())
            handler.resolve(result.response());
        else
            handler.next(result.error());
    });
}

SleepFunction timerSleep()
{
    return [](std::chrono::milliseconds delay, QObject *context, std::function<void()> wake) {
        if (context)
            Timer::singleShot(delay, context, std::move(wake));
    };
}

} // namespace kestrevan
