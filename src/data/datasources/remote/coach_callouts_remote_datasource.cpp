/*
 * Sends callout rule requests to the backend and merges the user's rules with the catalog that the
 * coach serves. Writes go through write() or create() into send(), which hands on the body of a
 * 200 answer and turns anything else into an exception pointer. A read runs in two steps, the
 * backend and then the coach, and both use the object's own guard as context because they touch
 * its members. The last successful coach reply sits in memory and on disk, and a read takes the
 * fresh reply, then the memory copy, then the file. Failures around the coach or the cache file
 * are logged or passed over and don't fail the read.
 */
#include "data/datasources/remote/coach_callouts_remote_datasource.h"

#include "core/errors/app_exception.h"
#include "core/network/api_path.h"
#include "core/network/backend_endpoints.h"
#include "core/network/backend_hosts.h"
#include "core/network/http_client.h"
#include "core/services/coach/control/coach_http_client.h"
#include "core/utils/atomic_file_write.h"
#include "core/utils/json_errors.h"
#include "core/utils/json_readers.h"
#include "core/utils/ordered_json.h"
#include "core/utils/plain_file_reader.h"
#include "core/utils/secret_redactor.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <cstring>

namespace kestrevan {

namespace {

constexpr qsizetype kMaxLogChars = 512;
// Has no leading slash, so code that joins a path by hand puts one in front, while the ApiPath
// helpers start from it as it is.
const QString kRules = QStringLiteral("callouts/rules");

// Any JSON text, scalars included: the body goes inside a list, so "5" reads as a number and a
// body that is not one JSON value fails to parse.
QJsonValue decodeValue(const QByteArray &body)
{
    // Brackets turn the body into a one-element list: {"a":1} is parsed as [{"a":1}] and its first
    // element is the answer.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    // The size check catches text that parses as a list but isn't one value. An empty body becomes
    // [] with size 0, and "1,2" becomes [1,2] with size 2; both are reported as "not one value".
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        throw JsonFormatError(QStringLiteral("Invalid JSON body: ") +
                              (error.error != QJsonParseError::NoError ? error.errorString()
                                                                       : QStringLiteral("not one value")));
    return document.array().first();
}

// Separates two failures: a body that doesn't parse leaves as the JsonFormatError of decodeValue,
// while valid JSON of another kind, such as [] or 5, becomes a ServerException with
// BAD_RESPONSE_SHAPE.
QJsonObject decodeObject(const QByteArray &body)
{
    const QJsonValue value = decodeValue(body);
    if (!value.isObject())
        throw ServerException(QStringLiteral("Expected JSON object, got ") + jsonTypeName(value),
                              QStringLiteral("BAD_RESPONSE_SHAPE"));
    return value.toObject();
}

// Maps a status other than 200 to an exception and never returns, so send() calls it inside a try
// block and passes on what it caught.
[[noreturn]] void throwFor(int status, const QByteArray &body)
{
    // The body is filled in last, so a "%1" inside it stays as text and isn't taken for a place
    // marker.
    logCoachCallouts(QStringLiteral("[CoachCallouts] HTTP %1: %2").arg(status).arg(QString::fromUtf8(body)));
    if (status == 401)
        throw UnauthorizedException(QString::fromLatin1(CoachCalloutsRemoteDatasourceImpl::kSessionExpired));
    // For a 400 the backend's own "message" becomes the error text, provided that it is a
    // non-empty string. Any other 400 falls through to the generic text with the code HTTP_400.
    if (status == 400) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        // A body that failed to parse gives an empty document, so this lookup yields an undefined
        // value instead of failing; the parse error is tested below.
        const QJsonValue message = document.object().value(QStringLiteral("message"));
        if (error.error == QJsonParseError::NoError && message.isString() && !message.toString().isEmpty())
            throw ServerException(message.toString(), QStringLiteral("VALIDATION"));
    }
    throw ServerException(QString::fromLatin1(CoachCalloutsRemoteDatasourceImpl::kGenericSaveError),
                          QStringLiteral("HTTP_") + QString::number(status));
}

// Treats a missing object, a missing key and a JSON null alike, as none. The merge in getRules
// then leaves such a key out or moves to the next source.
std::optional<QJsonValue> memberOf(const std::optional<QJsonObject> &object, const QString &key)
{
    if (!object)
        return std::nullopt;
    const QJsonValue value = object->value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

// Decides whether firstNonEmpty passes a candidate over. {} and {"a":[]} hold nothing, and so does
// {"a":[],"n":5}, because once an object has a list its other members don't count. {"n":5} has no
// list and does hold something, as does a plain scalar.
bool holdsNothing(const std::optional<QJsonValue> &candidate)
{
    if (!candidate)
        return true;
    if (candidate->isArray())
        return candidate->toArray().isEmpty();
    if (!candidate->isObject())
        return false;
    const QJsonObject object = candidate->toObject();
    bool anyList = false;
    for (const QJsonValue value : object) {
        if (!value.isArray())
            continue;
        // One filled list settles it: {"a":[],"b":[1]} holds something wherever that list stands.
        if (!value.toArray().isEmpty())
            return false;
        anyList = true;
    }
    return object.isEmpty() || anyList;
}

// A path from a rule key or prompt id; none for a key that cannot name one segment.
std::optional<QString> pathOf(const std::function<QString()> &build)
{
    // Just ValidationException means an unusable key; another exception from the builder passes
    // through to the caller.
    try {
        return build();
    } catch (const ValidationException &) {
        return std::nullopt;
    }
}

// Colons are kept because a built-in key may have the form "<role>:<id>". Prompt ids go through
// the plain segment() in promptPath instead.
QString builtinPath(const QString &key)
{
    return ApiPath(kRules).add(QStringLiteral("builtin")).segmentKeepingColons(key).toString();
}

QString promptPath(const QString &kind, const QString &id)
{
    return ApiPath(kRules).add(kind).segment(id).toString();
}

// Builds the body of a partial update. An unset field leaves its key out, while a set one is sent
// even if it is false or empty: enabled = false gives {"enabled":false}, and an empty role list
// gives "roles":[]. Testing the values instead of the optionals would make it impossible to switch
// something off.
template <class Trigger>
QByteArray changesBody(const PromptChanges<Trigger> &changes)
{
    OrderedJsonObject body;
    if (changes.text)
        body.insert(QStringLiteral("text"), *changes.text);
    if (changes.trigger)
        body.insert(QStringLiteral("trigger"), changes.trigger->toJson());
    if (changes.roles)
        body.insert(QStringLiteral("roles"), QJsonArray::fromStringList(*changes.roles));
    if (changes.enabled)
        body.insert(QStringLiteral("enabled"), *changes.enabled);
    if (changes.chime)
        body.insert(QStringLiteral("chime"), *changes.chime);
    if (changes.quietGate)
        body.insert(QStringLiteral("quiet_gate"), *changes.quietGate);
    return body.toJson();
}

// The error for a key that can't form a path. It carries the generic save text, so the caller gets
// the same wording as for a failed save.
std::exception_ptr refusedKey()
{
    return std::make_exception_ptr(
        ValidationException(QString::fromLatin1(CoachCalloutsRemoteDatasourceImpl::kGenericSaveError)));
}

// Answers on a later turn, like every request does.
void answerLater(QObject *context, std::function<void()> fn)
{
    // The queued connection delays the call to a later turn even on the same thread, so a caller
    // never sees its callback run before its own call has returned. Qt drops the queued call if
    // the context is destroyed first.
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

} // namespace

void logCoachCallouts(const QString &line)
{
    // Redaction comes before the cut. In the other order a secret split at character 512 could be
    // left as a fragment that the redactor no longer recognises.
    qDebug().noquote() << SecretRedactor::redact(line).left(kMaxLogChars);
}

// With each status accepted by the client, a refusal such as 401 or 500 reaches send() as a
// response with its body, which throwFor needs for the message and the log.
CoachCalloutsRemoteDatasourceImpl::CoachCalloutsRemoteDatasourceImpl(Dependencies dependencies)
    : m_deps(std::move(dependencies)), m_guard(std::make_unique<QObject>())
{
    BaseOptions options;
    options.validateStatus = [](int) { return true; }; // the status is read here: only 200 counts
    m_http = std::make_unique<HttpClient>(std::move(options));
}

// Defined here because the header merely forward-declares HttpClient, and the unique_ptr needs the
// complete type to delete it.
CoachCalloutsRemoteDatasourceImpl::~CoachCalloutsRemoteDatasourceImpl() = default;

// An empty result switches the disk cache off: both readCatalogCache and writeCatalogCache return
// at once on it.
QString CoachCalloutsRemoteDatasourceImpl::cacheFilePath() const
{
    if (m_deps.cacheDirectory.isEmpty())
        return {};
    return QDir(m_deps.cacheDirectory).filePath(QString::fromLatin1(kCatalogCacheFileName));
}

// The host is looked up on each call, as is the base URL in send(), so a change of backend takes
// effect with the next request.
HttpHeaders CoachCalloutsRemoteDatasourceImpl::headers(const QString &token)
{
    HttpHeaders headers;
    for (const auto &[name, value] : clientIdentityHeadersFor(QUrl(BackendEndpoints::current().backendApi)))
        headers.set(name.toUtf8(), value.toUtf8());
    headers.set("X-API-Key", token.toUtf8());
    headers.set("Content-Type", "application/json");
    headers.set("Accept", "application/json");
    return headers;
}

// Returns the last candidate when all hold nothing, so an empty value from the last source still
// reaches the merge. With the coach's catalog missing and the backend's {}, the result is {}; an
// empty candidate list gives none.
std::optional<QJsonValue> CoachCalloutsRemoteDatasourceImpl::firstNonEmpty(
    const QList<std::optional<QJsonValue>> &candidates)
{
    for (const std::optional<QJsonValue> &candidate : candidates)
        if (!holdsNothing(candidate))
            return candidate;
    return candidates.isEmpty() ? std::nullopt : candidates.last();
}

// The common path of the backend requests. It calls done once: with an error if there was no
// response, with the mapped exception for a status other than 200, or with the raw body. The body
// isn't decoded here, since write() ignores it and the others read different things from it.
void CoachCalloutsRemoteDatasourceImpl::send(const QByteArray &method, const QString &path, const QString &token,
                                             const std::optional<QByteArray> &body, QObject *context, BodyDone done)
{
    PerRequestOptions perRequest;
    perRequest.deadline = kBackendLimit;
    perRequest.responseType = ResponseType::Bytes;
    RequestOptions request = m_http->compose(method, path, {}, perRequest, body);
    request.baseUrl = BackendEndpoints::current().backendApi;
    request.headers = headers(token);
    request.originBoundHeaders = {QByteArrayLiteral("X-API-Key")};
    m_http->send(request, context, [done](const HttpResult &result) {
        // No response came, so there is no status to map; the separate exception type lets callers
        // tell this from a refusal.
        if (!result.isOk())
            return done({}, std::make_exception_ptr(CalloutRequestError(result.error().toString())));
        const ApiResponse &response = result.response();
        if (response.status() != 200) {
            // The throw is caught right here and handed over as a pointer, so it doesn't escape
            // from the callback into the event loop. Both ways out return, which leaves the line
            // after this block to status 200.
            try {
                throwFor(response.status(), response.rawBody);
            } catch (...) {
                return done({}, std::current_exception());
            }
        }
        done(response.rawBody, nullptr);
    });
}

// Builds the path before anything is sent. The path function runs inside this call and isn't
// stored, which is why callers can give it lambdas that capture their arguments by reference.
void CoachCalloutsRemoteDatasourceImpl::write(const QByteArray &method, const std::function<QString()> &path,
                                              const QString &token, const std::optional<QByteArray> &body,
                                              QObject *context, Done done)
{
    const std::optional<QString> built = pathOf(path);
    // A refused key is reported through the event loop like a network answer, so callers have one
    // order of events to handle.
    if (!built)
        return answerLater(context, [done] { done(refusedKey()); });
    send(method, *built, token, body, context,
         [done](const QByteArray &, const std::exception_ptr &error) { done(error); });
}

// Posts a new prompt and reads its id from the reply. A missing or null id gives an empty string
// without an error, so callers must allow for a created prompt with no id; an id of another type,
// such as 7, is a JsonTypeError.
void CoachCalloutsRemoteDatasourceImpl::create(const QString &path, const QString &token, const QByteArray &body,
                                               QObject *context, IdDone done)
{
    send("POST", path, token, body, context, [done](const QByteArray &reply, const std::exception_ptr &error) {
        if (error)
            return done({}, error);
        QString id;
        std::exception_ptr failure;
        try {
            const QJsonValue value = decodeObject(reply).value(QStringLiteral("id"));
            if (value.isString())
                id = value.toString();
            else if (!value.isNull() && !value.isUndefined())
                throw JsonTypeError(QStringLiteral("\"id\" must be a string or null, got ") + jsonTypeName(value));
        } catch (...) {
            failure = std::current_exception();
        }
        // Called outside the try block, so an exception thrown by the callback isn't mistaken for
        // an unreadable reply and doesn't lead to a second call.
        done(failure ? QString() : id, failure);
    });
}

// Loads the user's rules, then the catalog, and joins them into one state. A backend failure ends
// the read with that error, even if a cached catalog exists, whereas a coach failure merely leads
// to the copies.
void CoachCalloutsRemoteDatasourceImpl::getRules(const QString &token, QObject *context, RulesDone done)
{
    // The requests run in the context of m_guard because their callbacks use this object. The
    // caller's lifetime therefore has to be watched separately, and it is tested after each of the
    // two waits.
    QPointer<QObject> caller(context);
    send("GET", QLatin1Char('/') + kRules, token, std::nullopt, m_guard.get(),
         [this, caller, done](const QByteArray &body, const std::exception_ptr &error) {
             if (!caller)
                 return;
             if (error)
                 return done({}, error);
             QJsonObject backend;
             try {
                 backend = decodeObject(body);
             } catch (...) {
                 return done({}, std::current_exception());
             }
             // The backend first: the coach is asked only once the user's rules are in.
             fetchLocalCatalog([this, caller, backend, done](std::optional<QJsonObject> coach) {
                 if (!caller)
                     return;
                 // The memory copy is tried before the file. A catalog read from disk isn't put
                 // into memory, so the file is read again on each load until the coach gives a
                 // successful reply.
                 if (!coach)
                     coach = m_memoryCopy;
                 if (!coach)
                     coach = readCatalogCache();
                 QJsonObject merged;
                 const auto put = [&merged](const QString &key, const std::optional<QJsonValue> &value) {
                     if (value)
                         merged.insert(key, *value);
                 };
                 // Each key is chosen on its own, the coach's value before the backend's. If the
                 // coach sends "catalog":{"a":[]} and a filled "fact_catalog", the first comes
                 // from the backend and the second from the coach.
                 for (const QString key : {QStringLiteral("catalog"), QStringLiteral("fact_catalog")})
                     put(key, firstNonEmpty({memberOf(coach, key), memberOf(backend, key)}));
                 // These two keys have one source each: capabilities describe the coach, possibly
                 // from a cached reply, and user rules come from the backend alone, so a stale
                 // cache can't replace them.
                 put(QStringLiteral("capabilities"), memberOf(coach, QStringLiteral("capabilities")));
                 put(QStringLiteral("user_rules"), memberOf(backend, QStringLiteral("user_rules")));
                 CalloutRulesState state;
                 std::exception_ptr failure;
                 // A merge that can't be read leaves the state at its default and reports the
                 // exception; done stays outside the block so that its own exceptions aren't
                 // caught here.
                 try {
                     state = CalloutRulesState::fromJson(merged);
                 } catch (...) {
                     failure = std::current_exception();
                 }
                 done(state, failure);
             });
         });
}

// Asks the coach for its catalog and gives none on any failure, without saying why to the caller.
// With no coach client, done runs at once inside this call; getRules can accept that because it is
// already in a later turn by then.
void CoachCalloutsRemoteDatasourceImpl::fetchLocalCatalog(std::function<void(std::optional<QJsonObject>)> done)
{
    if (!m_deps.coach)
        return done(std::nullopt);
    const auto unavailable = [](const QString &why) {
        logCoachCallouts(QStringLiteral("[CoachCallouts] local /callout_catalog unavailable: ") + why);
    };
    m_deps.coach->get(QStringLiteral("/callout_catalog"), kCatalogLimit, m_guard.get(),
                      [this, done, unavailable](const CoachHttpResult &result) {
                          if (!result.isAnswer()) {
                              unavailable(result.error);
                              return done(std::nullopt);
                          }
                          // Another status counts as no catalog and isn't logged, unlike a failed
                          // connection or an unreadable body.
                          if (result.status() != 200)
                              return done(std::nullopt);
                          QJsonValue reply;
                          try {
                              reply = decodeValue(result.response->body);
                          } catch (const JsonFormatError &e) {
                              unavailable(e.message());
                              return done(std::nullopt);
                          }
                          const QJsonObject object = reply.toObject();
                          // A 200 alone isn't enough: the reply must be an object whose "status"
                          // is "success". This test stands before the two stores below, so an
                          // error reply can't overwrite the last good catalog.
                          if (!reply.isObject() || object.value(QStringLiteral("status")) != QLatin1String("success"))
                              return done(std::nullopt);
                          // The whole reply is kept, not just the catalog, since the merge also
                          // takes fact_catalog and capabilities from it. Both copies are updated
                          // before done runs.
                          m_memoryCopy = object;
                          writeCatalogCache(object);
                          done(object);
                      });
}

// Gives the reply saved by the last successful fetch, or none. The "status" member isn't tested
// again, because fetchLocalCatalog writes a reply after that test has passed.
std::optional<QJsonObject> CoachCalloutsRemoteDatasourceImpl::readCatalogCache() const
{
    const QString path = cacheFilePath();
    if (path.isEmpty())
        return std::nullopt;
    // The size limit is the one for a coach response. The text for a foreign file below spells the
    // limit out, so a change of the constant needs a change there too.
    const PlainFileRead read = readPlainFile(path, CoachHttpClient::kMaxResponseBytes);
    const auto failed = [](const QString &why) {
        logCoachCallouts(QStringLiteral("[CoachCallouts] catalog disk-cache read failed: ") + why);
        return std::nullopt;
    };
    switch (read.kind) {
    // A missing file is normal before the first successful fetch and so isn't logged.
    case PlainFileRead::Kind::Missing: return std::nullopt;
    case PlainFileRead::Kind::Foreign: return failed(QStringLiteral("not a plain file of at most 4 MiB"));
    case PlainFileRead::Kind::Failed: return failed(QString::fromLocal8Bit(std::strerror(read.error)));
    case PlainFileRead::Kind::Plain: break;
    }
    try {
        const QJsonValue value = decodeValue(read.content);
        if (!value.isObject())
            return std::nullopt;
        return value.toObject();
    } catch (const JsonFormatError &e) {
        return failed(e.message());
    }
}

// Saves the reply as a side step of a fetch. Errors are caught and logged, because an exception
// leaving here would keep fetchLocalCatalog from calling done, although the catalog itself has
// arrived.
void CoachCalloutsRemoteDatasourceImpl::writeCatalogCache(const QJsonObject &reply) const
{
    const QString path = cacheFilePath();
    if (path.isEmpty())
        return;
    try {
        // The folder is made first, as it may not exist yet; mkpath also succeeds when it is
        // already there.
        if (!QDir().mkpath(m_deps.cacheDirectory))
            throw std::runtime_error("the folder could not be made");
        AtomicFileWrite{path, QJsonDocument(reply).toJson(QJsonDocument::Compact), QStringLiteral("catalog cache")}
            .run();
    } catch (const std::exception &e) {
        logCoachCallouts(QStringLiteral("[CoachCallouts] catalog disk-cache write failed: ") +
                         QString::fromUtf8(e.what()));
    }
}

// Sends just the fields that are set, so an override with only enabled = false gives
// {"enabled":false} and says nothing about time, value, duration or text.
void CoachCalloutsRemoteDatasourceImpl::putBuiltinOverride(const QString &token, const QString &key,
                                                           const BuiltinOverride &fields, QObject *context,
                                                           Done done)
{
    OrderedJsonObject body;
    if (fields.atTimeSeconds)
        body.insert(QStringLiteral("at_time_seconds"), *fields.atTimeSeconds);
    if (fields.enabled)
        body.insert(QStringLiteral("enabled"), *fields.enabled);
    if (fields.value)
        body.insert(QStringLiteral("value"), *fields.value);
    if (fields.durationSeconds)
        body.insert(QStringLiteral("duration_seconds"), *fields.durationSeconds);
    if (fields.text)
        body.insert(QStringLiteral("text"), *fields.text);
    write("PUT", [&] { return builtinPath(key); }, token, body.toJson(), context, std::move(done));
}

void CoachCalloutsRemoteDatasourceImpl::deleteBuiltinOverride(const QString &token, const QString &key,
                                                              QObject *context, Done done)
{
    write("DELETE", [&] { return builtinPath(key); }, token, std::nullopt, context, std::move(done));
}

// Sends chime and quiet_gate in each request, unlike createConditionalPrompt, where they can be
// left out. The path is fixed, so it goes to create() directly and needs no check of a key.
void CoachCalloutsRemoteDatasourceImpl::createCustomPrompt(const QString &token, const QString &text,
                                                           const CalloutTrigger &trigger, const QStringList &roles,
                                                           bool chime, bool quietGate, QObject *context, IdDone done)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("text"), text)
        .insert(QStringLiteral("trigger"), trigger.toJson())
        .insert(QStringLiteral("roles"), QJsonArray::fromStringList(roles))
        .insert(QStringLiteral("chime"), chime)
        .insert(QStringLiteral("quiet_gate"), quietGate);
    create(QLatin1Char('/') + kRules + QStringLiteral("/custom"), token, body.toJson(), context, std::move(done));
}

// The id is checked while the path is built, so one that can't be a path segment ends in a
// ValidationException and no request is sent.
void CoachCalloutsRemoteDatasourceImpl::updateCustomPrompt(const QString &token, const QString &id,
                                                           const PromptChanges<CalloutTrigger> &changes,
                                                           QObject *context, Done done)
{
    write("PUT", [&] { return promptPath(QStringLiteral("custom"), id); }, token, changesBody(changes), context,
          std::move(done));
}

void CoachCalloutsRemoteDatasourceImpl::deleteCustomPrompt(const QString &token, const QString &id,
                                                           QObject *context, Done done)
{
    write("DELETE", [&] { return promptPath(QStringLiteral("custom"), id); }, token, std::nullopt, context,
          std::move(done));
}

// An unset chime or quietGate leaves its key out of the body, which tells the backend something
// different from an explicit false.
void CoachCalloutsRemoteDatasourceImpl::createConditionalPrompt(const QString &token, const QString &text,
                                                                const ConditionalTrigger &trigger,
                                                                const QStringList &roles, std::optional<bool> chime,
                                                                std::optional<bool> quietGate, QObject *context,
                                                                IdDone done)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("text"), text)
        .insert(QStringLiteral("trigger"), trigger.toJson())
        .insert(QStringLiteral("roles"), QJsonArray::fromStringList(roles));
    if (chime)
        body.insert(QStringLiteral("chime"), *chime);
    if (quietGate)
        body.insert(QStringLiteral("quiet_gate"), *quietGate);
    create(QLatin1Char('/') + kRules + QStringLiteral("/conditional"), token, body.toJson(), context,
           std::move(done));
}

// Shares changesBody with the custom prompts; the two differ in the trigger type and in the path
// segment "conditional".
void CoachCalloutsRemoteDatasourceImpl::updateConditionalPrompt(const QString &token, const QString &id,
                                                                const PromptChanges<ConditionalTrigger> &changes,
                                                                QObject *context, Done done)
{
    write("PUT", [&] { return promptPath(QStringLiteral("conditional"), id); }, token, changesBody(changes), context,
          std::move(done));
}

// Sends no body. The id goes through the same path check as in an update, and the reply's content
// is ignored once the status is 200.
void CoachCalloutsRemoteDatasourceImpl::deleteConditionalPrompt(const QString &token, const QString &id,
                                                                QObject *context, Done done)
{
    write("DELETE", [&] { return promptPath(QStringLiteral("conditional"), id); }, token, std::nullopt, context,
          std::move(done));
}

} // namespace kestrevan
