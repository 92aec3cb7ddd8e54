#pragma once

#include "core/network/http_headers.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class CoachLocalAuth;
class HttpCall;
class HttpClient;

// One exchange with the coach's control API: the answer (any status), or why there was none.
struct CoachHttpResult {
    struct Response {
        int status = 0;
        HttpHeaders headers;
        QByteArray body;
    };

    std::optional<Response> response;
    QString error;         // set when there is no response
    QString errorType;     // "timeout", "connectionError", ... for log lines
    bool isAnswer() const { return response.has_value(); }
    int status() const { return response ? response->status : 0; }
};

// The client every caller of the coach's control API uses: plain HTTP on 127.0.0.1 at the current
// launch's control port, the control token attached when there is one for that address. It keeps
// no state of its own; every request is one exchange under the caller's time limit.
class CoachHttpClient {
public:
    using Done = std::function<void(const CoachHttpResult &result)>;

    // The limit of operations that set none: a hung coach must not stall its callers.
    static constexpr std::chrono::milliseconds kDefaultLimit{5000};
    // Answers of the control API are small; a larger one is refused as an error.
    static constexpr qint64 kMaxResponseBytes = 4 * 1024 * 1024;

    explicit CoachHttpClient(CoachLocalAuth &auth);
    ~CoachHttpClient();
    CoachHttpClient(const CoachHttpClient &) = delete;
    CoachHttpClient &operator=(const CoachHttpClient &) = delete;

    static CoachHttpClient &instance();

    // "http://127.0.0.1:<control port>" + path, built anew for each request.
    static QUrl endpoint(const QString &path);
    // `headers` plus X-Kestrevan-Coach-Token when a token exists for `url`.
    HttpHeaders headersFor(const QUrl &url, HttpHeaders headers = {}) const;

    QPointer<HttpCall> get(const QString &path, std::chrono::milliseconds limit, QObject *context, Done done) const;
    // A body is sent as JSON ("Content-Type: application/json"). With `authenticate` false no header
    // at all is sent.
    QPointer<HttpCall> post(const QString &path, const std::optional<QByteArray> &jsonBody,
                            std::chrono::milliseconds limit, QObject *context, Done done,
                            const HttpHeaders &headers = {}, bool authenticate = true) const;

private:
    QPointer<HttpCall> send(const QByteArray &method, const QString &path, const HttpHeaders &headers,
                            const std::optional<QByteArray> &body, std::chrono::milliseconds limit,
                            QObject *context, Done done) const;

    CoachLocalAuth &m_auth;
    std::unique_ptr<HttpClient> m_http;
};

} // namespace kestrevan
