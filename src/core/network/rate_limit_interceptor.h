#pragma once

#include "core/network/interceptor.h"

#include <chrono>

namespace kestrevan {

// Retries a request the server refused with status 429, waiting as long as the server asks (at
// most 60 s), up to `maxRetries` times. The retry runs through the whole chain again; the count
// travels in the request's value map ("rate_limit_retry_count"). A 429 whose JSON body says
// "limit_reached", and a request flagged "no_retry_on_429", are passed on at once.
class RateLimitInterceptor final : public Interceptor {
public:
    static constexpr int kDefaultMaxRetries = 3;
    static constexpr std::chrono::seconds kMaxWait{60};

    RateLimitInterceptor(int maxRetries, SleepFunction sleep, Redispatch redispatch);

    void onError(TransportError error, ErrorInterceptorHandler handler) override;

    // The wait before retry `retriesSoFar` + 1: the "retry-after" header in whole seconds above 0,
    // else the body's "retry_after_seconds" above 0 (both capped at 60 s), else 2^retriesSoFar s.
    static std::chrono::milliseconds waitFor(const ApiResponse &response, int retriesSoFar);

private:
    int m_maxRetries;
    SleepFunction m_sleep;
    Redispatch m_redispatch;
};

} // namespace kestrevan
