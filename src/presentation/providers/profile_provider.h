#pragma once

#include "core/errors/failure.h"
#include "data/models/player_public_account_check_model.h"
#include "presentation/providers/change_notifier.h"
#include "presentation/providers/performance_provider.h"

#include <QDateTime>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrevan {

class Clock;
class PublicAccountCheckRepository;
class PublicCheckUnlockStore;

// What the profile provider works with, as the composition root fills it. Without an unlock store
// nothing is kept between checks; without a repository factory no check runs; an empty clock or
// delay takes the process clock and a timer on it.
struct ProfileProviderDependencies {
    using RepositoryFactory = std::function<std::shared_ptr<PublicAccountCheckRepository>(const QString &token)>;
    // Calls `fn` after `delay`, unless `context` is gone first.
    using Delay = std::function<void(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn)>;

    std::shared_ptr<PublicCheckUnlockStore> unlockStore{};
    RepositoryFactory makeRepository{};
    Clock *clock = nullptr;
    Delay delay{};
};

// The signed-in player's public-account check: the verdict on show, a stored unlock shown at once
// and re-checked after a day, the user's manual refresh with its cooldown and re-poll, and the
// player's name and photo from the performance data. One check runs at a time; a clear (sign-out,
// another player, reset) advances the generation, so a late answer of an earlier check is dropped.
class ProfileProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    using RecheckDelay = std::optional<std::chrono::seconds>;
    using RepositoryFactory = ProfileProviderDependencies::RepositoryFactory;
    using Delay = ProfileProviderDependencies::Delay;

    static constexpr std::chrono::hours kRecheckAfter{24};
    static constexpr std::chrono::seconds kRefreshCooldown{60};
    static constexpr std::chrono::seconds kDefaultRepoll{5};
    static constexpr std::chrono::seconds kMinRepoll{1};
    static constexpr std::chrono::seconds kMaxRepoll{15};

    using Dependencies = ProfileProviderDependencies;

    explicit ProfileProvider(PerformanceProvider &performance, Dependencies dependencies = {});
    ~ProfileProvider() override;

    // From the provider tree on every sign-in or performance change. The same signed-in pair:
    // nothing. Another player: clears first. Signed in: a new repository for the token, then
    // `checkOnLaunch`; a new token for the same player keeps what is on show. Signed out: clears.
    void updateAuth(const QString &token, bool signedIn, const QString &steamId);
    // Shows a stored unlock at once; checks the network when none is shown or it is a day old.
    void checkOnLaunch();
    // Runs a check now (or joins the one in flight).
    void isProfilePublic();
    // The user's refresh: 60 s cooldown, a re-poll while the backend still works on it.
    void refreshProfile();
    // Clears everything and notifies.
    void reset();

    // Shows an answer directly, as a finished check would (status, or a failure); notifies.
    void setCheckAnswer(std::optional<int> status, bool failed);

    bool isLoading() const { return m_isLoading; }
    bool hasChecked() const { return m_hasChecked; }
    const std::optional<Failure> &failure() const { return m_failure; }
    const std::optional<PlayerPublicAccountCheckResult> &result() const { return m_result; }
    bool hasInFlightCheck() const { return m_inFlight != nullptr; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool isWaitingToRecheck() const { return m_isWaitingToRecheck; }
    bool lastRefreshInconclusive() const { return m_lastRefreshInconclusive; }
    // Read from the store once per player, then kept.
    std::optional<QDateTime> refreshAvailableAt() const;
    std::chrono::milliseconds refreshCooldownRemaining() const;
    bool canRefresh() const;
    bool hasRepository() const { return m_repository != nullptr; }

    // The performance data's player name and photo address; none without statistics.
    std::optional<QString> name() const;
    std::optional<QString> profileImage() const;

    // What the main layout reads.
    bool hasCheckAnswer() const { return m_hasChecked; }
    bool lastCheckFailed() const { return m_failure.has_value(); }
    std::optional<int> status() const;

    int generation() const { return m_generation; }
    QString steamId() const { return m_steamId; }
    QString token() const { return m_token; }
    bool isSignedIn() const { return m_signedIn; }
    PerformanceProvider *performance() const { return m_performance; }

private:
    struct Flight;
    using CheckDone = std::function<void(RecheckDelay)>;

    void runCheck(bool keepState, bool refresh, CheckDone done);
    void check(bool keepState, bool refresh, CheckDone done);
    void answer(const PlayerPublicAccountCheckResult &result, bool kept, bool refresh, const QString &steamId,
                int generation, const CheckDone &done);
    bool isShowingUnlock() const;
    bool isStale(const QString &steamId, int generation) const;
    void clearState();
    QDateTime now() const;
    PublicCheckUnlockStore *store() const;

    QPointer<PerformanceProvider> m_performance;
    std::shared_ptr<PublicCheckUnlockStore> m_store;
    RepositoryFactory m_makeRepository;
    Clock *m_clock;
    Delay m_delay;

    QString m_steamId;
    QString m_token;
    bool m_signedIn = false;
    std::shared_ptr<PublicAccountCheckRepository> m_repository;
    bool m_isLoading = false;
    bool m_hasChecked = false;
    std::optional<Failure> m_failure;
    std::optional<PlayerPublicAccountCheckResult> m_result;
    int m_generation = 0;
    std::shared_ptr<Flight> m_inFlight;
    bool m_isRefreshing = false;
    bool m_isWaitingToRecheck = false;
    bool m_lastRefreshInconclusive = false;
    mutable std::optional<QDateTime> m_refreshAvailableAt;
    mutable bool m_refreshAvailableAtRead = false;
};

} // namespace kestrevan
