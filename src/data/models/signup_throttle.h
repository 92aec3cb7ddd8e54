#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace kestrevan {

// The last daily-quota refusal of a signup request: when the quota resets, as the server put it.
struct SignupThrottle {
    std::optional<QDateTime> resetsAt;            // UTC, from the body's "resets_at"
    std::optional<std::chrono::seconds> retryAfter; // from the "retry-after" header
    std::optional<QString> scope;                 // the body's "scope", when a non-empty text

    // `body` is the raw response body, `retryAfterHeader` the header's value (absent: none).
    // `now` (UTC) measures a header given as an HTTP date; one in the past gives no wait.
    static SignupThrottle parse(const QByteArray &body, const std::optional<QString> &retryAfterHeader,
                                const QDateTime &now);

    // `resetsAt` when known, else `now` + `retryAfter`, else none.
    std::optional<QDateTime> retryAt(const QDateTime &now) const;
};

// An HTTP date in any of the three forms of RFC 7231 (IMF-fixdate, RFC 850, asctime), in UTC;
// none when the text is none of them.
std::optional<QDateTime> parseHttpDate(const QString &text);

} // namespace kestrevan
