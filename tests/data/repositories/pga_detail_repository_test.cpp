/*
 * Checks how the match analysis repository turns answers of the statistics service, cached copies
 * and connection failures into one result for the caller. The fixture wires remote source, local
 * source and repository over a fake backend and a real store in a temporary folder, with a manual
 * clock for time-outs and retries. A test registers a reply, calls the blocking helper fetch() and
 * compares the result with the cache and the reported errors. The codec that reads and writes
 * records is passed in, so that one test can watch the threads it runs on.
 */
#include "core/di/process_instance.h"
#include "core/errors/error_sink.h"
#include "core/network/http_call.h"
#include "core/network/network_failure_reporter.h"
#include "core/services/storage_service.h"
#include "data/datasources/local/pga_local_datasource.h"
#include "data/datasources/remote/pga_remote_datasource.h"
#include "data/repositories/pga_detail_repository.h"
#include "fake_backend.h"
#include "fake_reachability.h"
#include "fake_services.h"
#include "manual_clock.h"
#include "pga_corpus.h"
#include "temp_dir.h"
#include "wait.h"

#include <QJsonArray>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;
using namespace std::chrono_literals;

namespace {

constexpr BackendRole kPgaHost = BackendRole::CloudFunctions;
const QString kPgaSteamId = QStringLiteral("76561198012345678");

// The ids go into the path as they are, without escaping, so this helper is meant for ids that
// need none.
QByteArray pgaPath(const QString &matchId, const QString &steamId = kPgaSteamId)
{
    return "/stats-api-dev/player/" + steamId.toUtf8() + "/pga/" + matchId.toUtf8();
}

// A small document that still parses as a record. The status is what the tests vary.
QJsonObject pgaDocument(const QString &status, const QString &result = QStringLiteral("won"))
{
    return {{"status", status}, {"hero_specific_info", QJsonObject{{"result", result}, {"position", "mid"}}}};
}

// Which threads the codec ran on.
struct PgaCodecThreads {
    // Guards `seen`, because the codec may be run from other threads than the test's.
    QMutex mutex;
    QList<std::pair<QString, QThread *>> seen;
    // Notes the calling thread, so it has to be called from inside the codec function that is
    // being watched.
    void note(const char *what)
    {
        QMutexLocker lock(&mutex);
        seen.append({QString::fromLatin1(what), QThread::currentThread()});
    }
};

// The analysis data stack against the fake backend's statistics path, on the manual clock, over a
// real store in a temporary folder.
class PGADetailRepositoryTest : public ::testing::Test {
protected:
    PGADetailRepositoryTest() : clockOverride(clock), errorScope(errors), backend(clock)
    {
        StorageService::Options options;
        options.directory = dir.path();
        // The store gets the manual clock as well, so it sees the same time as the rest of the
        // stack.
        options.clock = &clock;
        storage = std::make_unique<StorageService>(errors, options);
        storage->initialize();
        build(PGADetailsCodec::standard());
    }
    // The members are destroyed only after this body has run. Letting go of the repository and
    // waiting for the last HTTP call to end makes sure that no call is still running when backend
    // and clock go away.
    ~PGADetailRepositoryTest() override
    {
        repository.reset();
        EXPECT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; }));
    }

    // Replaces the repository with one over the same store, so cached records survive. Both data
    // sources get the same codec, which lets one watched codec see the reading of answers as well
    // as the texts of the cache. Tests that change the endpoints do so before calling this.
    void build(PGADetailsCodec codec)
    {
        auto remote = std::make_shared<PGARemoteDataSourceImpl>(
            BackendHttpClient::statsApi(NetworkSinks{}, QStringLiteral("pga-api-token")), reporter, &errors, codec);
        auto local = std::make_shared<PGALocalDataSourceImpl>(*storage, &errors, codec);
        repository = std::make_shared<PGADetailRepositoryImpl>(remote, local, NetworkInfo(reachability), &errors);
    }

    // Makes the asynchronous fetch blocking. If nothing arrives within 20 s the EXPECT fails and
    // an empty result comes back.
    PGADetailResult fetch(const QString &matchId, const QString &steamId = kPgaSteamId)
    {
        std::optional<PGADetailResult> got;
        repository->fetchMatchAnalysis(matchId, steamId, &context, [&](PGADetailResult result) { got = result; });
        EXPECT_TRUE(waitUntil([&] {
            // With `passTime` on, the wait jumps to the next timer as long as no result is there,
            // which is how a time-out is reached without waiting for it. With it off the clock
            // stands still and no timer fires by accident.
            if (passTime && !got && clock.nextDue())
                clock.advanceToNextTimer();
            return got.has_value();
        }, 20s));
        return got.value_or(PGADetailResult{});
    }

    // Asks for the store under the data source's own name and bounds, so the tests look into the
    // same cache that the repository uses.
    CacheStore &cache() { return storage->featureCache(PGALocalDataSourceImpl::kFeature, PGALocalDataSourceImpl::kCacheBounds); }
    // Mind the order: the match comes first here, while the data source's function takes the steam
    // id first.
    static QString key(const QString &matchId, const QString &steamId = kPgaSteamId)
    {
        return PGALocalDataSourceImpl::_getCacheKey(steamId, matchId);
    }
    int requests() const { return int(backend.requests(kPgaHost).size()); }
    // Seeds the cache without a fetch. The document goes through the model first, so the stored
    // text has the form the data source itself writes.
    void cacheRecord(const QString &matchId, const QString &status)
    {
        cache().put(key(matchId), PGADetailsModel::fromJson(pgaDocument(status)).toJson().toJson());
    }

    // Off by default; see fetch().
    bool passTime = false;
    // Comes first because the override, the store and the backend are constructed with it and must
    // be destroyed before it.
    ManualClock clock;
    ScopedClockOverride clockOverride;
    KeyedErrorSink errors;
    ProcessInstance<ErrorSink>::Scope errorScope;
    FakeBackend backend;
    FakeReachability reachability;
    // Must stay ahead of the reporter, which is constructed with a reference to it.
    RecordingNetworkFailureSink networkSink;
    NetworkFailureReporter reporter{networkSink};
    TempDir dir;
    std::unique_ptr<StorageService> storage;
    QObject context;
    std::shared_ptr<PGADetailRepository> repository;
};

// One row per kind of answer. Either the row names the status of a record, which must then be
// cached too, or it names a failure, which must leave the cache untouched.
TEST_F(PGADetailRepositoryTest, EachAnswerOfTheServiceGivesItsResult)
{
    // With a 410 this body is itself a record: the analysis has failed for good, and its display
    // text is kept for the caller.
    const QJsonObject failedBody{{"status", "failed"}, {"failure_display", "Replay unavailable"}};
    const struct Row {
        const char *name;
        HttpResponse reply;
        // A non-empty status selects the success branch below; the failure fields are not looked
        // at then.
        QString status;      // the record's, when one is expected
        QString failureCode; // otherwise the failure's code
        FailureKind kind = FailureKind::Failure;
    } rows[] = {
        {"200 object", FakeBackend::json(200, pgaDocument("done")), "done", {}},
        {"200 pending", FakeBackend::json(200, pgaDocument("Pending")), "pending", {}},
        {"202", HttpResponse::json(202, "{}"), {}, "PGA_PROCESSING", FailureKind::PgaProcessing},
        {"410 failed", FakeBackend::json(410, failedBody), "failed", {}},
        {"404 FAILED", FakeBackend::json(404, QJsonObject{{"status", "FAILED"}}), {}, "PGA_PROCESSING",
         FailureKind::PgaProcessing},
        {"404 no body", HttpResponse::text(404, ""), {}, "PGA_PROCESSING", FailureKind::PgaProcessing},
        {"500", FakeBackend::json(500, QJsonObject{{"error", "boom"}}), {}, "500", FailureKind::Server},
        {"200 []", FakeBackend::json(200, QJsonArray{}), {}, "BAD_RESPONSE_SHAPE", FailureKind::Server},
        {"200 empty", HttpResponse::text(200, ""), {}, "EMPTY_RESPONSE", FailureKind::Server},
        {"200 bad section", HttpResponse::json(200, R"({"summary": []})"), {}, "UNKNOWN", FailureKind::Server},
    };
    int match = 1000;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own match id, counting from 1001, so that no copy cached by an earlier
        // row can stand in for a failure. The checks after the loop use these ids, such as 1003
        // for "202", 1004 for "410 failed" and 1008 for "200 []", so a row inserted above them
        // shifts the numbers.
        const QString matchId = QString::number(++match);
        backend.reply("GET", pgaPath(matchId), row.reply, kPgaHost);
        const PGADetailResult result = fetch(matchId);
        EXPECT_FALSE(result.fromCache);
        if (!row.status.isEmpty()) {
            ASSERT_TRUE(result.data);
            // The status is compared in lower case: the service's "Pending" is expected as
            // "pending".
            EXPECT_EQ(result.data->status, row.status);
            ASSERT_TRUE(cache().contains(key(matchId))) << "a good record is cached, failed ones included";
            // Decodes the cached text and compares whole records, so the cache must give back just
            // what the caller received.
            EXPECT_EQ(PGADetailsModel::fromJson(QJsonDocument::fromJson(*cache().get(key(matchId))).object()),
                      *result.data);
        } else {
            ASSERT_TRUE(result.failure);
            EXPECT_EQ(result.failure->kind(), row.kind);
            EXPECT_EQ(result.failure->code(), row.failureCode);
            EXPECT_FALSE(cache().contains(key(matchId)));
        }
    }
    // These ids are fetched again, as their replies still stand.
    EXPECT_EQ(fetch("1004").data->failureDisplay, "Replay unavailable");
    EXPECT_FALSE(storage->getCachedString(key("1001"))) << "the shared boxes hold no analysis";
    EXPECT_EQ(fetch("1003").failure, PgaProcessingFailure());
    EXPECT_EQ(fetch("1003").failure->message(), "Match is still being analyzed");
    EXPECT_EQ(fetch("1008").failure->message(), "Expected JSON object, got array");
    EXPECT_TRUE(errors.reasons().contains("PGARemoteDataSource.fetchMatchAnalysis"));
}

// The body says "failed", but its summary is a number and the record can't be read. The caller is
// told that the match is still being processed, and the report names only the keys of the body,
// not their values.
TEST_F(PGADetailRepositoryTest, AFailedBodyThatDoesNotParseIsLoggedByItsKeysAndMeansProcessing)
{
    backend.reply("GET", pgaPath("5"), HttpResponse::json(404, R"({"status": "failed", "summary": 3})"), kPgaHost);
    const PGADetailResult result = fetch("5");
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->kind(), FailureKind::PgaProcessing);
    EXPECT_TRUE(errors.reasons().contains(
        QStringLiteral("PGARemoteDataSource.parse410Body — match_id=5, body_keys=[status, summary]")))
        << errors.reasons().join('\n').toStdString();
    EXPECT_TRUE(networkSink.breadcrumbs.isEmpty()) << "a missing analysis is no network failure";
}

// The same cached record is met by a server error, by a "still processing" answer and by no
// connection, and is returned each time.
TEST_F(PGADetailRepositoryTest, ACachedCopyWinsOverFailuresAndOfflineNothingIsSent)
{
    cacheRecord("7", "done");
    backend.reply("GET", pgaPath("7"), FakeBackend::json(500, QJsonObject{{"error", "boom"}}), kPgaHost);
    PGADetailResult result = fetch("7");
    ASSERT_TRUE(result.data);
    EXPECT_TRUE(result.fromCache);
    EXPECT_FALSE(result.failure);
    // The 500 is still noted for diagnosis, although the caller sees only the cached copy and no
    // failure.
    EXPECT_EQ(networkSink.breadcrumbs.size(), 1);

    backend.reply("GET", pgaPath("7"), HttpResponse::json(202, "{}"), kPgaHost);
    EXPECT_TRUE(fetch("7").fromCache) << "still processing: the cached copy";

    // Clears the log, so the count of zero speaks of the offline fetch alone.
    backend.clearLog();
    reachability.online = false;
    result = fetch("7");
    ASSERT_TRUE(result.data);
    EXPECT_TRUE(result.fromCache);
    EXPECT_EQ(requests(), 0);
}

TEST_F(PGADetailRepositoryTest, AStalledAnswerTimesOutAndARefusedConnectionIsNoConnection)
{
    backend.stall("GET", pgaPath("8"), kPgaHost);
    // The reply never comes, so only the clock can end this call: fetch() now moves it on to the
    // time-out.
    passTime = true;
    PGADetailResult result = fetch("8");
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->kind(), FailureKind::Timeout);
    EXPECT_EQ(result.failure->message(), "Connection timed out while fetching match analysis");

    BackendEndpoints endpoints = backend.endpoints();
    endpoints.cloudFunctions = QStringLiteral("http://127.0.0.1:1");
    BackendEndpoints::setForTesting(endpoints);
    build(PGADetailsCodec::standard());
    // The refusal comes on its own time; the client's retries of it wait on the clock.
    std::optional<PGADetailResult> refused;
    // Called directly and not through fetch(), which would keep jumping to the next timer while
    // the refusal is still on its way, so that a time-out could come first.
    repository->fetchMatchAnalysis("8", kPgaSteamId, &context, [&](PGADetailResult got) { refused = got; });
    for (int i = 0; i < 30 && !refused; ++i) {
        // Each round gives the refusal up to 200 ms of real time, then moves the manual clock by
        // one second to let a waiting retry go.
        if (!waitUntil([&] { return refused.has_value(); }, 200ms))
            clock.advance(1s);
    }
    // Put back before the assertions, because a failing ASSERT leaves the test at once and would
    // skip it.
    BackendEndpoints::setForTesting(backend.endpoints());
    ASSERT_TRUE(refused);
    result = *refused;
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->kind(), FailureKind::Network);
    EXPECT_EQ(result.failure->message(), "Unable to reach the server. Please check your connection.");
    EXPECT_EQ(result.failure->code(), "NO_CONNECTION");
}

// Both ids become part of a request path, so one that isn't a plain number must be stopped before
// sending.
TEST_F(PGADetailRepositoryTest, IdsThatCouldNameAnotherResourceAreNeverSent)
{
    for (const QString &matchId : {QStringLiteral("abc"), QStringLiteral("../x")}) {
        SCOPED_TRACE(matchId.toStdString());
        // Emptied in each round, since the list of reasons is compared as a whole.
        errors.reports.clear();
        const PGADetailResult result = fetch(matchId);
        ASSERT_TRUE(result.failure);
        // To the caller a bad match id looks like an analysis still in progress; what really
        // happened shows only in the report. A bad steam id below gets a code of its own instead.
        EXPECT_EQ(result.failure->kind(), FailureKind::PgaProcessing);
        ASSERT_EQ(errors.reasons(), QStringList{"invalid_matchId_pre_check"});
        EXPECT_EQ(errors.reports.at(0).error, "Aborted PGA fetch: invalid matchId=\"" + matchId + "\"");
    }
    const PGADetailResult result = fetch("9", QStringLiteral("1/../2"));
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->code(), "INVALID_STEAM_ID");
    EXPECT_EQ(requests(), 0);
}

// A damaged entry must behave like a missing one: it neither hides the server's failure nor keeps
// a later good answer from being stored.
TEST_F(PGADetailRepositoryTest, AnUnreadableCachedTextIsReportedThenOverwritten)
{
    cache().put(key("11"), "{not json");
    backend.reply("GET", pgaPath("11"), FakeBackend::json(500, QJsonObject{}), kPgaHost);
    PGADetailResult result = fetch("11");
    ASSERT_TRUE(result.failure);
    // The code is that of the server's answer, not of the reading error, as there was no usable
    // copy to fall back on.
    EXPECT_EQ(result.failure->code(), "500");
    const KeyedErrorSink::Report report =
        errors.withReason("Local Storage Error - PGALocalDataSource.getCachedPGADetails");
    EXPECT_EQ(report.keys.value("match_id"), "11");
    EXPECT_EQ(report.keys.value("cache_key"), key("11"));
    EXPECT_TRUE(errors.reasons().contains("Cache Error - Key: " + key("11")));

    // The same key now receives a good record, which must replace the damaged text.
    backend.reply("GET", pgaPath("11"), FakeBackend::json(200, pgaDocument("done")), kPgaHost);
    result = fetch("11");
    ASSERT_TRUE(result.data);
    EXPECT_FALSE(result.fromCache);
    EXPECT_EQ(PGADetailsModel::fromJson(QJsonDocument::fromJson(*cache().get(key("11"))).object()), *result.data);
}

TEST_F(PGADetailRepositoryTest, AFailedCacheWriteStillGivesTheFreshRecord)
{
    // The entry's key is past what the cache takes.
    const QString longSteamId(110, u'7');
    // 110 digits still pass the check of the steam id, so the request goes out normally and only
    // the write to the cache fails.
    backend.reply("GET", pgaPath("12", longSteamId), FakeBackend::json(200, pgaDocument("done")), kPgaHost);
    const PGADetailResult result = fetch("12", longSteamId);
    ASSERT_TRUE(result.data);
    EXPECT_FALSE(result.fromCache);
    EXPECT_EQ(result.data->status, "done");
    const KeyedErrorSink::Report report = errors.withReason("Local Storage Error - PGALocalDataSource.cachePGADetails");
    EXPECT_EQ(report.keys.value("match_id"), "12");
}

// Reading and writing large records on the UI thread would block it, so each codec function is
// wrapped to note its thread. The same run fills the cache one past its limit.
TEST_F(PGADetailRepositoryTest, RecordsAreReadAndWrittenOffTheUiThreadAndTheCacheKeepsFifteen)
{
    // Shared by value with the three functions below, so it lives as long as any copy of the codec
    // does.
    auto threads = std::make_shared<PgaCodecThreads>();
    PGADetailsCodec codec = PGADetailsCodec::standard();
    PGADetailsCodec watched = codec;
    // Calls the captured standard codec and not `watched`, which would end in a call to itself.
    watched.read = [codec, threads](const QJsonObject &json, const JsonOrderIndex &order) {
        threads->note("read");
        return codec.read(json, order);
    };
    watched.readText = [codec, threads](const QByteArray &text) {
        threads->note("decode");
        return codec.readText(text);
    };
    watched.write = [codec, threads](const PGADetailsModel &record) {
        threads->note("encode");
        return codec.write(record);
    };
    build(watched);

    // Each fetch is waited for before the next one starts, so the records are written in the order
    // of their numbers and it is certain which is the oldest.
    for (int match = 1; match <= 16; ++match) {
        backend.reply("GET", pgaPath(QString::number(match)), FakeBackend::json(200, pgaDocument("done")), kPgaHost);
        ASSERT_TRUE(fetch(QString::number(match)).data) << match;
    }
    // Offline, so this record has to be decoded from the cache. It is the single "decode" counted
    // below.
    reachability.online = false;
    ASSERT_TRUE(fetch("16").fromCache);

    QStringList kinds;
    for (const auto &[what, thread] : threads->seen) {
        kinds << what;
        // The stored pointer is only compared, never followed, so it doesn't matter whether that
        // thread still exists.
        EXPECT_NE(thread, QThread::currentThread()) << what.toStdString();
    }
    // Sixteen answers read and sixteen records written. One decode in all means that the online
    // fetches did not read the cache first.
    EXPECT_EQ(kinds.count("read"), 16);
    EXPECT_EQ(kinds.count("encode"), 16);
    EXPECT_EQ(kinds.count("decode"), 1);

    // Sixteen records were written and fifteen remain.
    EXPECT_EQ(cache().keys().size(), 15);
    EXPECT_FALSE(cache().contains(key("1"))) << "the oldest written goes first";
    EXPECT_TRUE(cache().contains(key("2")));
    EXPECT_FALSE(storage->getCachedString(key("16")));
}

// Uses a full document in place of the small ones above, so that a part of the record lost or
// changed on its way through the cache shows up.
TEST_F(PGADetailRepositoryTest, TheCorpusDocumentRoundTripsThroughTheCache)
{
    const QByteArray document = pga_corpus::document(QStringLiteral("carry"));
    // An empty document would make the rest of the test meaningless, so it stops here.
    ASSERT_FALSE(document.isEmpty());
    backend.reply("GET", pgaPath("13"), HttpResponse::json(200, document), kPgaHost);
    const PGADetailResult fresh = fetch("13");
    ASSERT_TRUE(fresh.data);
    reachability.online = false;
    const PGADetailResult cached = fetch("13");
    ASSERT_TRUE(cached.data);
    EXPECT_TRUE(cached.fromCache);
    // `fresh` was read from the service's answer and `cached` from the text written by the codec,
    // so equality means that writing and reading agree with each other.
    EXPECT_EQ(*cached.data, *fresh.data);
}

} // namespace
