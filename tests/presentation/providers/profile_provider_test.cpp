/*
 * Checks a provider that asks whether a player's account is public, shows a stored unlock while it
 * re-checks, and limits manual refreshes. Requests pass through the real repository and HTTP
 * client to a fake backend, and unlocks and cooldowns go through the real storage service. Replies
 * have to be set before signing in, because signing in may send a check straight away. Tests then
 * wait for the check to settle and compare what is shown, stored and sent. Those that loop over
 * several cases reset the provider between rounds, since signing in again with the same
 * credentials would otherwise change nothing.
 */
#include "core/di/process_instance.h"
#include "core/errors/error_sink.h"
#include "core/network/backend_http_client.h"
#include "core/network/network_failure_reporter.h"
#include "core/network/network_info.h"
#include "core/services/storage_service.h"
#include "data/datasources/local/public_check_unlock_store.h"
#include "data/datasources/remote/public_account_check_remote_datasource.h"
#include "data/repositories/public_account_check_repository.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "fake_backend.h"
#include "fake_reachability.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Replies are registered and requests looked up by this role together with the path, so both must
// match what the client really calls.
constexpr BackendRole kProfileFunctions = BackendRole::CloudFunctions;
constexpr char kProfilePath[] = "/public-check-dev";
const QString kProfileSteamId = QStringLiteral("76561198000000001");
const QString kProfileToken = QStringLiteral("session-token-1234");

// Swallows network reports; these tests judge the provider by its state and its requests.
class QuietNetworkSink final : public NetworkFailureSink {
public:
    void error(const QString &, const QString &, const QString &) override {}
    void breadcrumb(const QString &, const QMap<QString, QString> &) override {}
    void warning(const QString &, const QStringList &, const QMap<QString, QString> &, const QVariantMap &) override {}
};

// The real repository, counting the answers it hands on (late ones included).
class CountingRepository final : public PublicAccountCheckRepository {
public:
    explicit CountingRepository(std::shared_ptr<PublicAccountCheckRepository> inner) : m_inner(std::move(inner)) {}
    void isProfilePublic(const QString &steamId, bool refresh, QObject *context, Done done) override
    {
        // The provider may drop this repository before the answer comes.
        m_inner->isProfilePublic(steamId, refresh, context, [answers = answers, done](const PlayerPublicAccountCheckResult &r) {
            // Counted before the answer is handed on, so it shows up here even when the provider
            // then ignores it.
            ++*answers;
            done(r);
        });
    }
    // Shared ownership lets the callback keep its own copy, so a late answer can be counted after
    // this repository is gone.
    std::shared_ptr<int> answers = std::make_shared<int>(0);

private:
    std::shared_ptr<PublicAccountCheckRepository> m_inner;
};

HttpResponse answerWith(const QJsonObject &body)
{
    return FakeBackend::json(200, body);
}

// The result type stays "public" whatever status is passed; tests also use 14, 15 and 16 to put
// other verdicts on show.
QJsonObject unlockedBody(int status = 1)
{
    return {{"status", status}, {"result_type", "public"}};
}

// The provider over the real data layer: the fake backend on loopback, a real store with an
// in-memory cache box, everything timed on the manual clock.
class ProfileProviderTest : public ::testing::Test {
protected:
    // The clock override and the error scope are set up before the backend, the storage and the
    // provider, so those are built with the test's clock and error sink already in place.
    ProfileProviderTest() : clockOverride(clock), errorScope(errors), backend(clock)
    {
        StorageService::Options options;
        options.directory = dir.path();
        // The box ignores the directory it is offered and lives in memory, so cached values last
        // as long as this storage service.
        options.openBox = [](const QString &, const QString &name) { return std::make_unique<InMemoryKeyValueBox>(name); };
        storage = std::make_unique<StorageService>(errors, options);
        storage->initialize();
        store = std::make_shared<LocalPublicCheckUnlockStore>(*storage);
        ProfileProvider::Dependencies deps;
        deps.unlockStore = store;
        deps.clock = &clock;
        // Builds the whole remote chain around the given token, which the client sends with its
        // requests.
        deps.makeRepository = [this](const QString &token) -> std::shared_ptr<PublicAccountCheckRepository> {
            auto remote = std::make_shared<PublicAccountCheckRemoteDataSourceImpl>(
                BackendHttpClient::publicCheckApi(NetworkSinks{}, token), reporter);
            auto counting =
                std::make_shared<CountingRepository>(std::make_shared<PublicAccountCheckRepositoryImpl>(
                    remote, NetworkInfo(reachability), &errors));
            // Follows the newest repository: once another is built, answers still due to the older
            // one are no longer counted here.
            answers = counting->answers;
            return counting;
        };
        profile = std::make_unique<ProfileProvider>(performance, deps);
        QObject::connect(profile.get(), &ChangeNotifier::changed, [this] { ++notifications; });
    }

    QList<HttpRequest> requests() const { return backend.requests("GET", kProfilePath, kProfileFunctions); }
    static QString query(const HttpRequest &request, const QString &key)
    {
        return QUrlQuery(QString::fromUtf8(request.query())).queryItemValue(key);
    }
    // Sends a check at once unless a stored unlock younger than a day can be shown instead.
    void signIn() { profile->updateAuth(kProfileToken, true, kProfileSteamId); }
    // Writes an unlock with status 1 whose check time lies the given age in the past, so 30h looks
    // like a check made 30 hours ago.
    void storeUnlock(std::chrono::hours age)
    {
        store->write(kProfileSteamId, PublicCheckUnlock{1, QStringLiteral("public"),
                                                 clock.wallNow().addSecs(-std::chrono::seconds(age).count())});
    }
    // Waits for the check to end but does not move the manual clock; a reply with a delay needs
    // clock.advance first.
    bool settled() { return waitUntil([&] { return !profile->hasInFlightCheck(); }); }
    std::optional<int> shownStatus() const { return profile->status(); }

    // The order of these members matters, as they are built from top to bottom: the clock comes
    // before its override, the error sink before its scope, the failure sink before the reporter,
    // and the performance provider before the profile that follows it.
    ManualClock clock;
    ScopedClockOverride clockOverride;
    RecordingErrorSink errors;
    ProcessInstance<ErrorSink>::Scope errorScope;
    FakeBackend backend;
    TempDir dir;
    std::unique_ptr<StorageService> storage;
    std::shared_ptr<LocalPublicCheckUnlockStore> store;
    FakeReachability reachability;
    QuietNetworkSink sink;
    NetworkFailureReporter reporter{sink};
    PerformanceProvider performance;
    std::unique_ptr<ProfileProvider> profile;
    std::shared_ptr<int> answers = std::make_shared<int>(0);
    int notifications = 0;
};

TEST_F(ProfileProviderTest, AStoredUnlockIsShownAtOnceAndReCheckedOnlyOnceADayOld)
{
    struct Row {
        std::chrono::hours age;
        bool rechecked;
    };
    // The limit includes its edge: 23 hours is still fresh, exactly 24 hours is checked again.
    for (const Row &row : {Row{23h, false}, Row{24h, true}}) {
        SCOPED_TRACE(row.age.count());
        backend.clearLog();
        // The backend answers 14 while the stored unlock holds 1, so the status on show tells
        // which of the two it came from.
        backend.reply("GET", kProfilePath, answerWith(unlockedBody(14)), kProfileFunctions);
        storeUnlock(row.age);
        signIn();
        ASSERT_TRUE(profile->hasChecked()) << "shown before any answer";
        EXPECT_EQ(shownStatus(), 1);
        EXPECT_TRUE(profile->result()->isFromCache);
        // A re-check behind a shown unlock does not count as loading, even while its request is in
        // flight.
        EXPECT_FALSE(profile->isLoading());
        EXPECT_EQ(profile->hasInFlightCheck(), row.rechecked);
        ASSERT_TRUE(settled());
        // Gives an unwanted request the chance to arrive before the log is counted.
        drainEvents();
        EXPECT_EQ(requests().size(), row.rechecked ? 1 : 0);
        EXPECT_EQ(shownStatus(), row.rechecked ? 14 : 1);
        profile->reset();
    }
}

TEST_F(ProfileProviderTest, AReCheckAnsweringFifteenReplacesTheUnlockAndRemovesTheStoredOne)
{
    backend.reply("GET", kProfilePath, answerWith({{"status", 15}}), kProfileFunctions);
    storeUnlock(30h);
    signIn();
    EXPECT_EQ(shownStatus(), 1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownStatus(), 15);
    EXPECT_FALSE(profile->result()->isFromCache);
    EXPECT_FALSE(store->read(kProfileSteamId).has_value());
    // Looks at the raw entry as well, because an empty read alone would not prove that the key
    // itself was removed.
    EXPECT_FALSE(storage->getCachedString(LocalPublicCheckUnlockStore::keyFor(kProfileSteamId)).has_value());
    EXPECT_EQ(query(requests().at(0), "steam_id"), kProfileSteamId);
    EXPECT_EQ(requests().at(0).header("X-API-Key"), kProfileToken.toUtf8());
}

TEST_F(ProfileProviderTest, ABackgroundReCheckWithoutAVerdictKeepsTheUnlockAndTheStore)
{
    // Neither reply is a verdict: the first carries status 15 but is marked retryable, and the
    // second is a 404.
    for (const HttpResponse &reply : {answerWith({{"status", 15}, {"retryable", true}}), FakeBackend::json(404, QJsonObject{})}) {
        backend.reply("GET", kProfilePath, reply, kProfileFunctions);
        storeUnlock(25h);
        const std::optional<QString> before = storage->getCachedString(LocalPublicCheckUnlockStore::keyFor(kProfileSteamId));
        signIn();
        ASSERT_TRUE(settled());
        EXPECT_EQ(shownStatus(), 1);
        EXPECT_FALSE(profile->failure().has_value());
        // Comparing the raw text covers the check time too. The unlock stays 25 hours old, so a
        // failed re-check does not make it look fresh.
        EXPECT_EQ(storage->getCachedString(LocalPublicCheckUnlockStore::keyFor(kProfileSteamId)), before);
        profile->reset();
    }
}

TEST_F(ProfileProviderTest, AFreshUnlockedVerdictIsStoredWithTheTimeOfTheAnswer)
{
    backend.reply("GET", kProfilePath, answerWith(unlockedBody(1)), kProfileFunctions);
    signIn();
    // With nothing stored there is nothing to show, so this first check does count as loading.
    EXPECT_TRUE(profile->isLoading());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(profile->isLoading());
    EXPECT_EQ(shownStatus(), 1);
    const std::optional<PublicCheckUnlock> stored = store->read(kProfileSteamId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->resultType, "public");
    // The manual clock has not moved since signing in, so the times can be compared exactly.
    EXPECT_EQ(stored->checkedAt, clock.wallNow());
}

TEST_F(ProfileProviderTest, AManualRefreshStillInProgressRePollsAfterTheHeldDelay)
{
    struct Row {
        QJsonValue after;
        std::chrono::seconds wait;
    };
    // The server's delay is used up to 15 s, so 40 becomes 15 and 3 stays 3. A missing value or
    // zero falls back to 5 s.
    const Row rows[] = {{40, 15s}, {QJsonValue::Undefined, 5s}, {0, 5s}, {3, 3s}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.wait.count());
        backend.clearLog();
        backend.reply("GET", kProfilePath, answerWith(unlockedBody(15)), kProfileFunctions);
        signIn();
        ASSERT_TRUE(settled());
        ASSERT_TRUE(profile->canRefresh());
        QJsonObject working{{"status", 15}, {"refresh_in_progress", true}};
        if (!row.after.isUndefined())
            working.insert("refresh_after_seconds", row.after);
        // The single reply is used up by the manual refresh, and the standing one below then
        // answers the re-poll.
        backend.replyOnce("GET", kProfilePath, answerWith(working), kProfileFunctions);
        backend.reply("GET", kProfilePath, answerWith(unlockedBody(1)), kProfileFunctions);
        profile->refreshProfile();
        EXPECT_TRUE(profile->isRefreshing());
        EXPECT_FALSE(profile->canRefresh());
        ASSERT_TRUE(waitUntil([&] { return profile->isWaitingToRecheck(); }));
        EXPECT_FALSE(profile->isRefreshing());
        EXPECT_EQ(shownStatus(), 15) << "a working answer changes nothing on show";
        // One request from signing in and one from the refresh; the re-poll has to wait for the
        // clock.
        ASSERT_EQ(requests().size(), 2);
        EXPECT_EQ(query(requests().at(1), "refresh"), "1");

        clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(row.wait) - 1ms);
        drainEvents();
        EXPECT_EQ(requests().size(), 2) << "not before the delay";
        clock.advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return !profile->isRefreshing() && !profile->isWaitingToRecheck(); }));
        ASSERT_EQ(requests().size(), 3);
        // The re-poll asks for the result without requesting another refresh.
        EXPECT_FALSE(QUrlQuery(QString::fromUtf8(requests().at(2).query())).hasQueryItem("refresh"));
        EXPECT_EQ(shownStatus(), 1);
        profile->reset();
        // Resetting the provider leaves the store alone. The unlock just saved would be shown in
        // the next round without a request, and the saved cooldown would still block its refresh.
        store->remove(kProfileSteamId);
        storage->removeCached(LocalPublicCheckUnlockStore::refreshKeyFor(kProfileSteamId));
    }
}

TEST_F(ProfileProviderTest, ALongerRefreshDelayMovesTheCooldownAndAShorterOneKeepsSixtySeconds)
{
    struct Row {
        int after;
        std::chrono::seconds cooldown;
    };
    // Sixty seconds is the least a refresh costs: a server delay of 300 s extends the cooldown,
    // while 30 s cannot shorten it.
    for (const Row &row : {Row{300, 300s}, Row{30, 60s}}) {
        SCOPED_TRACE(row.after);
        backend.reply("GET", kProfilePath, answerWith(unlockedBody(15)), kProfileFunctions);
        signIn();
        ASSERT_TRUE(settled());
        EXPECT_EQ(profile->refreshCooldownRemaining(), 0ms);
        backend.reply("GET", kProfilePath, answerWith({{"status", 15}, {"refresh_after_seconds", row.after}}), kProfileFunctions);
        // Taken before the refresh because the cooldown runs from here: the longer row ends 300 s
        // after this moment.
        const QDateTime asked = clock.wallNow();
        profile->refreshProfile();
        EXPECT_EQ(profile->refreshCooldownRemaining(), 60s) << "counts down from 60 s at once";
        ASSERT_TRUE(waitUntil([&] { return !profile->isRefreshing(); }));
        EXPECT_EQ(profile->refreshAvailableAt(), asked.addSecs(row.cooldown.count()));
        // The end of the cooldown is also stored per player, so it does not live in the provider
        // alone.
        EXPECT_EQ(store->readRefreshAvailableAt(kProfileSteamId), asked.addSecs(row.cooldown.count()));
        EXPECT_FALSE(profile->canRefresh());
        clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(row.cooldown) - 1s);
        EXPECT_EQ(profile->refreshCooldownRemaining(), 1s);
        EXPECT_FALSE(profile->canRefresh());
        clock.advance(1s);
        EXPECT_TRUE(profile->canRefresh());
        profile->reset();
        storage->removeCached(LocalPublicCheckUnlockStore::refreshKeyFor(kProfileSteamId));
    }
}

TEST_F(ProfileProviderTest, AnInconclusiveManualRefreshKeepsTheViewAndSaysSo)
{
    backend.reply("GET", kProfilePath, answerWith(unlockedBody(16)), kProfileFunctions);
    signIn();
    ASSERT_TRUE(settled());
    // Status 1 would normally be an unlock, but the retryable mark means it is no verdict. The
    // view stays at 16, nothing is stored, and only the flag reports what happened.
    backend.reply("GET", kProfilePath, answerWith({{"status", 1}, {"retryable", true}}), kProfileFunctions);
    profile->refreshProfile();
    ASSERT_TRUE(waitUntil([&] { return !profile->isRefreshing(); }));
    EXPECT_TRUE(profile->lastRefreshInconclusive());
    EXPECT_EQ(shownStatus(), 16);
    EXPECT_FALSE(store->read(kProfileSteamId).has_value());
}

TEST_F(ProfileProviderTest, SigningOutDuringACheckDropsTheLateAnswerWithoutANotification)
{
    HttpResponse slow = answerWith(unlockedBody(1));
    // The delay runs on the manual clock, so the answer stays open until the test advances it.
    slow.delay = 2s;
    backend.reply("GET", kProfilePath, slow, kProfileFunctions);
    signIn();
    // The request must have reached the backend before signing out, otherwise there would be no
    // late answer to drop.
    ASSERT_TRUE(waitUntil([&] { return requests().size() == 1; }));
    const int generation = profile->generation();
    profile->updateAuth(QString(), false, QString());
    EXPECT_GT(profile->generation(), generation);
    // Counted after signing out, so that any notification from the sign-out itself is left out of
    // the comparison.
    const int afterSignOut = notifications;
    clock.advance(2s);
    // The provider gives no sign of an answer it drops, so the wait relies on the repository's
    // counter instead.
    ASSERT_TRUE(waitUntil([&] { return *answers == 1; })) << "the late answer did arrive";
    drainEvents();
    EXPECT_EQ(notifications, afterSignOut);
    EXPECT_FALSE(profile->hasChecked());
    EXPECT_FALSE(profile->result().has_value());
    EXPECT_FALSE(profile->hasInFlightCheck());
    EXPECT_FALSE(store->read(kProfileSteamId).has_value()) << "nothing of it is stored";
}

TEST_F(ProfileProviderTest, OfflineABlankViewShowsTheNetworkFailureAndSendsNothing)
{
    reachability.online = false;
    signIn();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(profile->failure().has_value());
    EXPECT_TRUE(profile->failure()->is(FailureKind::Network));
    EXPECT_EQ(profile->failure()->message(), "No internet connection");
    // A failed check still counts as checked; the separate flag below tells it apart from one that
    // brought a verdict.
    EXPECT_TRUE(profile->hasChecked());
    EXPECT_TRUE(profile->lastCheckFailed());
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(ProfileProviderTest, OneCheckAtATimeAndTheSamePairChangesNothing)
{
    HttpResponse slow = answerWith(unlockedBody(1));
    slow.delay = 1s;
    backend.reply("GET", kProfilePath, slow, kProfileFunctions);
    signIn();
    const int generation = profile->generation();
    // Both calls and the repeated credentials arrive while the first check is open. They join no
    // queue, so a single request is sent in the end.
    profile->isProfilePublic();
    profile->isProfilePublic();
    profile->updateAuth(kProfileToken, true, kProfileSteamId);
    EXPECT_EQ(profile->generation(), generation);
    ASSERT_TRUE(waitUntil([&] { return requests().size() == 1; }));
    clock.advance(1s);
    ASSERT_TRUE(settled());
    drainEvents();
    EXPECT_EQ(requests().size(), 1);
    EXPECT_EQ(shownStatus(), 1);

    // A new token for the same player keeps the (young) unlock on show and asks nothing.
    profile->updateAuth(QStringLiteral("token-2"), true, kProfileSteamId);
    EXPECT_EQ(shownStatus(), 1);
    EXPECT_TRUE(profile->hasRepository());
    EXPECT_FALSE(profile->hasInFlightCheck());
    // Unlike signing out, a new token for the same player does not raise the generation.
    EXPECT_EQ(profile->generation(), generation);
}

TEST_F(ProfileProviderTest, NameAndPhotoFollowThePerformanceData)
{
    EXPECT_FALSE(profile->name().has_value());
    const int before = notifications;
    // No sign-in is needed: the name and photo come from the performance provider, whose change
    // the profile passes on to its own listeners.
    performance.setStats(PlayerStatsResponseModel{.playerName = QStringLiteral("Puck Main"), .playerPhotoUrl = QStringLiteral("https://x/p.jpg")});
    EXPECT_GT(notifications, before);
    EXPECT_EQ(profile->name(), "Puck Main");
    EXPECT_EQ(profile->profileImage(), "https://x/p.jpg");
}

} // namespace
