/*
 * Runs a performance provider against a scripted fake backend, in-memory storage and a manual
 * clock, and checks which player's figures it holds after loads, failures, changes of player and
 * overlapping requests. A load goes out to the profile host and may fall back on the cached copy;
 * mini goals travel in a request of their own and can finish later. A derived fixture adds consent
 * records and analytics to follow a milestone from a good load to its event and its mark on the
 * record. The last suite needs no backend and checks how the improvement figure is turned into
 * text. Sign-in comes before loading, and replies are scripted before the call that uses them.
 */
#include "core/config/app_config.h"
#include "core/services/analytics/system_facts.h"
#include "core/services/analytics_service.h"
#include "core/services/consent/consent_service.h"
#include "core/utils/secret_redactor.h"
#include "data/datasources/local/auth_local_datasource.h"
#include "data/datasources/local/keychain_credential_store.h"
#include "data/datasources/remote/consent_api_service.h"
#include "fake_services.h"
#include "in_memory_secure_storage.h"
#include "core/errors/error_sink.h"
#include "core/network/http_call.h"
#include "core/services/storage_service.h"
#include "data/datasources/local/player_local_datasource.h"
#include "fake_backend.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "performance_stack.h"
#include "presentation/providers/performance_provider.h"
#include "stats_service_fixtures.h"
#include "temp_dir.h"
#include "wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;
using namespace std::chrono_literals;

namespace {

// Replies are scripted and requests counted per host, so a profile request sent to another host
// would not be found by these tests.
constexpr BackendRole kProfileHost = BackendRole::CloudFunctions;
const QString kPerfPlayerA = QStringLiteral("76561198012345678");
const QString kPerfPlayerB = QStringLiteral("76561198087654321");

QByteArray profilePath(const QString &steamId)
{
    return "/stats-api-dev/player/" + steamId.toLatin1();
}

// A profile document whose trend rows are `trendRows` matches numbered from `firstMatch`.
HttpResponse profileWithTrends(int trendRows, int firstMatch = 1, std::chrono::milliseconds delay = 0ms)
{
    // Starts from the shared profile document and replaces only its trend rows, so two such
    // profiles differ in nothing else. With 10 rows from match 100 the ids run from 100 to 109.
    // The delay runs on the manual clock: such an answer stays open until a test advances it.
    QJsonObject document = QJsonDocument::fromJson(profileDocumentText()).object();
    QJsonArray trends;
    for (int i = 0; i < trendRows; ++i)
        trends.append(QJsonObject{{"match_id", firstMatch + i}, {"gpm", 500}});
    document.insert("match_trends", trends);
    HttpResponse response = HttpResponse::json(200, QJsonDocument(document).toJson(QJsonDocument::Compact));
    response.delay = delay;
    return response;
}

// The provider over the fake backend, an in-memory store and the manual clock.
class PerformanceProviderTest : public ::testing::Test {
protected:
    // The override and the backend both take the clock, so it has to be declared before them.
    // Storage is initialized before the provider receives its pointer.
    PerformanceProviderTest() : clockOverride(clock), backend(clock)
    {
        StorageService::Options options;
        options.directory = dir.path();
        options.openBox = [](const QString &, const QString &name) { return std::make_unique<InMemoryKeyValueBox>(name); };
        storage = std::make_unique<StorageService>(reports, options);
        storage->initialize();
        PerformanceProvider::Dependencies with;
        with.storage = storage.get();
        with.errors = &reports;
        with.clock = &clock;
        provider = std::make_unique<PerformanceProvider>(stack.dependencies(with));
        QObject::connect(provider.get(), &ChangeNotifier::changed, [this] { ++notifications; });
    }
    ~PerformanceProviderTest() override
    {
        // The provider goes first because it holds a plain pointer to the storage. The live count
        // is shared by the whole process, so a call left running here would disturb the waits of
        // the next test.
        provider.reset();
        storage->clearCache();
        EXPECT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; }));
    }

    // The token is the same each time, so calling this twice for one player is an unchanged
    // sign-in.
    void signIn(const QString &steamId = kPerfPlayerA) { provider->updateAuth(QStringLiteral("tok-1"), false, steamId); }
    void serveProfile(const QString &steamId, HttpResponse response)
    {
        backend.reply("GET", profilePath(steamId), std::move(response), kProfileHost);
    }
    void cacheProfile(const QString &steamId, const QString &name)
    {
        // Written under the local data source's own key and as the model's own JSON, so that the
        // provider finds it as if an earlier load had cached it.
        PlayerStatsResponseModel model;
        model.playerName = name;
        storage->cacheString(PlayerLocalDataSourceImpl::cacheKey(steamId), model.toJsonString());
    }
    // Loads and waits until the load has ended.
    void load(const QString &steamId = kPerfPlayerA)
    {
        // Relies on the state turning to loading within the call; otherwise the wait would end at
        // once. It covers the profile only: a mini goals request started by the load can still be
        // open afterwards.
        provider->loadPlayerStats(steamId);
        EXPECT_TRUE(waitUntil([&] { return provider->state() != PlayerStatsState::loading; }));
    }
    QList<HttpRequest> profileRequests(const QString &steamId = kPerfPlayerA) const
    {
        return backend.requests("GET", profilePath(steamId), kProfileHost);
    }
    QStringList trendIds() const
    {
        // Needs statistics to be held, since the optional is read without a check.
        QStringList ids;
        for (const MatchTrendModel &trend : provider->playerStats()->matchTrends)
            ids.append(trend.matchId);
        return ids;
    }

    ManualClock clock;
    ScopedClockOverride clockOverride;
    FakeBackend backend;
    TempDir dir;
    KeyedErrorSink reports;
    std::unique_ptr<StorageService> storage;
    PerformanceStack stack;
    std::unique_ptr<PerformanceProvider> provider;
    int notifications = 0;
};

TEST_F(PerformanceProviderTest, NothingLoadsBeforeSignInAndTheSameSignInBuildsOnce)
{
    // A load without a sign-in is ignored outright: no state change, no notification and no
    // request.
    provider->loadPlayerStats(kPerfPlayerA);
    drainEvents();
    EXPECT_EQ(provider->state(), PlayerStatsState::initial);
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(backend.requestCount(), 0);

    signIn();
    signIn();
    EXPECT_EQ(provider->dataStackBuilds(), 1);
    EXPECT_TRUE(provider->hasRepository());
    provider->updateAuth(QStringLiteral("tok-2"), false, kPerfPlayerA);
    EXPECT_EQ(provider->dataStackBuilds(), 2) << "a new token rebuilds";
}

TEST_F(PerformanceProviderTest, OfflineShowsTheCachedCopyOrFailsWithOneReport)
{
    // Set before the sign-in, so that no load in this test sees a connection.
    stack.reachability.online = false;
    cacheProfile(kPerfPlayerA, QStringLiteral("Cached"));
    signIn();
    load();
    EXPECT_EQ(provider->state(), PlayerStatsState::loaded);
    EXPECT_FALSE(provider->failure());
    ASSERT_TRUE(provider->playerStats());
    EXPECT_EQ(provider->playerStats()->playerName, "Cached");
    EXPECT_FALSE(reports.reasons().contains("Provider Error - PerformanceProvider.loadPlayerStats failed"));

    provider->reset();
    // Nothing is cached for the second player, so the same offline load now ends in an error.
    signIn(kPerfPlayerB);
    load(kPerfPlayerB);
    EXPECT_EQ(provider->state(), PlayerStatsState::error);
    ASSERT_TRUE(provider->failure());
    EXPECT_TRUE(provider->failure()->is(FailureKind::Network));
    EXPECT_EQ(provider->failure()->message(), "No internet connection");
    EXPECT_EQ(provider->profileViewState(), ProfileViewState::error);
    // Beside the mini goals' own report (the fake backend knows none).
    ASSERT_EQ(reports.reasons().count("Provider Error - PerformanceProvider.loadPlayerStats failed"), 1);
    const auto report = *std::find_if(reports.reports.begin(), reports.reports.end(), [](const auto &r) {
        return r.reason == "Provider Error - PerformanceProvider.loadPlayerStats failed";
    });
    EXPECT_EQ(report.keys["failure_type"].toString(), "NetworkFailure");
    // The key is present with an empty string, which is not equal to a missing key.
    EXPECT_EQ(report.keys["error_code"], QJsonValue(""));
    EXPECT_TRUE(profileRequests(kPerfPlayerA).isEmpty() && profileRequests(kPerfPlayerB).isEmpty()) << "only mini goals";
}

TEST_F(PerformanceProviderTest, ARefusedTokenKeepsTheFiguresOnShow)
{
    serveProfile(kPerfPlayerA, profileWithTrends(2));
    signIn();
    load();
    ASSERT_EQ(provider->state(), PlayerStatsState::loaded);
    // A copy, so that the comparison after the refused load is with the old figures and not with
    // whatever is held by then.
    const PlayerStatsResponseModel held = *provider->playerStats();
    EXPECT_FALSE(provider->needsRefresh(kPerfPlayerA));
    EXPECT_TRUE(provider->needsRefresh(kPerfPlayerB));

    // The refused load sets a failure and yet ends as loaded, because figures are held. With none
    // held, as in the offline test, the state and the view both become error.
    serveProfile(kPerfPlayerA, HttpResponse::json(401, R"({"error":"bad key"})"));
    load();
    EXPECT_EQ(provider->state(), PlayerStatsState::loaded);
    ASSERT_TRUE(provider->failure());
    EXPECT_EQ(provider->failure()->kind(), FailureKind::Unauthorized);
    EXPECT_EQ(provider->playerStats(), held);
    EXPECT_EQ(provider->profileViewState(), ProfileViewState::content);
    ASSERT_EQ(reports.reasons().count("Provider Error - PerformanceProvider.loadPlayerStats failed"), 1);
    EXPECT_EQ(reports.keys["failure_type"].toString(), "UnauthorizedFailure");
}

TEST_F(PerformanceProviderTest, AnotherPlayerClearsWhatIsHeld)
{
    serveProfile(kPerfPlayerA, profileWithTrends(2));
    signIn();
    load();
    ASSERT_TRUE(provider->playerStats());
    const int before = notifications;

    // The token stays the same, so the change of player alone must clear the data.
    provider->updateAuth(QStringLiteral("tok-1"), false, kPerfPlayerB);
    EXPECT_GT(notifications, before);
    EXPECT_FALSE(provider->playerStats());
    EXPECT_FALSE(provider->loadedSteamId());
    EXPECT_FALSE(provider->miniGoals());
    EXPECT_FALSE(provider->isMiniGoalsUnavailable()) << "the unscripted mini goals answered 404 before";
    EXPECT_EQ(provider->state(), PlayerStatsState::initial);
    // This player was loaded a moment ago, but with nothing held a refresh is due for both.
    EXPECT_TRUE(provider->needsRefresh(kPerfPlayerA));
    EXPECT_TRUE(provider->needsRefresh(kPerfPlayerB));
}

TEST_F(PerformanceProviderTest, AMiniGoalsAnswerForAnEarlierPlayerIsDropped)
{
    HttpResponse late = HttpResponse::json(200, R"({"schema_version":1,"roles":{"mid":[]}})");
    // Keeps the first player's mini goals open while both profile loads finish.
    late.delay = 5s;
    backend.reply("GET", profilePath(kPerfPlayerA) + "/minigoals", late, kProfileHost);
    backend.reply("GET", profilePath(kPerfPlayerB) + "/minigoals",
                  HttpResponse::json(200, R"({"schema_version":1,"roles":{"carry":[]}})"), kProfileHost);
    serveProfile(kPerfPlayerA, profileWithTrends(1));
    serveProfile(kPerfPlayerB, profileWithTrends(1));
    signIn();
    load(kPerfPlayerA);
    // The first player stays signed in, so it is the newer load and not a new sign-in that makes
    // the open answer out of date.
    load(kPerfPlayerB);
    ASSERT_TRUE(waitUntil([&] { return provider->miniGoals().has_value(); }));
    EXPECT_EQ(provider->miniGoals()->roles[0].first, "carry");

    // Proves that the first request was really sent; without it the test would pass with no late
    // answer at all.
    ASSERT_EQ(backend.requests("GET", profilePath(kPerfPlayerA) + "/minigoals", kProfileHost).size(), 1);
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return HttpCall::liveCount() == 0; }));
    // Runs whatever the finished call may still have queued, so that a late overwrite would show
    // in the checks below.
    drainEvents();
    EXPECT_EQ(provider->miniGoals()->roles[0].first, "carry") << "the first player's answer came last";
    EXPECT_FALSE(provider->isMiniGoalsUnavailable());
}

TEST_F(PerformanceProviderTest, ATrendRefetchReplacesOnlyTheTrendRows)
{
    serveProfile(kPerfPlayerA, profileWithTrends(2));
    signIn();
    load();
    const PlayerStatsResponseModel loaded = *provider->playerStats();

    // The name differs as well as the rows, so taking over the whole answer would be noticed. The
    // numeric id 99 is read back as the text "99".
    QJsonObject other = QJsonDocument::fromJson(profileDocumentText()).object();
    other.insert("player_name", "Someone else");
    other.insert("match_trends", QJsonArray{QJsonObject{{"match_id", 99}}});
    serveProfile(kPerfPlayerA, HttpResponse::json(200, QJsonDocument(other).toJson()));
    provider->updateTrendData(50);
    EXPECT_TRUE(provider->isTrendUpdating());
    ASSERT_TRUE(waitUntil([&] { return !provider->isTrendUpdating(); }));

    const auto requests = profileRequests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(QUrlQuery(QString::fromLatin1(requests[1].query())).queryItemValue("match_limit"), "50");
    EXPECT_EQ(trendIds(), QStringList{"99"});
    // Putting the old rows back into the new statistics must give the old statistics again, which
    // compares every other field at once.
    EXPECT_EQ(provider->playerStats()->copyWith(loaded.matchTrends), loaded) << "nothing else changed";
}

TEST_F(PerformanceProviderTest, TheLastAskedTrendRangeWinsOverASlowerAnswer)
{
    serveProfile(kPerfPlayerA, profileWithTrends(2));
    signIn();
    load();
    // The one-time replies are used in order: the first refetch gets 10 rows from match 100 after
    // 3s, the second gets 50 rows from match 500 at once.
    backend.replyOnce("GET", profilePath(kPerfPlayerA), profileWithTrends(10, 100, 3s), kProfileHost);
    backend.replyOnce("GET", profilePath(kPerfPlayerA), profileWithTrends(50, 500), kProfileHost);

    provider->updateTrendData(10);
    // The load and the first refetch make two requests. Waiting for both ensures that the slow
    // reply is taken before the next range is asked for.
    ASSERT_TRUE(waitUntil([&] { return profileRequests().size() == 2; }));
    provider->updateTrendData(50);
    ASSERT_TRUE(waitUntil([&] { return provider->playerStats()->matchTrends.size() == 50; }));
    // The request for 10 is still open here, so the flag follows the last range asked for and not
    // the number of open calls.
    EXPECT_FALSE(provider->isTrendUpdating());

    clock.advance(3s); // the answer for 10 arrives now
    ASSERT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; }));
    drainEvents();
    EXPECT_EQ(provider->playerStats()->matchTrends.size(), 50);
    EXPECT_EQ(trendIds().first(), "500");
}

TEST_F(PerformanceProviderTest, AFailedTrendRefetchKeepsEverythingAndIsReported)
{
    serveProfile(kPerfPlayerA, profileWithTrends(2));
    signIn();
    load();
    const auto held = provider->playerStats();
    serveProfile(kPerfPlayerA, HttpResponse::json(400, R"({})"));
    provider->updateTrendData(20);
    ASSERT_TRUE(waitUntil([&] { return !provider->isTrendUpdating(); }));
    EXPECT_EQ(provider->playerStats(), held);
    // Unlike a failed load, a failed trend refetch does not set the provider's failure; the
    // report, which carries the limit asked for, is the only trace.
    EXPECT_FALSE(provider->failure());
    const auto report = std::find_if(reports.reports.begin(), reports.reports.end(), [](const auto &r) {
        return r.reason == "Provider Error - PerformanceProvider.updateTrendData failed";
    });
    ASSERT_NE(report, reports.reports.end());
    EXPECT_EQ(report->keys["limit"].toInt(), 20);
}

TEST_F(PerformanceProviderTest, RetryLoadUsesTheLastLoadedPlayerWithoutASignedInOne)
{
    serveProfile(kPerfPlayerA, profileWithTrends(1));
    signIn();
    load();
    // An empty Steam ID leaves no signed-in player and clears the loaded one, so the retry below
    // has nobody to load and the count stays at 1.
    provider->updateAuth(QStringLiteral("tok-1"), false, QString());
    provider->retryLoad();
    drainEvents();
    EXPECT_EQ(profileRequests().size(), 1) << "the sign-out cleared the loaded player";

    load(kPerfPlayerA);
    // Still without a signed-in player, the retry falls back on the one just loaded. The requests
    // are the first load, the load above and this retry, three in all; the next retry finds a load
    // running and sends nothing.
    provider->retryLoad();
    EXPECT_EQ(provider->state(), PlayerStatsState::loading);
    provider->retryLoad();
    ASSERT_TRUE(waitUntil([&] { return provider->state() == PlayerStatsState::loaded; }));
    EXPECT_EQ(profileRequests().size(), 3) << "the loaded player again, and no second load while one runs";
}

// Fixed figures keep the analytics independent of the machine that runs the tests.
class ProfileSystemFacts final : public SystemFacts {
public:
    std::optional<int> cpuCores() const override { return 4; }
    // 2 to the power of 33 bytes, or 8 GiB; the resident memory below is 2 to the power of 27, or
    // 128 MiB.
    std::optional<qint64> totalRamBytes() const override { return qint64(1) << 33; }
    std::optional<qint64> residentMemoryBytes() const override { return qint64(1) << 27; }
    // Answers within the call, so there is no wait for the model name and the context object is
    // not needed.
    void gpuModel(QObject *, GpuDone done) const override { done(QStringLiteral("Test GPU")); }
};

// The provider with the consent records and analytics on the fake backend.
class PerformanceMilestoneTest : public PerformanceProviderTest {
protected:
    // The base constructor has already built a provider without analytics and consent; the one
    // built here replaces it. The notification counter stays connected to the old provider, so it
    // does not move in these tests.
    PerformanceMilestoneTest()
    {
        // Points the analytics at the fake backend before the service is built and started. The
        // setting is global and is undone in the destructor.
        AppConfig::setEnvForTesting(QHash<QString, QString>{{"POSTHOG_HOST", backend.baseUrl(BackendRole::BackendApi)}});
        backend.reply("POST", "/capture/", HttpResponse::json(200, R"({"status":1})"));
        backend.reply("PATCH", "/consent/records/rec1", FakeBackend::json(200, QJsonObject{}));
        telemetry.consent = true;
        authLocal = std::make_shared<AuthLocalDataSource>(*storage, std::make_shared<KeychainCredentialStore>(&keychain));
        consentApi = std::make_unique<ConsentApiService>(authLocal);
        consentApi->setApiToken(QStringLiteral("consent-key-51"));
        consent = std::make_unique<ConsentService>(*consentApi);
        analytics = std::make_unique<AnalyticsService>(telemetry, *storage,
                                                       AnalyticsService::Dependencies{nullptr, std::make_shared<ProfileSystemFacts>()});
        analytics->init(QStringLiteral("phc_test_token"));
        PerformanceProvider::Dependencies with;
        with.storage = storage.get();
        with.errors = &reports;
        with.clock = &clock;
        with.analytics = analytics.get();
        with.consent = consent.get();
        provider = std::make_unique<PerformanceProvider>(stack.dependencies(with));
        serveProfile(kPerfPlayerA, profileWithTrends(1));
        signIn();
    }
    ~PerformanceMilestoneTest() override
    {
        // The provider holds plain pointers to the analytics and consent services, so it goes
        // before them, and open calls end before the analytics do. The base destructor then finds
        // no provider, which its reset accepts. The configuration and the redactor's secrets are
        // global and must not reach later tests.
        provider.reset();
        EXPECT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; }));
        analytics.reset();
        AppConfig::resetForTesting();
        SecretRedactor::clearSecrets();
    }
    // The id matches the path of the scripted PATCH, so marking this record is what marks()
    // counts. Passing false leaves the milestone pending.
    void serveRecord(bool milestoneDone)
    {
        backend.reply("GET", "/consent/records",
                      FakeBackend::json(200, QJsonObject{{"records", QJsonArray{QJsonObject{
                                                                         {"_doc_id", "rec1"}, {"_is_mls_pp", milestoneDone}}}}}));
    }
    QStringList eventNames() const
    {
        QStringList names;
        for (const EventEntry &entry : analytics->eventHistory())
            names.append(entry.name);
        return names;
    }
    int marks() const { return int(backend.requests("PATCH", "/consent/records/rec1").size()); }

    FakeConsent telemetry;
    InMemorySecureStorage keychain;
    std::shared_ptr<AuthLocalDataSource> authLocal;
    std::unique_ptr<ConsentApiService> consentApi;
    // Built on a reference to the API service above, so it has to be declared after it and is
    // destroyed before it.
    std::unique_ptr<ConsentService> consent;
    std::unique_ptr<AnalyticsService> analytics;
};

TEST_F(PerformanceMilestoneTest, APendingMilestoneIsLoggedOnceAndMarked)
{
    serveRecord(false);
    load();
    // load() returns once the profile is in, while the milestone check may still be running; the
    // PATCH shows that it got as far as the mark.
    ASSERT_TRUE(waitUntil([&] { return marks() == 1; }));
    EXPECT_EQ(eventNames().count("mls_pprofile"), 1);
    const auto history = analytics->eventHistory();
    const EventEntry event = *std::find_if(history.begin(), history.end(),
                                           [](const EventEntry &entry) { return entry.name == "mls_pprofile"; });
    EXPECT_EQ(event.properties.value("rank_info").toInt(), 75);
    EXPECT_TRUE(event.properties.value("average_kestrevan_score").isDouble());
    EXPECT_EQ(event.properties.value("rank_name").toString(), provider->rankName().value_or(QString()));
    EXPECT_EQ(reports.keys["rank_info"].toInteger(), 75);

    // The backend goes on serving the record as pending, since the PATCH does not alter the
    // scripted reply. Only what the provider remembers can stop a second event.
    load();
    ASSERT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; }));
    drainEvents();
    EXPECT_EQ(backend.requests("GET", "/consent/records").size(), 2) << "no second check";
    EXPECT_EQ(eventNames().count("mls_pprofile"), 1) << "once per provider";
    EXPECT_EQ(marks(), 1);
}

TEST_F(PerformanceMilestoneTest, AFailedCheckIsTriedAgainAfterTheNextGoodLoad)
{
    backend.reply("GET", "/consent/records", FakeBackend::json(500, QJsonObject{}));
    load();
    // First wait for the check to be sent, then for it to end: the live count alone could be zero
    // before the check has begun.
    ASSERT_TRUE(waitUntil([&] { return !backend.requests("GET", "/consent/records").isEmpty(); }));
    ASSERT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; }));
    drainEvents();
    EXPECT_FALSE(eventNames().contains("mls_pprofile"));

    // The failed check must not use up the provider's single event, so this load checks again,
    // logs and marks.
    serveRecord(false);
    load();
    ASSERT_TRUE(waitUntil([&] { return marks() == 1; }));
    EXPECT_EQ(eventNames().count("mls_pprofile"), 1);
}

struct ImpactRow {
    const char *name;
    // Kept as a raw JSON value so that a row can also hold text where a number is expected.
    QJsonValue percentage;
    bool hidden;
    ImprovementImpact impact;
};

class PerformanceImpactTest : public ::testing::TestWithParam<ImpactRow> {};

TEST_P(PerformanceImpactTest, ShowsTheMagnitudeWithTheSignApart)
{
    const ImpactRow &row = GetParam();
    // Built without dependencies and given its statistics directly, so no load, storage or backend
    // takes part.
    PerformanceProvider provider;
    EXPECT_EQ(provider.improvementImpact(), (ImprovementImpact{"0%", std::nullopt, 0.0})) << "no statistics";
    PlayerStatsResponseModel stats;
    stats.kestrevanMetrics.kestrevanImprovementPercentage = RawJsonValue::of(row.percentage);
    stats.kestrevanMetrics.hidden = row.hidden;
    provider.setStats(stats);
    EXPECT_EQ(provider.improvementImpact(), row.impact);
}

// The text has one decimal and no sign, the flag is true for a rise and false for a fall, and the
// number keeps its full precision: -7.26 gives "7.3%", false and 7.26. Zero, a hidden figure and
// text such as "12" all give plain "0%" with no flag, the same as having no statistics. The row
// names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, PerformanceImpactTest,
    ::testing::Values(ImpactRow{"zero", 0, false, {"0%", std::nullopt, 0.0}},
                      ImpactRow{"hidden", 12.0, true, {"0%", std::nullopt, 0.0}},
                      ImpactRow{"negative", -7.26, false, {"7.3%", false, 7.26}},
                      ImpactRow{"whole", 12, false, {"12.0%", true, 12.0}},
                      ImpactRow{"rounded_down", 12.34, false, {"12.3%", true, 12.34}},
                      ImpactRow{"text", "12", false, {"0%", std::nullopt, 0.0}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
