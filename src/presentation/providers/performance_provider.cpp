/*
 * Holds one player's statistics, trend rows and mini goals, and decides which of several
 * overlapping answers may change them. updateAuth builds the repository and the mini-goals source
 * for a sign-in; until then, and after reset, loads return at once. A load fetches statistics and
 * mini goals side by side: good figures are shown and passed on to analytics and a milestone
 * check, while a failure is reported and may fall back to a cached copy. Callbacks compare the
 * epoch, which clearing the player raises, and for statistics and trends also a generation
 * counter, with the values they captured, and drop out when these have moved on.
 */
#include "presentation/providers/performance_provider.h"

#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/network/network_info.h"
#include "core/services/analytics_service.h"
#include "core/services/consent/consent_service.h"
#include "core/utils/clock.h"
#include "core/utils/game_data/rank_icon_helper.h"
#include "data/datasources/local/player_local_datasource.h"
#include "data/datasources/remote/mini_goals_remote_datasource.h"
#include "data/datasources/remote/player_stats_remote_datasource.h"
#include "data/repositories/player_stats_repository.h"

#include <QDebug>

#include <cmath>

namespace kestrevan {

namespace {

const QString kLoadFailed = QStringLiteral("Provider Error - PerformanceProvider.loadPlayerStats failed");
const QString kTrendFailed = QStringLiteral("Provider Error - PerformanceProvider.updateTrendData failed");
const QString kTrendException = QStringLiteral("Provider Error - PerformanceProvider.updateTrendData exception");

// Without a store nothing is kept between loads.
class NoPlayerStatsCache final : public PlayerLocalDataSource {
public:
    std::optional<PlayerStatsResponseModel> getCachedPlayerStats(const QString &) const override
    {
        return std::nullopt;
    }
    void cachePlayerStats(const QString &, const PlayerStatsResponseModel &) override {}
};

QString failureText(const Failure &failure)
{
    return failureTypeName(failure.kind()) + QStringLiteral(": ") + failure.message();
}

// Only a passing failure of the service may bring the cached copy back.
bool mayRestoreFromCache(const Failure &failure)
{
    return failure.is(FailureKind::Server) || failure.is(FailureKind::Network) || failure.is(FailureKind::Unknown);
}

} // namespace

PerformanceProvider::PerformanceProvider(Dependencies dependencies) : m_with(std::move(dependencies))
{
    // initializeDependencies dereferences both pointers without a test, so the constructor fills
    // them: an own checker when none is given, and the process clock.
    if (!m_with.reachability) {
        m_ownReachability = std::make_unique<SystemReachabilityChecker>();
        m_with.reachability = m_ownReachability.get();
    }
    if (!m_with.clock)
        m_with.clock = &Clock::instance();
}

PerformanceProvider::~PerformanceProvider() = default;

void PerformanceProvider::updateAuth(const QString &token, bool newSignup, const QString &steamId)
{
    // The build count lets the first call through even if its values equal the starting ones.
    if (m_builds > 0 && token == m_token && steamId == m_steamId && newSignup == m_newSignup)
        return;
    // Compared before m_steamId is overwritten. A new token for the same player builds a new
    // repository but leaves the figures on show.
    const bool otherPlayer = steamId != m_steamId;
    m_token = token;
    m_steamId = steamId;
    m_newSignup = newSignup;
    initializeDependencies();
    // The previous account's figures must not stay on show, nor count as loaded.
    if (otherPlayer) {
        clearPlayer();
        notifyListeners();
    }
}

void PerformanceProvider::initializeDependencies()
{
    ++m_builds;
    // A load already running keeps the repository it started with.
    m_repository.reset();
    m_miniGoalsSource.reset();
    if (!m_with.makeClient || !m_with.networkFailures)
        return;
    auto remote = std::make_shared<PlayerStatsRemoteDataSourceImpl>(PlayerStatsRemoteDataSourceImpl::Dependencies{
        m_with.makeClient(m_token), *m_with.networkFailures, m_with.errors, *m_with.clock});
    std::shared_ptr<PlayerLocalDataSource> local;
    if (m_with.storage)
        local = std::make_shared<PlayerLocalDataSourceImpl>(*m_with.storage, m_with.errors);
    else
        local = std::make_shared<NoPlayerStatsCache>();
    m_repository = std::make_shared<PlayerStatsRepositoryImpl>(std::move(remote), std::move(local),
                                                               NetworkInfo(*m_with.reachability), m_with.errors);
    m_miniGoalsSource = std::make_shared<MiniGoalsRemoteDataSourceImpl>(m_with.makeClient(m_token), m_with.errors);
}

void PerformanceProvider::clearPlayer()
{
    // Raising the epoch disowns every load, mini-goals fetch and trend refetch under way. A
    // disowned trend answer returns without lowering m_trendUpdating, which is why the flag is
    // lowered here. Callers notify, as this does not.
    ++m_epoch;
    m_stats.reset();
    m_failure.reset();
    m_miniGoals.reset();
    m_loadedSteamId.reset();
    m_miniGoalsUnavailable = false;
    m_trendUpdating = false;
    m_state = PlayerStatsState::initial;
}

void PerformanceProvider::loadPlayerStats(const QString &steamId)
{
    if (!m_repository || m_disposed)
        return;
    // Set before loadMiniGoals, whose answer is applied only while this id still matches. Existing
    // figures stay during a reload, so the profile keeps its content.
    m_loadedSteamId = steamId;
    m_state = PlayerStatsState::loading;
    m_failure.reset();
    notifyListeners();

    loadMiniGoals(steamId);

    // With loads 1 and 2 running, answer 1 sees the counter at 2 and is dropped, whichever arrives
    // first. The epoch is checked as well because clearing does not raise this counter. Capturing
    // the repository keeps it alive until the answer, even if updateAuth replaces it.
    const int generation = ++m_loadGeneration;
    const int epoch = m_epoch;
    std::shared_ptr<PlayerStatsRepository> repository = m_repository;
    repository->getPlayerStats(steamId, this, [this, generation, epoch, repository](const PlayerStatsResult &result) {
        // Of overlapping loads only the newest decides; a clear drops them all.
        if (m_disposed || generation != m_loadGeneration || epoch != m_epoch)
            return;
        applyLoad(result, repository);
    });
}

void PerformanceProvider::applyLoad(const PlayerStatsResult &result,
                                    const std::shared_ptr<PlayerStatsRepository> &repository)
{
    if (result.data) {
        m_stats = *result.data;
        m_failure.reset();
        m_state = PlayerStatsState::loaded;
        syncAnalyticsProfileContext();
        logProfileCompleteIfNeeded();
    } else {
        const Failure failure = result.failure.value_or(UnknownFailure(QStringLiteral("No data")));
        m_failure = failure;
        // The keys first, so that the report carries them.
        if (ErrorSink *errors = m_with.errors) {
            errors->setCustomKey(QStringLiteral("failure_type"), failureTypeName(failure.kind()));
            if (failure.is(FailureKind::Network))
                errors->setCustomKey(QStringLiteral("error_code"), failure.code().value_or(QString()));
            errors->recordError(failureText(failure), QString(), kLoadFailed);
        }
        restoreLastGoodStats(failure, *repository);
        // Figures already on show or restored from the cache outrank the failure: the state is
        // then loaded while m_failure still holds what went wrong.
        m_state = m_stats ? PlayerStatsState::loaded : PlayerStatsState::error;
    }
    notifyListeners();
}

void PerformanceProvider::restoreLastGoodStats(const Failure &failure, const PlayerStatsRepository &repository)
{
    if (m_stats || !mayRestoreFromCache(failure) || !m_loadedSteamId)
        return;
    if (std::optional<PlayerStatsResponseModel> cached = repository.getCachedPlayerStats(*m_loadedSteamId))
        m_stats = std::move(cached);
}

void PerformanceProvider::loadMiniGoals(const QString &steamId)
{
    if (!m_miniGoalsSource)
        return;
    const int epoch = m_epoch;
    std::shared_ptr<MiniGoalsRemoteDataSource> source = m_miniGoalsSource;
    source->fetchMiniGoals(steamId, this,
                           [this, steamId, epoch, source](const std::optional<MiniGoalsDocument> &document) {
                               if (m_disposed || epoch != m_epoch || m_loadedSteamId != steamId)
                                   return;
                               // An empty answer also removes goals kept from an earlier load and
                               // marks them unavailable; the statistics are not touched.
                               m_miniGoals = document;
                               m_miniGoalsUnavailable = !document;
                               notifyListeners();
                           });
}

void PerformanceProvider::syncAnalyticsProfileContext()
{
    // Reads m_stats without a test, so it must be called after applyLoad has stored the data.
    const qint64 rankCode = m_stats->rankInfo;
    const std::optional<QString> rank = RankIconHelper::getRankNameFromRankInfo(rankCode);
    const double average = m_stats->kestrevanMetrics.avgKestrevanScore;
    if (m_with.analytics)
        m_with.analytics->setProfileAnalyticsContext(int(rankCode), rank, average);
    if (ErrorSink *errors = m_with.errors) {
        errors->setCustomKey(QStringLiteral("rank_info"), rankCode);
        if (rank && !rank->isEmpty())
            errors->setCustomKey(QStringLiteral("rank_name"), *rank);
        errors->setCustomKey(QStringLiteral("average_kestrevan_score"), average);
    }
}

void PerformanceProvider::logProfileCompleteIfNeeded()
{
    ConsentService *consent = m_with.consent;
    if (m_milestoneStarted || !m_loadedSteamId || m_loadedSteamId->isEmpty() || !consent)
        return;
    // Raised before the asynchronous check, so a second good load cannot start another one and log
    // the event twice. It stays up when the milestone is no longer pending; a failure or reset
    // lowers it.
    m_milestoneStarted = true;
    const QString field = QString::fromLatin1(ConsentService::kMilestoneProfile);
    consent->isMilestonePending(field, this, [this, consent, field](bool pending, const std::exception_ptr &error) {
        if (error)
            return milestoneFailed(error);
        if (!pending)
            return;
        if (m_with.analytics)
            m_with.analytics->logEvent(kMilestoneEvent);
        consent->markMilestoneCompleted(field, this, [this](const std::exception_ptr &markError) {
            if (markError)
                milestoneFailed(markError);
        });
    });
}

void PerformanceProvider::milestoneFailed(const std::exception_ptr &error)
{
    // The next good load tries again.
    m_milestoneStarted = false;
    qDebug().noquote() << QStringLiteral("[PerformanceProvider] mls_pprofile check/update failed: ") + errorText(error);
}

void PerformanceProvider::updateTrendData(int limit)
{
    if (!m_loadedSteamId || !m_repository || m_disposed)
        return;
    m_trendUpdating = true;
    notifyListeners();

    // If a refetch with limit 20 is followed by one with limit 50, the first answer finds the
    // counter one higher and returns. It leaves m_trendUpdating alone, since the second answer
    // will lower the flag, or clearPlayer already has.
    const int generation = ++m_trendGeneration;
    const int epoch = m_epoch;
    std::shared_ptr<PlayerStatsRepository> repository = m_repository;
    repository->getPlayerStats(
        *m_loadedSteamId, this,
        [this, generation, epoch, limit, repository](const PlayerStatsResult &result) {
            // A newer refetch (another limit) or a clear owns the trend rows now.
            if (generation != m_trendGeneration || epoch != m_epoch)
                return;
            if (m_disposed) {
                m_trendUpdating = false;
                return;
            }
            // An exception while applying must not skip the lines after the block, or the trend
            // would stay marked as updating.
            try {
                if (result.data) {
                    // Takes over only the trend rows; the other figures keep their values. With
                    // nothing on show the rows are dropped.
                    if (m_stats)
                        m_stats = m_stats->copyWith(result.data->matchTrends);
                } else if (result.failure) {
                    // The figures on show and the last load's failure stay; the refetch is reported.
                    reportTrendFailure(kTrendFailed, failureText(*result.failure), limit);
                }
            } catch (...) {
                const QString error = errorText(std::current_exception());
                reportTrendFailure(kTrendException, error, limit);
                qDebug().noquote() << QStringLiteral("Trend Update Error: ") + error;
            }
            m_trendUpdating = false;
            notifyListeners();
        },
        limit);
}

void PerformanceProvider::reportTrendFailure(const QString &reason, const QString &error, int limit)
{
    if (ErrorSink *errors = m_with.errors) {
        errors->setCustomKey(QStringLiteral("limit"), limit);
        errors->recordError(error, QString(), reason);
    }
}

bool PerformanceProvider::needsRefresh(const QString &steamId) const
{
    // True when nothing was loaded, when another player was, and when the load for this one left
    // no figures: an unset id equals no string.
    return !(m_loadedSteamId == steamId && m_stats);
}

void PerformanceProvider::retryLoad()
{
    if (m_state == PlayerStatsState::loading)
        return;
    // The signed-in player comes first; the last loaded id serves only when no Steam id is held.
    const QString steamId = m_steamId.isEmpty() ? m_loadedSteamId.value_or(QString()) : m_steamId;
    if (!steamId.isEmpty())
        loadPlayerStats(steamId);
}

void PerformanceProvider::reset()
{
    clearPlayer();
    m_repository.reset();
    m_miniGoalsSource.reset();
    m_newSignup = false;
    m_milestoneStarted = false;
    // Emptied so that signing in again with the same credentials differs from what is held and
    // makes updateAuth build anew.
    m_steamId.clear();
    m_token.clear();
    notifyListeners();
}

void PerformanceProvider::dispose()
{
    // The flag stops late answers from being applied; the disconnect ends delivery to listeners
    // still attached.
    m_disposed = true;
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

ImprovementImpact PerformanceProvider::improvementImpact() const
{
    const ImprovementImpact none{QStringLiteral("0%"), std::nullopt, 0.0};
    if (!m_stats || m_stats->kestrevanMetrics.hidden)
        return none;
    // A percentage that is not a number counts as no change.
    const QJsonValue percentage = m_stats->kestrevanMetrics.kestrevanImprovementPercentage.value();
    // A percentage held as JSON text is not a double and gives 0.0, thus no change; the number
    // -12.34 gives "12.3%", false for the direction and 12.34 as magnitude.
    const double p = percentage.isDouble() ? percentage.toDouble() : 0.0;
    if (p == 0.0 || !std::isfinite(p))
        return none;
    const double magnitude = std::abs(p);
    return {QString::number(magnitude, 'f', 1) + QStringLiteral("%"), p > 0, magnitude};
}

std::optional<QString> PerformanceProvider::rankName() const
{
    if (!m_stats)
        return std::nullopt;
    return RankIconHelper::getRankNameFromRankInfo(m_stats->rankInfo);
}

std::optional<QString> PerformanceProvider::aiPerformanceSummary() const
{
    if (!m_stats)
        return std::nullopt;
    return m_stats->aiInsights.performanceSummary;
}

ProfileViewState PerformanceProvider::profileViewState() const
{
    // Figures win over the state, so a failed or running reload keeps the content; without them
    // both initial and loading count as building.
    if (m_stats)
        return ProfileViewState::content;
    return m_state == PlayerStatsState::error ? ProfileViewState::error : ProfileViewState::building;
}

void PerformanceProvider::setStats(std::optional<PlayerStatsResponseModel> stats)
{
    m_stats = std::move(stats);
    // m_loadedSteamId is not changed, so needsRefresh may still ask for a load after this.
    m_state = m_stats ? PlayerStatsState::loaded : PlayerStatsState::initial;
    notifyListeners();
}

} // namespace kestrevan
