/*
 * Sends the consent, legal-version and analytics id requests through one HTTP client and turns the
 * replies into plain values or exception pointers. The public calls go through send(), which for
 * keyed requests first asks requireApiKey() for the token and only then composes the request. The
 * HTTP callback maps a failure with requestFailure() and otherwise hands the body to the call's
 * own reader. A token set by the sign-in is held in memory and wins over the stored key. A key
 * lookup in flight refers back to the service, which must therefore still exist when the key
 * arrives.
 */
#include "data/datasources/remote/consent_api_service.h"

#include "core/di/process_instance.h"
#include "core/errors/app_exception.h"
#include "core/network/api_path.h"
#include "core/network/backend_endpoints.h"
#include "core/network/client_identity_interceptor.h"
#include "core/network/http_client.h"
#include "core/utils/ordered_json.h"
#include "data/datasources/local/auth_local_datasource.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

namespace kestrevan {

namespace {

const QString kRecordsPath = QStringLiteral("/consent/records");

// Picks the exception by what went wrong: a time-out first, then a bad response, then anything
// else as a network error. A 503 gives a ServerException with the code "503"; a bad response
// without a status gives one with no code.
std::exception_ptr requestFailure(const QByteArray &method, const QString &path, const TransportError &error)
{
    // The transport text is redacted and keeps no query; the path is ours or validated.
    const QString text = QStringLiteral("[ConsentApiService] %1 %2 failed: %3")
                             .arg(QString::fromLatin1(method), path, error.toString());
    if (error.isTimeout())
        return std::make_exception_ptr(TimeoutException(text));
    if (error.kind == TransportErrorKind::BadResponse)
        return std::make_exception_ptr(ServerException(text, error.statusCode()
                                                                 ? std::optional(QString::number(*error.statusCode()))
                                                                 : std::nullopt));
    return std::make_exception_ptr(NetworkException(text));
}

} // namespace

ConsentApiService::ConsentApiService(std::shared_ptr<AuthLocalDataSource> local, BaseUrl baseUrl)
    : m_local(std::move(local)), m_baseUrl(std::move(baseUrl))
{
}

ConsentApiService::~ConsentApiService() = default;

ConsentApiService &ConsentApiService::instance()
{
    return ProcessInstance<ConsentApiService>::get();
}

bool ConsentApiService::isValidRecordId(const QString &recordId)
{
    // A lone "." or ".." matches this pattern but would act as a directory step in the path, so
    // both are refused separately; "v1.2" passes.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._~-]{1,128}$"));
    return recordId != QLatin1String(".") && recordId != QLatin1String("..") &&
           allowed.match(recordId).hasMatch();
}

HttpClient &ConsentApiService::client()
{
    // Made on first use and then kept, so the base URL is read once; a later change of the
    // configured backend does not reach this client.
    if (!m_client) {
        BaseOptions options;
        options.baseUrl = m_baseUrl ? m_baseUrl() : BackendEndpoints::current().backendApi;
        options.connectTimeout = kTimeout;
        options.receiveTimeout = kTimeout;
        options.sendTimeout = kTimeout;
        options.headers.set("Content-Type", "application/json");
        options.headers.set("Accept", "application/json");
        m_client = std::make_unique<HttpClient>(std::move(options));
        m_client->addInterceptor(std::make_shared<ClientIdentityInterceptor>());
    }
    return *m_client;
}

void ConsentApiService::requireApiKey(QObject *context,
                                      std::function<void(const QString &key, const std::exception_ptr &error)> done)
{
    // An empty token counts as none and falls through to the stored key, where an empty text
    // counts as missing too.
    if (m_apiToken && !m_apiToken->isEmpty()) {
        // Answered on a later turn, like every other path.
        const QString token = *m_apiToken;
        QMetaObject::invokeMethod(context, [token, done] { done(token, nullptr); }, Qt::QueuedConnection);
        return;
    }
    const auto missing = [] { return std::make_exception_ptr(AuthException(QString::fromLatin1(kNoApiKey))); };
    if (!m_local) {
        QMetaObject::invokeMethod(context, [done, missing] { done({}, missing()); }, Qt::QueuedConnection);
        return;
    }
    m_local->getApiKey(context, [done, missing](const std::optional<QString> &key) {
        if (!key || key->isEmpty())
            return done({}, missing());
        done(*key, nullptr);
    });
}

// Runs one request, at once when it needs no key and after the key lookup when it does. On failure
// the body is a default value and `error` is set, so readers must test the error first.
void ConsentApiService::send(const QByteArray &method, const QString &path, const QueryParameters &query,
                             const std::optional<QByteArray> &body, bool keyed, QObject *context,
                             ResponseDone done)
{
    // Captures copies, since a keyed request runs this after send() has returned, when its
    // reference parameters may be gone.
    auto go = [this, method, path, query, body, context, done](const std::optional<QString> &key) {
        PerRequestOptions perRequest;
        if (key)
            perRequest.headers.set("X-API-Key", key->toUtf8());
        RequestOptions options = client().compose(method, path, query, perRequest, body);
        if (key)
            options.originBoundHeaders.append("X-API-Key");
        client().send(options, context, [method, path, done](const HttpResult &result) {
            if (!result.isOk())
                return done({}, requestFailure(method, path, result.error()));
            done(result.response().data, nullptr);
        });
    };
    if (!keyed)
        return go(std::nullopt);
    // The key lookup may end after the context was destroyed. The request would then start with a
    // dangling pointer, so the guard is tested before go().
    QPointer<QObject> guard(context);
    requireApiKey(context, [go, guard, done](const QString &key, const std::exception_ptr &error) {
        if (error)
            return done({}, error);
        if (guard)
            go(key);
    });
}

void ConsentApiService::getConsentRecords(QObject *context, RecordsDone done)
{
    send("GET", kRecordsPath, {{QStringLiteral("limit"), QString::number(kRecordLimit)}}, std::nullopt, true,
         context, [done](const QJsonValue &body, const std::exception_ptr &error) {
             if (error)
                 return done({}, error);
             QList<QJsonObject> records;
             // toObject() gives an empty object for a body of another type, so a missing or
             // misshapen list ends as no records rather than an error. Entries that are not
             // objects are dropped: [{}, 3, null] gives one record.
             const QJsonValue list = body.toObject().value(QLatin1String("records"));
             if (list.isArray()) {
                 for (const QJsonValue &entry : list.toArray())
                     if (entry.isObject())
                         records.append(entry.toObject());
             }
             done(records, nullptr);
         });
}

void ConsentApiService::createConsentRecord(const OrderedJsonObject &record, QObject *context, TextDone done)
{
    send("POST", kRecordsPath, {}, record.toJson(), true, context,
         [done](const QJsonValue &body, const std::exception_ptr &error) {
             if (error)
                 return done({}, error);
             // The id may be text or a number: 42 becomes "42". Another type, or no such member,
             // gives empty text without an error, since the request itself succeeded.
             const QJsonValue id = body.toObject().value(QLatin1String("doc_id"));
             const QString docId = id.isString() ? id.toString()
                                   : id.isDouble() ? QString::number(id.toInteger())
                                                   : QString();
             qDebug().noquote() << QStringLiteral("[ConsentApiService] Consent record created doc_id=%1").arg(docId);
             done(docId, nullptr);
         });
}

void ConsentApiService::updateConsentRecord(const QString &recordId, const OrderedJsonObject &fields, QObject *context,
                                            Done done)
{
    if (!isValidRecordId(recordId)) {
        const auto error = std::make_exception_ptr(ValidationException(QStringLiteral("[ConsentApiService] Invalid consent record id")));
        // Queued, so a refusal reaches `done` only after this method has returned.
        QMetaObject::invokeMethod(context, [done, error] { done(error); }, Qt::QueuedConnection);
        return;
    }
    // The id goes in as a single encoded segment; appending it to kRecordsPath as text would skip
    // that encoding.
    const QString path = ApiPath(QStringLiteral("consent/records")).segment(recordId).toString();
    send("PATCH", path, {}, fields.toJson(), true, context,
         [done](const QJsonValue &, const std::exception_ptr &error) { done(error); });
}

void ConsentApiService::getLegalVersions(QObject *context, ObjectDone done)
{
    // Sent unkeyed, so it needs no sign-in and send() starts the request without a key lookup.
    send("GET", QStringLiteral("/consent/legal-versions"), {}, std::nullopt, false, context,
         [done](const QJsonValue &body, const std::exception_ptr &error) {
             if (error)
                 return done({}, error);
             done(body.toObject(), nullptr);
         });
}

void ConsentApiService::savePosthogMapping(const QString &distinctId, QObject *context, Done done)
{
    const QJsonObject body{{QStringLiteral("distinct_id"), distinctId}};
    send("POST", QStringLiteral("/posthog-mapping"), {}, QJsonDocument(body).toJson(QJsonDocument::Compact), true,
         context, [done](const QJsonValue &, const std::exception_ptr &error) { done(error); });
}

} // namespace kestrevan
