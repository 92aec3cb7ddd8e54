/*
 * Runs the match history data layer from repository to HTTP request and cache entry, against a
 * fake backend and an in-memory store. The fixture turns the asynchronous calls into blocking
 * ones, so a test can prepare replies and cached data, make a call and inspect the result. Three
 * calls are compared throughout: a load, which may fall back to the cached first page, and a
 * refresh and a further page, which may not. The tests also check which failures reach the error
 * sink and with what details.
 */
#include "core/di/process_instance.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_sink.h"
#include "core/network/backend_http_client.h"
#include "core/network/http_call.h"
#include "core/network/network_failure_reporter.h"
#include "core/network/network_info.h"
#include "core/services/storage_service.h"
#include "data/datasources/local/game_analysis_local_datasource.h"
#include "data/datasources/remote/game_analysis_remote_datasource.h"
#include "data/repositories/game_analysis_repository.h"
#include "fake_backend.h"
#include "fake_services.h"
#include "fake_reachability.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "stats_service_fixtures.h"
#include "temp_dir.h"
#include "wait.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;
using namespace std::chrono_literals;

namespace {

constexpr BackendRole kHistoryHost = BackendRole::CloudFunctions;
const QString kHistorySteamId = QStringLiteral("76561198012345678");
const QByteArray kHistoryPath = "/stats-api-dev/player/76561198012345678/history";

// The ids count up from 9000000000, so the first id of a page reveals the offset it was cut from:
// offset 40 starts at 9000000040. The LL suffix keeps the sum in 64 bits.
QList<QJsonObject> historyMatches(int count)
{
    QList<QJsonObject> matches;
    for (int i = 0; i < count; ++i)
        matches.append(QJsonObject{{"match_id", 9000000000LL + i}, {"result", i % 2 ? "lost" : "won"}});
    return matches;
}

// The history data layer against the fake backend, on the manual clock, over an in-memory store.
class GameAnalysisRepositoryTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the clock and the error sink exist
    // before the overrides that refer to them and are destroyed after them.
    GameAnalysisRepositoryTest() : clockOverride(clock), errorScope(errors), backend(clock)
    {
        StorageService::Options options;
        options.directory = dir.path();
        // Storage receives ownership of each box. The raw pointer to the cache box is kept so that
        // a test can make its writes fail later.
        options.openBox = [this](const QString &, const QString &name) {
            auto box = std::make_unique<InMemoryKeyValueBox>(name);
            if (name == QLatin1String(StorageService::kCacheBox))
                cacheBox = box.get();
            return box;
        };
        storage = std::make_unique<StorageService>(errors, options);
        storage->initialize();
        // Storage is passed by reference and has to be initialized first, as the repository works
        // on the boxes opened there.
        repository = GameAnalysisRepositoryImpl::forSessionToken(
            QStringLiteral("history-session-token"), {reporter, reachability, NetworkSinks{}, *storage, &errors});
    }
    ~GameAnalysisRepositoryTest() override
    {
        // The wait runs in the destructor body, while the backend, clock and storage still exist,
        // so a call that is still ending does not outlive what it uses.
        storage->clearCache();
        EXPECT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; }));
    }

    using Call = std::function<void(GameAnalysisRepository::Done)>;
    // With `passTime`, each time-out and retry wait on the clock passes as soon as it is armed.
    GameAnalysisResult run(const Call &call)
    {
        std::optional<GameAnalysisResult> got;
        call([&](const GameAnalysisResult &result) { got = result; });
        // Time moves only while the answer is missing and a timer is armed. Before the request has
        // set its timer there is nothing to advance to, and the loop just polls again.
        EXPECT_TRUE(waitUntil([&] {
            if (passTime && !got && clock.nextDue())
                clock.advanceToNextTimer();
            return got.has_value();
        }, 20s));
        // ASSERT macros need a function that returns void, so a missing answer is recorded by the
        // EXPECT above and an empty result is returned.
        return got.value_or(GameAnalysisResult{});
    }
    GameAnalysisResult load()
    {
        return run([&](auto done) { repository->getGameAnalysis(kHistorySteamId, &context, done); });
    }
    GameAnalysisResult refresh()
    {
        return run([&](auto done) { repository->refreshGameAnalysis(kHistorySteamId, &context, done); });
    }
    GameAnalysisResult page(int offset)
    {
        return run([&](auto done) { repository->getGameAnalysisPage(kHistorySteamId, 20, offset, &context, done); });
    }
    // Writes straight to storage under the data source's key, without a request. The state text
    // serves as a marker that tells this page from a fetched one.
    void cachePage(const QString &state)
    {
        GameAnalysisResponseModel cached;
        cached.state = state;
        storage->cacheString(GameAnalysisLocalDataSourceImpl::_getCacheKey(kHistorySteamId), cached.toJsonString());
    }
    // Reads the raw stored text, so checks on the cache do not depend on the repository's own
    // reading of it.
    std::optional<QString> entry() const
    {
        return storage->getCachedString(GameAnalysisLocalDataSourceImpl::_getCacheKey(kHistorySteamId));
    }
    int requests() const { return int(backend.requests("GET", kHistoryPath, kHistoryHost).size()); }

    bool passTime = false;
    ManualClock clock;
    ScopedClockOverride clockOverride;
    KeyedErrorSink errors;
    ProcessInstance<ErrorSink>::Scope errorScope;
    FakeBackend backend;
    FakeReachability reachability;
    RecordingNetworkFailureSink networkSink;
    NetworkFailureReporter reporter{networkSink};
    TempDir dir;
    // Not owned; it is valid only as long as storage keeps the box.
    InMemoryKeyValueBox *cacheBox = nullptr;
    std::unique_ptr<StorageService> storage;
    QObject context;
    // Declared last and so released first, ahead of the storage, reporter and reachability it was
    // built with.
    std::shared_ptr<GameAnalysisRepository> repository;
};

TEST_F(GameAnalysisRepositoryTest, AFreshFirstPageIsStoredAndReturned)
{
    backend.handle("GET", kHistoryPath, historyPageHandler(historyMatches(45)), kHistoryHost);
    const GameAnalysisResult result = load();
    ASSERT_TRUE(result.data);
    EXPECT_FALSE(result.isFromCache);
    // The backend holds 45 matches, but a load asks for 20 from offset 0, and that same page is
    // what goes into the cache.
    EXPECT_EQ(result.data->matches.size(), 20);
    EXPECT_EQ(result.data->matches.at(0).matchId, "9000000000");
    ASSERT_TRUE(entry());
    EXPECT_EQ(GameAnalysisResponseModel::fromJsonString(*entry()).matches.size(), 20);
    const HttpRequest request = backend.requests("GET", kHistoryPath, kHistoryHost).value(0);
    EXPECT_EQ(request.query(), "limit=20&offset=0");
    EXPECT_EQ(request.header("X-API-Key"), "history-session-token");
}

TEST_F(GameAnalysisRepositoryTest, OfflineGivesTheCachedPageForALoadAndTheOfflineResultOtherwise)
{
    cachePage("cached");
    reachability.online = false;
    const GameAnalysisResult loaded = load();
    ASSERT_TRUE(loaded.data);
    EXPECT_TRUE(loaded.isFromCache);
    EXPECT_EQ(loaded.data->state, "cached");
    // Both calls finish before the loop body starts, since the list is built first. Neither may
    // use the cached page, though it is there.
    for (const GameAnalysisResult &result : {refresh(), page(20)}) {
        ASSERT_TRUE(result.failure);
        EXPECT_EQ(result.failure->kind(), FailureKind::Network);
        EXPECT_EQ(result.failure->message(), "No internet connection");
        EXPECT_FALSE(result.failure->code());
    }
    // Being offline has to be noticed before anything is sent, so the backend sees no request at
    // all.
    EXPECT_EQ(requests(), 0);
    storage->clearCache();
    // With the cache emptied, a load has nothing to fall back on and ends like the other two.
    EXPECT_EQ(load().failure->message(), "No internet connection");
}

TEST_F(GameAnalysisRepositoryTest, ARejectedRequestIsItsFailureEvenWithACachedPage)
{
    // The cached page is there to expose a wrong fallback: a load that used it would return data
    // and no failure.
    cachePage("cached");
    struct Row {
        int status;
        FailureKind kind;
        QString message;
        QString code;
    };
    for (const Row &row : {Row{404, FailureKind::NotFound, "Game analysis unavailable (status 404)", "PLAYER_NOT_FOUND"},
                           Row{410, FailureKind::NotFound, "Game analysis unavailable (status 410)", "PLAYER_NOT_FOUND"},
                           Row{400, FailureKind::Validation, "Invalid Steam ID format", "INVALID_STEAM_ID"},
                           Row{401, FailureKind::Unauthorized, "Invalid authorization token", "UNAUTHORIZED"}}) {
        backend.reply("GET", kHistoryPath, FakeBackend::json(row.status, QJsonObject{}), kHistoryHost);
        for (const GameAnalysisResult &result : {load(), refresh(), page(20)}) {
            ASSERT_TRUE(result.failure) << row.status;
            EXPECT_EQ(result.failure->kind(), row.kind) << row.status;
            EXPECT_EQ(result.failure->message(), row.message);
            EXPECT_EQ(result.failure->code(), row.code);
        }
    }
    // These statuses are expected answers about the request, so none of the twelve calls above may
    // send an error report.
    EXPECT_TRUE(errors.reports.isEmpty());
}

TEST_F(GameAnalysisRepositoryTest, ATimeOutFallsBackToTheCachedPageOnlyForALoad)
{
    // The stalled request gets no reply, so only time-outs can end it. passTime lets them expire
    // on the manual clock without real waiting.
    backend.stall("GET", kHistoryPath, kHistoryHost);
    passTime = true;
    const GameAnalysisResult uncached = load();
    ASSERT_TRUE(uncached.failure);
    EXPECT_EQ(uncached.failure->kind(), FailureKind::Network);
    EXPECT_EQ(uncached.failure->message(), "Request timeout while fetching game analysis");
    EXPECT_FALSE(uncached.failure->code());

    cachePage("cached");
    const GameAnalysisResult cached = load();
    ASSERT_TRUE(cached.data);
    EXPECT_TRUE(cached.isFromCache);
    // The cached page is still stored here, yet a refresh reports the time-out because its caller
    // asked for new data.
    EXPECT_EQ(refresh().failure->message(), "Request timeout while fetching game analysis");
}

TEST_F(GameAnalysisRepositoryTest, ServerErrorsAreReportedAndGiveTheCachedPageOrTheCatchAll)
{
    backend.reply("GET", kHistoryPath, FakeBackend::json(500, QJsonObject{}), kHistoryHost);
    const GameAnalysisResult uncached = load();
    ASSERT_TRUE(uncached.failure);
    EXPECT_EQ(uncached.failure->kind(), FailureKind::Unknown);
    EXPECT_EQ(uncached.failure->message(), "An unknown error occurred");
    // Exactly one report for one failed load: a layer that reported the same error again would
    // break this count.
    ASSERT_EQ(errors.reports.size(), 1);
    EXPECT_EQ(errors.reports.at(0).reason, "Repository Error - GameAnalysisRepository.getGameAnalysis");
    EXPECT_EQ(errors.reports.at(0).keys.value("has_cache"), false);

    cachePage("cached");
    // The fallback hides the error from the caller but not from the sink; has_cache records
    // whether there was a page to show.
    EXPECT_TRUE(load().isFromCache);
    EXPECT_EQ(errors.reports.last().keys.value("has_cache"), true);
    EXPECT_EQ(refresh().failure->kind(), FailureKind::Unknown);
    EXPECT_EQ(errors.reports.last().reason, "Repository Error - GameAnalysisRepository.refreshGameAnalysis");
    // The reason for a further page has no "Repository Error" prefix, unlike those of load and
    // refresh.
    EXPECT_EQ(page(20).failure->kind(), FailureKind::Unknown);
    EXPECT_EQ(errors.reports.last().reason, "GameAnalysisRepository.getGameAnalysisPage");
}

TEST_F(GameAnalysisRepositoryTest, AServerErrorWithoutAMessageIsNamedByTheFeatureAndCarriesItsStatus)
{
    // Built by hand with a status but no body, so there is no server text to use. The message must
    // then come from the feature and the code from the status, 500 as text.
    TransportError error;
    error.kind = TransportErrorKind::BadResponse;
    ApiResponse response;
    response.statusCode = 500;
    error.response = response;
    try {
        // The handler returns the exception instead of throwing it, so it is rethrown here to
        // check its type and contents.
        std::rethrow_exception(GameAnalysisRemoteDataSourceImpl::handleHttpError(reporter, error, "/player/:id/history"));
    } catch (const ServerException &e) {
        EXPECT_EQ(e.message(), "Failed to fetch game analysis");
        EXPECT_EQ(e.code(), "500");
    } catch (...) {
        ADD_FAILURE() << "not a server error";
    }
}

TEST_F(GameAnalysisRepositoryTest, BodiesThatAreNoPageAreUnexpected)
{
    // The body is valid JSON and the status is 200, but null holds no page. The caller sees only
    // an unknown failure; the exact cause is found in the report.
    backend.reply("GET", kHistoryPath, HttpResponse::json(200, "null"), kHistoryHost);
    EXPECT_EQ(load().failure->kind(), FailureKind::Unknown);
    EXPECT_TRUE(errors.reports.last().error.contains("Empty response from server"));

    backend.reply("GET", kHistoryPath, HttpResponse::json(200, "[1,2]"), kHistoryHost);
    std::optional<GameAnalysisResponseModel> page;
    std::exception_ptr thrown;
    bool ended = false;
    // The data source is called directly because the repository turns exceptions into failures,
    // which would hide the message and code checked below.
    GameAnalysisRemoteDataSourceImpl remote(BackendHttpClient::statsApi(NetworkSinks{}, "t"), reporter, &errors);
    remote.fetchGameAnalysis(kHistorySteamId, 20, 0, &context, [&](const auto &p, const auto &e) {
        page = p;
        thrown = e;
        ended = true;
    });
    // The callback writes to local variables, so the test has to wait for it before reading them.
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    ASSERT_FALSE(page);
    try {
        std::rethrow_exception(thrown);
    } catch (const ServerException &e) {
        EXPECT_TRUE(e.message().startsWith("Unexpected error: ")) << e.message().toStdString();
        EXPECT_EQ(e.code(), "UNKNOWN");
    }
    const auto report = errors.withReason("Unexpected error - GameAnalysisRemoteDataSource.fetchGameAnalysis");
    EXPECT_EQ(report.keys.value("endpoint"), "/player/:id/history") << "set before the report, without the id";
}

TEST_F(GameAnalysisRepositoryTest, AFurtherPageIsAskedByOffsetAndNeverStored)
{
    backend.handle("GET", kHistoryPath, historyPageHandler(historyMatches(65)), kHistoryHost);
    cachePage("cached");
    const GameAnalysisResult result = page(40);
    ASSERT_TRUE(result.data);
    EXPECT_EQ(result.data->matches.at(0).matchId, "9000000040");
    EXPECT_EQ(backend.requests("GET", kHistoryPath, kHistoryHost).value(0).query(), "limit=20&offset=40");
    // The cache key holds the Steam ID but no offset, so storing this page would overwrite the
    // first page that an offline load relies on.
    EXPECT_EQ(GameAnalysisResponseModel::fromJsonString(*entry()).state, "cached");
}

TEST_F(GameAnalysisRepositoryTest, CacheEntriesAndStoreFailures)
{
    const QString key = GameAnalysisLocalDataSourceImpl::_getCacheKey(kHistorySteamId);
    EXPECT_EQ(key, "game_analysis_76561198012345678");
    // Uses the same storage as the repository, so entries written by hand can be read back through
    // the data source alone.
    GameAnalysisLocalDataSourceImpl local(*storage, &errors);
    storage->cacheString(key, "{}");
    const auto empty = local.getCachedGameAnalysis(kHistorySteamId);
    ASSERT_TRUE(empty) << "an empty object is an empty page, not none";
    EXPECT_TRUE(empty->matches.isEmpty());

    storage->cacheString(key, "not json");
    // Unreadable text counts as no cached page and is reported with its key; it is not thrown to
    // the caller.
    EXPECT_FALSE(local.getCachedGameAnalysis(kHistorySteamId));
    EXPECT_EQ(errors.withReason("Local Storage Error - GameAnalysisLocalDataSource.getCachedGameAnalysis")
                  .keys.value("cache_key"),
              key);
    EXPECT_EQ(storage->getCachedString(key), "not json") << "left for the next store";

    // A fetched first page whose store fails is still the answer.
    backend.handle("GET", kHistoryPath, historyPageHandler(historyMatches(3)), kHistoryHost);
    // From here on writes to the cache box fail, so the refresh fetches its page but cannot keep
    // it. The store error goes to the sink and the three matches still reach the caller.
    cacheBox->setFailWrites(true);
    const GameAnalysisResult result = refresh();
    ASSERT_TRUE(result.data);
    EXPECT_EQ(result.data->matches.size(), 3);
    EXPECT_EQ(errors.withReason("Local Storage Error - GameAnalysisLocalDataSource.cacheGameAnalysis").keys.value("cache_key"),
              key);
    // Writes work again before the fixture's destructor clears the cache.
    cacheBox->setFailWrites(false);
}

TEST_F(GameAnalysisRepositoryTest, ASteamIdOfOtherThanDigitsIsRefusedWithoutARequest)
{
    // The id becomes part of the request path, so separators and dots could lead to another
    // address. An empty id and one with a single letter are refused too.
    for (const QString &bad : {QStringLiteral("7656/../x"), QStringLiteral(""), QStringLiteral("12a")}) {
        const GameAnalysisResult result =
            run([&](auto done) { repository->getGameAnalysisPage(bad, 20, 0, &context, done); });
        ASSERT_TRUE(result.failure);
        EXPECT_EQ(result.failure->kind(), FailureKind::Validation);
    }
    // Counts requests to every path, since a malformed id would not show up under kHistoryPath.
    EXPECT_EQ(backend.requestCount(), 0);
}

} // namespace
