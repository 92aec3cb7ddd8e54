/*
 * Fetches one match's analysis and sorts the answer into a record, "nothing yet" (neither record
 * nor error) or an exception. fetchMatchAnalysis refuses bad ids without sending, then its
 * callback splits on the result: a 200 object and a 404 or 410 body marked "failed" are both
 * decoded on a worker, and other failures go through _handleHttpError. The callbacks hold copies
 * or pointers rather than the data source itself, so a request in flight needs only the reporter
 * to stay alive.
 */
#include "data/datasources/remote/pga_remote_datasource.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/network/api_path.h"
#include "core/network/http_call.h"
#include "core/network/network_failure_reporter.h"
#include "core/services/performance/normalize_route.h"
#include "core/utils/future_result.h"
#include "core/utils/json_readers.h"
#include "core/utils/secret_redactor.h"

#include <QCoreApplication>
#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrevan {

namespace {

const QString kPgaFetchContext = QStringLiteral("PGARemoteDataSource.fetchMatchAnalysis");

// A record read on a worker, or what stopped it.
struct PgaBodyRead {
    // One of the two is set: `record` after a good read, `error` after a throw.
    std::optional<PGADetailsModel> record;
    std::exception_ptr error;
};

// Runs on a worker thread, so an exception is caught and carried back as a value for the receiving
// callback to log in its own way.
PgaBodyRead readPgaBody(const PGADetailsCodec &codec, const QJsonObject &body, const QByteArray &rawBody)
{
    try {
        return {codec.read(body, JsonOrderIndex::fromJson(rawBody)), {}};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

// Reads `body` on a worker and hands the outcome to `done` on `context`'s thread.
void readPgaBodyOnWorker(const PGADetailsCodec &codec, const ApiResponse &response, QObject *context,
                         std::function<void(const PgaBodyRead &)> done)
{
    // QtConcurrent::run copies its arguments, so the worker does not depend on `response`, which
    // is gone once the HTTP callback returns.
    onFutureResult(QtConcurrent::run(readPgaBody, codec, response.data.toObject(), response.rawBody), context,
                   std::move(done));
}

// An id as console lines and reports quote it: outside text, so redacted.
QString quotedPgaId(const QString &id)
{
    return u'"' + SecretRedactor::redact(id) + u'"';
}

// The whole line is redacted here, so callers may pass text they have not redacted themselves.
void pgaConsole(const QString &line)
{
    qDebug().noquote() << QStringLiteral("[PGA] ") + SecretRedactor::redact(line);
}

// "[status, summary]": the body's keys in the order they were sent.
QString pgaBodyKeys(const ApiResponse &response)
{
    // Read from the raw bytes because QJsonObject keeps its keys sorted. The parsed object is used
    // only when the raw bytes yield no keys.
    QStringList keys = jsonObjectKeysInOrder(response.rawBody);
    if (keys.isEmpty())
        keys = response.data.toObject().keys();
    return u'[' + keys.join(QStringLiteral(", ")) + u']';
}

// Ends a fetch that was never sent. The call is queued, so `done` does not run inside
// fetchMatchAnalysis; an empty `error` means "nothing yet" to the caller.
void deliverPgaLater(QObject *context, PGARemoteDataSource::Done done, std::exception_ptr error)
{
    QMetaObject::invokeMethod(
        context, [done = std::move(done), error] { done(std::nullopt, error); }, Qt::QueuedConnection);
}

} // namespace

std::exception_ptr PGARemoteDataSourceImpl::_handleHttpError(NetworkFailureReporter &reporter,
                                                             const TransportError &error,
                                                             const QString &stackTrace, const QString &path)
{
    // Reported before the mapping, so time-outs and lost connections are reported too, not just
    // server errors.
    reporter.reportNetworkFailure(error, stackTrace, path, kSource);
    if (error.isTimeout())
        return std::make_exception_ptr(
            TimeoutException(QStringLiteral("Connection timed out while fetching match analysis")));
    if (error.kind == TransportErrorKind::ConnectionError)
        return std::make_exception_ptr(NetworkException(
            QStringLiteral("Unable to reach the server. Please check your connection."), QStringLiteral("NO_CONNECTION")));
    const std::optional<int> status = error.statusCode();
    // The status becomes the exception's code: a 503 with an empty transport message gives "Failed
    // to fetch post-game analysis" with code "503". Without a status there is no code.
    return std::make_exception_ptr(ServerException(
        error.message.isEmpty() ? QStringLiteral("Failed to fetch post-game analysis") : error.message,
        status ? std::optional<QString>(QString::number(*status)) : std::nullopt));
}

void PGARemoteDataSourceImpl::fetchMatchAnalysis(const QString &matchId, const QString &steamId,
                                                 QObject *context, Done done)
{
    QObject *ctx = context ? context : QCoreApplication::instance();
    if (!ApiPath::isDigits(matchId)) {
        // Never a request for an id that could name another resource.
        if (m_errors)
            m_errors->recordError(QStringLiteral("Aborted PGA fetch: invalid matchId=") + quotedPgaId(matchId),
                                  currentStackTrace(), kInvalidMatchIdReason);
        pgaConsole(QStringLiteral("Skipping fetch — invalid matchId ") + quotedPgaId(matchId));
        // Ends with neither record nor error, so the caller cannot tell a refused match id from an
        // analysis that is not ready.
        return deliverPgaLater(ctx, std::move(done), {});
    }
    QString path;
    // Building the path throws for a Steam id that is not all digits. Unlike a bad match id, that
    // reaches the caller as an error.
    try {
        path = ApiPath(QStringLiteral("player"))
                   .steamId(steamId)
                   .add(QStringLiteral("pga"))
                   .matchId(matchId)
                   .toString();
    } catch (...) {
        return deliverPgaLater(ctx, std::move(done), std::current_exception());
    }
    pgaConsole(QStringLiteral("Fetching PGA for match ") + matchId);

    // The route is worked out now and used for failure reports in place of the path, which holds
    // both ids.
    m_client.get(path, ctx, [reporter = &m_reporter, codec = m_codec, route = normalizeRoute(path), matchId, ctx,
                             done](const HttpResult &result) {
        if (result.isOk()) {
            const ApiResponse &response = result.response();
            if (response.status() != 200)
                return done(std::nullopt, {});
            // A 200 must carry an object. No body and a body of another type get separate codes,
            // so the caller can tell them apart.
            if (response.data.isNull() || response.data.isUndefined())
                return done(std::nullopt, std::make_exception_ptr(ServerException(
                                              QStringLiteral("Empty analysis data received"), QStringLiteral("EMPTY_RESPONSE"))));
            if (!response.data.isObject())
                return done(std::nullopt,
                            std::make_exception_ptr(ServerException(
                                QStringLiteral("Expected JSON object, got ") + jsonTypeName(response.data),
                                QStringLiteral("BAD_RESPONSE_SHAPE"))));
            pgaConsole(QStringLiteral("PGA data received for match ") + matchId);
            return readPgaBodyOnWorker(codec, response, ctx, [done](const PgaBodyRead &read) {
                if (read.record)
                    return done(read.record, {});
                // A 200 that cannot be decoded is an error for the caller; the original exception
                // is logged and only its text travels on, inside a ServerException.
                ErrorLogger::logError(read.error, kPgaFetchContext, currentStackTrace());
                done(std::nullopt, std::make_exception_ptr(ServerException(
                                       QStringLiteral("Unexpected error occurred: ") + errorText(read.error),
                                       QStringLiteral("UNKNOWN"))));
            });
        }

        const TransportError &error = result.error();
        // 0 stands for "no status" and matches neither 404 nor 410, so a time-out or lost
        // connection takes the error branch below.
        const int status = error.statusCode().value_or(0);
        if (!error.response || (status != 404 && status != 410))
            return done(std::nullopt, _handleHttpError(*reporter, error, currentStackTrace(), route));

        // Not ready yet, or the backend gave up: the body says which.
        pgaConsole(QStringLiteral("PGA unavailable for match %1 (status %2)").arg(matchId).arg(status));
        const ApiResponse &response = *error.response;
        const QJsonValue failedStatus = response.data.toObject().value(QLatin1String("status"));
        // Only an object whose "status" is the string "failed" is decoded as a record. Any other
        // 404 or 410 body, such as {"status": "pending"}, means "nothing yet" and is no error.
        if (!response.data.isObject() || !failedStatus.isString() || failedStatus.toString() != u"failed")
            return done(std::nullopt, {});
        // The keys are collected now because `response` refers into the result, which the later
        // worker callback cannot rely on.
        readPgaBodyOnWorker(codec, response, ctx, [done, matchId, keys = pgaBodyKeys(response)](const PgaBodyRead &read) {
            if (read.record)
                return done(read.record, {});
            ErrorLogger::logError(read.error,
                                  QStringLiteral("PGARemoteDataSource.parse410Body — match_id=") + matchId +
                                      QStringLiteral(", body_keys=") + keys,
                                  currentStackTrace());
            // An unreadable "failed" body is logged but delivered as "nothing yet", where an
            // unreadable 200 gives an exception.
            done(std::nullopt, {});
        });
    });
}

} // namespace kestrevan
