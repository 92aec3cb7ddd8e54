/*
 * Keeps one stored availability per match and turns it into a poll schedule. Fetched answers that
 * still apply pass through `store`, which counts unreachable results, saves the answer and then
 * starts or stops that match's one-shot timer; a timer that fires fetches again, so the loop runs
 * from answer to answer until the state is no longer Generating or the polls run out. A match held
 * back in the background waits in the paused set instead of the timer map. updateAuth has to
 * supply a Steam id and a data source before anything can be fetched.
 */
#include "presentation/providers/lessons_provider.h"

#include "core/utils/clock.h"
#include "core/utils/timer.h"

#include <QPointer>

namespace kestrevan {

namespace {

// `done`, run only while `context` (when one was given) still exists.
template <typename T> std::function<void(const T &)> guardedLessonCallback(QObject *context, std::function<void(const T &)> done)
{
    // The empty default lets callers run the result without testing it. A null `context` means no
    // guard at all, while one that is destroyed later silences the callback.
    if (!done)
        return [](const T &) {};
    if (!context)
        return done;
    return [guard = QPointer<QObject>(context), done = std::move(done)](const T &value) {
        if (guard)
            done(value);
    };
}

} // namespace

LessonsProvider::LessonsProvider(Dependencies dependencies)
    : m_makeDataSource(std::move(dependencies.makeDataSource)), m_lifecycle(dependencies.lifecycle),
      m_clock(dependencies.clock ? dependencies.clock : &Clock::instance())
{
    if (m_lifecycle)
        m_lifecycleObserver = connect(m_lifecycle, &AppLifecycle::stateChanged, this,
                                      &LessonsProvider::didChangeAppLifecycleState);
}

LessonsProvider::~LessonsProvider()
{
    if (!m_disposed)
        dispose();
}

void LessonsProvider::updateAuth(const QString &token, const QString &steamId)
{
    if (steamId == m_steamId && token == m_token)
        return;
    // Consecutive unreachable counts stay: they describe the service, not the player.
    m_results.clear();
    m_inFlight.clear();
    cancelAllPolls();
    m_token = token;
    m_steamId = steamId;
    m_dataSource = m_makeDataSource ? m_makeDataSource(token) : nullptr;
}

std::optional<LessonFetchResult> LessonsProvider::availabilityFor(const QString &matchId) const
{
    const auto it = m_results.constFind(matchId);
    if (it == m_results.constEnd())
        return std::nullopt;
    return *it;
}

bool LessonsProvider::canFetch(const QString &matchId) const
{
    return !matchId.isEmpty() && !m_steamId.isEmpty() && m_dataSource;
}

bool LessonsProvider::appIsForeground() const
{
    return !m_lifecycle || m_lifecycle->isForeground();
}

void LessonsProvider::ensureLoaded(const QString &matchId)
{
    if (!canFetch(matchId) || m_inFlight.contains(matchId))
        return;
    const auto stored = m_results.constFind(matchId);
    // A stored answer is reused, except Unreachable, which is loaded again until three in a row
    // are counted: after the first and second the next call fetches, after the third it returns
    // here. refreshAvailability is not held back by this count.
    if (stored != m_results.constEnd()
        && (stored->availability != LessonAvailability::Unreachable
            || m_unreachableCounts.value(matchId) >= kMaxUnreachableLoads))
        return;

    // Numbers start at 1, so the 0 that `value` gives for a missing entry matches no load. If load
    // 1 is running when the sign-in changes and load 2 starts for the same match, answer 1 finds 2
    // in the map and leaves it there.
    const quint64 load = ++m_lastLoad;
    m_inFlight.insert(matchId, load);
    const QString steamId = m_steamId;
    m_dataSource->getLaneLessons(matchId, steamId, this,
                                 [this, matchId, steamId, load](const LessonFetchResult &result) {
                                     if (m_inFlight.value(matchId) == load)
                                         m_inFlight.remove(matchId);
                                     if (applies(steamId))
                                         store(matchId, result);
                                 });
}

void LessonsProvider::refreshAvailability(const QString &matchId, QObject *context, FetchDone done)
{
    auto answer = guardedLessonCallback<std::optional<LessonFetchResult>>(context, std::move(done));
    if (!canFetch(matchId)) {
        // Answered through the event loop, so that `done` does not run inside this call even when
        // no fetch is made.
        answerLater([answer] { answer(std::nullopt); });
        return;
    }
    const QString steamId = m_steamId;
    m_dataSource->getLaneLessons(matchId, steamId, this,
                                 [this, matchId, steamId, answer](const LessonFetchResult &result) {
                                     if (applies(steamId))
                                         store(matchId, result);
                                     answer(result);
                                 });
}

void LessonsProvider::requestLesson(const QString &matchId, QObject *context, RequestDone done)
{
    auto answer = guardedLessonCallback<LessonRequestResult>(context, std::move(done));
    if (!canFetch(matchId)) {
        answerLater([answer] { answer({false, LessonAvailability::None, kNotSignedIn, std::nullopt, std::nullopt}); });
        return;
    }
    const QString steamId = m_steamId;
    m_dataSource->requestLaneLesson(
        matchId, steamId, this, [this, matchId, steamId, answer](const LessonRequestResult &result) {
            if (applies(steamId)) {
                // An accepted request is stored as a Generating result, and that starts the
                // polling; Ready fetches the availability again instead of storing the request's
                // answer. Expired is stored whether or not the request was accepted.
                if (result.accepted && result.availability == LessonAvailability::Generating) {
                    LessonFetchResult generating;
                    generating.availability = LessonAvailability::Generating;
                    generating.used = result.used;
                    generating.limit = result.limit;
                    generating.message = result.message;
                    store(matchId, generating);
                } else if (result.accepted && result.availability == LessonAvailability::Ready) {
                    refreshAvailability(matchId);
                } else if (result.availability == LessonAvailability::Expired) {
                    LessonFetchResult expired;
                    expired.availability = LessonAvailability::Expired;
                    expired.message = result.message;
                    store(matchId, expired);
                } else {
                    // A refusal leaves the stored state; the view shows the answer's message.
                    notifyListeners();
                }
            }
            answer(result);
        });
}

void LessonsProvider::store(const QString &matchId, const LessonFetchResult &result)
{
    if (result.availability == LessonAvailability::Unreachable)
        ++m_unreachableCounts[matchId];
    else
        m_unreachableCounts.remove(matchId);
    // Saved before polling is started, because `exhaust` may run inside startPolling and replace
    // this result with its own.
    m_results.insert(matchId, result);
    if (result.availability == LessonAvailability::Generating)
        startPolling(matchId);
    else
        stopPolling(matchId);
    notifyListeners();
}

void LessonsProvider::startPolling(const QString &matchId)
{
    // One timer per match: an extra fetch during a generation neither adds a second poll nor moves
    // the pending one.
    if (m_pollTimers.contains(matchId))
        return;
    if (!appIsForeground()) {
        m_pausedPolls.insert(matchId);
        return;
    }
    const int count = m_pollCounts[matchId]; // created as 0 for a new generation
    // The count is of polls already fired: 0 to 29 wait 10 s, 30 to 39 wait 60 s, and 40 gives up,
    // so the waits of an unpaused generation add up to 300 + 600 = 900 s.
    if (count >= kMaxPolls) {
        exhaust(matchId);
        return;
    }
    auto *timer = new Timer(*m_clock, this);
    timer->setSingleShot(true);
    connect(timer, &Timer::timeout, this, [this, matchId, timer] { pollFired(matchId, timer); });
    m_pollTimers.insert(matchId, timer);
    timer->start(count < kFastPolls ? kFastPollInterval : kSlowPollInterval);
}

void LessonsProvider::pollFired(const QString &matchId, Timer *timer)
{
    if (m_pollTimers.value(matchId) == timer)
        m_pollTimers.remove(matchId);
    // Not deleted at once, since this runs inside the timer's own signal and would destroy the
    // sender.
    timer->deleteLater();
    if (m_disposed)
        return;
    ++m_pollCounts[matchId];
    // The answer goes through store, which schedules the next poll while it is still generating.
    if (appIsForeground())
        refreshAvailability(matchId);
    else
        m_pausedPolls.insert(matchId);
}

void LessonsProvider::stopPolling(const QString &matchId)
{
    // `take` yields null when no timer is pending; the count goes either way, so the next
    // generation begins at poll 0.
    if (Timer *timer = m_pollTimers.take(matchId)) {
        timer->stop();
        timer->deleteLater();
    }
    m_pollCounts.remove(matchId);
    m_pausedPolls.remove(matchId);
}

void LessonsProvider::exhaust(const QString &matchId)
{
    // With the count gone, a later request for the same match gets the full schedule again.
    m_pollCounts.remove(matchId);
    LessonFetchResult gaveUp;
    gaveUp.availability = LessonAvailability::Requestable;
    gaveUp.retryOfFailed = true;
    gaveUp.message = kTakingLonger;
    m_results.insert(matchId, gaveUp); // not through store: it would count and poll again
    notifyListeners();
}

void LessonsProvider::cancelAllPolls()
{
    for (Timer *timer : std::as_const(m_pollTimers)) {
        timer->stop();
        timer->deleteLater();
    }
    m_pollTimers.clear();
    m_pollCounts.clear();
    m_pausedPolls.clear();
}

void LessonsProvider::didChangeAppLifecycleState(LifecycleState state)
{
    if (m_disposed)
        return;
    if (lifecycleIsForeground(state)) {
        // The set is emptied first: the answers may hold a match back again or start its timer,
        // and the loop walks a copy they cannot change.
        const QSet<QString> paused = std::exchange(m_pausedPolls, {});
        for (const QString &matchId : paused)
            refreshAvailability(matchId);
        return;
    }
    // Counts stay, so a resumed generation keeps its place in the schedule.
    for (auto it = m_pollTimers.cbegin(); it != m_pollTimers.cend(); ++it) {
        it.value()->stop();
        it.value()->deleteLater();
        m_pausedPolls.insert(it.key());
    }
    m_pollTimers.clear();
}

void LessonsProvider::dispose()
{
    m_disposed = true;
    disconnect(m_lifecycleObserver);
    cancelAllPolls();
}

void LessonsProvider::answerLater(std::function<void()> fn)
{
    // Bound to this object: Qt drops the queued call if the provider is destroyed first.
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

} // namespace kestrevan
