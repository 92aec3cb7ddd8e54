/*
 * Drives the player stats fetch from HTTP call to cached result, with a fake backend, a manually
 * advanced clock and an in-memory cache box standing in for the real ones. Tests that start a
 * fetch on the remote data source check retries, time limits and the mapping of errors to
 * exceptions. Tests that call load go through the repository and check when a cached copy may
 * replace a failure. Timed tests keep one order: wait until the expected timer is armed, advance
 * the clock, then run the event loop until the fetch ends. Storage, both data sources and the
 * repository share one error sink, so reports can be read back in sequence. The last two tests use
 * no fixture and call a static function and a page handler directly.
 */
#include "console_capture.h"
#include "core/di/process_instance.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/network/backend_http_client.h"
#include "core/network/http_call.h"
#include "core/network/network_failure_reporter.h"
#include "core/network/network_info.h"
#include "core/services/storage_service.h"
#include "data/datasources/local/player_local_datasource.h"
#include "data/datasources/remote/player_stats_remote_datasource.h"
#include "data/repositories/player_stats_repository.h"
#include "fake_backend.h"
#include "fake_services.h"
#include "fake_reachability.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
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

constexpr BackendRole kStatsHost = BackendRole::CloudFunctions;
const QString kStatsSteamId = QStringLiteral("76561198012345678");
// Ends in the same digits as kStatsSteamId. Change both together, or the stubbed replies and the
// request counts no longer match what the fetch sends.
const QByteArray kStatsProfilePath = "/stats-api-dev/player/76561198012345678";

// Runs the event loop until the earliest timer on the clock falls due exactly `delay` from now.
bool waitForStatsTimer(ManualClock &clock, std::chrono::milliseconds delay)
{
    return waitUntil([&] {
        // Empty when no timer is armed, which counts as not there yet. The comparison is exact, so
        // an earlier timer of any other kind also keeps the wait going; a match therefore proves
        // which delay comes next.
        const auto due = clock.nextDue();
        return due && *due - clock.now() == delay;
    });
}

// The profile data layer against the fake backend, on the manual clock, over an in-memory store.
class PlayerStatsRepositoryTest : public ::testing::Test {
protected:
    // The clock override and the error scope are set up in the initializer list, so they are in
    // force before the body builds storage and the data sources.
    PlayerStatsRepositoryTest() : clockOverride(clock), errorScope(errors), backend(clock)
    {
        StorageService::Options options;
        options.directory = dir.path();
        // Swaps each box that storage opens for an in-memory one, so no test depends on entries
        // left on disk.
        options.openBox = [this](const QString &, const QString &name) {
            auto box = std::make_unique<InMemoryKeyValueBox>(name);
            // The raw pointer is taken before ownership passes to the caller. It lets a test make
            // cache writes fail later, and it must not be used once storage has let go of the box.
            if (name == QLatin1String(StorageService::kCacheBox))
                cacheBox = box.get();
            return box;
        };
        storage = std::make_unique<StorageService>(errors, options);
        storage->initialize();
        // The session token passed here is the value the first test expects back in the X-API-Key
        // header.
        remote =
            std::make_shared<PlayerStatsRemoteDataSourceImpl>(PlayerStatsRemoteDataSourceImpl::Dependencies{
                BackendHttpClient::statsApi(NetworkSinks{}, QStringLiteral("stats-session-token")), reporter,
                &errors, clock});
        local = std::make_shared<PlayerLocalDataSourceImpl>(*storage, &errors);
        repository =
            std::make_unique<PlayerStatsRepositoryImpl>(remote, local, NetworkInfo(reachability), &errors);
    }
    ~PlayerStatsRepositoryTest() override
    {
        // Runs while all members still exist. Waiting for the live call count to reach zero keeps
        // a pending HTTP call from outliving the clock and backend it was started with, or from
        // leaking into the next test.
        storage->clearCache();
        EXPECT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; }));
    }

    // The fetch, started; `got` is set once it ends.
    struct Fetch {
        std::optional<PlayerStatsResponseModel> model;
        std::exception_ptr error;
        // Written last, after model and error, so a test that waits for it can then read both.
        bool ended = false;
    };
    std::shared_ptr<Fetch> startFetch(const QString &steamId = kStatsSteamId, int limit = 20)
    {
        // Shared between the callback and the test, so the record stays valid whichever of them
        // lets go first.
        auto fetch = std::make_shared<Fetch>();
        remote->fetchPlayerStats(steamId, limit, &context, [fetch](const auto &model, const auto &error) {
            fetch->model = model;
            fetch->error = error;
            fetch->ended = true;
        });
        return fetch;
    }
    PlayerStatsResult load(const QString &steamId = kStatsSteamId)
    {
        // Stays empty until the callback runs, and that is what the wait looks at, so it makes no
        // difference whether the answer comes at once or through the event loop. If the wait
        // fails, the caller gets a default result. EXPECT is used because a fatal assertion cannot
        // sit in a function that returns a value.
        std::optional<PlayerStatsResult> got;
        repository->getPlayerStats(steamId, &context, [&](const PlayerStatsResult &result) { got = result; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return got.value_or(PlayerStatsResult{});
    }
    // Lets attempt `n` go out and time out on its 12 s.
    void timeOutAttempt(int n)
    {
        // The count covers the whole log, so n is the running number of requests, not the number
        // since the last call. Both waits must come before the advance: a timer armed afterwards
        // would count its 12 s from the later time and would not fire.
        ASSERT_TRUE(waitUntil([&] { return requests().size() == n; }));
        ASSERT_TRUE(waitForStatsTimer(clock, 12s));
        clock.advance(12s);
    }
    // Counts only GETs for the one profile path on the stats host. Tests that must prove nothing
    // was sent at all use the backend's total count instead.
    QList<HttpRequest> requests() const { return backend.requests("GET", kStatsProfilePath, kStatsHost); }
    void cacheProfile(const QString &name)
    {
        // Writes straight to storage under the key the local data source reads, so a copy exists
        // without any fetch having succeeded. Only the name is set, which is enough to tell the
        // cached profile from the served one.
        PlayerStatsResponseModel model;
        model.playerName = name;
        storage->cacheString(PlayerLocalDataSourceImpl::cacheKey(kStatsSteamId), model.toJsonString());
    }

    // Members are destroyed in reverse order, so the declaration order matters: the clock outlives
    // the override and backend built on it, the network sink outlives its reporter, and storage
    // outlives the local data source that refers to it.
    ManualClock clock;
    ScopedClockOverride clockOverride;
    KeyedErrorSink errors;
    ProcessInstance<ErrorSink>::Scope errorScope;
    FakeBackend backend;
    FakeReachability reachability;
    RecordingNetworkFailureSink networkSink;
    NetworkFailureReporter reporter{networkSink};
    TempDir dir;
    InMemoryKeyValueBox *cacheBox = nullptr;
    std::unique_ptr<StorageService> storage;
    QObject context;
    std::shared_ptr<PlayerStatsRemoteDataSourceImpl> remote;
    std::shared_ptr<PlayerLocalDataSourceImpl> local;
    std::unique_ptr<PlayerStatsRepositoryImpl> repository;
};

// Returns false only when the exception is of another type. A wrong message or code is recorded as
// a failure of its own and still returns true, so the log shows which part differed. The pointer
// must not be null, because rethrowing a null exception_ptr is undefined.
template <class E>
bool throwsKind(const std::exception_ptr &error, const QString &message, const std::optional<QString> &code)
{
    try {
        std::rethrow_exception(error);
    } catch (const E &e) {
        EXPECT_EQ(e.message(), message);
        EXPECT_EQ(e.code(), code);
        return true;
    } catch (...) {
        return false;
    }
}

TEST_F(PlayerStatsRepositoryTest, TwoTimeOutsAreRetriedAfterHalfASecondAndASecond)
{
    // The two one-time stalls are used up first, and the standing reply then serves the third
    // attempt.
    backend.replyOnce("GET", kStatsProfilePath, HttpResponse::stall(), kStatsHost);
    backend.replyOnce("GET", kStatsProfilePath, HttpResponse::stall(), kStatsHost);
    backend.reply("GET", kStatsProfilePath, profileDocumentReply(), kStatsHost);
    ConsoleCapture console;
    // Asks for 50 rather than the helper's default of 20, so the query check below proves that the
    // caller's limit reaches the URL.
    const auto fetch = startFetch(kStatsSteamId, 50);

    timeOutAttempt(1);
    ASSERT_TRUE(waitForStatsTimer(clock, 500ms)) << "the first wait";
    // Stops 1 ms short of the 500 ms wait and drains events, so a retry sent early would show up
    // as a second request. The next 1 ms completes the wait.
    clock.advance(499ms);
    drainEvents();
    EXPECT_EQ(requests().size(), 1);
    clock.advance(1ms);
    timeOutAttempt(2);
    ASSERT_TRUE(waitForStatsTimer(clock, 1000ms)) << "the second wait";
    clock.advance(1000ms);
    ASSERT_TRUE(waitUntil([&] { return fetch->ended; }));
    ASSERT_TRUE(fetch->model) << errorText(fetch->error).toStdString();
    EXPECT_EQ(fetch->model->playerName, "Miracle");

    QStringList lines;
    for (const QString &line : console.lines())
        if (line.startsWith("[PlayerStats]"))
            lines.append(line);
    EXPECT_EQ(
        lines,
        QStringList(
            {"[PlayerStats] transient receiveTimeout on /player/:id (attempt 1/3) — retrying in 500ms",
             "[PlayerStats] transient receiveTimeout on /player/:id (attempt 2/3) — retrying in 1000ms"}));

    ASSERT_EQ(requests().size(), 3);
    // The last of the three attempts, so the checks also show that a retry still carries the full
    // query and the key header.
    const HttpRequest request = requests().at(2);
    const QUrlQuery query(QString::fromUtf8(request.query()));
    EXPECT_EQ(query.queryItemValue("include_matches"), "true");
    EXPECT_EQ(query.queryItemValue("match_limit"), "50");
    EXPECT_EQ(request.header("X-API-Key"), "stats-session-token");
}

TEST_F(PlayerStatsRepositoryTest, ThreeTimeOutsEndTheFetchWithoutAThirdLine)
{
    // A standing stall, so each attempt goes quiet. The sequence takes 12 + 0.5 + 12 + 1 + 12 =
    // 37.5 s, which stays under the 45 s limit on the whole sequence; the fetch therefore ends by
    // running out of attempts, not by the deadline.
    backend.stall("GET", kStatsProfilePath, kStatsHost);
    ConsoleCapture console;
    const auto fetch = startFetch();
    timeOutAttempt(1);
    ASSERT_TRUE(waitForStatsTimer(clock, 500ms));
    clock.advance(500ms);
    timeOutAttempt(2);
    ASSERT_TRUE(waitForStatsTimer(clock, 1000ms));
    clock.advance(1000ms);
    timeOutAttempt(3);
    ASSERT_TRUE(waitUntil([&] { return fetch->ended; }));
    EXPECT_TRUE(throwsKind<TimeoutException>(fetch->error, "Request timeout while fetching player stats",
                                             std::nullopt));
    // One line for each retry: the third time-out has no retry after it and so adds none.
    EXPECT_EQ(console.text().count("[PlayerStats]"), 2);
    EXPECT_EQ(requests().size(), 3);
}

TEST_F(PlayerStatsRepositoryTest, AServiceThatNeverFinishesTimesOutAtTheDeadline)
{
    // A byte every 10 s: no attempt ever goes quiet for 12 s.
    HttpResponse trickle = HttpResponse::json(200, QByteArray(200, ' ') + "{}");
    trickle.writeSize = 1;
    trickle.writeInterval = 10s;
    backend.reply("GET", kStatsProfilePath, trickle, kStatsHost);
    ConsoleCapture console;
    const auto fetch = startFetch();
    // Four steps bring the clock to 40 s. Waiting for the 10 s timer each time makes sure the
    // previous byte has been handled before time moves again.
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(waitForStatsTimer(clock, 10s)) << "the client has the byte; the next is due";
        clock.advance(10s);
    }
    // At 40 s the next byte is due in 10 s and the quiet limit in 12 s, so a timer 5 s away can
    // only be the 45 s deadline. The 4999 ms and 1 ms steps then pin it to the millisecond.
    ASSERT_TRUE(waitForStatsTimer(clock, 5s));
    clock.advance(4999ms);
    drainEvents();
    EXPECT_FALSE(fetch->ended);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return fetch->ended; }));
    EXPECT_TRUE(throwsKind<TimeoutException>(fetch->error, "Request timeout while fetching player stats",
                                             std::nullopt));
    EXPECT_TRUE(
        console.text().contains("[PlayerStats] retry sequence for /player/:id exceeded 45s — giving up"));
    // The deadline ends the sequence during the first attempt, and no retry follows it.
    EXPECT_EQ(requests().size(), 1);
}

TEST_F(PlayerStatsRepositoryTest, StatusesMapToTheirExceptionsAndOnlyPassingOnesAreRetried)
{
    // 503 is the passing status here: it is answered once and the retry gets the profile. The
    // table below holds the replies that must end the fetch on the first attempt, and 500 is among
    // them.
    backend.replyOnce("GET", kStatsProfilePath, FakeBackend::json(503, QJsonObject{}), kStatsHost);
    backend.reply("GET", kStatsProfilePath, profileDocumentReply(), kStatsHost);
    auto fetch = startFetch();
    ASSERT_TRUE(waitForStatsTimer(clock, 500ms));
    clock.advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return fetch->ended; }));
    EXPECT_TRUE(fetch->model);
    EXPECT_EQ(requests().size(), 2) << "one retry, none by the client itself";

    // Each row carries its own check as a function, because the exception type is a template
    // argument and differs from row to row.
    struct Row {
        HttpResponse reply;
        std::function<bool(const std::exception_ptr &)> expected;
    };
    HttpResponse empty;
    const Row rows[] = {
        {FakeBackend::json(500, QJsonObject{}),
         [](const auto &e) {
             // Written out by hand because only the start of the message is fixed here, while
             // throwsKind compares the whole text.
             try {
                 std::rethrow_exception(e);
             } catch (const ServerException &server) {
                 return server.message().startsWith("The server answered with status 500") &&
                        server.code() == "500";
             } catch (...) {
                 return false;
             }
         }},
        {FakeBackend::json(410, QJsonObject{}),
         [](const auto &e) {
             return throwsKind<NotFoundException>(e, "Player stats unavailable (status 410)",
                                                  QStringLiteral("PLAYER_NOT_FOUND"));
         }},
        {FakeBackend::json(404, QJsonObject{}),
         [](const auto &e) {
             return throwsKind<NotFoundException>(e, "Player stats unavailable (status 404)",
                                                  QStringLiteral("PLAYER_NOT_FOUND"));
         }},
        {FakeBackend::json(400, QJsonObject{}),
         [](const auto &e) {
             return throwsKind<ValidationException>(e, "Invalid Steam ID format",
                                                    QStringLiteral("INVALID_STEAM_ID"));
         }},
        {FakeBackend::json(401, QJsonObject{}),
         [](const auto &e) {
             return throwsKind<UnauthorizedException>(e, "Invalid authorization token",
                                                      QStringLiteral("UNAUTHORIZED"));
         }},
        {empty,
         [](const auto &e) {
             return throwsKind<ServerException>(e, "Empty response from server",
                                                QStringLiteral("EMPTY_RESPONSE"));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.reply.status);
        // Empties the request log so the count at the end of the row covers this fetch alone. The
        // reply set next takes over from the previous row's.
        backend.clearLog();
        backend.reply("GET", kStatsProfilePath, row.reply, kStatsHost);
        fetch = startFetch();
        ASSERT_TRUE(waitUntil([&] { return fetch->ended; }));
        EXPECT_TRUE(row.expected(fetch->error));
        EXPECT_EQ(requests().size(), 1) << "not retried";
    }
}

TEST_F(PlayerStatsRepositoryTest, ABodyOfTheWrongShapeIsReportedAsUnexpected)
{
    // Valid JSON, but an array where the profile should be an object, so the failure comes from
    // reading the document and not from parsing the text or from the status.
    backend.reply("GET", kStatsProfilePath, FakeBackend::json(200, QJsonArray{1, 2}), kStatsHost);
    const auto fetch = startFetch();
    ASSERT_TRUE(waitUntil([&] { return fetch->ended; }));
    try {
        std::rethrow_exception(fetch->error);
    } catch (const ServerException &e) {
        EXPECT_TRUE(e.message().startsWith("Unexpected error: ")) << e.message().toStdString();
        EXPECT_EQ(e.code(), "UNKNOWN");
    } catch (...) {
        ADD_FAILURE() << "not a server error";
    }
    EXPECT_EQ(requests().size(), 1);
    // One failure leaves two reports, and the order is part of the check: the entry at index 0 is
    // the one whose endpoint key is examined next.
    ASSERT_EQ(errors.reasons(),
              QStringList({"Unexpected error - PlayerStatsRemoteDataSource.fetchPlayerStats",
                           "PlayerStatsRemoteDataSource.fetchPlayerStats"}));
    EXPECT_EQ(errors.reports.at(0).keys.value("endpoint"), "/player/:id")
        << "set before the report, the id left out";
}

TEST_F(PlayerStatsRepositoryTest, ALargeProfileIsReadOnAWorker)
{
    QJsonObject document = QJsonDocument::fromJson(profileDocumentText()).object();
    QJsonArray trends;
    // The ids run from 7000000000 to 7000001499, beyond the 32-bit range, so the check on the last
    // one also shows that large ids become text without loss or rounding.
    for (int i = 0; i < 1500; ++i)
        trends.append(QJsonObject{{"match_id", 7000000000LL + i},
                                  {"gpm", 500 + i},
                                  {"xpm", 610.5},
                                  {"kestrevan_score", 64.25},
                                  {"start_time", 1741132800 + i},
                                  {"result", "win"}});
    document.insert("match_trends", trends);
    const QByteArray body = QJsonDocument(document).toJson(QJsonDocument::Compact);
    // Keeps the test honest about size: if the threshold is raised above this body, the assertion
    // fails instead of letting the test pass on a small read.
    ASSERT_GE(body.size(), PlayerStatsRemoteDataSourceImpl::kWorkerReadBytes);
    backend.reply("GET", kStatsProfilePath, HttpResponse::json(200, body), kStatsHost);
    const auto fetch = startFetch();
    ASSERT_TRUE(waitUntil([&] { return fetch->ended; }));
    ASSERT_TRUE(fetch->model);
    EXPECT_EQ(fetch->model->matchTrends.size(), 1500);
    EXPECT_EQ(fetch->model->matchTrends.last().matchId, "7000001499");
}

TEST_F(PlayerStatsRepositoryTest, OfflineAnswersFromTheCacheWithoutARequest)
{
    reachability.online = false;
    // The cache is still empty here, so being offline has to surface as a failure. The same call
    // after cacheProfile returns the copy, flagged as cached and with no failure beside it.
    const PlayerStatsResult none = load();
    ASSERT_TRUE(none.failure);
    EXPECT_TRUE(none.failure->is(FailureKind::Network));
    EXPECT_EQ(none.failure->message(), "No internet connection");
    EXPECT_FALSE(none.failure->code());

    cacheProfile("Cached");
    const PlayerStatsResult cached = load();
    ASSERT_TRUE(cached.data);
    EXPECT_FALSE(cached.failure);
    EXPECT_TRUE(cached.isFromCache);
    EXPECT_EQ(cached.data->playerName, "Cached");
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(PlayerStatsRepositoryTest, RejectionsIgnoreTheCacheAndPassingFailuresFallBackToIt)
{
    // One copy serves the whole loop. The 500 row comes last and still finds it, which shows that
    // the three rejections before it ignored the copy without deleting it.
    cacheProfile("Cached");
    struct Row {
        int status;
        FailureKind kind; // Failure: the cached copy
    };
    // FailureKind::Failure is only a marker for the row that expects cached data; it is never
    // compared with a real failure.
    for (const Row &row : {Row{400, FailureKind::Validation}, Row{401, FailureKind::Unauthorized},
                           Row{404, FailureKind::NotFound}, Row{500, FailureKind::Failure}}) {
        SCOPED_TRACE(row.status);
        backend.reply("GET", kStatsProfilePath, FakeBackend::json(row.status, QJsonObject{}), kStatsHost);
        const PlayerStatsResult result = load();
        if (row.kind == FailureKind::Failure) {
            ASSERT_TRUE(result.data);
            EXPECT_TRUE(result.isFromCache);
            EXPECT_EQ(result.data->playerName, "Cached");
        } else {
            ASSERT_TRUE(result.failure);
            EXPECT_FALSE(result.data);
            EXPECT_TRUE(result.failure->is(row.kind));
        }
    }
    // The 500 reply from the last row is still in place, so removing the copy is the only change.
    // The same status now comes out as a Server failure with code 500.
    storage->removeCached(PlayerLocalDataSourceImpl::cacheKey(kStatsSteamId));
    const PlayerStatsResult server = load();
    ASSERT_TRUE(server.failure);
    EXPECT_TRUE(server.failure->is(FailureKind::Server));
    EXPECT_EQ(server.failure->code(), "500");
}

TEST_F(PlayerStatsRepositoryTest, AFreshProfileReplacesAnUnreadableEntryAndSurvivesARefusedWrite)
{
    const QString key = PlayerLocalDataSourceImpl::cacheKey(kStatsSteamId);
    // Cut-off JSON, so reading the entry fails and is reported, yet the load must go on to the
    // server and store the new profile over it.
    storage->cacheString(key, "{broken");
    backend.reply("GET", kStatsProfilePath, profileDocumentReply(), kStatsHost);
    const PlayerStatsResult fresh = load();
    ASSERT_TRUE(fresh.data);
    EXPECT_FALSE(fresh.isFromCache);
    EXPECT_TRUE(
        errors.reasons().contains("Local Storage Error - PlayerLocalDataSource.getCachedPlayerStats"));
    EXPECT_TRUE(errors.reasons().contains("Cache Error - Key: " + key));
    const auto stored = local->getCachedPlayerStats(kStatsSteamId);
    ASSERT_TRUE(stored) << "overwritten with the fresh profile";
    EXPECT_EQ(*stored, *fresh.data);

    // Drops the reports of the first load, so index 0 below belongs to the refused write.
    errors.reports.clear();
    // The profile has already been fetched when the write fails, so the load must still return it
    // as fresh data; the failure shows only in the error sink.
    cacheBox->setFailWrites(true);
    const PlayerStatsResult unsaved = load();
    ASSERT_TRUE(unsaved.data);
    EXPECT_FALSE(unsaved.failure);
    EXPECT_FALSE(unsaved.isFromCache);
    EXPECT_TRUE(errors.reasons().contains("Local Storage Error - PlayerLocalDataSource.cachePlayerStats"));
    EXPECT_EQ(errors.reports.value(0).keys.value("cache_key"), key);
    // Turns writes back on before the fixture's destructor clears the cache through the same box.
    cacheBox->setFailWrites(false);
}

TEST_F(PlayerStatsRepositoryTest, OnlyADigitSteamIdIsSent)
{
    // A path that climbs out of its folder, an id with a query attached, and an empty id: each
    // would change the URL if it were pasted in. All must be refused before any request goes out,
    // which the zero count after the loop confirms.
    for (const QString &id : {QStringLiteral("76/../x"), QStringLiteral("7656?x=1"), QString()}) {
        SCOPED_TRACE(id.toStdString());
        const PlayerStatsResult result = load(id);
        ASSERT_TRUE(result.failure);
        EXPECT_TRUE(result.failure->is(FailureKind::Validation));
        EXPECT_EQ(result.failure->message(), "Invalid Steam ID format");
        EXPECT_EQ(result.failure->code(), "INVALID_STEAM_ID");
    }
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST(PlayerStatsRepository, AnUnexpectedErrorIsReportedWithWhetherACopyWasHeld)
{
    KeyedErrorSink errors;
    ProcessInstance<ErrorSink>::Scope scope(errors);
    // A cache exception stands for an error that has no failure kind of its own: with a copy at
    // hand the copy is returned, and without one the result is Unknown with a general message.
    const auto broken = std::make_exception_ptr(CacheException("disk gone"));
    PlayerStatsResponseModel old;
    old.playerName = "Old";
    const PlayerStatsResult fallback = PlayerStatsRepositoryImpl::resultForFailure(broken, old, &errors);
    ASSERT_TRUE(fallback.data);
    EXPECT_TRUE(fallback.isFromCache);
    const PlayerStatsResult none = PlayerStatsRepositoryImpl::resultForFailure(broken, std::nullopt, &errors);
    ASSERT_TRUE(none.failure);
    EXPECT_TRUE(none.failure->is(FailureKind::Unknown));
    EXPECT_EQ(none.failure->message(), "An unknown error occurred");

    ASSERT_EQ(errors.reports.size(), 4); // the repository's report and the logger's, twice
    EXPECT_EQ(errors.reports.at(0).reason, "Repository Error - PlayerStatsRepository.getPlayerStats");
    // Each call leaves two reports, so index 0 belongs to the call with a copy and index 2 to the
    // call without one.
    EXPECT_EQ(errors.reports.at(0).keys.value("has_cache"), true);
    EXPECT_EQ(errors.reports.at(2).keys.value("has_cache"), false);
}

TEST(StatsServiceFixtures, TheHistoryHandlerServesPagesByOffset)
{
    QList<QJsonObject> matches;
    // Ids 0 to 24, so an id equals its position in the list. With a limit of 20 the first page is
    // full and more remain; offset 20 leaves 5, starting at id 20, and has_more turns false.
    for (int i = 0; i < 25; ++i)
        matches.append(QJsonObject{{"match_id", i}});
    const auto handler = historyPageHandler(matches);
    // Calls the handler directly with a bare request, so limit and offset are read from the target
    // text and no server or event loop is needed.
    const auto page = [&](const QByteArray &target) {
        HttpRequest request;
        request.target = target;
        return QJsonDocument::fromJson(handler(request).body).object();
    };
    const QJsonObject first = page("/player/1/history?limit=20&offset=0");
    EXPECT_EQ(first.value("matches").toArray().size(), 20);
    EXPECT_TRUE(first.value("pagination").toObject().value("has_more").toBool());
    const QJsonObject second = page("/player/1/history?limit=20&offset=20");
    EXPECT_EQ(second.value("matches").toArray().size(), 5);
    EXPECT_EQ(second.value("matches").toArray().at(0).toObject().value("match_id"), 20);
    EXPECT_FALSE(second.value("pagination").toObject().value("has_more").toBool());
}

} // namespace
