#pragma once

#include "core/network/request_options.h"
#include "core/network/transport_error.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrevan {

class HttpCall;

namespace detail {
struct HandlerState {
    QPointer<HttpCall> call;
    int index = 0;
    bool used = false;
};
} // namespace detail

// Hands an interceptor's subject on. Each handler acts once: later calls, and calls after the
// request has ended (the safety net fired, the caller cancelled), do nothing. Handlers may be
// kept and used later, from a timer or a re-dispatch.
class InterceptorHandler {
public:
    // Made by the call that runs the chain.
    explicit InterceptorHandler(std::shared_ptr<detail::HandlerState> state) : m_state(std::move(state)) {}

    // The call in progress, or null once it has ended. Use it as the context of waits and as
    // the parent of re-dispatches, so that both end with the call.
    HttpCall *call() const;
    // False once the handler acted or the call ended: nothing more may start for it.
    bool isActive() const;

    // Ends the call with this response (from an error handler: successfully), skipping the rest.
    void resolve(ApiResponse response) const;
    // Ends the call with this error, skipping the rest.
    void reject(TransportError error) const;

protected:
    // The call, when the handler may still act; marks it used.
    HttpCall *claim() const;
    int index() const { return m_state->index; }

private:
    std::shared_ptr<detail::HandlerState> m_state;
};

class RequestInterceptorHandler : public InterceptorHandler {
public:
    using InterceptorHandler::InterceptorHandler;
    void next(RequestOptions options) const; // on to the next interceptor, then the network
};

class ResponseInterceptorHandler : public InterceptorHandler {
public:
    using InterceptorHandler::InterceptorHandler;
    void next(ApiResponse response) const; // on to the next interceptor, then the caller
};

class ErrorInterceptorHandler : public InterceptorHandler {
public:
    using InterceptorHandler::InterceptorHandler;
    void next(TransportError error) const; // on to the next interceptor's error handler
};

// One link of a client's chain. Requests, responses and errors pass the interceptors in the order
// they were added. The defaults pass the subject on unchanged.
class Interceptor {
public:
    virtual ~Interceptor() = default;
    virtual void onRequest(RequestOptions options, RequestInterceptorHandler handler);
    virtual void onResponse(ApiResponse response, ResponseInterceptorHandler handler);
    virtual void onError(TransportError error, ErrorInterceptorHandler handler);
};

// Waits `delay`, then calls `wake`, unless `context` is destroyed first.
using SleepFunction =
    std::function<void(std::chrono::milliseconds delay, QObject *context, std::function<void()> wake)>;
// A plain timer delay on the project clock.
SleepFunction timerSleep();

// Sends request options through a client's whole chain again, as a call owned by `parent` (the
// call being retried). Null when nothing could be sent (the parent has ended).
using Redispatch = std::function<HttpCall *(const RequestOptions &options, HttpCall *parent)>;

// A retry: sends `options` through the chain again and settles `handler` with that call's outcome.
// When nothing can be sent, `error` (the failure being retried) goes on down the chain.
void retryThroughChain(const Redispatch &redispatch, const RequestOptions &options,
                       const ErrorInterceptorHandler &handler, TransportError error);

} // namespace kestrevan
