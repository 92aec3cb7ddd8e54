/*
 * Fetches meta data, areas to focus, session analyses and hero benchmarks, each through its own
 * HTTP client. Meta data and benchmarks are looked up in the static data first and go to the
 * backend only when that fails. A session analysis is submitted once, and its task id is then
 * polled until a result, a failure or the last attempt. Meta data and areas deliver failures as
 * exceptions, whereas analyses and benchmarks answer with an empty optional. Pending callbacks
 * share one Shared block, so they do not need the datasource object itself.
 */
#include "data/datasources/remote/goal_settings_remote_datasource.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/network/api_path.h"
#include "core/network/network_failure_reporter.h"
#include "core/network/static_data/shared_data_index.h"
#include "core/network/static_data/static_shared_data.h"
#include "core/services/sentry_service.h"
#include "core/utils/ordered_json.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"
#include "data/datasources/remote/player_request_error.h"
#include "data/models/strict_json.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <cxxabi.h>
#include <stdexcept>
#include <typeinfo>

namespace kestrevan {

// What a callback needs after the method that started it has returned. Callbacks hold it by shared
// pointer, so the clients live on even if the datasource is destroyed meanwhile; the static data
// and the reporter are plain pointers and must outlive those requests.
struct GoalSettingsRemoteDatasourceImpl::Shared {
    BackendHttpClient meta;
    BackendHttpClient goalSetting;
    BackendHttpClient sessionSummary;
    BackendHttpClient benchmark;
    StaticSharedData *staticData;
    NetworkFailureReporter *reporter;
    StaticFallback staticFallback;
};

namespace {

using Shared = GoalSettingsRemoteDatasourceImpl::Shared;

const QString kMetaEndpoint = QStringLiteral("/dota2-meta");
const QString kAreasEndpoint = QStringLiteral("/goal-setting");
const QString kSummaryEndpoint = QStringLiteral("/session-summary");

// Callers may pass no context; the application object then stands in.
QObject *anchor(QObject *context)
{
    return context ? context : QCoreApplication::instance();
}

// Runs `fn` on a later turn of the context's event loop, and not at all if the context is
// destroyed first. The early refusals use it so that `done` is not called from inside the caller's
// own call.
template <typename Fn>
void queueLater(QObject *context, Fn fn)
{
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

// Redacts before writing, because the lines passed in can carry whole payloads and replies.
void goalsDebugLine(const QString &line)
{
    qDebug().noquote() << SecretRedactor::redact(line);
}

// Null and undefined share one name, so a missing member reads like an explicit null in the log.
QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QStringLiteral("Null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("num");
    case QJsonValue::String: return QStringLiteral("String");
    case QJsonValue::Array: return QStringLiteral("List");
    case QJsonValue::Object: return QStringLiteral("Map");
    }
    return QString();
}

// JSON text for debug lines.
QString jsonValueText(const QJsonValue &value)
{
    // QJsonDocument holds only arrays and objects, so the string is wrapped in an array to get it
    // quoted and escaped, and the brackets are then cut off: ["a"] becomes "a".
    if (value.isString())
        return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("null");
    return strict::textForm(value);
}

QString keyList(const QJsonObject &object)
{
    return QLatin1Char('[') + object.keys().join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The unqualified class name of an exception, for breadcrumbs.
QString errorTypeName(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        int status = 0;
        // A non-zero status means that the name could not be demangled, and the raw one is used.
        // The buffer comes from malloc, so free() releases it; a null pointer is harmless there.
        char *demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        QString name = QString::fromLatin1(status == 0 && demangled ? demangled : typeid(e).name());
        std::free(demangled);
        // Cuts everything up to the last scope: "kestrevan::ServerException" gives
        // "ServerException". Without a scope lastIndexOf() gives -1, nothing is added, and mid(-1)
        // returns the whole name.
        return name.mid(name.lastIndexOf(QLatin1String("::")) + (name.contains(QLatin1String("::")) ? 2 : 0));
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

// The hook only observes the fallback, so whatever it throws is swallowed; otherwise the backend
// request that follows would not be sent.
void runFallback(const Shared &s, const QString &dataset, const std::exception_ptr &error)
{
    try {
        if (s.staticFallback)
            s.staticFallback(dataset, error);
    } catch (...) {
    }
}

void logError(const QString &text, const QString &context)
{
    ErrorLogger::logError(std::runtime_error(text.toStdString()), context);
}

// Both requests take only the known role keys, so no outside text reaches a request or a cache key.
bool isRoleKey(const QString &role)
{
    return sharedDataRoleKeys().contains(role);
}

// Wider than isRoleKey(): the positions "1" to "5" are let through as well.
bool isMetaRole(const QString &role)
{
    static const QStringList positions{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                       QStringLiteral("4"), QStringLiteral("5")};
    return positions.contains(role) || isRoleKey(role);
}

// Gives the form used in the benchmark path: "Hard Support" becomes "hard_support". The rank and
// role checks run on this form, so letter case in the caller's text does not matter.
QString benchmarkPart(const QString &text)
{
    return text.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
}

// Accepts "immortal" besides the listed names. The comparison is exact, so the rank must already
// be in the form benchmarkPart() gives.
bool isBenchmarkRank(const QString &rank)
{
    return benchmarkRankNames().contains(rank) || rank == QLatin1String("immortal");
}

// Reads a response; AppException kinds pass, anything else is logged under `logContext` and
// becomes "Unexpected error: ...".
template <typename T, typename Read>
void readResponse(const ApiResponse &response, const QString &logContext, Read read,
                  const GoalSettingsRemoteDatasource::Done<T> &done)
{
    // On failure `done` still gets this default value, so callers must look at the error first.
    T value{};
    std::exception_ptr error;
    try {
        value = read(response);
    } catch (const AppException &) {
        error = std::current_exception();
    } catch (...) {
        const std::exception_ptr caught = std::current_exception();
        ErrorLogger::logError(caught, logContext);
        error = std::make_exception_ptr(
            ServerException(QStringLiteral("Unexpected error: ") + errorText(caught), QStringLiteral("UNKNOWN")));
    }
    // Stands outside the try block, so an exception thrown by `done` is not taken for a read
    // failure and does not lead to a second call.
    done(value, error);
}

// Tells a reply without a body from one of the wrong shape. As a ServerException it passes through
// readResponse() unlogged, with its code EMPTY_RESPONSE intact.
void requireBody(const ApiResponse &response)
{
    if (response.data.isUndefined() || response.data.isNull())
        throw ServerException(QStringLiteral("Empty response from server"), QStringLiteral("EMPTY_RESPONSE"));
}

MetaDataModel readMeta(const ApiResponse &response)
{
    requireBody(response);
    if (!response.data.isObject())
        throw JsonFormatError(QStringLiteral("meta response is not an object"));
    return MetaDataModel::fromJson(response.data.toObject());
}

// A wrong shape is thrown as a ServerException, so readResponse() passes it on with its
// INVALID_RESPONSE code instead of wrapping it as UNKNOWN.
AreasToFocusResponse readAreas(const ApiResponse &response)
{
    requireBody(response);
    if (!response.data.isObject())
        throw ServerException(QStringLiteral("Invalid response format for areas to focus"),
                              QStringLiteral("INVALID_RESPONSE"));
    return AreasToFocusResponse::fromJson(response.data.toObject());
}

// --- session summary ---------------------------------------------------------------------------

struct Poll {
    // Keeps the HTTP clients alive for as long as the polling runs.
    std::shared_ptr<const Shared> shared;
    QString taskId;
    // Guarded because the polling spans many turns of the event loop and the caller may go in
    // between.
    QPointer<QObject> context;
    GoalSettingsRemoteDatasource::Maybe<SessionAnalyticsModel> done;
};

void pollForResult(const std::shared_ptr<Poll> &poll, int attempt);

QString pollContext(const Poll &poll, int attempt)
{
    return QStringLiteral("_pollForResult task_id=%1 attempt=%2").arg(poll.taskId).arg(attempt);
}

// One poll answer: a result ends the polling, none from `next` keeps it going.
void onPollAnswer(const std::shared_ptr<Poll> &poll, int attempt, const HttpResult &result)
{
    // Both lambdas capture by reference and are called only while this function runs; storing one
    // for later would leave it with dangling references.
    const auto finish = [&](const std::optional<SessionAnalyticsModel> &model) { poll->done(model); };
    const auto next = [&] {
        // Attempts count from 1, so at most kMaxPolls requests go out before the polling gives up.
        if (attempt >= GoalSettingsRemoteDatasourceImpl::kMaxPolls) {
            goalsDebugLine(QStringLiteral("[Analytics] Timeout after 10 minutes"));
            return finish(std::nullopt);
        }
        pollForResult(poll, attempt + 1);
    };

    if (!result.isOk()) {
        const TransportError &error = result.error();
        // A 410 is an expected end and gets only a debug line, while other failures are logged as
        // errors. Neither is asked again; both end the polling.
        if (error.statusCode() == 410) {
            goalsDebugLine(QStringLiteral("[Analytics] Task expired or already consumed"));
            return finish(std::nullopt);
        }
        logError(error.toString(), pollContext(*poll, attempt));
        return finish(std::nullopt);
    }

    const ApiResponse &response = result.response();
    goalsDebugLine(QStringLiteral("[Analytics] Poll Response (Attempt %1):").arg(attempt));
    goalsDebugLine(QStringLiteral("[Analytics] Status Code: %1").arg(response.status()));
    goalsDebugLine(QStringLiteral("[Analytics] Full Response: ") + jsonValueText(response.data));
    // A good reply with another status, such as 202, is not final, so the task is asked about
    // again; the task status is taken only from a 200.
    if (response.status() != 200)
        return next();
    if (!response.data.isObject()) {
        logError(QStringLiteral("Poll response.data is %1, expected Map").arg(typeName(response.data)),
                 pollContext(*poll, attempt));
        return finish(std::nullopt);
    }
    const QJsonObject answer = response.data.toObject();
    const QJsonValue statusValue = answer.value(QStringLiteral("status"));
    // Without a status there is no telling whether the task goes on, so the polling stops. The
    // report names the members that did arrive.
    if (statusValue.isUndefined() || statusValue.isNull()) {
        logError(QStringLiteral("Poll response missing status field"),
                 QStringLiteral("_pollForResult task_id=%1 data_keys=%2").arg(poll->taskId, keyList(answer)));
        return finish(std::nullopt);
    }
    const QString status = strict::textForm(statusValue);
    // Counts only the waits, not the time the requests took: the third attempt stands for three
    // intervals.
    const int elapsed = attempt * int(GoalSettingsRemoteDatasourceImpl::kPollInterval.count());
    if (status == QLatin1String("pending")) {
        if (attempt % 3 == 0)
            goalsDebugLine(QStringLiteral("[Analytics] Still waiting... (%1s elapsed)").arg(elapsed));
        return next();
    }
    if (status == QLatin1String("complete")) {
        const QJsonValue resultValue = answer.value(QStringLiteral("result"));
        goalsDebugLine(QStringLiteral("[Analytics] Analysis complete after %1s!").arg(elapsed));
        goalsDebugLine(QStringLiteral("[Analytics] Result Data:"));
        goalsDebugLine(QStringLiteral("[Analytics] ") + jsonValueText(resultValue));
        goalsDebugLine(QStringLiteral("[Analytics] Analysis complete!"));
        // Checked although fromJson() takes the whole answer, so that a missing result is reported
        // with its type and the members present.
        if (!resultValue.isObject()) {
            logError(QStringLiteral("result field missing or wrong type on complete status"),
                     QStringLiteral("_pollForResult task_id=%1 result_type=%2 data_keys=%3")
                         .arg(poll->taskId, typeName(resultValue), keyList(answer)));
            return finish(std::nullopt);
        }
        std::optional<SessionAnalyticsModel> model;
        try {
            // Takes the whole answer, not just `result`. If reading throws, the model stays empty
            // and the caller gets none.
            model = SessionAnalyticsModel::fromJson(answer);
        } catch (const std::exception &e) {
            ErrorLogger::logError(e, pollContext(*poll, attempt));
        }
        return finish(model);
    }
    if (status == QLatin1String("error")) {
        // The backend's own error goes to the reporter. The caller cannot tell it from a time-out,
        // since both arrive as an empty optional.
        poll->shared->reporter->reportBackendAnalysisFailure(answer.value(QStringLiteral("error")));
        return finish(std::nullopt);
    }
    // A status not known here counts as still running; the attempt limit ends the polling if it
    // never changes.
    next();
}

// Schedules a single attempt. The repetition comes from onPollAnswer(), which calls back here with
// the next number, so one task has no more than one timer or request pending.
void pollForResult(const std::shared_ptr<Poll> &poll, int attempt)
{
    QObject *context = poll->context.data();
    if (!context)
        return; // the caller is gone
    // The wait comes first: the first poll goes out one interval after the submission.
    Timer::singleShot(GoalSettingsRemoteDatasourceImpl::kPollInterval, context, [poll, attempt] {
        QObject *ctx = poll->context.data();
        if (!ctx)
            return;
        // If building the path or starting the request throws, the polling ends with none, so the
        // caller still gets an answer.
        try {
            poll->shared->sessionSummary.get(
                ApiPath(kSummaryEndpoint).segment(poll->taskId).toString(), ctx,
                [poll, attempt](const HttpResult &result) { onPollAnswer(poll, attempt, result); });
        } catch (const std::exception &e) {
            ErrorLogger::logError(e, pollContext(*poll, attempt));
            poll->done(std::nullopt);
        }
    });
}

OrderedJsonObject sessionDataJson(const MatchEndModel &m)
{
    // With no deaths the sum is taken undivided: 7 kills and 5 assists give 12 with 0 deaths and 6
    // with 2.
    const double kda = m.deaths == 0 ? double(m.kills + m.assists) : double(m.kills + m.assists) / double(m.deaths);
    OrderedJsonObject data;
    data.insert(QStringLiteral("hero_id"), m.heroId);
    data.insert(QStringLiteral("result"), m.result);
    data.insert(QStringLiteral("duration_seconds"), m.durationSeconds);
    data.insert(QStringLiteral("role"), m.role);
    data.insert(QStringLiteral("xpm"), m.xpm);
    data.insert(QStringLiteral("net_worth"), m.netWorth);
    data.insert(QStringLiteral("last_hits"), m.lastHits);
    data.insert(QStringLiteral("denies"), m.denies);
    data.insert(QStringLiteral("kills"), m.kills);
    data.insert(QStringLiteral("deaths"), m.deaths);
    data.insert(QStringLiteral("assists"), m.assists);
    data.insert(QStringLiteral("kda"), JsonDecimal::shortest(kda));
    data.insert(QStringLiteral("kill_participant"), JsonDecimal::shortest(m.killParticipant));
    data.insert(QStringLiteral("death_participant"), JsonDecimal::shortest(m.deathParticipant));
    return data;
}

OrderedJsonObject sessionBenchmarks(const std::optional<BenchmarGCSModel> &b)
{
    OrderedJsonObject json;
    // A match without benchmarks gets an empty object, so the member is still present in the
    // request.
    if (!b)
        return json;
    json.insert(QStringLiteral("xpm"), JsonDecimal::shortest(b->xpPerMin));
    json.insert(QStringLiteral("net_worth"), JsonDecimal::shortest(b->netWorth));
    json.insert(QStringLiteral("last_hits"), JsonDecimal::shortest(b->lastHits));
    json.insert(QStringLiteral("denies"), JsonDecimal::shortest(b->denies));
    json.insert(QStringLiteral("kills"), JsonDecimal::shortest(b->kills));
    json.insert(QStringLiteral("deaths"), JsonDecimal::shortest(b->deaths));
    json.insert(QStringLiteral("assists"), JsonDecimal::shortest(b->assists));
    json.insert(QStringLiteral("kill_participation"), JsonDecimal::shortest(b->killParticipation));
    json.insert(QStringLiteral("death_participation"), JsonDecimal::shortest(b->deathParticipation));
    return json;
}

} // namespace

// An empty hook is replaced here, so there is a callable one in its place; with no SentryService
// behind it, the replacement writes only a debug line. The static data and the reporter are kept
// by address.
GoalSettingsRemoteDatasourceImpl::GoalSettingsRemoteDatasourceImpl(
    BackendHttpClient metaClient, BackendHttpClient goalSettingClient, BackendHttpClient sessionSummaryClient,
    BackendHttpClient benchmarkClient, StaticSharedData &staticData, NetworkFailureReporter &reporter,
    StaticFallback staticFallback)
    : m_shared(std::make_shared<Shared>(
          Shared{std::move(metaClient), std::move(goalSettingClient), std::move(sessionSummaryClient),
                 std::move(benchmarkClient), &staticData, &reporter,
                 staticFallback ? std::move(staticFallback) : breadcrumbsTo(nullptr)}))
{
}

std::unique_ptr<GoalSettingsRemoteDatasourceImpl>
GoalSettingsRemoteDatasourceImpl::create(const NetworkSinks &sinks, const QString &sessionToken,
                                         StaticSharedData &staticData, NetworkFailureReporter &reporter,
                                         StaticFallback staticFallback)
{
    // The four clients have the same type, so the compiler would not notice a swap: the order must
    // stay meta, goal setting, session summary, benchmark.
    return std::make_unique<GoalSettingsRemoteDatasourceImpl>(
        BackendHttpClient::goalSettingsApi(sinks, sessionToken),
        BackendHttpClient::goalSettingServiceApi(sinks, sessionToken),
        BackendHttpClient::llmApi(sinks, sessionToken),
        BackendHttpClient::benchmarkApiV2(sinks, sessionToken), staticData, reporter,
        std::move(staticFallback));
}

GoalSettingsRemoteDatasourceImpl::StaticFallback
GoalSettingsRemoteDatasourceImpl::breadcrumbsTo(SentryService *sentry)
{
    // Holds `sentry` as a plain pointer, so a non-null one must live as long as the hook.
    return [sentry](const QString &dataset, const std::exception_ptr &error) {
        goalsDebugLine(
            QStringLiteral("[static-data] %1 fell back to the function: %2").arg(dataset, errorText(error)));
        try {
            if (sentry)
                sentry->breadcrumb(
                    QStringLiteral("Static data fallback: ") + dataset, QStringLiteral("static-data"),
                    {{QStringLiteral("what"), dataset}, {QStringLiteral("error"), errorTypeName(error)}});
        } catch (...) {
        }
    };
}

// A missing rank counts as 0, and values below 10 become 30: none, 0 and 9 give 30, while 10 stays
// 10.
int GoalSettingsRemoteDatasourceImpl::effectiveRank(std::optional<int> playerRank)
{
    const int rank = playerRank.value_or(0);
    return rank < 10 ? 30 : rank;
}

// Shared by the meta and the areas requests, so both use the texts about player stats; `endpoint`
// tells them apart.
std::exception_ptr GoalSettingsRemoteDatasourceImpl::handleHttpError(NetworkFailureReporter &reporter,
                                                                  const TransportError &error,
                                                                  const QString &endpoint)
{
    return playerRequestException(reporter, error, endpoint, QStringLiteral("Goal Settings"),
                                  QStringLiteral("Request timeout while fetching player stats"),
                                  QStringLiteral("Failed to fetch player stats"));
}

void GoalSettingsRemoteDatasourceImpl::fetchMetaData(bool noCoach, std::optional<int> playerRank,
                                                     const QString &selectedRole, QObject *context,
                                                     Done<MetaDataModel> done)
{
    QObject *ctx = anchor(context);
    if (!isMetaRole(selectedRole)) {
        queueLater(ctx, [done] {
            done({}, std::make_exception_ptr(ValidationException(QStringLiteral("Unknown role"),
                                                                 QStringLiteral("INVALID_ROLE"))));
        });
        return;
    }
    // Worked out once, so the static lookup and the backend request ask for the same rank.
    const int rank = effectiveRank(playerRank);
    std::shared_ptr<const Shared> s = m_shared;
    s->staticData->meta(rank, selectedRole, ctx, [s, rank, noCoach, selectedRole, ctx, done](const auto &fromStatic) {
        // A static answer is final. Only an error leads on to the backend, and the hook is told
        // before that request goes out.
        if (fromStatic.isOk())
            return done(fromStatic.value(), nullptr);
        runFallback(*s, QStringLiteral("meta"), fromStatic.error());
        // `noCoach` reaches only this request; the static lookup takes just the rank and the role.
        const QueryParameters query{{QStringLiteral("selected_role"), selectedRole},
                                    {QStringLiteral("no_coach"), noCoach ? QStringLiteral("true") : QStringLiteral("false")},
                                    {QStringLiteral("player_rank"), QString::number(rank)}};
        s->meta.get(
            kMetaEndpoint, ctx,
            [s, done](const HttpResult &result) {
                if (!result.isOk())
                    return done({}, handleHttpError(*s->reporter, result.error(), kMetaEndpoint));
                readResponse<MetaDataModel>(result.response(),
                                            QStringLiteral("GoalSettingsRemoteDatasource.fetchMetaData"), readMeta, done);
            },
            query);
    });
}

void GoalSettingsRemoteDatasourceImpl::fetchAreasToFocus(const QStringList &roles, const QString &steamId,
                                                         QObject *context, Done<AreasToFocusResponse> done)
{
    QObject *ctx = anchor(context);
    // Captures by reference because it is used only during this call. The queued inner lambda
    // copies `done` and `message`, since it runs after the method has returned.
    const auto refuse = [&](const QString &message) {
        queueLater(ctx, [done, message] {
            done({}, std::make_exception_ptr(ValidationException(message, QStringLiteral("INVALID_ROLES"))));
        });
    };
    if (roles.isEmpty())
        return refuse(QStringLiteral("At least one role is required"));
    // One unknown role refuses the whole request, so a list is never sent in part.
    for (const QString &role : roles) {
        if (!isRoleKey(role))
            return refuse(QStringLiteral("Unknown role"));
    }

    QueryParameters query{{QStringLiteral("steam_id"), steamId}};
    // Repeats the parameter for each role: roles a and b give roles=a&roles=b, in the caller's
    // order and with duplicates kept.
    for (const QString &role : roles)
        query.append({QStringLiteral("roles"), role});
    std::shared_ptr<const Shared> s = m_shared;
    auto send = std::make_shared<std::function<void(bool)>>();
    // A weak self-reference: the pending request or timer holds the only strong one.
    *send = [s, query, ctx, done, weakSend = std::weak_ptr(send)](bool retried) {
        // Succeeds because whoever makes the call holds a strong pointer: the local `send` on the
        // first run, the timer's `self` on the second. The copy then moves into the request's
        // callback and keeps the function alive until the answer. A function that held itself
        // strongly would form a cycle that is never freed.
        auto self = weakSend.lock();
        s->goalSetting.post(
            kAreasEndpoint, QJsonValue(QString()), ctx,
            [s, ctx, done, retried, self](const HttpResult &result) {
                if (!result.isOk()) {
                    const std::optional<int> status = result.error().statusCode();
                    // Allows one retry, and only for 401 and 503. The first such failure leaves
                    // just a debug line; on the second run the same status goes through
                    // handleHttpError() like the rest.
                    if (!retried && (status == 401 || status == 503)) {
                        goalsDebugLine(QStringLiteral("[AreasToFocus] %1 from goal-setting — retrying once in %2ms")
                                      .arg(*status)
                                      .arg(kAreasRetryDelay.count()));
                        Timer::singleShot(kAreasRetryDelay, ctx, [self] { (*self)(true); });
                        return;
                    }
                    return done({}, handleHttpError(*s->reporter, result.error(), kAreasEndpoint));
                }
                readResponse<AreasToFocusResponse>(
                    result.response(), QStringLiteral("GoalSettingsRemoteDatasource.fetchAreasToFocus"), readAreas, done);
            },
            query);
    };
    (*send)(false);
}

QByteArray GoalSettingsRemoteDatasourceImpl::sessionSummaryBody(const QList<std::optional<BenchmarGCSModel>> &benchmarks,
                                                                const QList<MatchEndModel> &matches)
{
    // Benchmarks belong to matches by index, so a shorter list would leave matches without a
    // partner and is refused. Extra entries are ignored: with 3 benchmarks and 2 matches the third
    // is not sent.
    if (benchmarks.size() < matches.size())
        throw std::out_of_range("fewer benchmarks than matches");
    OrderedJsonArray body;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        OrderedJsonObject match;
        match.insert(QStringLiteral("match_id"), matches.at(i).matchId);
        match.insert(QStringLiteral("session_data"), sessionDataJson(matches.at(i)));
        match.insert(QStringLiteral("session_benchmarks"), sessionBenchmarks(benchmarks.at(i)));
        body.append(match);
    }
    return body.toJson();
}

void GoalSettingsRemoteDatasourceImpl::analyzeSession(const QList<std::optional<BenchmarGCSModel>> &benchmarks,
                                                      const QList<MatchEndModel> &matches, QObject *context,
                                                      Maybe<SessionAnalyticsModel> done)
{
    QObject *ctx = anchor(context);
    // To the caller a refusal looks the same as a failed analysis, an empty optional; the reason
    // appears only in the log.
    const auto none = [&] { queueLater(ctx, [done] { done(std::nullopt); }); };
    if (matches.isEmpty()) {
        goalsDebugLine(QStringLiteral("[Analytics] No matches to analyze"));
        return none();
    }
    if (matches.size() > kMaxMatches) {
        goalsDebugLine(QStringLiteral("[Analytics]  Too many matches (max 20)"));
        return none();
    }
    const QString errorContext = QStringLiteral("GoalSettingsRemoteDatasource.analyzeSession");
    QByteArray body;
    // sessionSummaryBody() throws when there are fewer benchmarks than matches; caught here, it
    // reaches the caller as none.
    try {
        body = sessionSummaryBody(benchmarks, matches);
    } catch (const std::exception &e) {
        ErrorLogger::logError(e, errorContext);
        return none();
    }
    const QString rule = QStringLiteral("[Analytics] ") + QString(38, QChar(0x2550));
    goalsDebugLine(rule);
    goalsDebugLine(QStringLiteral("[Analytics] Submitting %1 match(es) for analysis...").arg(matches.size()));
    goalsDebugLine(QStringLiteral("[Analytics] Full request payload:"));
    goalsDebugLine(QStringLiteral("[Analytics] ") + QString::fromUtf8(body));
    goalsDebugLine(rule);

    std::shared_ptr<const Shared> s = m_shared;
    // Posted as ready-made text, because a QJsonObject would sort the members by name and lose the
    // order they were inserted in.
    s->sessionSummary.post(kSummaryEndpoint, QJsonValue(QString::fromUtf8(body)), ctx,
                           [s, ctx, done, errorContext](const HttpResult &result) {
                               if (!result.isOk()) {
                                   logError(result.error().toString(), errorContext);
                                   return done(std::nullopt);
                               }
                               const ApiResponse &response = result.response();
                               goalsDebugLine(QStringLiteral("[Analytics] Submit response status: %1").arg(response.status()));
                               goalsDebugLine(QStringLiteral("[Analytics] Submit response body: ") + jsonValueText(response.data));
                               // Only 202 means that the task was taken on; even a 200 counts as a
                               // failed submission here.
                               if (response.status() != 202) {
                                   goalsDebugLine(QStringLiteral("[Analytics] Submit failed: %1").arg(response.status()));
                                   return done(std::nullopt);
                               }
                               // toObject() gives an empty object for any other type, so the id
                               // can be read before the shape is tested.
                               const QString taskId =
                                   strict::textForm(response.data.toObject().value(QStringLiteral("task_id")));
                               if (!response.data.isObject() || taskId.isEmpty()) {
                                   logError(QStringLiteral("task_id missing or wrong type in 202 response"),
                                            QStringLiteral("analyzeSession.submit body_type=") + typeName(response.data));
                                   return done(std::nullopt);
                               }
                               goalsDebugLine(QStringLiteral("[Analytics] Task submitted: ") + taskId);
                               // From here the poll carries `done` and calls it when the polling
                               // ends, unless the context goes first.
                               pollForResult(std::make_shared<Poll>(Poll{s, taskId, ctx, done}), 1);
                           });
}

void GoalSettingsRemoteDatasourceImpl::fetchBenchmarkDataV2(qint64 durationSeconds, qint64 heroId,
                                                            const QString &rankName, const QString &role,
                                                            QObject *context, Maybe<BenchmarGCSModel> done)
{
    QObject *ctx = anchor(context);
    const QString rank = benchmarkPart(rankName);
    const QString roleKey = benchmarkPart(role);
    // The checks use the normalised rank and role, since these become path segments; the static
    // data is given the caller's own texts.
    if (heroId <= 0 || !isBenchmarkRank(rank) || !isRoleKey(roleKey)) {
        goalsDebugLine(QStringLiteral("Benchmark v2 refused: unknown hero, rank or role"));
        queueLater(ctx, [done] { done(std::nullopt); });
        return;
    }
    std::shared_ptr<const Shared> s = m_shared;
    s->staticData->benchmark(
        durationSeconds, heroId, rankName, role, ctx,
        [=](const StaticDataResult<std::optional<BenchmarGCSModel>> &fromStatic) {
            // A static answer without a value is an answer too: it goes to the caller as none and
            // the backend is not asked.
            if (fromStatic.isOk())
                return done(fromStatic.value());
            runFallback(*s, QStringLiteral("benchmark"), fromStatic.error());
            QString path;
            try {
                path = ApiPath().segment(QString::number(heroId)).segment(rank).segment(roleKey).toString();
            } catch (const std::exception &e) {
                goalsDebugLine(QStringLiteral("Error fetching benchmark v2: ") + errorText(e));
                return done(std::nullopt);
            }
            goalsDebugLine(QStringLiteral("Fetching benchmark v2: %1?duration_seconds=%2").arg(path).arg(durationSeconds));
            s->benchmark.get(
                path, ctx,
                [=](const HttpResult &result) {
                    // The status is taken from either side, as a 404 may come as an error or as a
                    // response; the tests below then serve both. No status at all means that no
                    // HTTP answer is known.
                    const std::optional<int> status =
                        result.isOk() ? result.response().statusCode : result.error().statusCode();
                    if (status == 404) {
                        goalsDebugLine(QStringLiteral("Benchmark v2 not found for hero %1, rank %2, role %3")
                                      .arg(heroId)
                                      .arg(rankName, role));
                        return done(std::nullopt);
                    }
                    if (!status) {
                        goalsDebugLine(QStringLiteral("Error fetching benchmark v2: ") +
                                  (result.isOk() ? QStringLiteral("no status") : result.error().toString()));
                        return done(std::nullopt);
                    }
                    if (*status != 200) {
                        goalsDebugLine(QStringLiteral("Benchmark v2 failed: %1").arg(*status));
                        return done(std::nullopt);
                    }
                    // Stays empty when reading throws, so the single done() below serves both
                    // outcomes.
                    std::optional<BenchmarGCSModel> model;
                    try {
                        if (!result.response().data.isObject())
                            throw JsonFormatError(QStringLiteral("benchmark is not an object"));
                        model = BenchmarGCSModel::fromJson(result.response().data.toObject());
                        goalsDebugLine(QStringLiteral("Benchmark v2 fetched for hero %1").arg(heroId));
                    } catch (const std::exception &e) {
                        goalsDebugLine(QStringLiteral("Error fetching benchmark v2: ") + errorText(e));
                    }
                    done(model);
                },
                {{QStringLiteral("duration_seconds"), QString::number(durationSeconds)}});
        });
}

} // namespace kestrevan
