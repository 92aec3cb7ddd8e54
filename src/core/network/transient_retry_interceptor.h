#pragma once

#include "core/network/interceptor.h"

#include <QDateTime>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

// Retries idempotent requests (GET, HEAD) that failed on the way: connection errors, broken
// exchanges and statuses 502, 503 and 504. Waits the server's "retry-after" or a jittered back-off
// of 1 s, 3 s, 7 s; at most 3 retries within 30 s of the first dispatch; none while the
// suspension predicate holds (the window hibernates for a match), asked before and after each
// wait. The retry runs through the whole chain again; count and start time travel in the
// request's value map.
class TransientRetryInterceptor final : public Interceptor {
public:
    static constexpr std::array<std::chrono::milliseconds, 3> kBackoff{
        std::chrono::seconds{1}, std::chrono::seconds{3}, std::chrono::seconds{7}};
    static constexpr std::chrono::seconds kBudget{30};

    // Everything but the re-dispatch and the predicate has a default.
    struct Settings {
        SleepFunction sleep;                 // default: a plain timer delay
        std::function<double()> random;      // default: a generator of doubles in [0, 1)
        std::function<qint64()> clockMicros; // default: the project's monotonic clock
        std::function<QDateTime()> utcNow;   // default: the project's wall clock
    };

    TransientRetryInterceptor(Redispatch redispatch, std::function<bool()> suspended, Settings settings = {});

    void onRequest(RequestOptions options, RequestInterceptorHandler handler) override;
    void onError(TransportError error, ErrorInterceptorHandler handler) override;

    static bool isRetryable(const TransportError &error);
    // The wait a response's "retry-after" asks for: whole seconds (0 or more, uncapped) or an HTTP
    // date (what is left of it, 0 once past); nothing when absent or unreadable.
    static std::optional<std::chrono::milliseconds> retryAfter(const ApiResponse *response,
                                                               const QDateTime &utcNow);
    // An HTTP date in any of its three forms (IMF-fixdate, RFC 850, asctime), in UTC.
    static std::optional<QDateTime> parseHttpDate(const QString &text);

private:
    bool isSuspended() const;

    Redispatch m_redispatch;
    std::function<bool()> m_suspended;
    Settings m_settings;
};

} // namespace kestrevan
