/*
 * Answers a request for one match's analysis from the local cache, the network check and the
 * remote service, in that order. Each step is asynchronous and starts the next from its callback,
 * so the copy read first is carried along and can stand in when the service fails or has no record
 * yet. A fetch error becomes a Failure only when there is no such copy. A fresh record is written
 * to the cache before the caller hears of it.
 */
#include "data/repositories/pga_detail_repository.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/network/backend_http_client.h"
#include "data/datasources/local/pga_local_datasource.h"
#include "data/datasources/remote/pga_remote_datasource.h"

#include <QCoreApplication>
#include <QDebug>

namespace kestrevan {

namespace {

const QString kPgaRepositoryContext = QStringLiteral("PGADetailRepository.fetchMatchAnalysis");

using SharedPgaRecord = std::shared_ptr<const std::optional<PGADetailsModel>>;

// The failure a remote fetch's exception gives when there is no cached copy.
Failure pgaFetchFailure(const std::exception_ptr &error)
{
    // Handlers are tried from top to bottom, so the narrower types must stay above AppException.
    // TimeoutException comes before NetworkException because a time-out is also a network error
    // and the later handler would otherwise take it.
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutException &e) {
        return TimeoutFailure(e.message(), e.code());
    } catch (const NetworkException &e) {
        return NetworkFailure(e.message(), e.code());
    } catch (const AppException &e) {
        return ServerFailure(e.message(), e.code());
    } catch (...) {
        return UnknownFailure(errorText(error), QStringLiteral("UNKNOWN"));
    }
}

bool isPgaAppException(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &) {
        return true;
    } catch (...) {
        return false;
    }
}

void reportUnexpectedPgaError(ErrorSink *errors, const std::exception_ptr &error, const QString &matchId,
                              bool hasCache)
{
    // Taken once, so that the sink and the logger record the same trace.
    const QString stack = currentStackTrace();
    if (errors) {
        // The keys are set first so that they are in place when recordError runs.
        errors->setCustomKey(QStringLiteral("match_id"), matchId);
        errors->setCustomKey(QStringLiteral("has_cache"), hasCache);
        errors->recordError(errorText(error), stack, QStringLiteral("Repository Error - ") + kPgaRepositoryContext);
    }
    ErrorLogger::logError(error, kPgaRepositoryContext, stack);
}

} // namespace

PGADetailRepositoryImpl::PGADetailRepositoryImpl(std::shared_ptr<PGARemoteDataSource> remote,
                                                 std::shared_ptr<PGALocalDataSource> local, NetworkInfo networkInfo,
                                                 ErrorSink *errors)
    : m_remote(std::move(remote)), m_local(std::move(local)), m_networkInfo(networkInfo), m_errors(errors)
{
}

std::shared_ptr<PGADetailRepository> PGADetailRepositoryImpl::forApiToken(const QString &apiToken,
                                                                          const Services &services)
{
    // The token is bound to the HTTP client here, so the repository serves that one token for its
    // whole life.
    auto remote = std::make_shared<PGARemoteDataSourceImpl>(BackendHttpClient::statsApi(services.sinks, apiToken),
                                                            services.reporter, services.errors);
    auto local = std::make_shared<PGALocalDataSourceImpl>(services.storage, services.errors);
    return std::make_shared<PGADetailRepositoryImpl>(std::move(remote), std::move(local),
                                                     NetworkInfo(services.reachability), services.errors);
}

void PGADetailRepositoryImpl::fetchMatchAnalysis(const QString &matchId, const QString &steamId, QObject *context,
                                                 Done done)
{
    QObject *ctx = context ? context : QCoreApplication::instance();
    // The callbacks capture copies of the members instead of this, so a request under way doesn't
    // need the repository to stay alive. The error sink is a plain pointer and must outlast the
    // request.
    m_local->getCachedPGADetails(matchId, steamId, ctx, [remote = m_remote, local = m_local,
                                                         networkInfo = m_networkInfo, errors = m_errors, matchId,
                                                         steamId, ctx, done](std::optional<PGADetailsModel> read) {
        const SharedPgaRecord cached = std::make_shared<const std::optional<PGADetailsModel>>(std::move(read));
        // Dereferences the pointer and then the optional, so it may be called only where *cached
        // holds a value.
        auto fromCache = [cached] { return PGADetailResult::success(**cached, true); };
        networkInfo.isConnected(ctx, [=](bool online) {
            // Offline without a copy falls through to the remote fetch, whose outcome then decides
            // the answer.
            if (!online && *cached)
                return done(fromCache());
            remote->fetchMatchAnalysis(matchId, steamId, ctx, [=](std::optional<PGADetailsModel> record,
                                                                 const std::exception_ptr &error) {
                if (error) {
                    // Errors outside the AppException family are reported even when the cached
                    // copy then hides them from the caller.
                    if (!isPgaAppException(error))
                        reportUnexpectedPgaError(errors, error, matchId, cached->has_value());
                    return done(*cached ? fromCache() : PGADetailResult::error(pgaFetchFailure(error)));
                }
                // No error and no record means the analysis is still being processed, so nothing
                // is reported.
                if (!record) {
                    if (*cached) {
                        qDebug().noquote() << "[PGA] Using cached data while waiting for fresh analysis";
                        return done(fromCache());
                    }
                    qDebug().noquote() << "[PGA] Analysis still processing, no cached data available";
                    return done(PGADetailResult::error(PgaProcessingFailure()));
                }
                // A failed write is reported by the local datasource; the fresh record stays the answer.
                auto fresh = std::make_shared<const PGADetailsModel>(std::move(*record));
                // The answer waits for the write to finish; the callback holds fresh so that the
                // record lives until then.
                local->cachePGADetails(matchId, *fresh, steamId, ctx,
                                       [done, fresh](const std::exception_ptr &) { done(PGADetailResult::success(*fresh)); });
            });
        });
    });
}

} // namespace kestrevan
