/*
 * Fetches one player's mini-goals document and settles each outcome as a document or none.
 * fetchMiniGoals checks the id, sends the GET and sorts the answer; readDocument then decides
 * whether a 200 object is a document before decoding it. Failed requests and decoding errors go to
 * the console and, if there is one, the error sink, while an answer of the wrong kind is only
 * logged.
 */
#include "data/datasources/remote/mini_goals_remote_datasource.h"

#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/network/api_path.h"
#include "core/network/http_call.h"
#include "core/utils/json_readers.h"
#include "core/utils/ordered_json.h"

#include <QCoreApplication>
#include <QDebug>

namespace kestrevan {

namespace {

void miniGoalsLog(const QString &line)
{
    qDebug().noquote() << QStringLiteral("[MiniGoals] ") + line;
}

// The document in a 200 body, or none (logged) when the body is not one.
std::optional<MiniGoalsDocument> readDocument(const ApiResponse &response)
{
    const QJsonObject body = response.data.toObject();
    // Both keys are tested before decoding, so an object such as {"message": "x"} gives none and a
    // log line; an exception from fromJson goes up to the caller instead.
    if (body.contains(QStringLiteral("schema_version")) && body.value(QStringLiteral("roles")).isObject())
        return MiniGoalsDocument::fromJson(body, JsonOrderIndex::fromJson(response.rawBody));
    const QStringList keys =
        jsonObjectKeysInOrder(response.rawBody).mid(0, MiniGoalsRemoteDataSourceImpl::kLoggedKeys);
    miniGoalsLog(QStringLiteral("200 but not a mini-goals document (keys=[%1]) — treating as unavailable")
                     .arg(keys.join(QStringLiteral(", "))));
    return std::nullopt;
}

} // namespace

void MiniGoalsRemoteDataSourceImpl::fetchMiniGoals(const QString &steamId, QObject *context, Done done)
{
    QObject *ctx = context ? context : QCoreApplication::instance();
    if (!ApiPath::isDigits(steamId)) {
        miniGoalsLog(QStringLiteral("Skipping fetch — invalid steamId \"%1\"").arg(steamId));
        // Queued so that a refusal also arrives after this method has returned, as an answer
        // would.
        QMetaObject::invokeMethod(ctx, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    const QString path = ApiPath(QStringLiteral("player")).steamId(steamId).add(QStringLiteral("minigoals")).toString();
    // Copied so that the callback captures the pointer and not `this`; the sink must still exist
    // when the answer comes.
    ErrorSink *errors = m_errors;
    m_client.get(path, ctx, [done, errors](const HttpResult &result) {
        if (!result.isOk()) {
            const TransportError &error = result.error();
            miniGoalsLog(QStringLiteral("Fetch failed: ") + error.message);
            if (errors)
                errors->recordError(error.toString(), currentStackTrace(), kFetchFailed);
            return done(std::nullopt);
        }
        const ApiResponse &response = result.response();
        if (response.status() != 200 || !response.data.isObject()) {
            miniGoalsLog(QStringLiteral("Unexpected response: status=%1 type=%2")
                             .arg(response.status())
                             .arg(jsonTypeName(response.data)));
            return done(std::nullopt);
        }
        // Stays empty if decoding throws. `done` is called outside the try, so an exception of its
        // own is not reported as a parse failure.
        std::optional<MiniGoalsDocument> document;
        try {
            document = readDocument(response);
        } catch (...) {
            const QString error = errorText(std::current_exception());
            miniGoalsLog(QStringLiteral("Unexpected failure: ") + error);
            if (errors)
                errors->recordError(error, currentStackTrace(), kParseFailed);
        }
        done(document);
    });
}

} // namespace kestrevan
