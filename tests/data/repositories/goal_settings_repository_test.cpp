/*
 * Runs the goal settings repository, with its remote and local data sources, against a fake HTTP
 * backend, an in-memory store and a hand-moved clock. The fixture wires the stack together, and
 * small helpers start one asynchronous fetch each, wait for its callback and hand the result back
 * as a plain value. The tests then compare that result with the requests the backend logged, the
 * texts left in the store and the reports in the recording sinks. Tests of waiting must see the
 * expected timer pending before they move the clock. Two plain tests at the summary body and the
 * error mapping call static functions of the remote source without the fixture.
 */
#include "core/di/process_instance.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_sink.h"
#include "core/network/network_failure_reporter.h"
#include "core/network/network_info.h"
#include "core/network/static_data/static_shared_data.h"
#include "core/services/storage_service.h"
#include "data/datasources/local/goal_settings_local_datasource.h"
#include "data/datasources/remote/goal_settings_remote_datasource.h"
#include "data/repositories/goal_settings_repository.h"
#include "console_capture.h"
#include "fake_backend.h"
#include "fake_reachability.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// These roles tell the fake backend which host a reply or a logged request belongs to. Meta and
// benchmark fallbacks use the functions role, areas the goal service, session analysis the summary
// service, and the shared datasets the static one.
constexpr BackendRole kGoalsFunctions = BackendRole::CloudFunctions;
constexpr BackendRole kGoalService = BackendRole::GoalSettingService;
constexpr BackendRole kSummary = BackendRole::SessionSummaryService;
constexpr BackendRole kStatic = BackendRole::PublicBucket;
constexpr char kMetaPath[] = "/dota2-meta-dev/dota2-meta";
constexpr char kGoalsIndexPath[] = "/shared-data/v1/index.json";
const QString kGoalsSteamId = QStringLiteral("76561198000000001");

// Keeps what the failure reporter passes on in three separate lists, so a test can check both how
// many reports there were and through which channel they came.
class GoalsNetworkSink final : public NetworkFailureSink {
public:
    // The reason is put in front of the error text; the middle argument is dropped.
    void error(const QString &error, const QString &, const QString &reason) override
    {
        errors.append(reason + QStringLiteral(": ") + error);
    }
    void breadcrumb(const QString &message, const QMap<QString, QString> &) override { breadcrumbs.append(message); }
    // Only the message and the extras are kept, since the tests read the service's own error text
    // out of the extras.
    void warning(const QString &message, const QStringList &, const QMap<QString, QString> &,
                 const QVariantMap &extras) override
    {
        warnings.append({message, extras});
    }

    QStringList errors;
    QStringList breadcrumbs;
    QList<QPair<QString, QVariantMap>> warnings;
};

// Something delivered once, later.
template <typename T> struct Got {
    // Stays empty until the callback runs. When T is itself an optional, this tells "nothing
    // delivered yet" from "delivered, but with no value".
    std::optional<T> value;
    // A count and not a flag, so that a callback run twice can be noticed.
    int deliveries = 0;
    // The returned function holds a pointer to this object, so the object must stay where it is
    // and outlive the delivery. The helpers ensure this by waiting before they return.
    std::function<void(const T &)> callback()
    {
        return [this](const T &v) {
            value = v;
            ++deliveries;
        };
    }
};

// The version is the marker by which tests see where an answer came from, such as "7.38" for the
// function, "7.39" for the shared dataset and "cached" for the store.
QJsonObject metaBody(const char *version)
{
    return QJsonObject{{"game", "dota2"}, {"version", version}, {"selected_role", "2"},
                       {"meta_heroes", QJsonObject{{"mid", QJsonArray{"Puck"}}}}, {"data_available", true}};
}

// A key that is absent gives an empty string, so comparing with a non-empty text also proves that
// the key was sent. For a repeated key only the first value comes back, which is why the areas
// test compares the whole query.
QString queryValue(const HttpRequest &request, const QString &key)
{
    return QUrlQuery(QString::fromUtf8(request.query())).queryItemValue(key);
}

// Everything except the three counts is fixed, because the summary body test derives its kda from
// them and spells out the other values literally.
MatchEndModel match(qint64 kills, qint64 deaths, qint64 assists)
{
    MatchEndModel m;
    m.matchId = QStringLiteral("8100000001");
    m.heroId = 74;
    m.result = QStringLiteral("Win");
    m.role = QStringLiteral("Mid");
    m.durationSeconds = 2400;
    m.kills = kills;
    m.deaths = deaths;
    m.assists = assists;
    m.killParticipant = 55.5;
    return m;
}

// The goals data layer against the fake backend, on the manual clock, over an in-memory store.
class GoalSettingsRepositoryTest : public ::testing::Test {
protected:
    // The clock override and the error scope are set up before the body runs, so the storage and
    // the clients built there already find the manual clock and the recording sink in place.
    GoalSettingsRepositoryTest() : clockOverride(clock), errorScope(errors)
    {
        StorageService::Options options;
        options.directory = dir.path();
        // Replaces the disk boxes with in-memory ones. Storage takes ownership of each box, and
        // the fixture only keeps a bare pointer to the cache box so that a test can make its
        // writes fail.
        options.openBox = [this](const QString &, const QString &name) {
            auto box = std::make_unique<InMemoryKeyValueBox>(name);
            if (name == QLatin1String(StorageService::kCacheBox))
                cacheBox = box.get();
            return box;
        };
        storage = std::make_unique<StorageService>(errors, options);
        storage->initialize();
        disk = std::make_unique<StorageServiceStaticDataDiskCache>(*storage);
        // The index address is fixed here from the fake backend. build() reuses this object, so a
        // test that redirects the functions host still reaches the fake static host.
        staticData = std::make_unique<StaticSharedData>(backend.baseUrl(kStatic) + kGoalsIndexPath, *disk, sinks());
        build();
    }

    // The sinks point at the fixture's recorder, which therefore has to outlive the clients made
    // with them. The second sink is left at its default.
    NetworkSinks sinks() { return NetworkSinks{&perf, {}}; }

    // Makes new clients, data sources and repository over the same storage and static data, so
    // cached entries survive a rebuild. A test that changes the backend endpoints does so first
    // and then calls this again.
    void build()
    {
        // The four clients share one token, which the meta test looks for in the X-API-Key header.
        // The last argument is called when a shared dataset could not be used, and its name is
        // noted in `fallbacks`.
        remote = std::make_shared<GoalSettingsRemoteDatasourceImpl>(
            BackendHttpClient::goalSettingsApi(sinks(), "session-token-1234"),
            BackendHttpClient::goalSettingServiceApi(sinks(), "session-token-1234"),
            BackendHttpClient::llmApi(sinks(), "session-token-1234"),
            BackendHttpClient::benchmarkApiV2(sinks(), "session-token-1234"), *staticData, reporter,
            [this](const QString &dataset, const std::exception_ptr &) { fallbacks.append(dataset); });
        local = std::make_shared<GoalSettingsLocalDataSourceImpl>(*storage, &errors);
        repository =
            std::make_unique<GoalSettingsRepositoryImpl>(remote, local, NetworkInfo(reachability), &errors);
    }

    // Serves the meta and benchmark datasets from the static host.
    void serveStaticIndex()
    {
        backend.reply("GET", kGoalsIndexPath, HttpResponse::json(200, R"({"contract_version": 1,
            "meta": {"path_template": "meta/{variant}.json"},
            "benchmarks": {"path_template": "benchmarks/{hero_id}/{rank}/{role}.json"}})"),
                      kStatic);
    }

    // Fetches with the no-coach flag off, which is the "noCoach=false" part of the expected cache
    // keys.
    GoalSettingsResult meta(std::optional<int> rank, const QString &role = QStringLiteral("2"))
    {
        Got<GoalSettingsResult> got;
        repository->fetchMetaData(false, rank, role, &context, got.callback());
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        // After a time-out the empty result below makes the caller's own check fail too.
        EXPECT_TRUE(waitUntil([&] { return got.deliveries > 0; }));
        return got.value.value_or(GoalSettingsResult{});
    }

    // Flattens two layers: the outer optional says whether the callback ran, the inner one whether
    // there is an answer. A missing delivery would look like "none" to the caller, but the EXPECT
    // has failed the test by then.
    std::optional<AreasToFocusResponse> areas(const QStringList &roles)
    {
        Got<std::optional<AreasToFocusResponse>> got;
        repository->fetchAreasToFocus(roles, kGoalsSteamId, &context, got.callback());
        EXPECT_TRUE(waitUntil([&] { return got.deliveries > 0; }));
        return got.value.value_or(std::nullopt);
    }

    // Duration 2220 and hero 12 are fixed and show up in the expected paths and queries. Rank and
    // role are passed on as given, so the callers exercise the conversion to path text. Only the
    // benchmark is returned, not the rest of the result.
    std::optional<BenchmarGCSModel> benchmark(const QString &rank, const QString &role)
    {
        Got<BenchmarkResult> got;
        repository->fetchBenchmarkDataV2(2220, 12, rank, role, &context, got.callback());
        EXPECT_TRUE(waitUntil([&] { return got.deliveries > 0; }));
        return got.value ? got.value->benchmark : std::nullopt;
    }

    // True when the only timer left is one due `d` from now (the poll or retry wait).
    bool waitingFor(std::chrono::milliseconds d)
    {
        // Tests call this before they advance the clock. Advancing earlier, while the answer that
        // arms the timer is still on its way, would start the wait from the later time and the
        // timer would not fire when expected. Requiring exactly one timer also shows that no
        // request time-out is left running.
        return waitUntil([&] { return clock.nextDue() && *clock.nextDue() - clock.now() == d && clock.pendingTimers() == 1; });
    }

    // A key that isn't there reads as an empty string, which then parses to an empty object and
    // fails the comparison of versions.
    QString cached(const QString &key) const { return storage->getCachedString(key).value_or(QString()); }

    // Declared first, so it is destroyed last: the override and the backend below are constructed
    // from it. The order of these members is also their order of construction and must follow
    // their dependencies.
    ManualClock clock;
    ScopedClockOverride clockOverride;
    RecordingErrorSink errors;
    ProcessInstance<ErrorSink>::Scope errorScope;
    RecordingPerfRecorder perf;
    // Must stay ahead of the reporter, which is constructed with a reference to it.
    GoalsNetworkSink networkSink;
    NetworkFailureReporter reporter{networkSink};
    FakeReachability reachability;
    FakeBackend backend{clock};
    TempDir dir;
    // Not owned. It points into a box held by `storage`, and is null until that box has been
    // opened.
    InMemoryKeyValueBox *cacheBox = nullptr;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<StorageServiceStaticDataDiskCache> disk;
    std::unique_ptr<StaticSharedData> staticData;
    // One entry, the dataset's name, for each time the remote source gave up on the shared
    // dataset.
    QStringList fallbacks;
    std::shared_ptr<GoalSettingsRemoteDatasourceImpl> remote;
    std::shared_ptr<GoalSettingsLocalDataSourceImpl> local;
    std::unique_ptr<GoalSettingsRepositoryImpl> repository;
    // Passed along with each fetch as the object the callback belongs to. Being the last member,
    // it is destroyed first, before the repository.
    QObject context;
};

} // namespace

// No static index is registered here, so the shared dataset fails and each fetch goes on to the
// function. That makes the query sent and the cache key visible together.
TEST_F(GoalSettingsRepositoryTest, MetaRankBucketsQueryAndCacheKeys)
{
    backend.reply("GET", kMetaPath, FakeBackend::json(200, metaBody("7.38")), kGoalsFunctions);
    // Rank 5 is raised to 30 both in the query and in the key, while 10 and 54 pass unchanged. No
    // rank also sends 30 but is stored under "rank=all", so its entry stays apart from that of
    // rank 5 although both requests look the same.
    const struct {
        std::optional<int> rank;
        const char *sentRank;
        const char *key;
    } cases[] = {
        {std::nullopt, "30", "goal_settingrole=2&rank=all&noCoach=false"},
        {5, "30", "goal_settingrole=2&rank=rank-30&noCoach=false"},
        {10, "10", "goal_settingrole=2&rank=rank-10&noCoach=false"},
        {54, "54", "goal_settingrole=2&rank=rank-54&noCoach=false"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        // Empties the request log so that the count of one below covers this case alone.
        backend.clearLog();
        const GoalSettingsResult result = meta(c.rank);
        ASSERT_TRUE(result.model);
        EXPECT_EQ(result.model->version, "7.38");
        const auto requests = backend.requests("GET", kMetaPath, kGoalsFunctions);
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(queryValue(requests[0], "player_rank"), c.sentRank);
        EXPECT_EQ(queryValue(requests[0], "selected_role"), "2");
        EXPECT_EQ(queryValue(requests[0], "no_coach"), "false");
        EXPECT_EQ(requests[0].header("X-API-Key"), "session-token-1234");
        // Reads the store directly by the literal key, so a change in the key format, which would
        // orphan entries already stored, fails here.
        EXPECT_EQ(MetaDataModel::fromJson(QJsonDocument::fromJson(cached(c.key).toUtf8()).object()).version, "7.38");
    }
    // The shared dataset failed every time, so each fetch fell back once.
    EXPECT_EQ(fallbacks, QStringList(4, "meta"));
}

TEST_F(GoalSettingsRepositoryTest, MetaFromTheSharedDatasetSendsNoFunctionRequest)
{
    // With the index in place, the path is built from its template. Role "2" and rank 5 select the
    // variant "mid.rank_low", and "meta/{variant}.json" becomes "meta/mid.rank_low.json" beside
    // the index.
    serveStaticIndex();
    backend.reply("GET", "/shared-data/v1/meta/mid.rank_low.json", FakeBackend::json(200, metaBody("7.39")), kStatic);
    const GoalSettingsResult result = meta(5);
    ASSERT_TRUE(result.model);
    EXPECT_EQ(result.model->version, "7.39");
    // Both checks matter: the function was not called, and the remote source did not count this as
    // a fallback either.
    EXPECT_TRUE(backend.requests(kGoalsFunctions).isEmpty());
    EXPECT_TRUE(fallbacks.isEmpty());
}

TEST_F(GoalSettingsRepositoryTest, MetaOfflineAndFailures)
{
    // Seeded through the local data source and not through a fetch, so the cached version differs
    // from anything the backend serves. Flag, rank and role must match the later fetches, as they
    // make up the key.
    local->cacheMetaData(MetaDataModel::fromJson(metaBody("cached")), false, 54, "2");

    reachability.online = false;
    GoalSettingsResult result = meta(54);
    ASSERT_TRUE(result.model);
    EXPECT_EQ(result.model->version, "cached");
    // Offline with a cached copy, the answer comes from the store alone and even the shared
    // dataset isn't asked for.
    EXPECT_EQ(backend.requestCount(), 0);

    // A 400 wins over the cache.
    reachability.online = true;
    backend.reply("GET", kMetaPath, HttpResponse::json(400, R"({"error": "bad"})"), kGoalsFunctions);
    result = meta(54);
    ASSERT_TRUE(result.failure);
    // A 400 means the request itself was wrong, so the caller gets a validation failure even
    // though a copy for rank 54 and role "2" is in the store.
    EXPECT_TRUE(result.failure->is(FailureKind::Validation));
    EXPECT_EQ(result.failure->message(), "Invalid Steam ID format");
    EXPECT_EQ(result.failure->code(), "INVALID_STEAM_ID");

    // Other errors fall back to the cache, or become a server failure without one.
    backend.reply("GET", kMetaPath, HttpResponse::json(404, "{}"), kGoalsFunctions);
    result = meta(54);
    ASSERT_TRUE(result.model);
    EXPECT_EQ(result.model->version, "cached");
    // The role is part of the key, so role "3" misses the entry seeded for "2" and the same 404
    // now surfaces as a failure.
    result = meta(54, "3");
    ASSERT_TRUE(result.failure);
    EXPECT_TRUE(result.failure->is(FailureKind::Server));
    EXPECT_EQ(result.failure->message(), "Player profile not found");

    // A body that does not read: logged, then "Unexpected error".
    backend.reply("GET", kMetaPath, HttpResponse::json(200, R"({"game": 5})"), kGoalsFunctions);
    // Role "4" has no entry either; with role "2" the cached copy could hide the unreadable
    // answer.
    result = meta(54, "4");
    ASSERT_TRUE(result.failure);
    // Only the start is compared, since the rest is the text of whatever error the parsing raised.
    EXPECT_TRUE(result.failure->message().startsWith("Unexpected error: ")) << result.failure->message().toStdString();
    EXPECT_EQ(result.failure->code(), "UNKNOWN");
    EXPECT_EQ(errors.errors.last().reason, "GoalSettingsRemoteDatasource.fetchMetaData");
}

TEST_F(GoalSettingsRepositoryTest, MetaOfflineWithoutCacheStillTriesAndReportsNoConnection)
{
    reachability.online = false;
    // The function's host refuses connections.
    BackendEndpoints endpoints = backend.endpoints();
    endpoints.cloudFunctions = QStringLiteral("http://127.0.0.1:1");
    // Has to come before build(), so that the new clients are made with the refusing address in
    // force.
    BackendEndpoints::setForTesting(endpoints);
    build();
    Got<GoalSettingsResult> got;
    repository->fetchMetaData(false, std::nullopt, "2", &context, got.callback());
    // The shared client retries a refused connection of a GET on its back-off.
    for (int i = 0; i < 30 && !got.deliveries; ++i) {
        // Two kinds of time have to pass. The refusal arrives in real time, so each round waits up
        // to 200 ms for it, and the back-off between retries runs on the manual clock, so the
        // round then moves that by one second. Thirty rounds bound the test at about six real
        // seconds.
        if (!waitUntil([&] { return got.deliveries > 0; }, 200ms))
            clock.advance(1s);
    }
    // Checks for exactly one delivery, so the retries must not each reach the caller. It also
    // guards the dereference below.
    ASSERT_EQ(got.deliveries, 1);
    const GoalSettingsResult result = *got.value;
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->message(), "No internet connection");
    EXPECT_EQ(result.failure->code(), "NO_CONNECTION");
    EXPECT_EQ(backend.requests("GET", kGoalsIndexPath, kStatic).size(), 1); // the shared dataset was asked first
    EXPECT_EQ(networkSink.breadcrumbs.size(), 1);                       // the transport error, reported once
}

// The cache is only a by-product of a fetch: a failing write is reported, but must not turn good
// data into a failure.
TEST_F(GoalSettingsRepositoryTest, AFailedCacheWriteStillReturnsTheFetchedData)
{
    backend.reply("GET", kMetaPath, FakeBackend::json(200, metaBody("fresh")), kGoalsFunctions);
    backend.reply("POST", "/goal-setting",
                  FakeBackend::json(200, QJsonObject{{"goals", QJsonObject{{"mid", QJsonObject{{"games_analyzed", 4}}}}},
                                                     {"success", true}}),
                  kGoalService);
    // From here on writes to the cache box fail. The box was captured when storage opened it.
    cacheBox->setFailWrites(true);

    const GoalSettingsResult result = meta(54);
    ASSERT_TRUE(result.model);
    EXPECT_EQ(result.model->version, "fresh");
    const auto response = areas({"mid"});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->goals.value("mid").gamesAnalyzed, 4);

    // The meta write is expected to be reported twice, once by the local data source under its
    // method name and once with the cache key. For the areas only the report with the key is
    // checked.
    QStringList reasons;
    for (const auto &e : errors.errors)
        reasons.append(e.reason.value_or(QString()));
    EXPECT_TRUE(reasons.contains("Local Storage Error - GoalSettingsLocalDataSource.cacheMetaData"));
    EXPECT_TRUE(reasons.contains("Cache Error - Key: goal_settingrole=2&rank=rank-54&noCoach=false"));
    EXPECT_TRUE(reasons.contains("Cache Error - Key: goal_setting_areas_role=mid"));
}

// Covers two kinds of damage: text that is no JSON, and "[1]", which is valid JSON but an array
// where an object is needed. Both must read as a miss and leave a report, not throw at the caller.
TEST_F(GoalSettingsRepositoryTest, ACorruptCacheEntryReadsAsAMiss)
{
    // Uses the data source's own key functions, so that the damaged texts lie exactly where the
    // reads below look for them.
    storage->cacheString(GoalSettingsLocalDataSourceImpl::metaCacheKey(false, 54, "2"), "{not json");
    storage->cacheString(GoalSettingsLocalDataSourceImpl::areasCacheKey("mid"), "[1]");
    EXPECT_FALSE(local->getCachedMetaData(false, 54, "2"));
    EXPECT_FALSE(local->getCachedAreasToFocusForRole("mid"));
    ASSERT_EQ(errors.errors.size(), 3); // meta: a storage report and a cache report; areas: a cache report
    EXPECT_EQ(errors.errors[0].reason, "Local Storage Error - GoalSettingsLocalDataSource.getCachedMetaData");
    EXPECT_TRUE(errors.customKeys.contains({"cache_key", "goal_settingrole=2&rank=rank-54&noCoach=false"}));
}

// Follows the areas cache role by role through three calls: nothing cached, everything cached, and
// one role missing.
TEST_F(GoalSettingsRepositoryTest, AreasAskOnlyForMissingRolesOnce)
{
    // The answer is deliberately uneven. "offlane" holds a text where an object belongs and must
    // be skipped, and the steam id is another one, which must give way to the id that was asked
    // for.
    backend.reply("POST", "/goal-setting",
                  FakeBackend::json(200, QJsonObject{{"goals", QJsonObject{{"mid", QJsonObject{{"focus_areas", QJsonArray{"lh"}}}},
                                                                           {"carry", QJsonObject{{"games_analyzed", 9}}},
                                                                           {"offlane", "skipped"}}},
                                                     {"steam_id", "other"}}),
                  kGoalService);
    // "mid" is asked for twice but may appear only once in the query, and the roles keep the order
    // of their first mention.
    auto response = areas({"mid", "mid", "carry"});
    ASSERT_TRUE(response);
    auto requests = backend.requests("POST", "/goal-setting", kGoalService);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].query(), "steam_id=" + kGoalsSteamId.toUtf8() + "&roles=mid&roles=carry");
    EXPECT_EQ(requests[0].body, "");
    // The expected keys are in alphabetical order, not in the order asked for.
    EXPECT_EQ(response->goals.keys(), (QStringList{"carry", "mid"}));
    EXPECT_EQ(response->steamId, kGoalsSteamId);
    EXPECT_FALSE(response->success); // the answer had no "success"

    // Both are cached now: nothing is sent, and the answer is a success.
    response = areas({"carry", "mid"});
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->success);
    EXPECT_EQ(response->goals.value("carry").gamesAnalyzed, 9);
    EXPECT_EQ(backend.requests(kGoalService).size(), 1);

    // Only the missing role is asked for; the answer is laid over the cached ones.
    backend.reply("POST", "/goal-setting",
                  FakeBackend::json(200, QJsonObject{{"goals", QJsonObject{{"offlane", QJsonObject{}}}}, {"success", "yes"}}),
                  kGoalService);
    // "carry" comes from the store and only "offlane" is sent. Its empty object still counts as
    // goals for the role, unlike the text "skipped" in the first answer.
    response = areas({"carry", "offlane"});
    ASSERT_TRUE(response);
    EXPECT_EQ(backend.requests(kGoalService).last().query(), "steam_id=" + kGoalsSteamId.toUtf8() + "&roles=offlane");
    EXPECT_EQ(response->goals.keys(), (QStringList{"carry", "offlane"}));
    EXPECT_TRUE(response->success);
}

// One role is cached and one is not, so a request is needed but there is something to fall back on
// once the retry fails as well.
TEST_F(GoalSettingsRepositoryTest, Areas503IsRetriedOnceAfterOneAndAHalfSeconds)
{
    local->cacheAreasToFocusForRole(RoleGoals{{"warding"}, 3, true}, "carry");
    QList<Clock::TimePoint> arrivals;
    // A handler in place of a fixed reply, so the manual time of each arrival can be noted. It
    // answers 503 each time, which makes the retry fail too.
    backend.handle(
        "POST", "/goal-setting",
        [&](const HttpRequest &) {
            arrivals.append(clock.now());
            return HttpResponse::json(503, R"({"error": "busy"})");
        },
        kGoalService);

    Got<std::optional<AreasToFocusResponse>> got;
    repository->fetchAreasToFocus({"mid", "carry"}, kGoalsSteamId, &context, got.callback());
    // The retry timer must be pending before time moves, or the 1499 ms step below would prove
    // nothing.
    ASSERT_TRUE(waitingFor(1500ms));
    EXPECT_EQ(arrivals.size(), 1);
    clock.advance(1499ms);
    // Lets queued events run, so that a retry sent one millisecond too early would get the chance
    // to arrive and be counted.
    drainEvents();
    EXPECT_EQ(arrivals.size(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return got.deliveries > 0; }));
    ASSERT_EQ(arrivals.size(), 2);
    // Exact, because both times come from the manual clock: 1499 ms and then 1 ms, with no real
    // time mixed in.
    EXPECT_EQ(arrivals[1] - arrivals[0], 1500ms);

    // The outer optional is the delivery, the inner one the answer; both must be set before the
    // double dereference.
    ASSERT_TRUE(got.value && *got.value);
    const AreasToFocusResponse &response = **got.value;
    // After the second 503 the cached "carry" is returned alone and counts as a success. That
    // "mid" could not be fetched shows only by its absence and by the report.
    EXPECT_EQ(response.goals.keys(), QStringList{"carry"});
    EXPECT_TRUE(response.success);
    EXPECT_EQ(errors.errors.last().reason, "GoalSettingsRepository.fetchAreasToFocus");

    // A 500 is not retried here; with nothing cached the result is none.
    backend.clearLog();
    backend.reply("POST", "/goal-setting", HttpResponse::json(500, "{}"), kGoalService);
    EXPECT_FALSE(areas({"hard_support"}));
    EXPECT_EQ(backend.requests(kGoalService).size(), 1);
}

// Role and rank end up in request paths and queries, so texts with path steps or query marks, and
// empty ones, must be refused before a path is built from them.
TEST_F(GoalSettingsRepositoryTest, OutsideRoleAndRankTextIsRefusedBeforeAnyRequest)
{
    for (const QString role : {"../carry", "mid/../../x", "mid?x=1", "", ".."}) {
        SCOPED_TRACE(role.toStdString());
        const GoalSettingsResult result = meta(54, role);
        ASSERT_TRUE(result.failure);
        EXPECT_TRUE(result.failure->is(FailureKind::Validation));
        // One bad role refuses the whole call, although "mid" by itself would be fine.
        EXPECT_FALSE(areas({"mid", role}));
        EXPECT_FALSE(benchmark("Legend", role));
        // An empty rank is swapped for "x", which has nothing path-like in it. It must be refused
        // as well, because the request count below includes this call.
        EXPECT_FALSE(benchmark(role.isEmpty() ? "x" : role, "Mid"));
    }
    // Checked once after all the rounds. With no fallback noted either, the refusal is shown to
    // come before the shared dataset is tried.
    EXPECT_EQ(backend.requestCount(), 0);
    EXPECT_TRUE(fallbacks.isEmpty());
}

// Without a static index each benchmark goes to the function. "Divine" and "Soft Support" have to
// become "divine" and "soft_support" to match the path registered here.
TEST_F(GoalSettingsRepositoryTest, BenchmarkFallsBackToTheFunction)
{
    backend.reply("GET", "/stats-api-dev/v1/benchmark/12/divine/soft_support",
                  FakeBackend::json(200, QJsonObject{{"kills", 7}, {"xp_per_min", 610}}), kGoalsFunctions);
    backend.reply("GET", "/stats-api-dev/v1/benchmark/12/immortal/carry", HttpResponse::json(404, "{}"), kGoalsFunctions);
    backend.reply("GET", "/stats-api-dev/v1/benchmark/12/legend/mid", HttpResponse::json(500, "{}"), kGoalsFunctions);

    // Starts capturing before the first call, as the log lines are written while the fetches run.
    ConsoleCapture console;
    const auto found = benchmark("Divine", "Soft Support");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kills, 7);
    EXPECT_EQ(found->xpPerMin, 610);
    const auto requests = backend.requests("GET", "/stats-api-dev/v1/benchmark/12/divine/soft_support", kGoalsFunctions);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].query(), "duration_seconds=2220");
    EXPECT_TRUE(console.text().contains("Fetching benchmark v2: /12/divine/soft_support?duration_seconds=2220"));

    // A 404 and a 500 both give no benchmark to the caller. The "not found" line shows rank and
    // role as they were passed in, not in their path form.
    EXPECT_FALSE(benchmark("Immortal", "Carry"));
    EXPECT_TRUE(console.text().contains("Benchmark v2 not found for hero 12, rank Immortal, role Carry"));
    EXPECT_FALSE(benchmark("Legend", "Mid"));
    // Three calls, three fallbacks: the note is made when the shared dataset is given up, whatever
    // the function answers afterwards.
    EXPECT_EQ(fallbacks, QStringList(3, "benchmark"));
}

// The counterpart of the test above. Here the index can be read, so a missing file means that
// there is no benchmark for this hero, rank and role, and asking the function would be a wasted
// request.
TEST_F(GoalSettingsRepositoryTest, AStaticBenchmarkOfNoneIsFinal)
{
    serveStaticIndex();
    EXPECT_FALSE(benchmark("Divine", "Soft Support")); // the static host has no file: 404
    EXPECT_EQ(backend.requests("GET", "/shared-data/v1/benchmarks/12/divine/soft_support.json", kStatic).size(), 1);
    EXPECT_TRUE(backend.requests(kGoalsFunctions).isEmpty());
    EXPECT_TRUE(fallbacks.isEmpty());
}

TEST_F(GoalSettingsRepositoryTest, SummaryOfNoneOrTooManyMatchesSendsNothing)
{
    // 0 and 21 lie just outside the accepted number of matches at either end. Both must fail
    // through the callback like any other analysis, without a request.
    for (int count : {0, 21}) {
        SCOPED_TRACE(count);
        Got<SessionAnalyticsResult> got;
        const QList<MatchEndModel> matches(count, match(1, 1, 1));
        // The list of benchmarks is given the same length as the matches, so a mismatch of the two
        // can't be the cause of the refusal.
        repository->analyzeSession(QList<std::optional<BenchmarGCSModel>>(count), matches, &context, got.callback());
        ASSERT_TRUE(waitUntil([&] { return got.deliveries > 0; }));
        ASSERT_TRUE(got.value->failure);
        EXPECT_EQ(got.value->failure->message(), "Failed to analyze session");
        EXPECT_EQ(got.value->failure->code(), "ANALYSIS_FAILED");
    }
    EXPECT_EQ(backend.requestCount(), 0);
}

// The body is compared as raw text, because parsing it into a QJsonObject would sort the keys and
// hide both their order and the difference between "5" and "12.0".
TEST(GoalSettingsSummaryBody, OneObjectPerMatchInSessionOrder)
{
    BenchmarGCSModel bench;
    bench.xpPerMin = 600;
    bench.killParticipation = 0.5;
    // Benchmarks and matches are paired by position: the first match has none and gets an empty
    // object, the second gets `bench`. The kda is kills plus assists over deaths, with zero deaths
    // counted as one: (5 + 7) / 1 = 12.0 for the first and (5 + 7) / 2 = 6.0 for the second.
    const QByteArray body = GoalSettingsRemoteDatasourceImpl::sessionSummaryBody({std::nullopt, bench},
                                                                                 {match(5, 0, 7), match(5, 2, 7)});
    EXPECT_TRUE(body.startsWith(
        R"([{"match_id":"8100000001","session_data":{"hero_id":74,"result":"Win","duration_seconds":2400,"role":"Mid",)"
        R"("xpm":0,"net_worth":0,"last_hits":0,"denies":0,"kills":5,"deaths":0,"assists":7,"kda":12.0,)"
        R"("kill_participant":55.5,"death_participant":0.0},"session_benchmarks":{}},)"))
        << body.toStdString();
    EXPECT_TRUE(body.contains(R"("kda":6.0)"));
    // Fields of `bench` that were not set are still written, as 0.0; only a missing benchmark
    // leaves the object empty.
    EXPECT_TRUE(body.endsWith(
        R"("session_benchmarks":{"xpm":600.0,"net_worth":0.0,"last_hits":0.0,"denies":0.0,"kills":0.0,"deaths":0.0,)"
        R"("assists":0.0,"kill_participation":0.5,"death_participation":0.0}}])"))
        << body.toStdString();
    // A match without a benchmark slot at its position is an error and not an implicit "none", so
    // callers must pass one entry per match.
    EXPECT_THROW(GoalSettingsRemoteDatasourceImpl::sessionSummaryBody({}, {match(1, 1, 1)}), std::out_of_range);
}

// Follows a task from submission through two pending answers to its result, one poll every three
// seconds.
TEST_F(GoalSettingsRepositoryTest, SummaryPollsUntilComplete)
{
    // The task id comes as a number here and must still become the "77" of the poll path.
    backend.reply("POST", "/session-summary", HttpResponse::json(202, R"({"task_id": 77})"), kSummary);
    // The two single replies are used up first, then the standing reply below answers with the
    // finished result.
    backend.replyOnce("GET", "/session-summary/77", HttpResponse::json(200, R"({"status": "pending"})"), kSummary);
    backend.replyOnce("GET", "/session-summary/77", HttpResponse::json(200, R"({"status": "pending"})"), kSummary);
    backend.reply("GET", "/session-summary/77",
                  HttpResponse::json(200, R"({"task_id": "77", "status": "complete",
                                              "result": {"session_id": "s-1", "llm_summary": "Well played."}})"),
                  kSummary);

    ConsoleCapture console;
    const Clock::TimePoint submitted = clock.now();
    Got<SessionAnalyticsResult> got;
    repository->analyzeSession({std::nullopt}, {match(5, 0, 7)}, &context, got.callback());
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        // Each round first waits for the next three-second timer to be armed, which happens only
        // after the previous answer has been handled. Moving the clock sooner would shift the
        // later polls and break the total of nine seconds.
        ASSERT_TRUE(waitingFor(3s));
        clock.advance(3s);
        ASSERT_TRUE(waitUntil([&] { return backend.requests("GET", "/session-summary/77", kSummary).size() == attempt; }));
    }
    ASSERT_TRUE(waitUntil([&] { return got.deliveries > 0; }));
    // Three polls of 3 s each on the manual clock, which is also where the "after 9s" of the log
    // line comes from.
    EXPECT_EQ(clock.now() - submitted, 9s);
    ASSERT_TRUE(got.value->model);
    EXPECT_EQ(got.value->model->result.sessionId, "s-1");
    EXPECT_EQ(got.value->model->result.llmSummary, "Well played.");

    const auto posts = backend.requests("POST", "/session-summary", kSummary);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(posts[0].body).array().size(), 1);
    EXPECT_TRUE(console.text().contains("[Analytics] Task submitted: 77"));
    EXPECT_TRUE(console.text().contains("[Analytics] Analysis complete after 9s!"));
    EXPECT_FALSE(console.text().contains("Still waiting"));
    // A pending answer is an ordinary step of the exchange and must not be reported as an error.
    EXPECT_TRUE(errors.errors.isEmpty());
}

// Runs each way an analysis can end without a result. The caller sees the same failure code in
// each case, so the rows are told apart by the number of polls and by the error logged.
TEST_F(GoalSettingsRepositoryTest, SummaryEndings)
{
    const struct {
        const char *name;
        HttpResponse submit;
        // Empty for the rows that end at the submission; no poll reply is registered for them and
        // none may be sent.
        std::optional<HttpResponse> poll;
        // How many polls the row expects. It drives the clock loop and is compared with the
        // backend's log.
        int polls;
        const char *loggedError; // empty: none
    } cases[] = {
        {"submitted with 200", HttpResponse::json(200, R"({"task_id": "t"})"), std::nullopt, 0, ""},
        {"202 without a task id", HttpResponse::json(202, R"({"id": "t"})"), std::nullopt, 0,
         "task_id missing or wrong type in 202 response"},
        {"complete without result", HttpResponse::json(202, R"({"task_id": "t"})"),
         HttpResponse::json(200, R"({"status": "complete"})"), 1, "result field missing or wrong type on complete status"},
        {"error status", HttpResponse::json(202, R"({"task_id": "t"})"),
         HttpResponse::json(200, R"({"status": "error", "error": "model crashed"})"), 1, ""},
        {"no status", HttpResponse::json(202, R"({"task_id": "t"})"), HttpResponse::json(200, R"({"state": "x"})"), 1,
         "Poll response missing status field"},
        {"expired", HttpResponse::json(202, R"({"task_id": "t"})"), HttpResponse::json(410, "{}"), 1, ""},
        {"result of the wrong shape", HttpResponse::json(202, R"({"task_id": "t"})"),
         HttpResponse::json(200, R"({"status": "complete", "result": {"game_analysis": [1]}})"), 1, "game_analysis"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so log, errors and warnings are emptied before each of them.
        // The replies registered below take the place of the previous row's.
        backend.clearLog();
        errors.errors.clear();
        networkSink.warnings.clear();
        backend.reply("POST", "/session-summary", c.submit, kSummary);
        if (c.poll)
            backend.reply("GET", "/session-summary/t", *c.poll, kSummary);
        Got<SessionAnalyticsResult> got;
        repository->analyzeSession({std::nullopt}, {match(1, 1, 1)}, &context, got.callback());
        for (int i = 0; i < c.polls; ++i) {
            ASSERT_TRUE(waitingFor(3s));
            clock.advance(3s);
        }
        ASSERT_TRUE(waitUntil([&] { return got.deliveries > 0; }));
        EXPECT_EQ(got.value->failure->code(), "ANALYSIS_FAILED");
        // Counts the polls exactly, so a row expecting none also fails if a submission without a
        // usable task id were polled after all.
        EXPECT_EQ(backend.requests("GET", "/session-summary/t", kSummary).size(), c.polls);
        // Looks at the first character, which is the terminating zero for an empty text. Rows
        // without an expected error must have logged none.
        if (*c.loggedError) {
            ASSERT_EQ(errors.errors.size(), 1);
            EXPECT_TRUE(errors.errors[0].error.contains(c.loggedError)) << errors.errors[0].error.toStdString();
        } else {
            EXPECT_TRUE(errors.errors.isEmpty());
        }
    }
}

// An analysis that fails on the service's side is no transport error: it goes out once as a
// warning that carries the service's text, while the caller only gets a result without a model.
TEST_F(GoalSettingsRepositoryTest, AFailedAnalysisTaskIsReportedAsABackendWarning)
{
    backend.reply("POST", "/session-summary", HttpResponse::json(202, R"({"task_id": "t"})"), kSummary);
    // "queued" is answered once, so the second poll receives the error status.
    backend.replyOnce("GET", "/session-summary/t", HttpResponse::json(200, R"({"status": "queued"})"), kSummary);
    backend.reply("GET", "/session-summary/t", HttpResponse::json(200, R"({"status": "error", "error": "model crashed"})"),
                  kSummary);
    Got<SessionAnalyticsResult> got;
    repository->analyzeSession({std::nullopt}, {match(1, 1, 1)}, &context, got.callback());
    for (int i = 0; i < 2; ++i) { // an unknown status keeps the polling going
        ASSERT_TRUE(waitingFor(3s));
        clock.advance(3s);
    }
    ASSERT_TRUE(waitUntil([&] { return got.deliveries > 0; }));
    EXPECT_FALSE(got.value->model);
    ASSERT_EQ(networkSink.warnings.size(), 1);
    EXPECT_EQ(networkSink.warnings[0].first, "Backend analysis task failed");
    EXPECT_EQ(networkSink.warnings[0].second.value("backend_error").toString(), "model crashed");
}

// Checks the mapping function on its own with hand-made transport errors, without backend or
// fixture.
TEST(GoalSettingsHttpErrors, EachTransportErrorMapsToItsExceptionAndIsReportedOnce)
{
    const auto ofKind = [](TransportErrorKind kind) {
        TransportError error;
        error.kind = kind;
        return error;
    };
    // Builds an error that carries an HTTP answer. The message matters only for statuses without a
    // fixed text of their own: the 503 row expects it back, while 400, 401 and 404 replace it.
    const auto withStatus = [&](int status, const char *message = "") {
        TransportError error = ofKind(TransportErrorKind::BadResponse);
        ApiResponse response;
        response.statusCode = status;
        error.response = response;
        error.message = QString::fromLatin1(message);
        return error;
    };
    const struct {
        const char *name;
        TransportError error;
        const char *type;
        const char *message;
        // Empty means that the exception carries no code, which is not the same as an empty code.
        // For the 503 row the code is the status written as text.
        std::optional<QString> code;
    } cases[] = {
        {"receive time-out", ofKind(TransportErrorKind::ReceiveTimeout), "TimeoutException",
         "Request timeout while fetching player stats", std::nullopt},
        {"connection error", ofKind(TransportErrorKind::ConnectionError), "NetworkException",
         "No internet connection", "NO_CONNECTION"},
        {"400", withStatus(400), "ValidationException", "Invalid Steam ID format", "INVALID_STEAM_ID"},
        {"404", withStatus(404), "NotFoundException", "Player profile not found", "PLAYER_NOT_FOUND"},
        {"401", withStatus(401), "UnauthorizedException", "Invalid authorization token", "UNAUTHORIZED"},
        {"503 with a message", withStatus(503, "Service down"), "ServerException", "Service down", "503"},
        {"no response", ofKind(TransportErrorKind::Unknown), "ServerException", "Failed to fetch player stats",
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new sink for each row, so that the sum below counts the reports of that one error.
        GoalsNetworkSink sink;
        NetworkFailureReporter reporter(sink);
        const std::exception_ptr mapped = GoalSettingsRemoteDatasourceImpl::handleHttpError(reporter, c.error, "/dota2-meta");
        // Adds up both channels, because the channel may differ by kind of error while the number
        // of reports must be one.
        EXPECT_EQ(sink.errors.size() + sink.breadcrumbs.size(), 1);
        // The mapping returns the exception without throwing it, so it has to be rethrown to be
        // looked at. Anything that is not an AppException passes this catch and fails the test in
        // the framework.
        try {
            std::rethrow_exception(mapped);
        } catch (const AppException &e) {
            // The catch is by reference, so typeid gives the actual derived type. The form of its
            // name depends on the compiler and may be decorated, hence the search for the class
            // name inside it.
            const QString type = QString::fromLatin1(typeid(e).name());
            EXPECT_TRUE(type.contains(QLatin1String(c.type))) << type.toStdString();
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.code(), c.code);
        }
    }
}
