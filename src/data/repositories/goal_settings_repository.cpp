/*
 * Fetches goal metadata, areas to focus, session analyses and benchmarks, and hands each outcome
 * to a callback. The metadata and focus requests read the local cache first, check the connection,
 * fetch and store what came, and fall back on what the cache held at the start. The session and
 * benchmark requests go straight to the remote datasource, with neither cache nor connection
 * check. A remote call can fail by throwing at once or, for the cached requests, by passing an
 * error to its callback; both routes end in the same handler there.
 */
#include "data/repositories/goal_settings_repository.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "data/datasources/local/goal_settings_local_datasource.h"
#include "data/datasources/remote/goal_settings_remote_datasource.h"

#include <QCoreApplication>
#include <QDebug>

namespace kestrevan {

namespace {

QObject *contextOrApp(QObject *context)
{
    return context ? context : QCoreApplication::instance();
}

// For answers that are ready at once: the callback is queued, so it does not run inside the
// request call itself. Qt drops the queued call if the context is destroyed first.
template <typename Fn>
void deferLater(QObject *context, Fn fn)
{
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

std::optional<QString> appCode(const AppException &e)
{
    return e.code();
}

// Marked as successful even when only some of the wanted roles were cached, so a caller must look
// in the goals for each role it needs.
AreasToFocusResponse fromCache(const QMap<QString, RoleGoals> &cached, const QString &steamId)
{
    AreasToFocusResponse response;
    response.goals = cached;
    response.steamId = steamId;
    response.success = true;
    return response;
}

// The failure a datasource error of the benchmark or summary call maps to; other errors are logged
// under `context`.
Failure failureFor(const std::exception_ptr &error, const QString &context)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return ServerFailure(e.message(), appCode(e));
    } catch (...) {
        ErrorLogger::logError(std::current_exception(), context);
        return UnknownFailure(errorText(std::current_exception()), QStringLiteral("UNKNOWN"));
    }
}

} // namespace

GoalSettingsRepositoryImpl::GoalSettingsRepositoryImpl(std::shared_ptr<GoalSettingsRemoteDatasource> remote,
                                                       std::shared_ptr<GoalSettingsLocalDataSource> local,
                                                       NetworkInfo networkInfo, ErrorSink *errors)
    : m_remote(std::move(remote)), m_local(std::move(local)), m_networkInfo(networkInfo), m_errors(errors)
{
}

void GoalSettingsRepositoryImpl::fetchMetaData(bool noCoach, std::optional<int> playerRank,
                                               const QString &selectedRole, QObject *context,
                                               Done<GoalSettingsResult> done)
{
    QObject *ctx = contextOrApp(context);
    // Looked up with the same three values that the fresh model is stored under below. The error
    // handler uses this copy and does not read the cache again.
    const std::optional<MetaDataModel> cached = m_local->getCachedMetaData(noCoach, playerRank, selectedRole);
    // Local copies, so that the [=] lambdas below hold the datasources and not this.
    auto remote = m_remote;
    auto local = m_local;
    const auto onError = [cached, selectedRole, playerRank, done,
                          sink = m_errors](const std::exception_ptr &error) {
        GoalSettingsResult result;
        try {
            std::rethrow_exception(error);
        } catch (const ValidationException &e) {
            // Handlers are tried in order, so a validation error is taken here, before the general
            // one, and is shown even when a model is cached.
            result.failure = ValidationFailure(e.message(), e.code());
        } catch (const AppException &e) {
            // The cached model is handed over with nothing to mark it as cached, and the error
            // behind it is not logged here.
            if (cached)
                result.model = cached;
            else
                result.failure = ServerFailure(e.message(), e.code());
        } catch (...) {
            const std::exception_ptr caught = std::current_exception();
            // This is the label for the log; it hides the QObject parameter of the same name.
            const QString context = QStringLiteral("GoalSettingsRepository.fetchMetaData");
            if (sink) {
                // The keys are set before the error is recorded. An absent rank is passed as an
                // explicit null rather than left out.
                sink->setCustomKey(QStringLiteral("role"), selectedRole);
                sink->setCustomKey(QStringLiteral("player_rank"),
                                   playerRank ? QJsonValue(*playerRank) : QJsonValue(QJsonValue::Null));
                sink->setCustomKey(QStringLiteral("has_cache"), cached.has_value());
                sink->recordError(errorText(caught), currentStackTrace(),
                                  QStringLiteral("Repository Error - ") + context);
            }
            ErrorLogger::logError(caught, context);
            if (cached)
                result.model = cached;
            else
                result.failure = UnknownFailure(errorText(caught), QStringLiteral("UNKNOWN"));
        }
        done(result);
    };

    m_networkInfo.isConnected(ctx, [=](bool connected) {
        // Offline with nothing cached, the request is still tried, so that the caller gets the
        // failure it produces through the error handler.
        if (!connected && cached)
            return done(GoalSettingsResult{cached, std::nullopt});
        // Catches what the call throws directly; errors that arise later come through the
        // callback's error argument.
        try {
            remote->fetchMetaData(
                noCoach, playerRank, selectedRole, ctx,
                [=](const MetaDataModel &model, const std::exception_ptr &error) {
                    if (error)
                        return onError(error);
                    try {
                        local->cacheMetaData(model, noCoach, playerRank, selectedRole);
                    } catch (const std::exception &e) {
                        // Already reported by the cache; the fresh model is still good.
                        qWarning().noquote() << "[GoalSettings] meta fetched but not cached:" << errorText(e);
                    }
                    done(GoalSettingsResult{model, std::nullopt});
                });
        } catch (...) {
            onError(std::current_exception());
        }
    });
}

void GoalSettingsRepositoryImpl::fetchAreasToFocus(const QStringList &roles, const QString &steamId,
                                                   QObject *context, Done<std::optional<AreasToFocusResponse>> done)
{
    QObject *ctx = contextOrApp(context);
    QStringList unique;
    // Keeps the first mention of each role in order: carry, mid, carry becomes carry, mid. Each
    // role is then looked up and requested once.
    for (const QString &role : roles) {
        if (!unique.contains(role))
            unique.append(role);
    }
    if (unique.isEmpty()) {
        deferLater(ctx, [done] { done(std::nullopt); });
        return;
    }
    QMap<QString, RoleGoals> cached;
    QStringList missing;
    for (const QString &role : unique) {
        // Only roles without a cached entry are requested: with carry cached and mid not, the
        // server is asked for mid alone.
        if (const auto goals = m_local->getCachedAreasToFocusForRole(role))
            cached.insert(role, *goals);
        else
            missing.append(role);
    }
    // With every role cached the network is not used at all, so goals are not renewed while the
    // cache still returns them.
    if (missing.isEmpty()) {
        deferLater(ctx, [done, response = fromCache(cached, steamId)] { done(response); });
        return;
    }

    // Gives none, not an empty response, when no role was cached; otherwise the cached roles
    // alone, without the missing ones.
    const auto fromCacheOnly = [cached, steamId]() -> std::optional<AreasToFocusResponse> {
        if (cached.isEmpty())
            return std::nullopt;
        return fromCache(cached, steamId);
    };
    auto remote = m_remote;
    auto local = m_local;
    m_networkInfo.isConnected(ctx, [=](bool connected) {
        if (!connected)
            return done(fromCacheOnly());
        // The caller never sees these errors as such: each kind is logged and answered with the
        // cached roles or none.
        const auto onError = [=](const std::exception_ptr &error) {
            ErrorLogger::logError(error, QStringLiteral("GoalSettingsRepository.fetchAreasToFocus"));
            done(fromCacheOnly());
        };
        try {
            remote->fetchAreasToFocus(
                missing, steamId, ctx, [=](const AreasToFocusResponse &answer, const std::exception_ptr &error) {
                    if (error)
                        return onError(error);
                    AreasToFocusResponse merged;
                    // Starts from the cached roles; fresh goals go in afterwards and replace an
                    // entry with the same key. A role found in neither is simply absent.
                    merged.goals = cached;
                    for (auto it = answer.goals.begin(); it != answer.goals.end(); ++it) {
                        // The try stands inside the loop, so a role that cannot be stored does not
                        // keep the others from being stored or returned.
                        try {
                            local->cacheAreasToFocusForRole(it.value(), it.key());
                        } catch (const std::exception &e) {
                            // Already reported by the cache; the fresh goals are still good.
                            qWarning().noquote() << "[GoalSettings] areas fetched but not cached:" << errorText(e);
                        }
                        merged.goals.insert(it.key(), it.value());
                    }
                    merged.steamId = steamId;
                    // The flag is the remote answer's own, so a response marked as unsuccessful
                    // can still carry cached roles.
                    merged.success = answer.success;
                    done(merged);
                });
        } catch (...) {
            onError(std::current_exception());
        }
    });
}

void GoalSettingsRepositoryImpl::analyzeSession(const QList<std::optional<BenchmarGCSModel>> &benchmarks,
                                                const QList<MatchEndModel> &matches, QObject *context,
                                                Done<SessionAnalyticsResult> done)
{
    QObject *ctx = contextOrApp(context);
    try {
        m_remote->analyzeSession(benchmarks, matches, ctx, [done](const std::optional<SessionAnalyticsModel> &model) {
            // The callback gets no error, only a missing model, so a fixed failure is made up for
            // that case.
            if (model)
                return done(SessionAnalyticsResult{model, std::nullopt});
            done(SessionAnalyticsResult{std::nullopt, ServerFailure(QStringLiteral("Failed to analyze session"),
                                                                    QStringLiteral("ANALYSIS_FAILED"))});
        });
    } catch (...) {
        // Worked out inside the handler, because std::current_exception() gives null once the
        // handler is left. The queued lambda then carries the finished failure.
        const Failure failure =
            failureFor(std::current_exception(), QStringLiteral("GoalSettingsRepository.analyzeSession"));
        deferLater(ctx, [done, failure] { done(SessionAnalyticsResult{std::nullopt, failure}); });
    }
}

void GoalSettingsRepositoryImpl::fetchBenchmarkDataV2(qint64 durationSeconds, qint64 heroId, const QString &rankName,
                                                      const QString &role, QObject *context, Done<BenchmarkResult> done)
{
    QObject *ctx = contextOrApp(context);
    try {
        m_remote->fetchBenchmarkDataV2(durationSeconds, heroId, rankName, role, ctx,
                                       [done](const std::optional<BenchmarGCSModel> &benchmark) {
                                           // A missing benchmark is passed on without a failure,
                                           // so a caller must expect a result in which both are
                                           // empty.
                                           done(BenchmarkResult{benchmark, std::nullopt});
                                       });
    } catch (...) {
        // An AppException keeps its message and code as a server failure; anything else is logged
        // and gets the code "UNKNOWN".
        const Failure failure =
            failureFor(std::current_exception(), QStringLiteral("GoalSettingsRepository.fetchBenchmarkDataV2"));
        deferLater(ctx, [done, failure] { done(BenchmarkResult{std::nullopt, failure}); });
    }
}

} // namespace kestrevan
