#include "../network_test_support.h"
#include "core/network/static_data/shared_data_index.h"
#include "core/network/static_data/static_data_client.h"
#include "core/network/static_data/static_json.h"
#include "static_data_test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

using JsonGot = Got<std::optional<QJsonValue>>;

class StaticDataClientTest : public StaticDataFixture {
protected:
    StaticDataClientTest()
    {
        server->route("GET", "/v1/index.json", jsonResponse(R"({"contract_version": 1})", "\"i1\""));
    }

    std::unique_ptr<StaticDataClient> makeClient()
    {
        return std::make_unique<StaticDataClient>(
            url("/v1/index.json"),
            [this](const QJsonValue &document) {
                ++parses;
                return parseSharedDataIndex(document);
            },
            disk, sinks());
    }

    // One getJson call, run to its end.
    JsonGot get(StaticDataClient &client, const QString &path, const QString &cacheKey = QStringLiteral("k"))
    {
        JsonGot got;
        client.getJson(url(path), cacheKey, &context, got.callback());
        EXPECT_TRUE(settle(got));
        return got;
    }

    QObject context;
    int parses = 0;
};

QJsonValue value(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

} // namespace

TEST_F(StaticDataClientTest, ConcurrentCallersForOneUrlShareOneRequest)
{
    HttpResponse response = jsonResponse(R"({"v": 1})", "\"e1\"");
    response.delay = 50ms; // keeps the first request open while the others ask
    server->route("GET", "/d.json", response);
    auto client = makeClient();

    JsonGot first, second, third;
    client->getJson(url("/d.json"), "k", &context, first.callback());
    client->getJson(url("/d.json"), "k", &context, second.callback());
    client->getJson(url("/d.json"), "other-key", &context, third.callback());
    ASSERT_TRUE(waitForTimer(clock, 50ms));
    clock.advance(50ms);
    ASSERT_TRUE(settle(first) && settle(second) && settle(third));

    EXPECT_EQ(server->requestCount("/d.json"), 1);
    for (const JsonGot *got : {&first, &second, &third}) {
        ASSERT_TRUE(got->ok()) << got->error().toStdString();
        EXPECT_EQ(got->value(), value(R"({"v": 1})"));
        EXPECT_EQ(got->deliveries, 1);
    }
    // Served from memory now, still answered on a later turn of the event loop.
    JsonGot again;
    client->getJson(url("/d.json"), "k", &context, again.callback());
    EXPECT_FALSE(again.arrived());
    ASSERT_TRUE(settle(again));
    EXPECT_EQ(server->requestCount("/d.json"), 1);
}

TEST_F(StaticDataClientTest, RequestsAreTimedCarryNoIdentityAndAreNotRetried)
{
    server->route("GET", "/d.json", HttpResponse::json(503, "{}"));
    auto client = makeClient();
    const JsonGot got = get(*client, "/d.json");
    ASSERT_FALSE(got.ok());
    ASSERT_EQ(server->requestCount("/d.json"), 1);
    const HttpRequest request = server->requests().constLast();
    EXPECT_EQ(request.header("Accept"), "application/json");
    for (const QByteArray name :
         {"X-API-Key", "X-Kestrevan-Client", "X-Kestrevan-App-Version", "If-None-Match"})
        EXPECT_FALSE(request.hasHeader(name)) << name.constData();
    const auto timed = perf.named("http GET /d.json");
    ASSERT_EQ(timed.size(), 1);
    EXPECT_TRUE(timed[0].failed);
}

TEST_F(StaticDataClientTest, AFreshDiskCopyIsUsedAndAnExpiredOneIsRevalidated)
{
    server->route("GET", "/d.json", jsonResponse(R"({"v": 1})", "\"e1\"", "max-age=600"));
    {
        auto client = makeClient();
        ASSERT_TRUE(get(*client, "/d.json").ok());
    }
    const auto record = diskRecord("k");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value("url").toString(), url("/d.json"));
    EXPECT_EQ(record->value("etag").toString(), "\"e1\"");
    EXPECT_EQ(record->value("body"), value(R"({"v": 1})"));
    EXPECT_EQ(QDateTime::fromString(record->value("expires_at").toString(), Qt::ISODateWithMs),
              clock.wallNow().addSecs(600));

    // A new client (as after a restart) finds the fresh copy on disk.
    clock.advance(599s);
    {
        auto client = makeClient();
        const JsonGot got = get(*client, "/d.json");
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(got.value(), value(R"({"v": 1})"));
        EXPECT_EQ(server->requestCount("/d.json"), 1);
    }

    // Expired: revalidated with its ETag; the 304 keeps the copy and extends it.
    clock.advance(2s);
    server->route("GET", "/d.json", HttpResponse::text(304, {}).header("Cache-Control", "max-age=60"));
    auto client = makeClient();
    const JsonGot revalidated = get(*client, "/d.json");
    ASSERT_TRUE(revalidated.ok()) << revalidated.error().toStdString();
    EXPECT_EQ(revalidated.value(), value(R"({"v": 1})"));
    ASSERT_EQ(server->requestCount("/d.json"), 2);
    EXPECT_EQ(server->requests().constLast().header("If-None-Match"), "\"e1\"");
    const auto extended = diskRecord("k");
    ASSERT_TRUE(extended);
    EXPECT_EQ(extended->value("etag").toString(), "\"e1\"");
    EXPECT_EQ(extended->value("body"), value(R"({"v": 1})"));
    EXPECT_EQ(QDateTime::fromString(extended->value("expires_at").toString(), Qt::ISODateWithMs),
              clock.wallNow().addSecs(60));

    clock.advance(59s);
    EXPECT_TRUE(get(*client, "/d.json").ok());
    EXPECT_EQ(server->requestCount("/d.json"), 2);
}

TEST_F(StaticDataClientTest, NoCacheRevalidatesEveryTimeAndANewBodyReplacesTheCopy)
{
    server->route("GET", "/d.json", jsonResponse(R"([1])", "\"e1\"", "no-cache, max-age=600"));
    auto client = makeClient();
    ASSERT_TRUE(get(*client, "/d.json").ok());

    server->route("GET", "/d.json", jsonResponse(R"([2])", "\"e2\""));
    const JsonGot got = get(*client, "/d.json");
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value(), value("[2]"));
    ASSERT_EQ(server->requestCount("/d.json"), 2);
    EXPECT_EQ(server->requests().constLast().header("If-None-Match"), "\"e1\"");
    EXPECT_EQ(diskRecord("k")->value("etag").toString(), "\"e2\"");
    EXPECT_EQ(diskRecord("k")->value("body"), value("[2]"));
}

TEST_F(StaticDataClientTest, UnusableDiskRecordsAreIgnored)
{
    const QString target = url("/d.json");
    const struct {
        const char *name;
        QJsonObject record;
    } cases[] = {
        {"another URL",
         {{"url", url("/old.json")}, {"etag", "\"x\""}, {"expires_at", "2099-01-01T00:00:00Z"}, {"body", 1}}},
        {"expiry not a date", {{"url", target}, {"etag", "\"x\""}, {"expires_at", "soon"}, {"body", 1}}},
        {"etag a number",
         {{"url", target}, {"etag", 7}, {"expires_at", "2099-01-01T00:00:00Z"}, {"body", 1}}},
        {"url missing", {{"etag", "\"x\""}, {"expires_at", "2099-01-01T00:00:00Z"}, {"body", 1}}},
    };
    server->route("GET", "/d.json", jsonResponse(R"("fresh")", "\"new\""));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->clearLog();
        storage->cacheString("static_data:k", QString::fromUtf8(QJsonDocument(c.record).toJson()));
        auto client = makeClient();
        const JsonGot got = get(*client, "/d.json");
        ASSERT_TRUE(got.ok()) << got.error().toStdString();
        EXPECT_EQ(got.value(), QJsonValue("fresh"));
        ASSERT_EQ(server->requestCount("/d.json"), 1);
        EXPECT_FALSE(server->requests().constLast().hasHeader("If-None-Match"));
    }
    storage->cacheString("static_data:k", QStringLiteral("{not json"));
    auto client = makeClient();
    EXPECT_TRUE(get(*client, "/d.json").ok());
}

TEST_F(StaticDataClientTest, ANotFoundDatasetIsAbsentAndLeavesTheCopiesAlone)
{
    server->route("GET", "/d.json", jsonResponse(R"({"v": 1})", "\"e1\"", "max-age=0"));
    auto client = makeClient();
    ASSERT_TRUE(get(*client, "/d.json").ok());
    const auto before = diskRecord("k");

    server->route("GET", "/d.json", HttpResponse::json(404, R"({"error": "gone"})"));
    const JsonGot got = get(*client, "/d.json");
    ASSERT_TRUE(got.ok()) << got.error().toStdString();
    EXPECT_EQ(got.value(), std::nullopt);
    EXPECT_EQ(diskRecord("k"), before);
    EXPECT_TRUE(client->isInMemory(url("/d.json")));
}

TEST_F(StaticDataClientTest, FailuresNameTheirKind)
{
    const struct {
        const char *name;
        HttpResponse response;
        const char *error;
    } cases[] = {
        {"server error", HttpResponse::json(500, "{}"), "StaticDataException: GET failed: badResponse 500 ("},
        {"unexpected success status", HttpResponse::json(204, {}),
         "StaticDataException: GET failed: badResponse 204 ("},
        {"not JSON", HttpResponse::text(200, "<html>"),
         "StaticDataException: body is not JSON (FormatException: "},
        {"empty body", HttpResponse::text(200, {}),
         "StaticDataException: body is not JSON (FormatException: "},
        {"304 without a copy", HttpResponse::text(304, {}), "StaticDataException: 304 without a cached copy"},
    };
    auto client = makeClient();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->route("GET", "/d.json", c.response);
        const JsonGot got = get(*client, "/d.json");
        ASSERT_FALSE(got.ok());
        EXPECT_TRUE(got.error().startsWith(QString::fromUtf8(c.error))) << got.error().toStdString();
        EXPECT_THROW(got.result->get(), StaticDataException);
    }
    EXPECT_EQ(diskRecord("k"), std::nullopt);
}

TEST_F(StaticDataClientTest, NetworkFailuresAndTimeOutsAreStaticDataErrors)
{
    auto client = makeClient();
    // Nothing listens on the port of a closed server.
    auto closed = std::make_unique<LoopbackHttpServer>();
    ASSERT_TRUE(closed->listen());
    const QString unreachable = closed->url("/d.json").toString();
    closed.reset();
    JsonGot refused;
    client->getJson(unreachable, "k", &context, refused.callback());
    ASSERT_TRUE(settle(refused));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().startsWith("StaticDataException: GET failed: connectionError ("))
        << refused.error().toStdString();

    server->route("GET", "/slow.json", HttpResponse::stall());
    JsonGot slow;
    client->getJson(url("/slow.json"), "slow", &context, slow.callback());
    ASSERT_TRUE(waitForTimer(clock, 20s));
    clock.advance(19s);
    drainEvents();
    EXPECT_FALSE(slow.arrived());
    clock.advance(1s);
    ASSERT_TRUE(settle(slow));
    EXPECT_TRUE(slow.error().startsWith("StaticDataException: GET failed: receiveTimeout ("))
        << slow.error().toStdString();

    // The failed request no longer counts as in flight: the next call asks again.
    server->route("GET", "/slow.json", jsonResponse("[]"));
    EXPECT_TRUE(get(*client, "/slow.json", "slow").ok());
    EXPECT_EQ(server->requestCount("/slow.json"), 2);
}

TEST_F(StaticDataClientTest, AnEndlessBodyEndsAtTheSizeCapForEveryWaiter)
{
    server->route("GET", "/d.json", HttpResponse::endless(8 * 4096));
    auto client = makeClient();
    client->setMaxResponseBytesForTesting(4096);
    JsonGot first, second;
    client->getJson(url("/d.json"), "k", &context, first.callback());
    client->getJson(url("/d.json"), "k", &context, second.callback());
    ASSERT_TRUE(settle(first) && settle(second));
    for (const JsonGot *got : {&first, &second}) {
        ASSERT_FALSE(got->ok());
        EXPECT_TRUE(got->error().startsWith("StaticDataException: GET failed: unknown ("))
            << got->error().toStdString();
        EXPECT_TRUE(got->error().contains("size cap of 4096 bytes")) << got->error().toStdString();
    }
    EXPECT_EQ(server->requestCount("/d.json"), 1);
    EXPECT_EQ(diskRecord("k"), std::nullopt);
}

TEST_F(StaticDataClientTest, ATrickledAnswerEndsAtTheDeadlineForEveryWaiter)
{
    // One byte every 15 s keeps the 20 s receive time-out from ever running out.
    HttpResponse trickle = jsonResponse(QByteArray(100, ' ') + "[]");
    trickle.writeSize = 1;
    trickle.writeInterval = 15s;
    server->route("GET", "/d.json", trickle);
    auto client = makeClient();
    JsonGot first, second;
    client->getJson(url("/d.json"), "k", &context, first.callback());
    client->getJson(url("/d.json"), "k", &context, second.callback());
    ASSERT_TRUE(waitUntil([&] { return server->requestCount("/d.json") == 1; }));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitForTimer(clock, 15s));
        clock.advance(15s);
    }
    ASSERT_TRUE(waitForTimer(clock, 15s));
    clock.advance(15s - 1ms);
    drainEvents();
    EXPECT_FALSE(first.arrived() || second.arrived());
    clock.advance(1ms); // 60 s after the fetch began
    ASSERT_TRUE(settle(first) && settle(second));
    for (const JsonGot *got : {&first, &second}) {
        ASSERT_FALSE(got->ok());
        EXPECT_TRUE(got->error().startsWith("StaticDataException: GET failed: receiveTimeout ("))
            << got->error().toStdString();
        EXPECT_THROW(got->result->get(), StaticDataException);
    }
}

TEST_F(StaticDataClientTest, OnlyHttpsOrLoopbackUrlsAreFetched)
{
    auto client = makeClient();
    for (const char *target :
         {"file:///etc/passwd", "qrc:/assets/x.json", "http://example.com/x.json", "not a url"}) {
        SCOPED_TRACE(target);
        JsonGot got;
        client->getJson(QString::fromUtf8(target), "k", &context, got.callback());
        ASSERT_TRUE(settle(got));
        EXPECT_TRUE(got.error().startsWith("StaticDataException: refused URL (https only)"))
            << got.error().toStdString();
    }
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(StaticDataClientTest, LargeBodiesAreDecodedAndEncodedOffTheUiThread)
{
    struct Work {
        StaticJsonWork kind;
        qsizetype size;
        QThread *thread;
    };
    std::mutex mutex;
    QList<Work> work;
    setStaticJsonProbeForTesting([&](StaticJsonWork kind, qsizetype size) {
        std::lock_guard lock(mutex);
        work.append({kind, size, QThread::currentThread()});
    });

    // JSON texts of exactly 102,400 and 102,399 characters: the first is the smallest that
    // must leave the UI thread.
    const auto jsonText = [](qsizetype chars) { return '"' + QByteArray(chars - 2, 'x') + '"'; };
    server->route("GET", "/large.json", jsonResponse(jsonText(kStaticJsonWorkerChars), "\"big\""));
    server->route("GET", "/small.json", jsonResponse(jsonText(kStaticJsonWorkerChars - 1)));
    auto client = makeClient();
    const JsonGot got = get(*client, "/large.json", "large");
    const JsonGot small = get(*client, "/small.json", "small");
    // The disk copy of the large body is read back on a worker too.
    auto reread = makeClient();
    const JsonGot fromDisk = get(*reread, "/large.json", "large");
    setStaticJsonProbeForTesting({});

    QThread *const ui = QCoreApplication::instance()->thread();
    ASSERT_TRUE(got.ok() && small.ok() && fromDisk.ok());
    EXPECT_EQ(got.value()->toString().size(), kStaticJsonWorkerChars - 2);
    EXPECT_EQ(fromDisk.value(), got.value());
    EXPECT_EQ(got.thread, ui);
    EXPECT_EQ(fromDisk.thread, ui);
    EXPECT_EQ(server->requestCount("/large.json"), 1);

    std::lock_guard lock(mutex);
    int largeDecodes = 0, largeEncodes = 0, justUnder = 0;
    for (const Work &w : std::as_const(work)) {
        const bool isLarge = w.size >= kStaticJsonWorkerChars;
        EXPECT_EQ(w.thread != ui, isLarge) << int(w.kind) << " of " << w.size;
        if (isLarge)
            ++(w.kind == StaticJsonWork::Decode ? largeDecodes : largeEncodes);
        justUnder += w.size == kStaticJsonWorkerChars - 1;
    }
    EXPECT_EQ(largeDecodes, 2); // the response, then the disk record
    EXPECT_EQ(largeEncodes, 1);
    EXPECT_EQ(justUnder, 2); // decoded and encoded on the UI thread
}

TEST_F(StaticDataClientTest, TheIndexIsHeldForItsLifetimeAndRevalidatedByEtag)
{
    auto client = makeClient();
    Got<StaticDataPointer> first, second;
    client->pointer(&context, first.callback());
    client->pointer(&context, second.callback());
    ASSERT_TRUE(settle(first) && settle(second));
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_EQ(first.value().raw.value("contract_version").toInt(), 1);
    EXPECT_EQ(server->requestCount("/v1/index.json"), 1);
    EXPECT_EQ(parses, 1);

    clock.advance(299s);
    Got<StaticDataPointer> fresh;
    client->pointer(&context, fresh.callback());
    ASSERT_TRUE(settle(fresh));
    EXPECT_EQ(server->requestCount("/v1/index.json"), 1);

    // After 300 s: revalidated; a 304 keeps the parse without parsing again.
    clock.advance(1s);
    server->route("GET", "/v1/index.json", HttpResponse::text(304, {}));
    Got<StaticDataPointer> revalidated;
    client->pointer(&context, revalidated.callback());
    ASSERT_TRUE(settle(revalidated));
    ASSERT_TRUE(revalidated.ok()) << revalidated.error().toStdString();
    EXPECT_EQ(server->requestCount("/v1/index.json"), 2);
    EXPECT_EQ(server->requests().constLast().header("If-None-Match"), "\"i1\"");
    EXPECT_EQ(parses, 1);
    // The index is kept in memory only.
    EXPECT_FALSE(dir.read("cache_box.box.json").contains("contract_version"));
}

TEST_F(StaticDataClientTest, AFailedIndexRefreshFailsUntilOneSucceeds)
{
    auto client = makeClient();
    Got<StaticDataPointer> initial;
    client->pointer(&context, initial.callback());
    ASSERT_TRUE(settle(initial) && initial.ok());

    const struct {
        const char *name;
        HttpResponse response;
        const char *error;
    } cases[] = {
        {"missing", HttpResponse::json(404, "{}"), "StaticDataException: pointer file not found (404)"},
        {"newer contract", jsonResponse(R"({"contract_version": 2})", "\"i2\""),
         "StaticDataException: pointer file does not match contract (unsupported contract_version 2)"},
        {"not an object", jsonResponse("[]"),
         "StaticDataException: pointer file does not match contract (index is not an object)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance(300s);
        server->route("GET", "/v1/index.json", c.response);
        Got<StaticDataPointer> got;
        client->pointer(&context, got.callback());
        ASSERT_TRUE(settle(got));
        EXPECT_EQ(got.error(), QString::fromUtf8(c.error));
    }
    // Still revalidating against the last good copy: a 304 brings its parse back.
    server->route("GET", "/v1/index.json", HttpResponse::text(304, {}));
    Got<StaticDataPointer> recovered;
    client->pointer(&context, recovered.callback());
    ASSERT_TRUE(settle(recovered));
    ASSERT_TRUE(recovered.ok()) << recovered.error().toStdString();
    EXPECT_EQ(server->requests().constLast().header("If-None-Match"), "\"i1\"");
}

TEST_F(StaticDataClientTest, WaitersHearWhenTheClientGoesAway)
{
    server->route("GET", "/slow.json", HttpResponse::stall());
    auto client = makeClient();
    JsonGot got;
    client->getJson(url("/slow.json"), "k", &context, got.callback());
    ASSERT_TRUE(waitUntil([&] { return server->requestCount("/slow.json") == 1; }));
    client.reset();
    ASSERT_TRUE(settle(got));
    EXPECT_EQ(got.error(), "StaticDataException: client closed");

    // A caller whose context is gone hears nothing.
    auto other = makeClient();
    server->route("GET", "/d.json", jsonResponse("[]"));
    JsonGot orphan;
    {
        QObject gone;
        other->getJson(url("/d.json"), "k", &gone, orphan.callback());
    }
    JsonGot witness;
    other->getJson(url("/d.json"), "k", &context, witness.callback());
    ASSERT_TRUE(settle(witness));
    drainEvents();
    EXPECT_FALSE(orphan.arrived());
}

TEST_F(StaticDataClientTest, MemoryHoldsTheLatestDocumentsAndDiskKeepsTheRest)
{
    useInMemoryStore();
    server->setFallback(
        [](const HttpRequest &request) { return jsonResponse("\"" + request.path() + "\""); });
    auto client = makeClient();
    for (int i = 0; i <= int(StaticDataClient::kMemoryCapacity); ++i)
        ASSERT_TRUE(get(*client, QStringLiteral("/d/%1.json").arg(i), QStringLiteral("d/%1").arg(i)).ok())
            << i;
    EXPECT_FALSE(client->isInMemory(url("/d/0.json")));
    EXPECT_TRUE(client->isInMemory(url("/d/1.json")));
    EXPECT_TRUE(client->isInMemory(url("/d/256.json")));

    // The evicted document comes back from its disk copy, without a request.
    server->clearLog();
    const JsonGot evicted = get(*client, "/d/0.json", "d/0");
    ASSERT_TRUE(evicted.ok());
    EXPECT_EQ(evicted.value(), QJsonValue("/d/0.json"));
    EXPECT_TRUE(server->requests().isEmpty());
}
