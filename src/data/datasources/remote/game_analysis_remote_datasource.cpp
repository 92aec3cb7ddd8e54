/*
 * Fetches one page of match history and delivers either the parsed page or an exception.
 * fetchGameAnalysis() builds the path, sends the request and sorts the answer: transport errors go
 * to handleHttpError(), an empty body gets its own error, and any other body is read by
 * readHistoryPage(), on a worker when it is large. Both ways of reading end in the same onRead
 * callback. The callbacks hold the reporter and the error sink by pointer, so both must outlive
 * pending requests.
 */
#include "data/datasources/remote/game_analysis_remote_datasource.h"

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
#include "core/utils/json_errors.h"
#include "core/utils/json_readers.h"
#include "data/datasources/remote/player_request_error.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrevan {

namespace {

const QString kHistoryFetchContext = QStringLiteral("GameAnalysisRemoteDataSource.fetchGameAnalysis");

// The page read from an answer, or what stopped it.
struct HistoryRead {
    std::optional<GameAnalysisResponseModel> page;
    std::exception_ptr error;
};

// Returns the failure as a value instead of throwing, so the result has the same form whether it
// was read inline or came back from a worker thread.
HistoryRead readHistoryPage(const QJsonValue &data)
{
    try {
        if (!data.isObject())
            throw JsonTypeError(QStringLiteral("the history answer is a JSON %1, not an object")
                                    .arg(jsonTypeName(data)));
        return {GameAnalysisResponseModel::fromJson(data.toObject()), {}};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

} // namespace

std::exception_ptr GameAnalysisRemoteDataSourceImpl::handleHttpError(NetworkFailureReporter &reporter,
                                                                     const TransportError &error,
                                                                     const QString &endpoint)
{
    // 404 and 410 get a text of their own instead of the general failure message: 410 reads "Game
    // analysis unavailable (status 410)".
    const PlayerNotFound unavailable{
        {404, 410}, [](int status) { return QStringLiteral("Game analysis unavailable (status %1)").arg(status); }};
    return playerRequestException(reporter, error, endpoint, kSource,
                                  QStringLiteral("Request timeout while fetching game analysis"),
                                  QStringLiteral("Failed to fetch game analysis"), unavailable);
}

void GameAnalysisRemoteDataSourceImpl::fetchGameAnalysis(const QString &steamId, int pageSize, int offset,
                                                         QObject *context, Done done)
{
    QObject *ctx = context ? context : QCoreApplication::instance();
    QString path;
    try {
        // Only digits reach the URL, as one encoded segment.
        path = ApiPath(QStringLiteral("player")).steamId(steamId).add(QStringLiteral("history")).toString();
    } catch (...) {
        // Queued, so a refused id is also answered on a later turn, after this call has returned.
        QMetaObject::invokeMethod(
            ctx, [done, error = std::current_exception()] { done(std::nullopt, error); }, Qt::QueuedConnection);
        return;
    }
    const QString route = normalizeRoute(path);
    const QueryParameters query{{QStringLiteral("limit"), QString::number(pageSize)},
                                {QStringLiteral("offset"), QString::number(offset)}};

    // A body of the wrong shape is not the transport's fault: reported once, as unexpected.
    auto onRead = [errors = m_errors, route, done](const HistoryRead &read) {
        if (read.page)
            return done(read.page, {});
        // Taken where the failure is handled, so it does not show the place where the parsing
        // threw.
        const QString stack = currentStackTrace();
        if (errors) {
            // Set before recordError() so that the key is in place when the report is made.
            errors->setCustomKey(QStringLiteral("endpoint"), route);
            errors->recordError(errorText(read.error), stack,
                                QStringLiteral("Unexpected error - ") + kHistoryFetchContext);
        }
        ErrorLogger::logError(read.error, kHistoryFetchContext, stack);
        done(std::nullopt, std::make_exception_ptr(ServerException(
                               QStringLiteral("Unexpected error: ") + errorText(read.error), QStringLiteral("UNKNOWN"))));
    };
    QPointer<QObject> guard(ctx);
    m_client.get(
        path, ctx,
        [reporter = &m_reporter, route, done, onRead, guard](const HttpResult &result) {
            if (!result.isOk())
                return done(std::nullopt, handleHttpError(*reporter, result.error(), route));
            const ApiResponse &response = result.response();
            // Tested before readHistoryPage(), whose shape check would otherwise turn a missing
            // body into an "Unexpected error".
            if (response.data.isNull() || response.data.isUndefined())
                return done(std::nullopt,
                            std::make_exception_ptr(ServerException(QStringLiteral("Empty response from server"),
                                                                    QStringLiteral("EMPTY_RESPONSE"))));
            // The limit applies to the raw text: 102,399 bytes are still read here, 102,400 go to
            // a worker. With the context gone there is no object to deliver a worker's result to,
            // so the read stays inline.
            if (response.rawBody.size() < kWorkerReadBytes || !guard)
                return onRead(readHistoryPage(response.data));
            onFutureResult(QtConcurrent::run(readHistoryPage, response.data), guard.data(), onRead);
        },
        query);
}

} // namespace kestrevan
