#include "core/network/backend_http_client.h"

#include "core/config/app_config.h"
#include "core/network/backend_endpoints.h"
#include "core/network/client_identity_interceptor.h"
#include "core/network/perf_interceptor.h"
#include "core/network/rate_limit_interceptor.h"
#include "core/network/transient_retry_interceptor.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace kestrevan {

namespace {

RequestOptions pathOnly(const QString &path)
{
    RequestOptions options;
    options.method.clear();
    options.path = path;
    return options;
}

std::optional<QByteArray> bodyBytes(const QJsonValue &body)
{
    if (body.isObject())
        return QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    if (body.isArray())
        return QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    if (body.isString())
        return body.toString().toUtf8();
    if (body.isUndefined())
        return std::nullopt;
    // Numbers, booleans and null as JSON text.
    const QByteArray wrapped = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

BackendHttpClient::BackendHttpClient(const QString &baseUrl, const NetworkSinks &sinks, Settings settings)
{
    BaseOptions &options = m_http.options();
    options.baseUrl = baseUrl;
    options.connectTimeout = kTimeout;
    options.sendTimeout = kTimeout;
    options.receiveTimeout = kTimeout;
    options.headers.set("Content-Type", "application/json");
    options.headers.set("Accept", "application/json");

    // Asked at the moment of each retry: no retries while the window hibernates for a match.
    std::function<bool()> suspended = sinks.isHibernating ? sinks.isHibernating : [] { return false; };
    TransientRetryInterceptor::Settings retrySettings;
    retrySettings.random = settings.random;

    m_http.addInterceptor(std::make_shared<ClientIdentityInterceptor>());
    if (sinks.perf)
        m_http.addInterceptor(std::make_shared<PerfInterceptor>(*sinks.perf));
    m_http.addInterceptor(
        std::make_shared<RateLimitInterceptor>(kMaxRateLimitRetries, timerSleep(), m_http.redispatcher()));
    m_http.addInterceptor(std::make_shared<TransientRetryInterceptor>(m_http.redispatcher(),
                                                                      std::move(suspended), retrySettings));
}

BackendHttpClient BackendHttpClient::keyed(const QString &baseUrl, const NetworkSinks &sinks,
                                           const QByteArray &header, const QString &apiKey)
{
    BackendHttpClient client(baseUrl, sinks);
    SecretRedactor::registerSecret(apiKey);
    client.m_http.options().headers.set(header, apiKey.toUtf8());
    client.m_http.options().originBoundHeaders.append(header);
    return client;
}

BackendHttpClient BackendHttpClient::statsApi(const NetworkSinks &sinks, const QString &apiKey)
{
    return keyed(BackendEndpoints::current().statsFunction(), sinks, "X-API-Key", apiKey);
}

BackendHttpClient BackendHttpClient::lessonsApi(const NetworkSinks &sinks, const QString &apiKey)
{
    return keyed(AppConfig::lessonsBaseUrl(), sinks, "X-API-Key", apiKey);
}

BackendHttpClient BackendHttpClient::benchmarkApiV2(const NetworkSinks &sinks, const QString &apiKey)
{
    return keyed(BackendEndpoints::current().benchmarkFunction(), sinks, "X-API-Key", apiKey);
}

BackendHttpClient BackendHttpClient::goalSettingsApi(const NetworkSinks &sinks, const QString &apiKey)
{
    return keyed(BackendEndpoints::current().metaFunction(), sinks, "X-API-Key", apiKey);
}

BackendHttpClient BackendHttpClient::publicCheckApi(const NetworkSinks &sinks, const QString &apiKey)
{
    return keyed(BackendEndpoints::current().cloudFunctions, sinks, "X-API-Key", apiKey);
}

BackendHttpClient BackendHttpClient::llmApi(const NetworkSinks &sinks, const QString &apiKey)
{
    return keyed(BackendEndpoints::current().sessionSummaryService, sinks, "X-API-Key", apiKey);
}

BackendHttpClient BackendHttpClient::goalSettingServiceApi(const NetworkSinks &sinks, const QString &apiKey)
{
    return keyed(BackendEndpoints::current().goalSettingService, sinks, "X-API-Key", apiKey);
}

BackendHttpClient BackendHttpClient::updateMatchApi(const NetworkSinks &sinks, const QString &apiKey)
{
    return keyed(BackendEndpoints::current().backendApi, sinks, "X-API-KEY", apiKey);
}

BackendHttpClient BackendHttpClient::benchmarkApi(const NetworkSinks &sinks)
{
    return BackendHttpClient(BackendEndpoints::current().heroBenchmarks(), sinks);
}

bool BackendHttpClient::acceptsPath(const QString &path) const
{
    static const QRegularExpression scheme(QStringLiteral(R"(^\s*[A-Za-z][A-Za-z0-9+.\-]*:)"));
    if (scheme.match(path).hasMatch() || path.startsWith(QLatin1String("//")) ||
        path.contains(QLatin1Char('\\')))
        return false;
    const QUrl base(m_http.options().baseUrl);
    return sameOrigin(m_http.compose("GET", path).uri(), base);
}

QPointer<HttpCall> BackendHttpClient::get(const QString &path, QObject *context, ResultCallback done,
                                          const QueryParameters &queryParameters,
                                          const PerRequestOptions &options) const
{
    return run(m_http.compose("GET", path, queryParameters, options), context, std::move(done));
}

QPointer<HttpCall> BackendHttpClient::post(const QString &path, const QJsonValue &body, QObject *context,
                                           ResultCallback done, const QueryParameters &queryParameters) const
{
    return run(m_http.compose("POST", path, queryParameters, {}, bodyBytes(body)), context, std::move(done));
}

QPointer<HttpCall> BackendHttpClient::run(const RequestOptions &options, QObject *context,
                                          ResultCallback done) const
{
    const QString path = options.path;
    if (!acceptsPath(path)) {
        const QString message =
            QStringLiteral("Refused request path: only paths under the client's base URL are sent");
        return HttpClient::deliver(HttpClient::failed(TransportError{TransportErrorKind::Unknown,
                                                                     pathOnly(path),
                                                                     std::nullopt,
                                                                     {UnderlyingErrorKind::Other, message},
                                                                     message}),
                                   context, std::move(done));
    }

    HttpCall *call = m_http.fetch(options);
    auto *safetyNet = new Timer(call);
    safetyNet->setSingleShot(true);
    QObject::connect(safetyNet, &Timer::timeout, call, [call, path] {
        call->failWith(TransportError{TransportErrorKind::ReceiveTimeout,
                                      pathOnly(path),
                                      std::nullopt,
                                      {},
                                      QString::fromLatin1(kSafetyNetMessage)});
    });
    QObject::connect(call, &HttpCall::finished, safetyNet, &Timer::stop);
    safetyNet->start(kSafetyNet);

    return HttpClient::deliver(call, context, [path, done = std::move(done)](const HttpResult &result) {
        if (!done)
            return;
        if (!result.isOk() && result.error().underlying.kind == UnderlyingErrorKind::HeaderFormat) {
            const UnderlyingError &cause = result.error().underlying;
            done(TransportError{TransportErrorKind::ConnectionError, pathOnly(path), std::nullopt, cause,
                                QString::fromLatin1(kHeaderParsingMessage) + cause.message});
            return;
        }
        done(result);
    });
}

} // namespace kestrevan
