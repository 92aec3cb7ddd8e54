/*
 * Fetches match analyses through a repository and serves two readers from shared bounded maps: the
 * screen's single load, and a background walk that records a small status for each trend id.
 * updateAuth has to run first, since it builds the repository that loads and preloads need. A
 * failed trend fetch leaves a retry record, and one single-shot timer waits for the earliest
 * record among the kept ids, then starts the preload again. Each answer is checked against the
 * disposed flag and the account number it began with before it touches anything.
 */
#include "presentation/providers/pga_detail_provider.h"

#include "core/network/api_path.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"

#include <QDebug>

#include <algorithm>

namespace kestrevan {

namespace {

QString pgaFlag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// One preload's walk through its ids, on the repository and account it began with.
struct PGADetailProvider::PreloadRun {
    QStringList ids;
    // Index of the next id to ask for; it moves on before the request goes out.
    qsizetype next = 0;
    // Held by the run, so a new token for the same account doesn't switch repositories in the
    // middle of a walk.
    std::shared_ptr<PGADetailRepository> repository;
    QString steamId;
    quint64 account = 0;
    // Set once a status was stored, so that listeners are told once at the end and not at all
    // after a walk of failures.
    bool recorded = false;
};

// An empty result leaves `won` unset. Otherwise the comparison ignores case: "WON" gives true, and
// other text gives false.
PgaTrendStatus PgaTrendStatus::of(const PGADetailsModel &analysis)
{
    PgaTrendStatus status;
    status.pendingOrFailed = analysis.isPendingOrFailed();
    const QString &result = analysis.heroSpecificInfo.result;
    if (!result.isEmpty())
        status.won = result.toLower() == u"won";
    return status;
}

PGADetailProvider::PGADetailProvider(Dependencies dependencies)
    : m_makeRepository(std::move(dependencies.makeRepository)),
      m_lifecycle(dependencies.lifecycle),
      m_clock(dependencies.clock ? *dependencies.clock : Clock::instance())
{
}

PGADetailProvider::~PGADetailProvider()
{
    // Stops the timer and cuts the lifecycle connection; harmless if dispose was already called.
    dispose();
}

void PGADetailProvider::updateAuth(const QString &apiToken, const QString &steamId)
{
    if (apiToken == m_token && steamId == m_steamId)
        return;
    // Compared before m_steamId is overwritten. A new token alone keeps the caches and lets
    // running requests finish.
    const bool newAccount = steamId != m_steamId;
    m_token = apiToken;
    m_steamId = steamId;
    if (newAccount)
        forgetAccount();
    initializeDependencies();
    // The screen waits for credentials: tell it they came.
    if (!m_disposed)
        notifyListeners();
}

void PGADetailProvider::initializeDependencies()
{
    // Without a factory this is null, and loads and preloads return before sending anything.
    m_repository = m_makeRepository ? m_makeRepository(m_token) : nullptr;
    ++m_builds;
}

void PGADetailProvider::forgetAccount()
{
    // Callbacks compare this number with the one they captured, so the step alone invalidates
    // every answer still on its way.
    ++m_account;
    cancelRetryTimer();
    m_cache.clear();
    m_trendStatuses.clear();
    m_retries.clear();
    m_keptIds.clear();
    // Dropped answers return before removing their ids, so the set must be emptied here; an id
    // left in it would be skipped by later preloads.
    m_inFlight.clear();
    m_state = PGADetailState::Initial;
    m_current.reset();
    m_failure.reset();
    m_currentMatchId.clear();
}

bool PGADetailProvider::isFetchableMatchId(const QString &matchId)
{
    // Digits only, so that the id sent is the one tested.
    const QString trimmed = matchId.trimmed();
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    // " 42 " passes through its trimmed form, while "0", an empty text and a number too large for
    // 64 bits fail.
    return ok && value >= 1 && ApiPath::isDigits(trimmed);
}

bool PGADetailProvider::hasUsableSteamId(const QString &steamId) const
{
    // A Steam id that could not name a player counts as missing: nothing is sent with it.
    return !steamId.isEmpty() && ApiPath::isDigits(steamId);
}

// The early exits differ: a bad id puts the screen into the error state, whereas missing
// credentials leave the state as it was, to wait for updateAuth.
void PGADetailProvider::loadPGADetails(const QString &givenMatchId, const QString &steamId)
{
    if (!isFetchableMatchId(givenMatchId)) {
        qDebug().noquote() << QStringLiteral("[PGA] loadPGADetails skipped: no real match id (\"%1\")")
                                  .arg(SecretRedactor::redact(givenMatchId));
        // Takes the screen away from a load still running, so its late answer can't replace this
        // error.
        ++m_lastLoad;
        m_currentMatchId = givenMatchId;
        m_current.reset();
        m_failure = ValidationFailure(kNoMatchIdMessage, kNoMatchIdCode);
        m_state = PGADetailState::Error;
        if (!m_disposed)
            notifyListeners();
        return;
    }
    const bool noSteamId = !hasUsableSteamId(steamId);
    if (noSteamId || m_token.isEmpty()) {
        qDebug().noquote() << QStringLiteral(
                                  "[PGA] loadPGADetails skipped: credentials not yet loaded (steamId.isEmpty=%1, "
                                  "authToken.isEmpty=%2)")
                                  .arg(pgaFlag(noSteamId), pgaFlag(m_token.isEmpty()));
        return;
    }
    if (!m_repository || m_disposed)
        return;

    const QString matchId = givenMatchId.trimmed();
    // If load 7 is running and load 8 starts, the answer to 7 finds m_lastLoad at 8 and goes to
    // the caches only.
    const quint64 load = ++m_lastLoad;
    m_currentMatchId = matchId;
    m_state = PGADetailState::Loading;
    m_failure.reset();
    notifyListeners();

    m_repository->fetchMatchAnalysis(
        matchId, steamId, this, [this, load, account = m_account, matchId](PGADetailResult result) {
            if (m_disposed || account != m_account)
                return;
            std::shared_ptr<const PGADetailsModel> analysis;
            if (result.data) {
                // Shared between the cache and m_current, so trimming the cache doesn't take away
                // the analysis on show.
                analysis = std::make_shared<const PGADetailsModel>(std::move(*result.data));
                addToCache(matchId, analysis);
            }
            // A load started later owns the screen's state; this one only filled the caches.
            if (load == m_lastLoad) {
                if (analysis) {
                    m_current = analysis;
                    m_failure.reset();
                    m_state = PGADetailState::Loaded;
                } else {
                    m_failure = result.failure.value_or(UnknownFailure(QStringLiteral("An unknown error occurred")));
                    m_current.reset();
                    m_state = PGADetailState::Error;
                }
            } else if (!analysis) {
                // A late failure changed nothing, so nobody is told; a late success filled the
                // caches and does notify.
                return;
            }
            notifyListeners();
        });
}

std::shared_ptr<const PGADetailsModel> PGADetailProvider::getPGAForMatch(const QString &matchId) const
{
    const auto *found = m_cache.find(matchId);
    return found ? *found : nullptr;
}

void PGADetailProvider::addToCache(const QString &matchId, std::shared_ptr<const PGADetailsModel> analysis)
{
    // Read first, because the analysis is moved into the cache on the next line.
    const PgaTrendStatus status = PgaTrendStatus::of(*analysis);
    m_cache.put(matchId, std::move(analysis));
    // A match loaded again keeps its place, so eviction follows first insertion: the 16th distinct
    // match pushes out the oldest entry.
    m_cache.trimTo(kMaxCachedAnalyses);
    recordTrendStatus(matchId, status);
    if (m_retries.contains(matchId)) {
        m_retries.remove(matchId);
        // Its retry may be the one the timer waits for.
        if (isRetryScheduled())
            scheduleTrendRetry();
    }
}

void PGADetailProvider::recordTrendStatus(const QString &matchId, const PgaTrendStatus &status)
{
    // Recording again moves the match to the end, so trimming drops the status that has gone
    // longest without an update.
    m_trendStatuses.putAsNewest(matchId, status);
    m_trendStatuses.trimTo(kMaxTrendEntries);
}

std::optional<PgaTrendStatus> PGADetailProvider::trendStatusFor(const QString &matchId) const
{
    if (const PgaTrendStatus *status = m_trendStatuses.find(matchId))
        return *status;
    // A held analysis can still answer after its own status was trimmed.
    if (const auto *analysis = m_cache.find(matchId))
        return PgaTrendStatus::of(**analysis);
    return std::nullopt;
}

std::optional<PgaTrendRetry> PGADetailProvider::trendRetryFor(const QString &matchId) const
{
    const PgaTrendRetry *retry = m_retries.find(matchId);
    return retry ? std::optional<PgaTrendRetry>(*retry) : std::nullopt;
}

std::chrono::seconds PGADetailProvider::retryDelay(int attempts)
{
    // Attempt 1 waits 120 s, attempt 2 240 s, and attempt 5 120 × 16 = 1920 s; later attempts stay
    // there. The clamp also keeps the shift from going negative.
    const int doublings = std::clamp(attempts - 1, 0, 4);
    return std::min(kFirstRetryDelay * (1 << doublings), kMaxRetryDelay);
}

void PGADetailProvider::preloadTrendStatuses(const QStringList &matchIds)
{
    if (!hasUsableSteamId(m_steamId) || !m_repository || m_disposed)
        return;
    // Replaces the earlier list and is stored untrimmed, which is why scheduleTrendRetry trims
    // each id again.
    m_keptIds = matchIds;
    const Clock::TimePoint now = m_clock.now();

    QStringList todo;
    QSet<QString> seen;
    for (const QString &given : matchIds) {
        // Only ids that can name a match are ever fetched or retried.
        if (!isFetchableMatchId(given))
            continue;
        const QString id = given.trimmed();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        // Skipping ids in flight keeps overlapping preloads from asking for the same match twice.
        if (m_trendStatuses.contains(id) || m_inFlight.contains(id))
            continue;
        if (const auto *analysis = m_cache.find(id)) {
            recordTrendStatus(id, PgaTrendStatus::of(**analysis));
            continue;
        }
        // A failure that isn't retryable blocks its id for as long as the record is held; a
        // retryable one blocks it only until its due time.
        if (const PgaTrendRetry *retry = m_retries.find(id); retry && (!retry->retryable || retryAt(*retry) > now))
            continue;
        todo << id;
    }
    // Nothing to fetch now, but kept ids may have retries that are not due yet.
    if (todo.isEmpty())
        return scheduleTrendRetry();

    // The whole list is marked before the first request, so a preload arriving during the walk
    // also skips the ids not reached yet.
    for (const QString &id : std::as_const(todo))
        m_inFlight.insert(id);
    auto run = std::make_shared<PreloadRun>();
    run->ids = todo;
    run->repository = m_repository;
    run->steamId = m_steamId;
    run->account = m_account;
    fetchNextTrend(std::move(run));
}

// Each answer starts the next request, which keeps a run to one request at a time. The retry timer
// is set when the run ends.
void PGADetailProvider::fetchNextTrend(std::shared_ptr<PreloadRun> run)
{
    if (run->next >= run->ids.size()) {
        scheduleTrendRetry();
        if (run->recorded && !m_disposed)
            notifyListeners();
        return;
    }
    const QString id = run->ids.at(run->next++);
    run->repository->fetchMatchAnalysis(id, run->steamId, this, [this, run, id](PGADetailResult result) {
        // Another account's answer, or a provider that is done: the walk ends here.
        if (m_disposed || run->account != m_account)
            return;
        // Stays true when the answer carries neither data nor a failure.
        bool retryable = true;
        if (result.data) {
            recordTrendStatus(id, PgaTrendStatus::of(*result.data));
            run->recorded = true;
        } else if (result.failure) {
            const Failure &failure = *result.failure;
            retryable = failure.is(FailureKind::PgaProcessing) || failure.is(FailureKind::Network);
        }
        m_inFlight.remove(id);
        if (result.data) {
            m_retries.remove(id);
        } else {
            // The count builds on the earlier record: a third failure in a row stores 3, which
            // means a wait of 480 s.
            const PgaTrendRetry *previous = m_retries.find(id);
            m_retries.put(id, PgaTrendRetry{m_clock.now(), previous ? previous->attempts + 1 : 1, retryable});
            m_retries.trimTo(kMaxTrendEntries);
        }
        fetchNextTrend(run);
    });
}

// A walk already running goes on, but with no kept ids its end sets no timer.
void PGADetailProvider::releaseTrendIds()
{
    m_keptIds.clear();
    cancelRetryTimer();
}

bool PGADetailProvider::isRetryScheduled() const
{
    return m_retryTimer && m_retryTimer->isActive();
}

void PGADetailProvider::cancelRetryTimer()
{
    if (!m_retryTimer)
        return;
    m_retryTimer->stop();
    m_retryTimer->deleteLater();
    m_retryTimer = nullptr;
}

void PGADetailProvider::scheduleTrendRetry()
{
    cancelRetryTimer();
    if (m_disposed)
        return;
    std::optional<Clock::TimePoint> earliest;
    for (const QString &given : std::as_const(m_keptIds)) {
        const QString id = given.trimmed();
        const PgaTrendRetry *retry = m_retries.find(id);
        // Ids in flight are left out; the end of their walk schedules again.
        if (!retry || !retry->retryable || m_inFlight.contains(id))
            continue;
        const Clock::TimePoint due = retryAt(*retry);
        if (!earliest || due < *earliest)
            earliest = due;
    }
    if (!earliest)
        return;
    // Must come before the visibility test: while the window is hidden, the lifecycle signal is
    // what leads back here.
    observeLifecycle();
    if (!windowVisible())
        return;

    // An overdue retry would give a negative wait; the floor turns a due time 5 s ago into a 1 s
    // wait.
    const auto wait = std::max<Clock::Duration>(*earliest - m_clock.now(), kMinRetryWait);
    m_retryTimer = new Timer(m_clock, this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &Timer::timeout, this, [this] {
        // Cleared before the preload, so that scheduling from within it sees no active timer and
        // leaves the fired one to deleteLater.
        if (m_retryTimer) {
            m_retryTimer->deleteLater();
            m_retryTimer = nullptr;
        }
        if (!m_disposed)
            preloadTrendStatuses(m_keptIds);
    });
    // Rounded up, because firing a fraction early would find the record not yet due and skip it.
    m_retryTimer->start(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

void PGADetailProvider::observeLifecycle()
{
    // Connects on first need and only once; a valid connection handle marks it as done.
    if (!m_lifecycle || m_lifecycleObserver)
        return;
    m_lifecycleObserver = connect(m_lifecycle, &AppLifecycle::stateChanged, this,
                                  &PGADetailProvider::didChangeAppLifecycleState);
}

bool PGADetailProvider::windowVisible() const
{
    const std::optional<LifecycleState> state = m_lifecycle ? m_lifecycle->state() : std::nullopt;
    // A lifecycle that has no state yet counts as visible.
    return !state || *state == LifecycleState::Resumed || *state == LifecycleState::Inactive;
}

void PGADetailProvider::didChangeAppLifecycleState(LifecycleState state)
{
    if (state == LifecycleState::Resumed || state == LifecycleState::Inactive) {
        if (!isRetryScheduled())
            scheduleTrendRetry();
    } else {
        cancelRetryTimer();
    }
}

void PGADetailProvider::dispose()
{
    // Set first, since the callbacks, the timer and scheduleTrendRetry test it before doing any
    // work.
    m_disposed = true;
    cancelRetryTimer();
    if (m_lifecycleObserver)
        disconnect(m_lifecycleObserver);
    m_lifecycleObserver = {};
}

} // namespace kestrevan
