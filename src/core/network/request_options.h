#pragma once

#include "core/network/http_headers.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

// Query parameters in order; keys and values are percent-encoded when the URL is built.
using QueryParameters = QList<QPair<QString, QString>>;

// How a response body is decoded: Json decodes a JSON content type (other bodies become text),
// Plain gives text, Bytes leaves the body raw.
enum class ResponseType { Json, Plain, Bytes };

// Keys of a request's value map that the interceptor chain reads and writes. Callers may set the
// first two to true.
namespace request_extra {
inline constexpr char kNoRetryOn429[] = "no_retry_on_429";
inline constexpr char kNoTransientRetry[] = "no_transient_retry";
inline constexpr char kRateLimitRetryCount[] = "rate_limit_retry_count";
inline constexpr char kTransientRetryCount[] = "transient_retry_count";
inline constexpr char kTransientRetryT0[] = "transient_retry_t0"; // µs, monotonic
inline constexpr char kPerfT0[] = "perf_t0";                      // µs, monotonic
} // namespace request_extra

// Which redirects a request follows; one it does not follow is its answer.
struct RedirectPolicy {
    int maxHops = 50;
    // Decides each hop, from the URL just asked to the one it points at (only http and https
    // targets get here); unset: only hops within the same scheme, host and port.
    std::function<bool(const QUrl &from, const QUrl &to)> allowHop;
};

// The response size cap of a client that sets none: room for any JSON document the APIs send.
inline constexpr qint64 kDefaultMaxResponseBytes = 32 * 1024 * 1024;

// The options every request of one client starts from. A time-out of zero means none.
struct BaseOptions {
    QString baseUrl;
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds sendTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    HttpHeaders headers;
    // Names of default headers (the API key) sent only to the base URL's own origin.
    QList<QByteArray> originBoundHeaders;
    // Which statuses count as success; empty: 200–299.
    std::function<bool(int status)> validateStatus;
    RedirectPolicy redirects;
    // A response body larger than this ends the request (see RequestOptions).
    qint64 maxResponseBytes = kDefaultMaxResponseBytes;
};

// What a caller may set on one request.
struct PerRequestOptions {
    HttpHeaders headers; // added to the defaults, replacing those of the same name
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<ResponseType> responseType;
    std::optional<qint64> maxResponseBytes;
    std::optional<std::chrono::milliseconds> deadline;
    QVariantMap extra; // the request's value map
};

// One request as it travels through the interceptor chain. A re-dispatch sends these same options
// again, value map included.
struct RequestOptions {
    QByteArray method = "GET";
    QString baseUrl;
    QString path; // as the caller gave it
    QueryParameters queryParameters;
    HttpHeaders headers;
    QList<QByteArray> originBoundHeaders;
    std::optional<QByteArray> body;
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds sendTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    // Bounds the whole call, from its start to its result: every redirect hop, every wait and
    // retry of its interceptors. Zero means none.
    std::chrono::milliseconds deadline{0};
    ResponseType responseType = ResponseType::Json;
    std::function<bool(int status)> validateStatus;
    RedirectPolicy redirects;
    // A response body larger than this (announced or received) ends the request with a "response
    // too large" error.
    qint64 maxResponseBytes = kDefaultMaxResponseBytes;
    QVariantMap extra;

    // The full URL: a path that does not begin with "http:" or "https:" is appended to the base
    // URL as text, doubled slashes after the scheme collapse to one, then the query parameters
    // follow, percent-encoded.
    QUrl uri() const;
    bool isStatusValid(int status) const;
    // The headers to send to `url`: origin-bound ones only when `url` has the base URL's origin.
    HttpHeaders headersFor(const QUrl &url) const;
    // Whether the redirect policy lets a hop from `from` to `to` be followed. Each hop is sent
    // with headersFor its own URL.
    bool followsRedirect(const QUrl &from, const QUrl &to) const;

    // True for a value-map entry that is the boolean true.
    bool flag(const char *key) const;
    // The value-map entry as an integer, when it holds one.
    std::optional<qint64> integer(const char *key) const;

    // "http:" or "https:" at the start, in any capitals.
    static bool isAbsoluteHttpUrl(const QString &path);
};

// Same scheme, host and port (default ports filled in).
bool sameOrigin(const QUrl &a, const QUrl &b);

} // namespace kestrevan
