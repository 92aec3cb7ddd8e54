#include "core/network/rate_limit_interceptor.h"
#include "core/network/transient_retry_interceptor.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;

namespace {

ApiResponse answer(int status, const QByteArray &retryAfter = {}, const QJsonValue &body = {})
{
    ApiResponse response;
    response.statusCode = status;
    if (!retryAfter.isNull())
        response.headers.set("Retry-After", retryAfter);
    response.data = body;
    return response;
}

TEST(RateLimitWait, FollowsHeaderThenBodyThenDoubling)
{
    struct Case {
        const char *name;
        ApiResponse response;
        int retriesSoFar;
        std::chrono::milliseconds wait;
    } cases[] = {
        {"header capped", answer(429, "120"), 0, 60s},
        {"header trimmed", answer(429, " 30 "), 2, 30s},
        {"header 0 falls to body", answer(429, "0", QJsonObject{{"retry_after_seconds", 5}}), 0, 5s},
        {"header date ignored", answer(429, "Wed, 21 Oct 2015 07:28:00 GMT"), 1, 2s},
        {"header negative ignored", answer(429, "-5"), 0, 1s},
        {"body text", answer(429, {}, QJsonObject{{"retry_after_seconds", "7"}}), 0, 7s},
        {"body real truncated", answer(429, {}, QJsonObject{{"retry_after_seconds", 2.9}}), 0, 2s},
        {"body capped", answer(429, {}, QJsonObject{{"retry_after_seconds", 600}}), 0, 60s},
        {"body JSON text", answer(429, {}, QJsonValue(R"({"retry_after_seconds":3})")), 0, 3s},
        {"body zero", answer(429, {}, QJsonObject{{"retry_after_seconds", 0}}), 0, 1s},
        {"body unreadable text", answer(429, {}, QJsonObject{{"retry_after_seconds", "soon"}}), 2, 4s},
        {"nothing, first", answer(429), 0, 1s},
        {"nothing, second", answer(429), 1, 2s},
        {"nothing, third", answer(429), 2, 4s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RateLimitInterceptor::waitFor(c.response, c.retriesSoFar), c.wait) << c.name;
}

TEST(TransientRetry, RetriesOnlyIdempotentTransportTrouble)
{
    const auto error = [](const char *method, TransportErrorKind kind, int status = 0,
                          UnderlyingErrorKind underlying = UnderlyingErrorKind::None) {
        TransportError e;
        e.kind = kind;
        e.requestOptions.method = method;
        if (status)
            e.response = answer(status);
        e.underlying.kind = underlying;
        return e;
    };
    using K = TransportErrorKind;
    using U = UnderlyingErrorKind;
    struct Case {
        TransportError error;
        bool retryable;
    } cases[] = {
        {error("GET", K::ConnectionError), true},
        {error("head", K::ConnectionError), true},
        {error("POST", K::ConnectionError), false},
        {error("PUT", K::BadResponse, 503), false},
        {error("GET", K::ConnectionTimeout), false},
        {error("GET", K::SendTimeout), false},
        {error("GET", K::ReceiveTimeout), false},
        {error("GET", K::BadCertificate), false},
        {error("GET", K::Cancelled), false},
        {error("GET", K::BadResponse, 502), true},
        {error("GET", K::BadResponse, 503), true},
        {error("GET", K::BadResponse, 504), true},
        {error("GET", K::BadResponse, 500), false},
        {error("GET", K::BadResponse, 429), false},
        {error("GET", K::Unknown, 0, U::Socket), true},
        {error("GET", K::Unknown, 0, U::HttpProtocol), true},
        {error("GET", K::Unknown, 0, U::Format), false},
        {error("GET", K::Unknown, 0, U::Other), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TransientRetryInterceptor::isRetryable(c.error), c.retryable)
            << c.error.requestOptions.method.toStdString() << " "
            << transportErrorKindName(c.error.kind).toStdString() << " " << c.error.statusCode().value_or(0);
    }
}

TEST(TransientRetry, ReadsRetryAfterAsSecondsOrHttpDate)
{
    const QDateTime now(QDate(2024, 3, 1), QTime(12, 0, 0), Qt::UTC);
    struct Case {
        const char *header; // null: no header
        std::optional<std::chrono::milliseconds> wait;
    } cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"0", 0s},
        {"40", 40s},
        {"3600", 3600s}, // no cap here: the 30 s budget decides
        {"-1", std::nullopt},
        {"Fri, 01 Mar 2024 12:00:10 GMT", 10s},
        {"Friday, 01-Mar-24 12:00:20 GMT", 20s},
        {"Fri Mar  1 12:00:05 2024", 5s},
        {"Fri, 01 Mar 2024 11:00:00 GMT", 0s}, // already past
        {"Fri, 01 Mar 2024 12:00:10 UTC", std::nullopt},
        {"soon", std::nullopt},
    };
    for (const auto &c : cases) {
        const ApiResponse response = c.header ? answer(503, c.header) : answer(503);
        EXPECT_EQ(TransientRetryInterceptor::retryAfter(&response, now), c.wait)
            << (c.header ? c.header : "<none>");
    }
    EXPECT_EQ(TransientRetryInterceptor::retryAfter(nullptr, now), std::nullopt);
}

} // namespace
