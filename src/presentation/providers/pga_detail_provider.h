#pragma once

#include "core/utils/app_lifecycle.h"
#include "core/utils/clock.h"
#include "data/repositories/pga_detail_repository.h"
#include "presentation/providers/change_notifier.h"

#include <QHash>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace kestrevan {

class Timer;

enum class PGADetailState { Initial, Loading, Loaded, Error };

// What the trend chart shows of one match's analysis.
struct PgaTrendStatus {
    bool pendingOrFailed = false;
    std::optional<bool> won; // none when the hero-specific result is empty

    static PgaTrendStatus of(const PGADetailsModel &analysis);
    friend bool operator==(const PgaTrendStatus &, const PgaTrendStatus &) = default;
};

// A trend fetch that failed: when it last did, how many times in a row, and whether it is tried again.
struct PgaTrendRetry {
    Clock::TimePoint at{};
    int attempts = 0;
    bool retryable = false;
};

// Match id to value, in insertion order, for the provider's bounded maps.
template <class V> class PgaOrderedMap {
public:
    const V *find(const QString &key) const
    {
        const auto it = m_values.constFind(key);
        return it == m_values.constEnd() ? nullptr : &*it;
    }
    bool contains(const QString &key) const { return m_values.contains(key); }
    qsizetype size() const { return m_order.size(); }
    const QStringList &keys() const { return m_order; }
    // A key already present keeps its place.
    void put(const QString &key, V value)
    {
        if (!m_values.contains(key))
            m_order.append(key);
        m_values.insert(key, std::move(value));
    }
    // The key becomes the newest.
    void putAsNewest(const QString &key, V value)
    {
        remove(key);
        put(key, std::move(value));
    }
    void remove(const QString &key)
    {
        if (m_values.remove(key))
            m_order.removeOne(key);
    }
    void trimTo(qsizetype maxEntries)
    {
        while (m_order.size() > maxEntries)
            m_values.remove(m_order.takeFirst());
    }
    void clear()
    {
        m_order.clear();
        m_values.clear();
    }

private:
    QStringList m_order;
    QHash<QString, V> m_values;
};

// What the analysis provider works with, as the composition root fills it. Without a repository
// factory nothing is ever fetched; without a lifecycle the window counts as visible; without a
// clock the retries run on the process clock.
struct PGADetailProviderDependencies {
    PGADetailRepositoryFactory makeRepository{};
    AppLifecycle *lifecycle = nullptr;
    Clock *clock = nullptr;
};

// The application's one holder of post-game analyses: the analysis screen's load with its state,
// failure and current analysis; the last 15 analyses in memory; and the trend chart's small
// status per match, fetched one match at a time in the background and retried while the
// analysis is still being prepared (120 s doubling to 1920 s), only while the window is visible.
//
// The latest load started wins the state; every answer still enters the memory cache and the
// statuses. A new Steam id forgets everything held and drops the answers still on their way.
class PGADetailProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    using Dependencies = PGADetailProviderDependencies;

    static constexpr int kMaxCachedAnalyses = 15;
    static constexpr int kMaxTrendEntries = 200;
    static constexpr std::chrono::seconds kFirstRetryDelay{120};
    static constexpr std::chrono::seconds kMaxRetryDelay{1920};
    static constexpr std::chrono::seconds kMinRetryWait{1};
    static inline const QString kNoMatchIdMessage =
        QStringLiteral("This match has no match id, so it can't be analysed.");
    static inline const QString kNoMatchIdCode = QStringLiteral("no_match_id");

    explicit PGADetailProvider(Dependencies dependencies = {});
    ~PGADetailProvider() override;

    // Same credentials: nothing. Otherwise rebuilds the data stack and notifies; a new Steam id
    // also forgets every analysis, status, retry and kept id, the current analysis and failure,
    // cancels the retry timer and drops the answers of loads and preloads begun before.
    void updateAuth(const QString &apiToken, const QString &steamId);

    // Loads one match for the screen; returns at once, never throws.
    void loadPGADetails(const QString &matchId, const QString &steamId);
    // The trimmed text is an integer of at least 1.
    static bool isFetchableMatchId(const QString &matchId);
    std::shared_ptr<const PGADetailsModel> getPGAForMatch(const QString &matchId) const;

    // Fetches, one at a time, the statuses of the fetchable ids not yet known, and keeps the list
    // for the retries.
    void preloadTrendStatuses(const QStringList &matchIds);
    std::optional<PgaTrendStatus> trendStatusFor(const QString &matchId) const;
    // Forgets the kept ids and cancels the retry timer; statuses and retry records stay.
    void releaseTrendIds();

    // Visible again: the due retries are scheduled. Hidden: the timer stops.
    void didChangeAppLifecycleState(LifecycleState state);
    // Stops everything: later answers are dropped and no retry runs again.
    void dispose();

    PGADetailState state() const { return m_state; }
    const std::optional<Failure> &failure() const { return m_failure; }
    std::shared_ptr<const PGADetailsModel> currentAnalysis() const { return m_current; }
    // The match the state, failure and current analysis belong to: that of the latest load.
    QString currentMatchId() const { return m_currentMatchId; }

    QString token() const { return m_token; }
    QString steamId() const { return m_steamId; }
    bool isDisposed() const { return m_disposed; }
    int dataStackBuilds() const { return m_builds; }
    QStringList cachedMatchIds() const { return m_cache.keys(); }
    QStringList keptTrendIds() const { return m_keptIds; }
    std::optional<PgaTrendRetry> trendRetryFor(const QString &matchId) const;
    bool isRetryScheduled() const;

    // 120 s × 2^(attempts − 1), attempts − 1 clamped to 0..4.
    static std::chrono::seconds retryDelay(int attempts);
    static Clock::TimePoint retryAt(const PgaTrendRetry &retry) { return retry.at + retryDelay(retry.attempts); }

private:
    struct PreloadRun;

    void initializeDependencies();
    void forgetAccount();
    void addToCache(const QString &matchId, std::shared_ptr<const PGADetailsModel> analysis);
    void recordTrendStatus(const QString &matchId, const PgaTrendStatus &status);
    void fetchNextTrend(std::shared_ptr<PreloadRun> run);
    void scheduleTrendRetry();
    void cancelRetryTimer();
    void observeLifecycle();
    bool windowVisible() const;
    bool hasUsableSteamId(const QString &steamId) const;

    PGADetailRepositoryFactory m_makeRepository;
    AppLifecycle *m_lifecycle;
    Clock &m_clock;
    std::shared_ptr<PGADetailRepository> m_repository;
    QString m_steamId;
    QString m_token;
    bool m_disposed = false;
    int m_builds = 0;
    // Answers begun under another Steam id carry an older account number and are dropped.
    quint64 m_account = 0;
    quint64 m_lastLoad = 0;

    PGADetailState m_state = PGADetailState::Initial;
    std::shared_ptr<const PGADetailsModel> m_current;
    std::optional<Failure> m_failure;
    QString m_currentMatchId;

    PgaOrderedMap<std::shared_ptr<const PGADetailsModel>> m_cache;
    QSet<QString> m_inFlight;
    PgaOrderedMap<PgaTrendStatus> m_trendStatuses;
    PgaOrderedMap<PgaTrendRetry> m_retries;
    QStringList m_keptIds;
    Timer *m_retryTimer = nullptr;
    QMetaObject::Connection m_lifecycleObserver;
};

} // namespace kestrevan
