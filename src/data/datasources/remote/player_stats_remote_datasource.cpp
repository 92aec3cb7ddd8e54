/*
 * Fetches a player's profile, retrying transient failures under one overall deadline.
 * fetchPlayerStats builds the path and hands it to a PlayerStatsFetch, which sends an attempt,
 * waits and sends again, or reads the body. Every ending of that object goes through finish, which
 * stops the timers, cancels a running call and delivers. The timers, the HTTP callback and the
 * worker's result can each arrive after the end, so their handlers rely on m_finished or on finish
 * having stopped them.
 */
#include "data/datasources/remote/player_stats_remote_datasource.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/network/api_path.h"
#include "core/network/http_call.h"
#include "core/network/network_failure_reporter.h"
#include "core/utils/future_result.h"
#include "core/utils/json_errors.h"
#include "core/utils/timer.h"
#include "data/datasources/remote/player_request_error.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrevan {

// Held by shared_ptr so that a fetch can outlive the data source that started it. The reporter,
// sink and clock are plain pointers and must outlive both; only the sink is tested for null.
struct PlayerStatsRemoteDataSourceImpl::Shared {
    BackendHttpClient client;
    NetworkFailureReporter *reporter;
    ErrorSink *errors;
    Clock *clock;
};

namespace {

using Impl = PlayerStatsRemoteDataSourceImpl;

const QString kFetchContext = QStringLiteral("PlayerStatsRemoteDataSource.fetchPlayerStats");

// The profile read from an answer, or what stopped it.
struct StatsRead {
    std::optional<PlayerStatsResponseModel> model;
    std::exception_ptr error;
};

// Runs on the context's thread or on a worker, depending on the body's size, so a failure is
// returned as a value in both cases.
StatsRead readStats(const QJsonValue &data, const QByteArray &rawBody)
{
    try {
        if (!data.isObject())
            throw JsonFormatError(QStringLiteral("the player stats answer is not a JSON object"));
        return {PlayerStatsResponseModel::fromJson(data.toObject(), JsonOrderIndex::fromJson(rawBody)), {}};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

// An empty object is not an empty body: {} goes on to the decoder.
bool isEmptyBody(const QJsonValue &data)
{
    return data.isUndefined() || data.isNull() || (data.isString() && data.toString().isEmpty());
}

// One fetch: its attempts, the waits between them and the overall deadline. A child of the
// caller's context, so nothing is delivered once that is gone; it ends exactly once.
class PlayerStatsFetch final : public QObject {
public:
    PlayerStatsFetch(std::shared_ptr<const Impl::Shared> shared, QString path, QueryParameters query,
                     Impl::Done done, QObject *context)
        : QObject(context), m_shared(std::move(shared)), m_path(std::move(path)), m_query(std::move(query)),
          m_done(std::move(done)), m_deadline(*m_shared->clock, this), m_wait(*m_shared->clock, this)
    {
        // Both timers fire once per start: the deadline once per fetch, the wait once before each
        // retry.
        m_deadline.setSingleShot(true);
        m_wait.setSingleShot(true);
        connect(&m_deadline, &Timer::timeout, this, [this] { onDeadline(); });
        connect(&m_wait, &Timer::timeout, this, [this] { send(); });
    }

    void start()
    {
        // Started before the first attempt and not restarted by retries, so it covers the
        // attempts, the waits and a read on the worker.
        m_deadline.start(Impl::kOverallDeadline);
        send();
    }

private:
    void send()
    {
        PerRequestOptions options;
        // These limits apply afresh to each attempt, apart from the overall deadline.
        options.connectTimeout = Impl::kAttemptTimeout;
        options.sendTimeout = Impl::kAttemptTimeout;
        options.receiveTimeout = Impl::kAttemptTimeout;
        options.extra.insert(QString::fromLatin1(request_extra::kNoTransientRetry), true);
        m_call = m_shared->client.get(
            m_path, this, [this](const HttpResult &result) { onResult(result); }, m_query, options);
    }

    void onResult(const HttpResult &result)
    {
        // finish deletes the object only on a later turn of the event loop, so an answer, or the
        // result of the cancelled call, may still arrive here.
        if (m_finished)
            return;
        if (!result.isOk())
            return onTransportError(result.error());
        const ApiResponse &response = result.response();
        if (isEmptyBody(response.data))
            return finish(std::nullopt, std::make_exception_ptr(
                                            ServerException(QStringLiteral("Empty response from server"),
                                                            QStringLiteral("EMPTY_RESPONSE"))));
        // Small bodies are decoded at once; larger ones go to a worker so that decoding does not
        // block this thread.
        if (response.rawBody.size() < Impl::kWorkerReadBytes)
            return onRead(readStats(response.data, response.rawBody));
        onFutureResult(QtConcurrent::run(readStats, response.data, response.rawBody), this,
                       [this](const StatsRead &read) { onRead(read); });
    }

    void onRead(const StatsRead &read)
    {
        // The deadline can pass while the worker is reading; the late outcome is then dropped.
        if (m_finished)
            return;
        if (read.model)
            return finish(read.model, {});
        // Not a transport error (a body of the wrong shape): reported, never retried.
        const QString stack = currentStackTrace();
        if (ErrorSink *errors = m_shared->errors) {
            errors->setCustomKey(QStringLiteral("endpoint"), Impl::kRoute);
            errors->recordError(errorText(read.error), stack,
                                QStringLiteral("Unexpected error - ") + kFetchContext);
        }
        ErrorLogger::logError(read.error, kFetchContext, stack);
        finish(std::nullopt,
               std::make_exception_ptr(ServerException(
                   QStringLiteral("Unexpected error: ") + errorText(read.error), QStringLiteral("UNKNOWN"))));
    }

    void onTransportError(const TransportError &error)
    {
        // m_attempt counts from 0, so with a maximum of 3 the value 2 is the last attempt. Only
        // the failure that ends the fetch reaches the reporter; retried ones are just logged.
        if (m_attempt + 1 >= Impl::kMaxAttempts || !Impl::isRetryable(error))
            return finish(std::nullopt, Impl::handleHttpError(*m_shared->reporter, error, Impl::kRoute));
        // Doubles each time: one, two, then four times the first delay for m_attempt 0, 1 and 2.
        const auto delay = Impl::kFirstRetryDelay * (1 << m_attempt);
        qDebug().noquote() << QStringLiteral(
                                  "[PlayerStats] transient %1 on %2 (attempt %3/%4) — retrying in %5ms")
                                  .arg(transportErrorKindName(error.kind), Impl::kRoute)
                                  .arg(m_attempt + 1)
                                  .arg(Impl::kMaxAttempts)
                                  .arg(delay.count());
        // Raised only after the delay and the log line have used the old value.
        ++m_attempt;
        m_wait.start(delay);
    }

    void onDeadline()
    {
        if (m_finished)
            return;
        qDebug().noquote() << QStringLiteral("[PlayerStats] retry sequence for %1 exceeded %2s — giving up")
                                  .arg(Impl::kRoute)
                                  .arg(Impl::kOverallDeadline.count());
        // Uses the same message as an attempt that timed out, but does not go through the failure
        // reporter.
        finish(std::nullopt, std::make_exception_ptr(TimeoutException(Impl::kTimeoutMessage)));
    }

    void finish(const std::optional<PlayerStatsResponseModel> &model, const std::exception_ptr &error)
    {
        // Set before cancel, so that a result delivered during the cancellation is ignored and
        // `m_done` is not called twice.
        m_finished = true;
        m_deadline.stop();
        m_wait.stop();
        if (m_call) // the attempt still running is not waited for
            m_call->cancel();
        // Not a plain delete, because finish runs inside callbacks that belong to this object.
        deleteLater();
        m_done(model, error);
    }

    // Must stay declared before the timers: members are initialised in this order, and both timers
    // take their clock from it.
    std::shared_ptr<const Impl::Shared> m_shared;
    QString m_path;
    QueryParameters m_query;
    Impl::Done m_done;
    Timer m_deadline;
    Timer m_wait;
    // Becomes null when the call object is destroyed, so finish can test it even between attempts.
    QPointer<HttpCall> m_call;
    int m_attempt = 0;
    bool m_finished = false;
};

} // namespace

PlayerStatsRemoteDataSourceImpl::PlayerStatsRemoteDataSourceImpl(Dependencies dependencies)
    : m_shared(std::make_shared<Shared>(Shared{std::move(dependencies.client), &dependencies.reporter,
                                               dependencies.errors, &dependencies.clock}))
{
}

// Decides whether another attempt may help: yes for time-outs and lost connections, and for the
// answers 502, 503 and 504. A 404 or a 500 ends the fetch at once, as do a bad certificate and a
// cancelled call.
bool PlayerStatsRemoteDataSourceImpl::isRetryable(const TransportError &error)
{
    switch (error.kind) {
    case TransportErrorKind::ConnectionTimeout:
    case TransportErrorKind::SendTimeout:
    case TransportErrorKind::ReceiveTimeout:
    case TransportErrorKind::ConnectionError:
        return true;
    case TransportErrorKind::BadResponse: {
        const std::optional<int> status = error.statusCode();
        return status == 502 || status == 503 || status == 504;
    }
    // An unclassified failure is retried only if its cause lies in the socket or the HTTP
    // exchange.
    case TransportErrorKind::Unknown:
        return error.underlying.kind == UnderlyingErrorKind::Socket ||
               error.underlying.kind == UnderlyingErrorKind::HttpProtocol;
    case TransportErrorKind::BadCertificate:
    case TransportErrorKind::Cancelled:
        return false;
    }
    return false;
}

std::exception_ptr PlayerStatsRemoteDataSourceImpl::handleHttpError(NetworkFailureReporter &reporter,
                                                                    const TransportError &error,
                                                                    const QString &endpoint)
{
    // A 410 is treated like a 404 and gives a NotFoundException reading "Player stats unavailable
    // (status 410)".
    const PlayerNotFound unavailable{
        {404, 410},
        [](int status) { return QStringLiteral("Player stats unavailable (status %1)").arg(status); }};
    return playerRequestException(reporter, error, endpoint, kSource, kTimeoutMessage,
                                  QStringLiteral("Failed to fetch player stats"), unavailable);
}

void PlayerStatsRemoteDataSourceImpl::fetchPlayerStats(const QString &steamId, int matchLimit,
                                                       QObject *context, Done done)
{
    QObject *ctx = context ? context : QCoreApplication::instance();
    QString path;
    try {
        // Only digits reach the URL, as one encoded segment.
        path = ApiPath(QStringLiteral("player")).steamId(steamId).toString();
    } catch (...) {
        // The exception is captured now, since std::current_exception would no longer return it
        // once the queued call runs.
        QMetaObject::invokeMethod(
            ctx, [done, error = std::current_exception()] { done(std::nullopt, error); },
            Qt::QueuedConnection);
        return;
    }
    const QueryParameters query{{QStringLiteral("include_matches"), QStringLiteral("true")},
                                {QStringLiteral("match_limit"), QString::number(matchLimit)}};
    // Owned by `ctx` and deletes itself after finish. A QObject and its parent must share a
    // thread, so this method has to be called on the context's thread.
    auto *fetch = new PlayerStatsFetch(m_shared, path, query, std::move(done), ctx);
    fetch->start();
}

} // namespace kestrevan
