/*
 * Finds out whether the signed-in player's account passes the public check, shows the outcome and
 * remembers an unlock in the store. A sign-in restores a stored unlock and starts a check;
 * runCheck admits one at a time, check asks the repository, and answer decides what is shown and
 * stored. A manual refresh takes the same path with a cooldown and at most one delayed recheck.
 * Asynchronous steps carry the Steam id and generation they began with, and clearState advances
 * the generation so that late ones are dropped. Name and photo are read from the performance
 * provider.
 */
#include "presentation/providers/profile_provider.h"

#include "core/errors/error_text.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"
#include "data/datasources/local/public_check_unlock_store.h"
#include "data/repositories/public_account_check_repository.h"

#include <QDebug>

#include <algorithm>

namespace kestrevan {

namespace {

// Keeps nothing: without the store's cache area every check starts afresh.
class NoUnlockStore final : public PublicCheckUnlockStore {
public:
    std::optional<PublicCheckUnlock> read(const QString &) const override { return std::nullopt; }
    void write(const QString &, const PublicCheckUnlock &) override {}
    void remove(const QString &) override {}
    // With no stored time, a refresh cooldown lasts only while the provider itself holds it.
    std::optional<QDateTime> readRefreshAvailableAt(const QString &) const override { return std::nullopt; }
    void writeRefreshAvailableAt(const QString &, const QDateTime &) override {}
};

} // namespace

// A running check and everyone waiting for its outcome.
struct ProfileProvider::Flight {
    // Shared by m_inFlight and the running callback, so the waiters are still called after a clear
    // has dropped the first reference.
    std::vector<CheckDone> waiters;
};

ProfileProvider::ProfileProvider(PerformanceProvider &performance, Dependencies dependencies)
    : m_performance(&performance),
      m_store(dependencies.unlockStore ? std::move(dependencies.unlockStore) : std::make_shared<NoUnlockStore>()),
      m_makeRepository(std::move(dependencies.makeRepository)),
      m_clock(dependencies.clock ? dependencies.clock : &Clock::instance()),
      m_delay(std::move(dependencies.delay))
{
    if (!m_delay) {
        // Copied to a local so that the lambda doesn't capture `this`; the clock has to outlive
        // m_delay.
        Clock *clock = m_clock;
        m_delay = [clock](std::chrono::milliseconds delay, QObject *context, std::function<void()> fn) {
            Timer::singleShot(*clock, delay, context, std::move(fn));
        };
    }
    // The name and photo come from the performance data: its changes are ours.
    connect(&performance, &ChangeNotifier::changed, this, [this] { notifyListeners(); });
}

ProfileProvider::~ProfileProvider() = default;

QDateTime ProfileProvider::now() const
{
    // Wall time in UTC, because these times are stored and compared with later ones.
    return m_clock->wallNow().toUTC();
}

PublicCheckUnlockStore *ProfileProvider::store() const
{
    // Not null: the constructor puts a NoUnlockStore in place of an absent store.
    return m_store.get();
}

bool ProfileProvider::isStale(const QString &steamId, int generation) const
{
    // The id alone isn't enough: a player who signs out and in again has the same id but a newer
    // generation.
    return generation != m_generation || steamId != m_steamId;
}

// Decides whether a check runs behind the current view or replaces it with the loading state.
bool ProfileProvider::isShowingUnlock() const
{
    return m_hasChecked && !m_failure && m_result && m_result->model
           && PlayerPublicAccountCheckModel::isUnlockedStatus(m_result->model->status);
}

std::optional<int> ProfileProvider::status() const
{
    if (m_result && m_result->model)
        return m_result->model->status;
    return std::nullopt;
}

void ProfileProvider::updateAuth(const QString &token, bool signedIn, const QString &steamId)
{
    // Only a repeated sign-in stops here; sign-outs go on to the test at the end.
    if (signedIn && m_signedIn && steamId == m_steamId && token == m_token)
        return;
    if (signedIn && steamId != m_steamId) {
        // Read before clearState wipes these fields; listeners hear of the change only if there
        // was something to show.
        const bool onShow = m_isLoading || m_hasChecked || m_failure || m_result;
        clearState();
        if (onShow)
            notifyListeners();
    }
    if (signedIn) {
        m_signedIn = true;
        m_steamId = steamId;
        m_token = token;
        // Rebuilt for each new token. A check already running keeps its own repository and isn't
        // interrupted.
        m_repository = m_makeRepository ? m_makeRepository(token) : nullptr;
        if (!steamId.isEmpty() && !token.isEmpty())
            checkOnLaunch();
        return;
    }
    // A repeated sign-out finds nothing held and stays silent.
    const bool held = !m_steamId.isEmpty() || !m_token.isEmpty() || m_repository || m_isLoading || m_hasChecked
                      || m_failure || m_result || m_signedIn;
    if (held) {
        clearState();
        notifyListeners();
    }
}

void ProfileProvider::checkOnLaunch()
{
    if (!m_repository || m_steamId.isEmpty())
        return;
    if (!isShowingUnlock()) {
        // A stored unlock goes on show at once, without a loading state in between. Only its
        // status and result type are restored.
        if (const std::optional<PublicCheckUnlock> stored = store()->read(m_steamId)) {
            PlayerPublicAccountCheckModel model;
            model.status = stored->status;
            model.resultType = stored->resultType;
            m_result = PlayerPublicAccountCheckResult::success(model, true);
            m_failure.reset();
            m_isLoading = false;
            m_hasChecked = true;
            notifyListeners();
        }
    }
    if (isShowingUnlock()) {
        const std::optional<PublicCheckUnlock> stored = store()->read(m_steamId);
        // A missing record or an invalid time counts as due, as does a check at least
        // kRecheckAfter old.
        const bool due = !stored || !stored->checkedAt.isValid()
                         || now() >= stored->checkedAt.addSecs(std::chrono::seconds(kRecheckAfter).count());
        if (due)
            runCheck(false, false, {}); // in the background: the unlock stays on show
        return;
    }
    runCheck(false, false, {});
}

// Returns nothing despite its name: the outcome arrives through the state and the change
// notification.
void ProfileProvider::isProfilePublic()
{
    runCheck(false, false, {});
}

void ProfileProvider::runCheck(bool keepState, bool refresh, CheckDone done)
{
    // A caller arriving during a check waits for that one's outcome; its own keepState and refresh
    // have no effect.
    if (m_inFlight) {
        if (done)
            m_inFlight->waiters.push_back(std::move(done));
        return;
    }
    auto flight = std::make_shared<Flight>();
    if (done)
        flight->waiters.push_back(std::move(done));
    // Set before check is called, because check can finish before it returns, as it does without a
    // repository.
    m_inFlight = flight;
    QPointer<ProfileProvider> self(this);
    check(keepState, refresh, [self, flight](RecheckDelay delay) {
        if (!self)
            return;
        // A clear forgot this check: nothing of it reaches the listeners.
        if (self->m_inFlight == flight) {
            // Released before listeners and waiters run, so either may start another check or find
            // canRefresh true.
            self->m_inFlight.reset();
            self->notifyListeners();
        }
        // Waiters are called even after a clear, so each must test for staleness itself, as those
        // of refreshProfile do.
        for (const CheckDone &waiter : flight->waiters)
            waiter(delay);
    });
}

// Calls `done` with a delay when a refresh is still in progress on the other side, and with none
// when the check is over.
void ProfileProvider::check(bool keepState, bool refresh, CheckDone done)
{
    if (!m_repository || m_steamId.isEmpty())
        return done(std::nullopt);
    const QString steamId = m_steamId;
    const int generation = m_generation;
    // A kept view is left untouched while the check runs; otherwise the old outcome is wiped and
    // loading is shown.
    const bool kept = keepState || isShowingUnlock();
    if (!kept) {
        m_isLoading = true;
        m_failure.reset();
        m_result.reset();
        m_hasChecked = false;
        notifyListeners();
    }
    QPointer<ProfileProvider> self(this);
    auto onAnswer = [self, kept, refresh, steamId, generation, done](const PlayerPublicAccountCheckResult &result) {
        if (self)
            self->answer(result, kept, refresh, steamId, generation, done);
    };
    // The repository holds itself alive through the call, whatever happens to ours meanwhile.
    std::shared_ptr<PublicAccountCheckRepository> repository = m_repository;
    // A throw becomes a failed answer. Without that `done` would not run, and m_inFlight would
    // hold up later checks.
    try {
        repository->isProfilePublic(steamId, refresh, this, onAnswer);
    } catch (...) {
        qDebug().noquote() << "[ProfileProvider] isProfilePublic failed: " + errorText(std::current_exception());
        onAnswer(PlayerPublicAccountCheckResult::error(UnknownFailure(QStringLiteral("An unknown error occurred"))));
    }
}

void ProfileProvider::answer(const PlayerPublicAccountCheckResult &result, bool kept, bool refresh,
                             const QString &steamId, int generation, const CheckDone &done)
{
    if (isStale(steamId, generation))
        return done(std::nullopt);
    const bool usable = result.model && !result.failure;
    // The refresh hasn't finished, so nothing is shown or stored; the caller gets the time to
    // wait, kDefaultRepoll if the answer names none, kept within kMinRepoll and kMaxRepoll.
    if (refresh && usable && result.model->refreshInProgress) {
        const std::chrono::seconds after{result.model->refreshAfterSeconds.value_or(kDefaultRepoll.count())};
        return done(std::clamp(after, kMinRepoll, kMaxRepoll));
    }
    if (refresh && result.model && result.model->refreshAfterSeconds) {
        const QDateTime at = now().addSecs(*result.model->refreshAfterSeconds);
        const std::optional<QDateTime> current = refreshAvailableAt();
        // The answer can lengthen the cooldown but not shorten it. With the cooldown ending at
        // 12:30 and the time now 12:25, 600 s moves it to 12:35, while 60 s would mean 12:26 and
        // is ignored.
        if (!current || at > *current) {
            m_refreshAvailableAt = at;
            m_refreshAvailableAtRead = true;
            store()->writeRefreshAvailableAt(steamId, at);
        }
        if (isStale(steamId, generation))
            return done(std::nullopt);
    }
    const bool verdict = usable && !result.model->retryable;
    // A check with nothing kept on show applies any outcome, failures included. One behind a kept
    // view replaces it only with a verdict: a model without a failure that isn't retryable.
    if (!kept || verdict) {
        if (verdict) {
            // A verdict that isn't an unlock removes the stored one, so the next launch can't
            // restore it.
            if (PlayerPublicAccountCheckModel::isUnlockedStatus(result.model->status))
                store()->write(steamId, PublicCheckUnlock{result.model->status, result.model->resultType, now()});
            else
                store()->remove(steamId);
        }
        if (!isStale(steamId, generation)) {
            if (result.failure)
                m_result.reset();
            else
                m_result = result;
            m_failure = result.failure;
            m_isLoading = false;
            m_hasChecked = true;
            notifyListeners();
        }
        return done(std::nullopt);
    }
    // The view stays as it was, so this flag is how a refresh without a verdict becomes visible.
    if (refresh)
        m_lastRefreshInconclusive = true;
    const QString why = result.failure ? result.failure->message() : QStringLiteral("retryable answer");
    qDebug().noquote() << "[ProfileProvider] background public check gave no verdict (" + why
                              + "); keeping the current view";
    done(std::nullopt);
}

void ProfileProvider::refreshProfile()
{
    if (!canRefresh())
        return;
    const QString steamId = m_steamId;
    const int generation = m_generation;
    // The cooldown starts with the request and is stored before any answer, so a failed refresh
    // uses it up too.
    const QDateTime until = now().addSecs(kRefreshCooldown.count());
    m_refreshAvailableAt = until;
    // Marks the value as current, so that refreshAvailableAt doesn't read the store over it.
    m_refreshAvailableAtRead = true;
    store()->writeRefreshAvailableAt(steamId, until);
    m_isRefreshing = true;
    m_lastRefreshInconclusive = false;
    notifyListeners();

    QPointer<ProfileProvider> self(this);
    // The common end of both paths, with or without a recheck. After a clear it does nothing, as
    // the flags then belong to a newer state.
    const auto finish = [self, steamId, generation](RecheckDelay) {
        if (!self || self->isStale(steamId, generation))
            return;
        self->m_isRefreshing = false;
        self->m_isWaitingToRecheck = false;
        self->notifyListeners();
    };
    runCheck(true, true, [self, steamId, generation, finish](RecheckDelay delay) {
        if (!self || self->isStale(steamId, generation))
            return;
        if (!delay)
            return finish(std::nullopt);
        // One flag takes over from the other, so canRefresh stays false throughout the wait.
        self->m_isWaitingToRecheck = true;
        self->m_isRefreshing = false;
        self->notifyListeners();
        self->m_delay(std::chrono::duration_cast<std::chrono::milliseconds>(*delay), self,
                      [self, steamId, generation, finish] {
                          if (!self || self->isStale(steamId, generation))
                              return;
                          self->m_isWaitingToRecheck = false;
                          self->m_isRefreshing = true;
                          self->notifyListeners();
                          // Passes false for refresh, and answer gives a delay only to a refresh,
                          // so the recheck can't lead to another wait.
                          self->runCheck(true, false, finish);
                      });
    });
}

// Stored unlocks and cooldowns stay in the store and are found again at the next sign-in.
void ProfileProvider::reset()
{
    clearState();
    notifyListeners();
}

// Sets an outcome directly, without the repository or the store. A missing status counts as 0, and
// `failed` takes precedence over the status.
void ProfileProvider::setCheckAnswer(std::optional<int> status, bool failed)
{
    m_isLoading = false;
    m_hasChecked = true;
    if (failed) {
        m_result.reset();
        m_failure = UnknownFailure(QStringLiteral("An unknown error occurred"));
    } else {
        PlayerPublicAccountCheckModel model;
        model.status = status.value_or(0);
        m_result = PlayerPublicAccountCheckResult::success(model);
        m_failure.reset();
    }
    notifyListeners();
}

std::optional<QDateTime> ProfileProvider::refreshAvailableAt() const
{
    // The store is read once per player, on first need. The flag is set even when nothing was
    // found, so an empty answer isn't looked up again.
    if (!m_refreshAvailableAtRead && !m_steamId.isEmpty()) {
        m_refreshAvailableAt = store()->readRefreshAvailableAt(m_steamId);
        m_refreshAvailableAtRead = true;
    }
    return m_refreshAvailableAt;
}

std::chrono::milliseconds ProfileProvider::refreshCooldownRemaining() const
{
    const std::optional<QDateTime> at = refreshAvailableAt();
    if (!at)
        return std::chrono::milliseconds{0};
    // A time 90 s ahead gives 90000 ms; one already past gives 0 instead of a negative number.
    return std::max(std::chrono::milliseconds{now().msecsTo(*at)}, std::chrono::milliseconds{0});
}

bool ProfileProvider::canRefresh() const
{
    // Refuses during any running check, not just a refresh, since runCheck would merely join it
    // and send no refresh request.
    return m_repository && !m_steamId.isEmpty() && !m_inFlight && !m_isRefreshing && !m_isWaitingToRecheck
           && !m_isLoading && refreshCooldownRemaining() == std::chrono::milliseconds{0};
}

std::optional<QString> ProfileProvider::name() const
{
    // No copy is held here, so there is no name until the performance provider has statistics.
    if (!m_performance || !m_performance->stats())
        return std::nullopt;
    return m_performance->stats()->playerName;
}

std::optional<QString> ProfileProvider::profileImage() const
{
    if (!m_performance || !m_performance->stats())
        return std::nullopt;
    return m_performance->stats()->playerPhotoUrl;
}

// Doesn't notify; the callers decide whether there was anything on show.
void ProfileProvider::clearState()
{
    // Makes answers and delayed rechecks begun before this point stale.
    ++m_generation;
    // Lets the next player's check start at once instead of joining the old one.
    m_inFlight.reset();
    m_steamId.clear();
    m_token.clear();
    m_signedIn = false;
    m_isLoading = false;
    m_hasChecked = false;
    m_failure.reset();
    m_result.reset();
    m_repository.reset();
    m_isRefreshing = false;
    m_isWaitingToRecheck = false;
    m_lastRefreshInconclusive = false;
    m_refreshAvailableAt.reset();
    m_refreshAvailableAtRead = false;
}

} // namespace kestrevan
