/*
 * Asks the backend whether a match has a lane lesson, and asks it to make one. Both calls build a
 * path from the two ids, answer through the event loop without sending when an id is refused, and
 * otherwise turn the HTTP result into a plain result struct. The free functions sort transport
 * results and catch exceptions, while the static decoders `decodeAvailability` and `decodeRequest`
 * read the JSON. Failures therefore reach the caller as an availability, not as an exception. The
 * client and the breadcrumb hook sit in one shared block, which an availability fetch holds until
 * it is answered.
 */
#include "data/datasources/remote/lessons_remote_datasource.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_text.h"
#include "core/network/api_path.h"
#include "core/network/request_options.h"
#include "data/models/strict_json.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace kestrevan {

// Held through a shared pointer so that a pending availability callback can still log after the
// datasource itself is gone.
struct LessonsRemoteDataSourceImpl::Shared {
    BackendHttpClient client;
    Breadcrumb breadcrumb;

    void log(const QString &message) const
    {
        if (breadcrumb)
            breadcrumb(message);
    }
};

namespace {

// "/player/<Steam id>/pga/<match id>/<tail>"; throws ValidationException for an id that is not all digits.
QString lessonPath(const QString &steamId, const QString &matchId, const QString &tail)
{
    return ApiPath(QStringLiteral("player")).steamId(steamId).add(QStringLiteral("pga")).matchId(matchId).add(tail)
        .toString();
}

// Runs `fn` on `context`'s thread on a later turn of the event loop, as a sent request would answer.
void deliverLessonAnswer(QObject *context, std::function<void()> fn)
{
    // Queuing lets the caller return before its callback runs, and Qt drops the queued call if
    // `context` is destroyed first.
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

// An optional text key: absent and null give none, anything else its text form.
std::optional<QString> optionalLessonText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return strict::textForm(value);
}

// Lets callers look up keys without checking the type first: each lookup in the empty object is
// simply undefined.
QJsonObject lessonObjectOrEmpty(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

// A figure missing from the reply stays none and is not turned into 0, so an unknown quota can be
// told from an unused one. `period` is passed on only by `decodeAvailability`.
struct LessonQuota {
    std::optional<qint64> used;
    std::optional<qint64> limit;
    std::optional<QString> period;
};

// "requests", ignored unless it is an object.
LessonQuota readLessonQuota(const QJsonObject &json)
{
    const QJsonObject requests = lessonObjectOrEmpty(json.value(QStringLiteral("requests")));
    return {strict::optionalTruncatedInt(requests, QStringLiteral("used")),
            strict::optionalTruncatedInt(requests, QStringLiteral("limit")),
            optionalLessonText(requests, QStringLiteral("period"))};
}

LessonFetchResult lessonFetchOf(LessonAvailability availability)
{
    LessonFetchResult result;
    result.availability = availability;
    return result;
}

LessonRequestResult refusedLessonRequest(LessonAvailability availability, const QString &message)
{
    return {false, availability, message, std::nullopt, std::nullopt};
}

// A complete review wins, then the status text in the body. Of the errors, 410 and 404 are real
// answers about the lesson; the others are logged and end as Unreachable.
LessonFetchResult lessonAvailabilityFrom(const LessonsRemoteDataSourceImpl::Shared &s, const QString &matchId,
                                   const HttpResult &result)
{
    // Decoding runs inside the try so that an exception becomes Unreachable and `done` is still
    // called.
    try {
        if (result.isOk()) {
            const QJsonValue body = result.response().data;
            if (!body.isObject())
                return lessonFetchOf(LessonAvailability::None);
            // Tried before the status text: a body that gives no review, or an incomplete one,
            // falls through to `decodeAvailability`.
            if (auto review = LessonReviewModel::fromJson(body.toObject()); review && review->isComplete()) {
                LessonFetchResult ready = lessonFetchOf(LessonAvailability::Ready);
                ready.review = std::move(*review);
                return ready;
            }
            return LessonsRemoteDataSourceImpl::decodeAvailability(body);
        }
        const TransportError &error = result.error();
        const std::optional<int> status = error.statusCode();
        // The body is still decoded for its message. Expired is only the fallback, so a recognised
        // status in the body takes precedence over the code.
        if (status == 410)
            return LessonsRemoteDataSourceImpl::decodeAvailability(error.response->data, LessonAvailability::Expired);
        if (status == 404)
            return lessonFetchOf(LessonAvailability::None);
        s.log(QStringLiteral("lessons: availability fetch failed for ") + matchId + QStringLiteral(" (code ")
              + (status ? QString::number(*status) : QStringLiteral("null")) + QStringLiteral("): ") + error.message);
    } catch (...) {
        s.log(QStringLiteral("lessons: unexpected availability error for ") + matchId + QStringLiteral(": ")
              + errorText(std::current_exception()));
    }
    return lessonFetchOf(LessonAvailability::Unreachable);
}

// Error replies that carry a response go through the same decoder as successes, because codes such
// as 429 or 409 have a meaning of their own here. Without a response there is no code to judge,
// and the lesson stays Requestable.
LessonRequestResult lessonRequestFrom(const HttpResult &result)
{
    try {
        if (result.isOk())
            return LessonsRemoteDataSourceImpl::decodeRequest(result.response().statusCode, result.response().data);
        const TransportError &error = result.error();
        if (!error.response)
            return refusedLessonRequest(LessonAvailability::Requestable, LessonsRemoteDataSourceImpl::kNotReachable);
        return LessonsRemoteDataSourceImpl::decodeRequest(error.response->statusCode, error.response->data);
    } catch (...) {
        return refusedLessonRequest(LessonAvailability::Requestable, LessonsRemoteDataSourceImpl::kSomethingWentWrong);
    }
}

} // namespace

LessonsRemoteDataSourceImpl::LessonsRemoteDataSourceImpl(BackendHttpClient client, Breadcrumb breadcrumb)
    : m_shared(std::make_shared<Shared>(Shared{std::move(client), std::move(breadcrumb)}))
{
}

void LessonsRemoteDataSourceImpl::getLaneLessons(const QString &matchId, const QString &steamId, QObject *context,
                                                 FetchDone done)
{
    // Without a context the application object stands in, so the answer then arrives on its thread
    // and is not tied to the life of any caller.
    QObject *ctx = context ? context : QCoreApplication::instance();
    QString path;
    try {
        path = lessonPath(steamId, matchId, QStringLiteral("visualizations/lane_lessons"));
    } catch (const AppException &) {
        // An id that could change the path sends nothing: there is no lesson to offer for it.
        deliverLessonAnswer(ctx, [done] { done(lessonFetchOf(LessonAvailability::None)); });
        return;
    }
    // The callback captures this copy and not `this`, which keeps the breadcrumb hook valid until
    // the answer comes.
    std::shared_ptr<const Shared> s = m_shared;
    s->client.httpClient().get(path, ctx, [s, matchId, done](const HttpResult &result) {
        done(lessonAvailabilityFrom(*s, matchId, result));
    });
}

void LessonsRemoteDataSourceImpl::requestLaneLesson(const QString &matchId, const QString &steamId,
                                                    QObject *context, RequestDone done)
{
    QObject *ctx = context ? context : QCoreApplication::instance();
    QString path;
    try {
        path = lessonPath(steamId, matchId, QStringLiteral("lessons/request"));
    } catch (const AppException &) {
        deliverLessonAnswer(ctx, [done] { done(refusedLessonRequest(LessonAvailability::None, kNotEligible)); });
        return;
    }
    // For this endpoint a 429 is the monthly quota, not a throttle: pass it on at once.
    PerRequestOptions options;
    options.extra.insert(QString::fromLatin1(request_extra::kNoRetryOn429), true);
    const HttpClient &http = m_shared->client.httpClient();
    // Only `done` is captured, since `lessonRequestFrom` logs nothing and needs no shared state.
    http.send(http.compose("POST", path, {}, options), ctx,
              [done](const HttpResult &result) { done(lessonRequestFrom(result)); });
}

// The status text picks the availability, and only the fields belonging to that state are filled:
// quota for requestable, stage for generating. The message is kept in every state, but a body that
// is not an object gives the bare fallback.
LessonFetchResult LessonsRemoteDataSourceImpl::decodeAvailability(const QJsonValue &body, LessonAvailability fallback)
{
    if (!body.isObject())
        return lessonFetchOf(fallback);
    const QJsonObject json = body.toObject();
    const LessonQuota quota = readLessonQuota(json);
    const std::optional<QString> message = optionalLessonText(json, QStringLiteral("message"));
    const std::optional<qint64> stageIndex = strict::optionalTruncatedInt(json, QStringLiteral("stage_index"));
    const std::optional<qint64> stageTotal = strict::optionalTruncatedInt(json, QStringLiteral("stage_total"));
    const QString status = strict::textForm(json.value(QStringLiteral("status")));

    LessonFetchResult result;
    result.message = message;
    if (status == QLatin1String("requestable")) {
        result.availability = LessonAvailability::Requestable;
        result.used = quota.used;
        result.limit = quota.limit;
        result.period = quota.period;
        // Only a JSON true counts; a missing key, 1 or the text "true" gives false.
        result.retryOfFailed = json.value(QStringLiteral("retry_of_failed")) == QJsonValue(true);
    } else if (status == QLatin1String("generating")) {
        result.availability = LessonAvailability::Generating;
        result.stageLabel = optionalLessonText(json, QStringLiteral("stage_label"));
        // An empty label is treated as absent, so a label that is set always has text.
        if (result.stageLabel && result.stageLabel->isEmpty())
            result.stageLabel.reset();
        result.stageIndex = stageIndex;
        result.stageTotal = stageTotal;
    } else if (status == QLatin1String("expired")) {
        result.availability = LessonAvailability::Expired;
    } else {
        // Any other status lands here, including "ready" when the body held no complete review.
        result.availability = fallback;
    }
    return result;
}

// The checks run in order and the first match decides. The server's own message, when present,
// replaces the built-in text of whichever branch is taken.
LessonRequestResult LessonsRemoteDataSourceImpl::decodeRequest(std::optional<int> statusCode, const QJsonValue &body)
{
    // With a body that is not an object, the status code alone decides and the built-in texts are
    // used.
    const QJsonObject json = lessonObjectOrEmpty(body);
    const LessonQuota quota = readLessonQuota(json);
    const std::optional<QString> message = optionalLessonText(json, QStringLiteral("message"));
    const QString status = strict::textForm(json.value(QStringLiteral("status")));
    const auto answer = [&](bool accepted, LessonAvailability availability, const std::optional<QString> &fallback,
                            bool withQuota) {
        LessonRequestResult result{accepted, availability, message ? message : fallback, std::nullopt, std::nullopt};
        if (withQuota) {
            result.used = quota.used;
            result.limit = quota.limit;
        }
        return result;
    };

    // -1 matches none of the codes below, so a missing code ends in the last return unless the
    // status text is "generating".
    const int code = statusCode.value_or(-1);
    // Either sign is enough: a 409 whose status is "generating" is accepted, because this test
    // comes before the refusals.
    if (code == 202 || status == QLatin1String("generating"))
        return answer(true, LessonAvailability::Generating, std::nullopt, true);
    // Both signs are needed here. A 200 with any status other than "ready" or "generating" falls
    // to the last return as a refusal.
    if (code == 200 && status == QLatin1String("ready"))
        return answer(true, LessonAvailability::Ready, std::nullopt, false);
    // The quota goes along with the refusal: "requests" of {"used": 5, "limit": 5} gives used 5
    // and limit 5. The lesson itself remains Requestable.
    if (code == 429)
        return answer(false, LessonAvailability::Requestable, kQuotaReached, true);
    if (code == 410)
        return answer(false, LessonAvailability::Expired, kTooOld, false);
    if (code == 409)
        return answer(false, LessonAvailability::None, kCarryOnly, false);
    if (code == 403)
        return answer(false, LessonAvailability::None, kOwnMatchesOnly, false);
    // A server failure says nothing about the match, so the lesson stays Requestable, unlike the
    // None given for 409, 403 and the codes left over, such as 404.
    if (code >= 500)
        return answer(false, LessonAvailability::Requestable, kServerBusy, false);
    return answer(false, LessonAvailability::None, kNotEligible, false);
}

} // namespace kestrevan
