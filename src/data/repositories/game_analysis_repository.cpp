/*
 * Serves a player's match history from the remote datasource, with a locally stored first page to
 * fall back on. Each request checks the connection, fetches, and turns whatever went wrong into a
 * result for the callback. The two first-page requests share a helper that also stores the page,
 * but only getGameAnalysis reads the stored one; later pages bypass the cache. The callbacks hold
 * the datasources themselves rather than the repository, so a request under way does not depend on
 * the repository object, though the error sink is a plain pointer and must still be there.
 */
#include "data/repositories/game_analysis_repository.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "data/datasources/local/game_analysis_local_datasource.h"
#include "data/datasources/remote/game_analysis_remote_datasource.h"

#include <QCoreApplication>

#include <stdexcept>

namespace kestrevan {

namespace {

// The failure a rejected or unreachable request gives; none for anything unexpected.
std::optional<Failure> knownHistoryFailure(const std::exception_ptr &error)
{
    try {
        // The error must not be null, as rethrowing a null pointer is undefined. That is why the
        // fetch callbacks put a logic_error in place of a missing error.
        std::rethrow_exception(error);
    } catch (const ValidationException &e) {
        return ValidationFailure(e.message(), e.code());
    } catch (const NotFoundException &e) {
        return NotFoundFailure(e.message(), e.code());
    } catch (const UnauthorizedException &e) {
        return UnauthorizedFailure(e.message(), e.code());
    } catch (const NetworkException &e) { // time-outs included
        return NetworkFailure(e.message(), e.code());
    } catch (...) {
        // None tells the caller that the error is unexpected, to be reported and answered as an
        // unknown failure.
        return std::nullopt;
    }
}

// Picks out the one known failure for which getGameAnalysis lets the cached page stand in.
bool isConnectivity(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NetworkException &) {
        return true;
    } catch (...) {
        return false;
    }
}

void reportHistoryError(ErrorSink *errors, const std::exception_ptr &error, const QString &reason)
{
    if (errors)
        errors->recordError(errorText(error), currentStackTrace(), reason);
}

// The first page, stored as the cached one on the way.
void fetchFirstHistoryPage(const std::shared_ptr<GameAnalysisRemoteDataSource> &remote,
                           const std::shared_ptr<GameAnalysisLocalDataSource> &local, const QString &steamId,
                           QObject *context, GameAnalysisRepository::Done onPage,
                           std::function<void(const std::exception_ptr &)> onError)
{
    // The offset and page size are fixed, so what this helper stores for a Steam id is a first
    // page of 20 and never a later one.
    remote->fetchGameAnalysis(
        steamId, GameAnalysisRepository::kPageSize, 0, context,
        [local, steamId, onPage, onError](const std::optional<GameAnalysisResponseModel> &page,
                                          const std::exception_ptr &error) {
            // A reply with neither page nor error becomes a logic_error. It matches none of the
            // known failures, so it takes the path for unexpected errors.
            if (error || !page)
                return onError(error ? error : std::make_exception_ptr(std::logic_error("no page and no error")));
            try {
                // Stored before the page is handed on, so a callback that reads the cache finds
                // the new page if the store succeeded.
                local->cacheGameAnalysis(steamId, *page);
            } catch (...) {
                // Reported by the local datasource; the fresh page is still the answer.
            }
            onPage(GameAnalysisResult::success(*page));
        });
}

} // namespace

GameAnalysisResult GameAnalysisResult::offline()
{
    return error(NetworkFailure(QStringLiteral("No internet connection")));
}

GameAnalysisResult GameAnalysisResult::unknown()
{
    return error(UnknownFailure(QStringLiteral("An unknown error occurred")));
}

GameAnalysisRepositoryImpl::GameAnalysisRepositoryImpl(std::shared_ptr<GameAnalysisRemoteDataSource> remote,
                                                       std::shared_ptr<GameAnalysisLocalDataSource> local,
                                                       NetworkInfo networkInfo, ErrorSink *errors)
    : m_remote(std::move(remote)), m_local(std::move(local)), m_networkInfo(networkInfo), m_errors(errors)
{
}

std::shared_ptr<GameAnalysisRepository>
GameAnalysisRepositoryImpl::forSessionToken(const QString &sessionToken, const Services &services)
{
    // The token is handed over only here, so a changed token calls for a new repository.
    auto remote = std::make_shared<GameAnalysisRemoteDataSourceImpl>(
        BackendHttpClient::statsApi(services.sinks, sessionToken), services.reporter, services.errors);
    auto local = std::make_shared<GameAnalysisLocalDataSourceImpl>(services.storage, services.errors);
    return std::make_shared<GameAnalysisRepositoryImpl>(std::move(remote), std::move(local),
                                                        NetworkInfo(services.reachability), services.errors);
}

void GameAnalysisRepositoryImpl::getGameAnalysis(const QString &steamId, QObject *context, Done done)
{
    // A null context falls back to the application object, which then receives the callbacks.
    QObject *ctx = context ? context : QCoreApplication::instance();
    // Read before the connection check and kept by value, so the fallback is the page as it stood
    // when the request began, whatever happens to the cache meanwhile.
    std::optional<GameAnalysisResponseModel> cached = m_local->getCachedGameAnalysis(steamId);
    // Gives the cached page, marked as such, or the passed result when nothing was cached. Every
    // fallback below goes through it.
    auto cachedOr = [cached](GameAnalysisResult otherwise) {
        return cached ? GameAnalysisResult::success(*cached, true) : std::move(otherwise);
    };
    m_networkInfo.isConnected(ctx, [remote = m_remote, local = m_local, steamId, ctx, done, cachedOr,
                                    hasCache = cached.has_value(), errors = m_errors](bool connected) {
        if (!connected)
            return done(cachedOr(GameAnalysisResult::offline()));
        fetchFirstHistoryPage(remote, local, steamId, ctx, done, [done, cachedOr, hasCache, errors](const std::exception_ptr &error) {
            if (std::optional<Failure> failure = knownHistoryFailure(error)) {
                const GameAnalysisResult result = GameAnalysisResult::error(*failure);
                // A request that times out while connected gives the cached page if there is one;
                // a missing player gives the failure even then.
                return done(isConnectivity(error) ? cachedOr(result) : result);
            }
            // Set before the error is recorded, so that the key is in place by then.
            if (errors)
                errors->setCustomKey(QStringLiteral("has_cache"), hasCache);
            reportHistoryError(errors, error,
                               QStringLiteral("Repository Error - GameAnalysisRepository.getGameAnalysis"));
            // The error has been reported by now, so it leaves a trace even when the cached page
            // hides it from the caller.
            done(cachedOr(GameAnalysisResult::unknown()));
        });
    });
}

void GameAnalysisRepositoryImpl::refreshGameAnalysis(const QString &steamId, QObject *context, Done done)
{
    QObject *ctx = context ? context : QCoreApplication::instance();
    m_networkInfo.isConnected(ctx, [remote = m_remote, local = m_local, steamId, ctx, done,
                                    errors = m_errors](bool connected) {
        // Offline is a failure here even with a page in the cache, so the caller learns that
        // nothing was refreshed.
        if (!connected)
            return done(GameAnalysisResult::offline());
        // A successful refresh goes through the shared helper and so also replaces the page that
        // getGameAnalysis falls back on.
        fetchFirstHistoryPage(remote, local, steamId, ctx, done, [done, errors](const std::exception_ptr &error) {
            if (std::optional<Failure> failure = knownHistoryFailure(error))
                return done(GameAnalysisResult::error(*failure));
            reportHistoryError(errors, error,
                               QStringLiteral("Repository Error - GameAnalysisRepository.refreshGameAnalysis"));
            done(GameAnalysisResult::unknown());
        });
    });
}

void GameAnalysisRepositoryImpl::getGameAnalysisPage(const QString &steamId, int pageSize, int offset,
                                                     QObject *context, Done done)
{
    QObject *ctx = context ? context : QCoreApplication::instance();
    m_networkInfo.isConnected(ctx, [remote = m_remote, steamId, pageSize, offset, ctx, done,
                                    errors = m_errors](bool connected) {
        if (!connected)
            return done(GameAnalysisResult::offline());
        remote->fetchGameAnalysis(
            steamId, pageSize, offset, ctx,
            [done, errors](const std::optional<GameAnalysisResponseModel> &page, const std::exception_ptr &error) {
                // A page counts only when no error came with it.
                if (page && !error)
                    return done(GameAnalysisResult::success(*page));
                const std::exception_ptr cause =
                    error ? error : std::make_exception_ptr(std::logic_error("no page and no error"));
                if (std::optional<Failure> failure = knownHistoryFailure(cause))
                    return done(GameAnalysisResult::error(*failure));
                // No cached page stands in here: the cache holds a first page, which would be the
                // wrong answer for another offset.
                reportHistoryError(errors, cause, QStringLiteral("GameAnalysisRepository.getGameAnalysisPage"));
                done(GameAnalysisResult::unknown());
            });
    });
}

} // namespace kestrevan
