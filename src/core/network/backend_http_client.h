#pragma once

#include "core/network/http_client.h"
#include "core/network/network_sinks.h"

#include <QJsonValue>
#include <QString>

#include <chrono>
#include <functional>

namespace kestrevan {

// The one way the application calls the backend services. Each client serves one service: its
// base URL, its API-key header and the shared chain, in this order: identity headers, request
// timing, rate-limit retries (at most 3), transient retries (GET and HEAD, never while the window
// hibernates for a match).
//
// get and post deliver their result like HttpClient (a callback with a context object, exactly
// once; see http_client.h) and put a 90 s safety net around the whole call, retries included.
// When it fires, the attempt in flight and any pending retry are dropped, and the call ends with
// a receive time-out "Request timed out (safety net)"; nothing of it is delivered or sent later.
// A response header that is not UTF-8 ends as a connection error; a body past the HTTP client's
// cap (32 MiB by default) as "response too large", never retried.
//
// Paths are relative to the base URL; build those holding outside values with ApiPath. A path
// that is an absolute URL, or that would leave the base URL's scheme, host and port, is refused
// with an "unknown" error and never sent. The API key goes only to the client's own host.
// Failures stay transport errors: each datasource reports them (reportNetworkFailure) and maps
// them to its own exceptions. Timings and the hibernation question go to the sinks start-up
// handed down.
class BackendHttpClient {
public:
    using ResultCallback = HttpClient::ResultCallback;

    static constexpr std::chrono::seconds kTimeout{30}; // connect, send and receive
    static constexpr std::chrono::seconds kSafetyNet{90};
    static constexpr int kMaxRateLimitRetries = 3;
    static constexpr char kSafetyNetMessage[] = "Request timed out (safety net)";
    static constexpr char kHeaderParsingMessage[] =
        "HTTP header parsing failed (non-UTF-8 bytes in GCP response headers): ";

    // Stand-ins for tests; empty members take the defaults.
    struct Settings {
        std::function<double()> random; // jitter of the transient retries, in [0, 1)
    };

    BackendHttpClient(const QString &baseUrl, const NetworkSinks &sinks, Settings settings = {});

    // One client per backend service (see BackendEndpoints for the hosts), with the user's key.
    static BackendHttpClient statsApi(const NetworkSinks &sinks, const QString &apiKey);
    static BackendHttpClient lessonsApi(const NetworkSinks &sinks, const QString &apiKey);
    static BackendHttpClient benchmarkApiV2(const NetworkSinks &sinks, const QString &apiKey);
    static BackendHttpClient goalSettingsApi(const NetworkSinks &sinks, const QString &apiKey);
    static BackendHttpClient publicCheckApi(const NetworkSinks &sinks, const QString &apiKey);
    static BackendHttpClient llmApi(const NetworkSinks &sinks, const QString &apiKey);
    static BackendHttpClient goalSettingServiceApi(const NetworkSinks &sinks, const QString &apiKey);
    // Key header "X-API-KEY".
    static BackendHttpClient updateMatchApi(const NetworkSinks &sinks, const QString &apiKey);
    // The public bucket, no key.
    static BackendHttpClient benchmarkApi(const NetworkSinks &sinks);

    QPointer<HttpCall> get(const QString &path, QObject *context, ResultCallback done,
                           const QueryParameters &queryParameters = {},
                           const PerRequestOptions &options = {}) const;
    // A JSON object or array is sent as JSON text, a string as it is.
    QPointer<HttpCall> post(const QString &path, const QJsonValue &body, QObject *context,
                            ResultCallback done, const QueryParameters &queryParameters = {}) const;

    // The underlying client. Requests sent through it directly have no safety net.
    HttpClient &httpClient() { return m_http; }
    const HttpClient &httpClient() const { return m_http; }

    // True when `path` may be sent by this client: not an absolute URL, and the URL it makes keeps
    // the base URL's scheme, host and port.
    bool acceptsPath(const QString &path) const;

private:
    static BackendHttpClient keyed(const QString &baseUrl, const NetworkSinks &sinks, const QByteArray &header,
                                   const QString &apiKey);
    QPointer<HttpCall> run(const RequestOptions &options, QObject *context, ResultCallback done) const;

    HttpClient m_http;
};

} // namespace kestrevan
