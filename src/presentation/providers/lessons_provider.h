#pragma once

#include "core/utils/app_lifecycle.h"
#include "data/datasources/remote/lessons_remote_datasource.h"
#include "presentation/providers/change_notifier.h"

#include <QHash>
#include <QMetaObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;
class Timer;

// What the lessons provider works with, as the composition root fills it. Without a data-source
// factory no fetch is ever possible; without a lifecycle the application counts as always in the
// foreground; without a clock the polls run on the process clock.
struct LessonsProviderDependencies {
    LessonsDataSourceFactory makeDataSource{};
    AppLifecycle *lifecycle = nullptr;
    Clock *clock = nullptr;
};

// The lane lessons' state: the last availability of each match, loaded on demand, polled while a
// lesson is generated (30 polls 10 s apart, then 10 polls 60 s apart, then it gives up), polling
// paused while the application is not in the foreground, and lesson requests forwarded. An answer
// is applied only while the provider is not disposed and the Steam id it was asked for still holds.
class LessonsProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    using Dependencies = LessonsProviderDependencies;
    // None when no fetch was possible.
    using FetchDone = std::function<void(const std::optional<LessonFetchResult> &result)>;
    using RequestDone = std::function<void(const LessonRequestResult &result)>;

    static constexpr int kFastPolls = 30;
    static constexpr int kMaxPolls = 40;
    static constexpr std::chrono::seconds kFastPollInterval{10};
    static constexpr std::chrono::seconds kSlowPollInterval{60};
    // Consecutive unreachable results after which ensureLoaded stops reloading a match.
    static constexpr int kMaxUnreachableLoads = 3;
    static inline const QString kNotSignedIn = QStringLiteral("Not signed in.");
    static inline const QString kTakingLonger = QStringLiteral(
        "This is taking longer than expected — the attempt may have failed. You can try again.");

    explicit LessonsProvider(Dependencies dependencies = {});
    ~LessonsProvider() override;

    // A changed token or Steam id forgets every result and poll and builds a new data source (also
    // for a sign-out, after which nothing can be fetched). Does not notify.
    void updateAuth(const QString &token, const QString &steamId);

    std::optional<LessonFetchResult> availabilityFor(const QString &matchId) const;
    // Loads the match's availability when nothing usable is stored; returns at once.
    void ensureLoaded(const QString &matchId);
    // Fetches and stores the match's availability; `done` (when given) hears the answer, applied or
    // not, on a later turn of the event loop, unless `context` or the provider is gone by then.
    void refreshAvailability(const QString &matchId, QObject *context = nullptr, FetchDone done = {});
    // Asks for a lesson; `done` hears the answer as refreshAvailability's does.
    void requestLesson(const QString &matchId, QObject *context = nullptr, RequestDone done = {});
    // Leaving the foreground holds every pending poll back; coming back fetches the held ones at once.
    void didChangeAppLifecycleState(LifecycleState state);
    // Stops everything: later answers are dropped and no poll runs again.
    void dispose();

    QString token() const { return m_token; }
    QString steamId() const { return m_steamId; }
    bool isDisposed() const { return m_disposed; }
    // A load by ensureLoaded is under way.
    bool isLoading(const QString &matchId) const { return m_inFlight.contains(matchId); }
    bool hasPendingPoll(const QString &matchId) const { return m_pollTimers.contains(matchId); }
    bool isPollPaused(const QString &matchId) const { return m_pausedPolls.contains(matchId); }
    int pollCount(const QString &matchId) const { return m_pollCounts.value(matchId); }
    int unreachableCount(const QString &matchId) const { return m_unreachableCounts.value(matchId); }

private:
    bool canFetch(const QString &matchId) const;
    bool applies(const QString &steamId) const { return !m_disposed && steamId == m_steamId; }
    bool appIsForeground() const;
    void store(const QString &matchId, const LessonFetchResult &result);
    void startPolling(const QString &matchId);
    void stopPolling(const QString &matchId);
    void pollFired(const QString &matchId, Timer *timer);
    void exhaust(const QString &matchId);
    void cancelAllPolls();
    // Runs `fn` on a later turn of the event loop, as an answer would come.
    void answerLater(std::function<void()> fn);

    LessonsDataSourceFactory m_makeDataSource;
    AppLifecycle *m_lifecycle;
    Clock *m_clock;
    QMetaObject::Connection m_lifecycleObserver;

    std::shared_ptr<LessonsRemoteDataSource> m_dataSource;
    QString m_steamId;
    QString m_token;
    bool m_disposed = false;
    QHash<QString, LessonFetchResult> m_results;
    // Each load's number, so that a load that outlived a sign-in change does not end a newer one.
    QHash<QString, quint64> m_inFlight;
    quint64 m_lastLoad = 0;
    QHash<QString, Timer *> m_pollTimers; // owned, one-shot
    QHash<QString, int> m_pollCounts;
    QSet<QString> m_pausedPolls;
    QHash<QString, int> m_unreachableCounts;
};

} // namespace kestrevan
