/*
 * Runs the analytics service against a loopback HTTP server, with fake consent, fixed machine
 * facts, a manual clock and a real store in a temporary directory. A logged event is checked for
 * consent, completed with common properties, redacted, put in the history as pending and posted to
 * /capture/; the answer then settles it as sent or failed. The tests therefore wait for the
 * history to settle before they read it or the server's requests. The remaining tests cover the
 * distinct id across restarts and sign-in, the gathering of system facts, and the parsing and
 * session figures behind the properties.
 */
#include "core/config/app_config.h"
#include "core/services/analytics/system_facts.h"
#include "core/services/analytics_service.h"
#include "core/services/storage_service.h"
#include "core/utils/ordered_json.h"
#include "core/utils/secret_redactor.h"
#include "fake_process_runner.h"
#include "loopback_http_server.h"
#include "fake_services.h"
#include "manual_clock.h"
#include "sentry_test_support.h"
#include "temp_dir.h"
#include "wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Being qint64, it also lifts products such as 16 * 1024 * kMiB out of int range trouble.
constexpr qint64 kMiB = 1048576;
const QString kToken = QStringLiteral("phc_test_token");
const QString kSteamId = QStringLiteral("76561198000000042");

// Fixed machine facts; the resident memory is whatever the test sets.
class FixedSystemFacts final : public SystemFacts {
public:
    std::optional<int> cpuCores() const override { return 8; }
    // The extra 300 KiB makes the total about 16384.29 MiB, so that the reported 16384 shows
    // rounding to a whole number.
    std::optional<qint64> totalRamBytes() const override { return 16 * 1024 * kMiB + 300 * 1024; }
    std::optional<qint64> residentMemoryBytes() const override { return memory; }
    // Calls done before returning, so with these facts the system context is complete at once and
    // events need not wait for it.
    void gpuModel(QObject *, GpuDone done) const override { done(QStringLiteral("Test GPU")); }

    // Can be changed between events, as the fixture shares this object with the service; each
    // event then samples the value set at that moment.
    std::optional<qint64> memory = 100 * kMiB;
};

// Builds the surroundings of a service but not the service itself, because tests first change the
// consent, the environment or the store. Services are locals of the tests, so they are gone before
// the members they refer to.
class AnalyticsServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Listening comes first because the port is known only afterwards and goes into the host
        // setting below. That setting has to be in place before a test initialises its service.
        ASSERT_TRUE(server.listen());
        server.route("POST", "/capture/", HttpResponse::json(200, R"({"status":1})"));
        AppConfig::setEnvForTesting(QHash<QString, QString>{
            {"POSTHOG_HOST", QStringLiteral("http://127.0.0.1:%1").arg(server.port())}});
        openStore();
        consent.consent = true;
    }
    void TearDown() override
    {
        // The environment override and the registered secrets are static state; left in place they
        // would reach later tests in the same process.
        AppConfig::resetForTesting();
        SecretRedactor::clearSecrets();
    }

    // A service made before must be gone: it keeps the store it was given.
    void openStore()
    {
        // make_unique builds the new store before the assignment would destroy the old one, so
        // without this reset two stores would be open on one directory.
        storage.reset(); // releases the store's lock first
        storage = std::make_unique<StorageService>(errors, StorageService::Options{dir.path(), {}});
        storage->initialize();
    }

    std::unique_ptr<AnalyticsService> makeService()
    {
        // The service gets the current *storage, so it must not outlive the next openStore(). No
        // package information is passed, which is why app_version reads "unknown" with this
        // helper.
        return std::make_unique<AnalyticsService>(consent, *storage, AnalyticsService::Dependencies{nullptr, facts});
    }

    QList<QJsonObject> bodies() const
    {
        // Keeps the order of arrival, so first() and last() are the oldest and newest request. A
        // body that is not a JSON object shows up as an empty object.
        QList<QJsonObject> result;
        for (const HttpRequest &request : server.requests())
            result.append(QJsonDocument::fromJson(request.body).object());
        return result;
    }

    // The minimum count matters: an empty history has no pending entry either, and events still
    // waiting for the system context are not in it yet. The history is capped, so a count above
    // kMaxEventHistory would not be reached.
    static bool settled(const AnalyticsService &service, int count)
    {
        // Held in a local so that begin() and end() belong to the same list.
        const auto history = service.eventHistory();
        return history.size() >= count &&
               std::none_of(history.begin(), history.end(),
                            [](const EventEntry &e) { return e.status == EventStatus::Pending; });
    }

    // The order of the members is needed: the clock comes before the override and the server that
    // use it, and the directory and error sink come before the store, which is destroyed ahead of
    // them. The 123 ms make the millisecond part of timestamps visible.
    ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 123), Qt::UTC)};
    ScopedClockOverride useClock{clock};
    LoopbackHttpServer server{QHostAddress::LocalHost, clock};
    TempDir dir;
    FakeConsent consent;
    RecordingErrorSink errors;
    std::unique_ptr<StorageService> storage;
    std::shared_ptr<FixedSystemFacts> facts = std::make_shared<FixedSystemFacts>();
};

} // namespace

TEST_F(AnalyticsServiceTest, EventsLeaveOnlyWithATokenAndConsentNow)
{
    auto service = makeService();
    service->init(kToken);
    ASSERT_TRUE(service->isEnabled());

    // Consent is read again for each event, not just at init. Events logged without it are dropped
    // rather than held back, as the single request counted further down shows.
    consent.consent = false;
    service->logEvent("hidden");
    service->logScreenView("settings");
    EXPECT_TRUE(service->eventHistory().isEmpty());

    consent.consent = true;
    service->logEvent("coach_started", {{"source", "goals"}});
    ASSERT_TRUE(waitUntil([&] { return settled(*service, 1); }));
    EXPECT_EQ(server.requestCount("/capture/"), 1);
    const HttpRequest request = server.requests().first();
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // The order is read from the raw bytes because QJsonObject sorts its keys and would hide it.
    EXPECT_EQ(jsonObjectKeysInOrder(request.body),
              (QStringList{"api_key", "event", "distinct_id", "properties"}));
    const QJsonObject body = bodies().first();
    EXPECT_EQ(body["api_key"].toString(), kToken);
    EXPECT_EQ(body["event"].toString(), "coach_started");
    EXPECT_EQ(body["distinct_id"].toString(), *service->distinctId());
    // The id is sent twice, at the top level and inside the properties, and both must agree.
    EXPECT_EQ(body["properties"]["distinct_id"].toString(), *service->distinctId());
    EXPECT_EQ(body["properties"]["source"].toString(), "goals");
    EXPECT_EQ(service->eventHistory().first().status, EventStatus::Sent);
}

TEST_F(AnalyticsServiceTest, PropertyTextsPassTheRedactorAtEveryDepth)
{
    const QString secret = QStringLiteral("pl_token_7Hq2Wm9Rx4");
    // Must happen before the event is logged, since the texts are redacted on the way out.
    SecretRedactor::registerSecret(secret);
    auto service = makeService();
    service->init(kToken);
    // Covers three reasons for redaction: a registered secret inside a text or list, a token=
    // pattern inside a text, and a key name such as password or api_key, whose whole value goes.
    // The numbers 3 and 2 must come through unchanged.
    service->logEvent("auth_failed",
                      {{"reason", "rejected " + secret},
                       {"detail", QVariantMap{{"header", "token=abc123"},
                                              {"list", QVariantList{secret, 3}},
                                              {"password", "hunter22"}}},
                       {"api_key", "plain-key-value"},
                       {"attempts", 2}});
    ASSERT_TRUE(waitUntil([&] { return settled(*service, 1); }));

    // Searching the whole raw body also catches a leak outside the fields compared one by one
    // below.
    const QByteArray raw = server.requests().first().body;
    for (const QByteArray &leak : {secret.toUtf8(), QByteArray("abc123"), QByteArray("hunter22"),
                                   QByteArray("plain-key-value")})
        EXPECT_FALSE(raw.contains(leak)) << leak.toStdString();
    const QJsonObject properties = bodies().first()["properties"].toObject();
    EXPECT_EQ(properties["reason"].toString(), "rejected [REDACTED]");
    EXPECT_EQ(properties["detail"]["header"].toString(), "token=[REDACTED]");
    EXPECT_EQ(properties["detail"]["list"].toArray(), (QJsonArray{"[REDACTED]", 3}));
    EXPECT_EQ(properties["detail"]["password"].toString(), "[REDACTED]");
    EXPECT_EQ(properties["api_key"].toString(), "[REDACTED]");
    EXPECT_EQ(properties["attempts"].toInt(), 2);
    EXPECT_EQ(bodies().first()["api_key"].toString(), kToken); // the project token is the capture's own
    // The history shown in the diagnostics holds the same texts.
    EXPECT_EQ(service->eventHistory().first().properties.value("reason").toString(), "rejected [REDACTED]");
}

TEST_F(AnalyticsServiceTest, WithoutATokenNothingIsSentAndSignInOnlyStoresTheId)
{
    // Consent is given here, so the missing token alone is what keeps the service disabled.
    auto service = makeService();
    service->init(QString());
    EXPECT_FALSE(service->isEnabled());
    service->logEvent("ignored");
    service->identify(kSteamId);
    // Gives a wrongly started request the chance to arrive; otherwise the count of zero could pass
    // too early.
    drainEvents();
    EXPECT_TRUE(service->eventHistory().isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
    // The id is stored even though nothing is sent.
    EXPECT_EQ(storage->analyticsDistinctId(), kSteamId);
}

TEST_F(AnalyticsServiceTest, ThePlainHttpEndpointOutsideLoopbackIsRefused)
{
    // Replaces the fixture's loopback address, which is plain HTTP too but accepted. The token and
    // consent are valid, so the host is the sole reason for the refusal.
    AppConfig::setEnvForTesting(QHash<QString, QString>{{"POSTHOG_HOST", "http://analytics.example"}});
    auto service = makeService();
    service->init(kToken);
    EXPECT_FALSE(service->isEnabled());
    service->logEvent("ignored");
    EXPECT_TRUE(service->eventHistory().isEmpty());
}

TEST_F(AnalyticsServiceTest, TheDistinctIdSurvivesARestartAndBecomesTheSteamIdAtSignIn)
{
    // Declared outside the block because the id is compared after the first service has been
    // destroyed. The block ends that service before openStore() replaces the store it refers to.
    QString anonymous;
    {
        auto first = makeService();
        first->init(kToken);
        ASSERT_TRUE(first->distinctId());
        anonymous = *first->distinctId();
        // The id has the form of 13 digits, an underscore and 1 to 10 more digits.
        EXPECT_TRUE(QRegularExpression(R"(^\d{13}_\d{1,10}$)").match(anonymous).hasMatch())
            << anonymous.toStdString();
    }
    openStore(); // the application restarts
    auto second = makeService();
    second->init(kToken);
    // The id must come from the store: the new service shares nothing else with the first one that
    // could carry it over.
    EXPECT_EQ(second->distinctId(), anonymous);

    second->identify(kSteamId);
    EXPECT_EQ(second->distinctId(), kSteamId);
    // Waits on the server's count because settled() cannot see this request, which has no entry in
    // the history.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/capture/") == 1; }));
    const HttpRequest request = server.requests().first();
    const QJsonObject body = bodies().first();
    EXPECT_EQ(body["event"].toString(), "$identify");
    EXPECT_EQ(body["distinct_id"].toString(), kSteamId);
    // Compares the complete object, so the identify request must carry none of the common
    // properties. The anonymous id links the earlier events to the new id.
    EXPECT_EQ(body["properties"].toObject(),
              (QJsonObject{{"$anon_distinct_id", anonymous}, {"$set", QJsonObject{{"steam_id", kSteamId}}}}));
    EXPECT_TRUE(second->eventHistory().isEmpty()); // not an event of the history

    second->identify(kSteamId); // already the Steam id: nothing sent
    second->logEvent("after_sign_in");
    ASSERT_TRUE(waitUntil([&] { return settled(*second, 1); }));
    // One identify request plus one event; a repeated identify would make it three.
    EXPECT_EQ(server.requestCount("/capture/"), 2);
    EXPECT_EQ(bodies().last()["distinct_id"].toString(), kSteamId);

    // Destroys the service through its unique_ptr, which has to happen before the store is
    // reopened. It is not the service's own reset(), called further down for sign-out.
    second.reset();
    openStore();
    auto third = makeService();
    third->init(kToken);
    EXPECT_EQ(third->distinctId(), kSteamId);

    // Sign-out: a new anonymous id, stored, and a new session.
    clock.advance(5min);
    // The clock was moved on beforehand, so the new session start differs from the old one and the
    // check below can tell them apart.
    third->reset();
    EXPECT_NE(third->distinctId(), kSteamId);
    EXPECT_EQ(storage->analyticsDistinctId(), third->distinctId());
    EXPECT_EQ(third->sessionStart(), clock.wallNow());
}

TEST_F(AnalyticsServiceTest, OnlyStatus200And201CountAsSent)
{
    // Separates two results of one answer, because 202 fails as an event and yet counts as a
    // measured upload.
    struct Case {
        const char *name;
        HttpResponse response;
        EventStatus status;
        bool measured; // a 2xx answer feeds the upload-speed estimate
    };
    const Case cases[] = {
        {"200", HttpResponse::json(200, "{}"), EventStatus::Sent, true},
        {"201", HttpResponse::json(201, "{}"), EventStatus::Sent, true},
        {"202", HttpResponse::json(202, "{}"), EventStatus::Failed, true},
        {"400", HttpResponse::json(400, "{}"), EventStatus::Failed, false},
        {"503", HttpResponse::text(503, "busy"), EventStatus::Failed, false},
    };
    auto service = makeService();
    service->init(kToken);
    int uploads = 0;
    int events = 0;
    for (const Case &c : cases) {
        // Queued before the event is logged, so that this request gets this answer instead of the
        // fixture's standard 200.
        server.enqueue("POST", "/capture/", c.response);
        service->logEvent(c.name);
        ++events;
        // Settling each case before the next keeps one request under way at a time, so the newest
        // history entry and the next queued answer belong to the same case.
        ASSERT_TRUE(waitUntil([&] { return settled(*service, events); })) << c.name;
        EXPECT_EQ(service->eventHistory().first().status, c.status) << c.name;
        // The expected count is cumulative: it runs 1, 2, 3 and then stays at 3 for the 400 and
        // 503 answers.
        uploads += c.measured ? 1 : 0;
        EXPECT_EQ(service->sessionMetrics().uploadCount(), uploads) << c.name;
    }

    // A peer that never answers: the event fails after the 10 s time-out and is not retried.
    server.enqueue("POST", "/capture/", HttpResponse::stall());
    service->logEvent("stalled");
    // The request has to be under way before the manual clock moves, or the time-out would not yet
    // be running when the seconds pass.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/capture/") == events + 1; }));
    clock.advance(9s);
    drainEvents();
    // After 9 s the event must still be pending; the further second reaches 10 s exactly and fails
    // it. Checking both sides fixes the length of the time-out.
    EXPECT_EQ(service->eventHistory().first().status, EventStatus::Pending);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return settled(*service, events + 1); }));
    EXPECT_EQ(service->eventHistory().first().status, EventStatus::Failed);
    EXPECT_EQ(server.requestCount("/capture/"), events + 1);
    // A request without an answer adds no speed measurement.
    EXPECT_EQ(service->sessionMetrics().uploadCount(), uploads);
}

TEST_F(AnalyticsServiceTest, EveryEventCarriesTheCommonPropertiesInOrder)
{
    auto service = makeService();
    service->init(kToken);
    service->logEvent("warm_up"); // gives an upload-speed estimate for the next event
    ASSERT_TRUE(waitUntil([&] { return settled(*service, 1); }));

    bool contextReady = false;
    service->setProfileAnalyticsContext(12, QStringLiteral("Legend"), 71.456, [&] { contextReady = true; });
    // Needs no waiting, because the fixed facts deliver the GPU model within the call.
    EXPECT_TRUE(contextReady);
    // The first frame takes 10000 µs from vsync to raster finish, or 100 fps, and works 4000 µs in
    // build plus 4000 µs in raster. The second spans no time and is skipped, as a rate cannot be
    // computed from it.
    service->onFrameTimings({{0, 1000, 5000, 6000, 10000}, {20000, 20000, 20000, 20000, 20000}});
    // Changed after warm_up took its sample of 100 MiB, so the next two events sample 250.5. The
    // product is a whole number of bytes and the cast loses nothing.
    facts->memory = qint64(250.5 * kMiB);
    service->logScreenView("pprofile");
    // The keys are given out of order, and one collides with a property of the service, to test
    // both sorting and precedence.
    service->logEvent("clicked", {{"zeta", 1}, {"timestamp", "the caller's"}, {"alpha", "a"}});
    ASSERT_TRUE(waitUntil([&] { return settled(*service, 3); }));

    // The history lists the newest event first, so index 1 is the screen view logged before
    // "clicked".
    const EventEntry view = service->eventHistory().at(1);
    EXPECT_EQ(view.name, "pprofile_view");
    EXPECT_EQ(view.properties.value("$current_url"), QJsonValue("pprofile"));

    const EventEntry entry = service->eventHistory().first();
    // The caller's keys come first in sorted order, then the service's own. timestamp keeps its
    // place among the caller's keys although its value is replaced, so it does not appear a second
    // time.
    const QStringList expectedOrder{"alpha",
                                    "timestamp",
                                    "zeta",
                                    "platform",
                                    "app_version",
                                    "rank_info",
                                    "rank_name",
                                    "average_kestrevan_score",
                                    "system_cpu_cores",
                                    "system_ram_total_mb",
                                    "system_gpu",
                                    "system_display_count",
                                    "system_memory_current_mb",
                                    "network_speed_avg_mbps_est",
                                    "fps_with_app_running_avg",
                                    "fps_with_app_running_max",
                                    "fps_without_app_running_avg",
                                    "session_start_at",
                                    "session_memory_avg_mb",
                                    "session_memory_max_mb",
                                    "session_memory_usage_over_time_mb",
                                    "session_cpu_used_avg_est_pct",
                                    "session_cpu_used_max_est_pct",
                                    "screen_name",
                                    "$screen_name",
                                    "$current_url"};
    EXPECT_EQ(entry.properties.keys(), expectedOrder);

    // The wire keeps that order, with the distinct id last.
    const QByteArray body = server.requests().last().body;
    // 13 is the length of the searched text: ten letters, two quotes and a colon. It relies on
    // compact JSON without a space after the colon.
    const qsizetype start = body.indexOf("\"properties\":") + 13;
    // properties is the last key of the body, so dropping the final character removes the outer
    // closing brace and leaves just the inner object.
    EXPECT_EQ(jsonObjectKeysInOrder(body.mid(start, body.size() - start - 1)),
              expectedOrder + QStringList{"distinct_id"});

    const OrderedFields &p = entry.properties;
    EXPECT_EQ(p.value("timestamp"), QJsonValue("2026-03-05T14:07:09.123Z")); // the service's own
    EXPECT_EQ(p.value("platform"), QJsonValue("linux"));
    EXPECT_EQ(p.value("app_version"), QJsonValue("unknown")); // no package information
    EXPECT_EQ(p.value("rank_info"), QJsonValue(12));
    EXPECT_EQ(p.value("rank_name"), QJsonValue("Legend"));
    EXPECT_EQ(p.value("system_cpu_cores"), QJsonValue(8));
    EXPECT_EQ(p.value("system_ram_total_mb"), QJsonValue(16384)); // rounded
    EXPECT_EQ(p.value("system_gpu"), QJsonValue("Test GPU"));
    EXPECT_EQ(p.value("system_display_count"), QJsonValue(1)); // the UI did not say
    EXPECT_EQ(p.value("system_memory_current_mb"), QJsonValue(250.5));
    EXPECT_EQ(p.value("fps_with_app_running_avg"), QJsonValue(100)); // one counted frame of 10 ms
    EXPECT_EQ(p.value("fps_without_app_running_avg"), QJsonValue("unavailable_in_app"));
    EXPECT_EQ(p.value("session_cpu_used_avg_est_pct"), QJsonValue(48.0)); // 8 ms of 16.666 ms
    EXPECT_EQ(p.value("session_start_at"), QJsonValue("2026-03-05T14:07:09.123Z"));
    // One sample per event: warm_up, the screen view, this one.
    EXPECT_EQ(p.value("session_memory_avg_mb"), QJsonValue(200.33));
    // The average above is (100 + 250.5 + 250.5) / 3 = 200.333, rounded to two decimals; the
    // maximum is the later value.
    EXPECT_EQ(p.value("session_memory_max_mb"), QJsonValue(250.5));
    EXPECT_EQ(p.value("session_memory_usage_over_time_mb"), QJsonValue("[100,250.5,250.5]"));
    EXPECT_EQ(p.value("screen_name"), QJsonValue("pprofile")); // the remembered screen
    // Just the type is checked, since the figure depends on the size of the warm_up request and
    // the time measured for it.
    EXPECT_TRUE(p.value("network_speed_avg_mbps_est").isDouble());
    // Passed on with its three decimals, unlike the rounded memory figures.
    EXPECT_EQ(p.value("average_kestrevan_score"), QJsonValue(71.456));
}

TEST_F(AnalyticsServiceTest, MemoryHistoryListsTheSessionsFirstSixtySamples)
{
    auto service = makeService();
    service->init(kToken);
    // Sample i is i MiB, so a listed number tells directly which event it came from.
    for (int i = 1; i <= 70; ++i) {
        facts->memory = qint64(i) * kMiB;
        service->logEvent("tick");
    }
    ASSERT_TRUE(waitUntil([&] { return settled(*service, 70); }));
    const OrderedFields last = service->eventHistory().first().properties;
    // The property is a string holding JSON text, not an array, so it has to be parsed once more.
    const QJsonArray listed =
        QJsonDocument::fromJson(last.value("session_memory_usage_over_time_mb").toString().toUtf8()).array();
    // The list stops growing at 60 and keeps the oldest samples, 1 to 60, instead of sliding along
    // to the newest.
    ASSERT_EQ(listed.size(), 60);
    EXPECT_EQ(listed.first().toDouble(), 1);
    EXPECT_EQ(listed.last().toDouble(), 60);
    // (1 + 70) / 2 = 35.5; an average of the listed samples alone would be 30.5. The maximum
    // likewise includes samples past the sixtieth.
    EXPECT_EQ(last.value("session_memory_avg_mb"), QJsonValue(35.5)); // over all 70
    EXPECT_EQ(last.value("session_memory_max_mb"), QJsonValue(70));

    // Sign-out starts a new session: its samples start again.
    service->reset();
    // Both counts were above zero before the reset, as 70 events had been sampled and answered
    // with 200.
    EXPECT_EQ(service->sessionMetrics().memorySampleCount(), 0);
    EXPECT_EQ(service->sessionMetrics().uploadCount(), 0);
}

TEST_F(AnalyticsServiceTest, TheEventHistoryKeepsOnlyTheNewestEvents)
{
    auto service = makeService();
    service->init(kToken);
    // Five more than fit, so that e1 to e5 have to be dropped.
    const int total = AnalyticsService::kMaxEventHistory + 5;
    for (int i = 1; i <= total; ++i)
        service->logEvent(QStringLiteral("e%1").arg(i));
    // Counted at the server because the dropped events are sent as well, though the history can no
    // longer show it. The longer limit allows for the number of requests.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/capture/") == total; }, 60s));
    ASSERT_TRUE(waitUntil([&] { return settled(*service, AnalyticsService::kMaxEventHistory); }));
    const QList<EventEntry> history = service->eventHistory();
    ASSERT_EQ(history.size(), AnalyticsService::kMaxEventHistory);
    EXPECT_EQ(history.first().name, QStringLiteral("e%1").arg(total)); // newest first
    // With five entries dropped, the oldest one left is the sixth.
    EXPECT_EQ(history.last().name, "e6");
}

TEST_F(AnalyticsServiceTest, TheSystemContextIsGatheredOnceFromThisMachine)
{
    // The process runner is a fake, so lspci's output is fixed, while the other facts come from
    // the machine running the test.
    auto runner = std::make_shared<FakeProcessRunner>(clock);
    const auto machine = std::make_shared<LinuxSystemFacts>(runner);
    // The host bridge line comes first and must be passed over; the model is the text after the
    // display controller's class.
    runner->whenRun("lspci",
                    FakeProcessRunner::finished(0, "00:00.0 Host bridge: Intel Corporation 8th Gen\n"
                                                   "00:02.0 VGA compatible controller: Intel Corporation "
                                                   "UHD Graphics 630 (rev 02)\n"));
    AnalyticsService service(consent, *storage, AnalyticsService::Dependencies{nullptr, machine});
    service.init(kToken);
    bool synced = false;
    // Both events and the sync call below are made while the context is still being gathered. They
    // have to share that one run, which the call count of 1 confirms.
    service.logEvent("first");
    service.logEvent("second");
    service.syncUserAnalyticsContext([&] { synced = true; });
    EXPECT_TRUE(service.eventHistory().isEmpty()); // waiting for the context
    ASSERT_TRUE(waitUntil([&] { return settled(service, 2); }));
    EXPECT_TRUE(synced);
    EXPECT_EQ(runner->callCount("lspci"), 1);
    const OrderedFields p = service.eventHistory().first().properties;
    EXPECT_EQ(p.value("system_gpu"), QJsonValue("Intel Corporation UHD Graphics 630 (rev 02)"));
    // The real values vary by machine, so being above zero is as much as can be asked.
    EXPECT_GT(p.value("system_ram_total_mb").toInt(), 0);
    EXPECT_GT(p.value("system_cpu_cores").toInt(), 0);
    EXPECT_GT(p.value("system_memory_current_mb").toDouble(), 0);

    // A tool that hangs is cut off: the model is unknown.
    AnalyticsService other(consent, *storage, AnalyticsService::Dependencies{nullptr, machine});
    // Set before the second service is initialised, so that its own lookup meets the hanging tool.
    // A new service is needed because the first has its context already.
    runner->hangOn("lspci");
    other.init(kToken);
    other.logEvent("third");
    // Moves the manual clock by the full limit, so the test does not really wait. The held event
    // is then sent without a known model instead of being lost.
    clock.advance(LinuxSystemFacts::kLspciTimeout);
    ASSERT_TRUE(waitUntil([&] { return settled(other, 1); }));
    EXPECT_EQ(other.eventHistory().first().properties.value("system_gpu"), QJsonValue("unknown"));
}

TEST_F(AnalyticsServiceTest, TheAppVersionIsThePackagesVersionAndBuild)
{
    // Passed on as a plain pointer, so it is declared before the service and is destroyed after
    // it.
    FixedPackageInfo package;
    AnalyticsService service(consent, *storage, AnalyticsService::Dependencies{nullptr, facts, &package});
    service.init(kToken);
    service.logEvent("opened");
    ASSERT_TRUE(waitUntil([&] { return settled(service, 1); }));
    // The version and the build number are joined by a plus sign.
    EXPECT_EQ(service.eventHistory().first().properties.value("app_version"), QJsonValue("1.2.3+45"));
}

TEST(AnalyticsSystemFacts, ParsingProcAndLspciOutput)
{
    // The kB figure is multiplied by 1024. The LL suffix is needed because the product,
    // 16694722560, does not fit in 32 bits.
    EXPECT_EQ(parseMemTotalBytes("MemTotal:       16303440 kB\nMemFree: 1 kB\n"), 16303440LL * 1024);
    EXPECT_EQ(parseMemTotalBytes("MemFree: 1 kB\n"), std::nullopt);
    // A total of zero is treated as unknown, the same as a missing line.
    EXPECT_EQ(parseMemTotalBytes("MemTotal: 0 kB\n"), std::nullopt);

    // A 3D controller counts as a GPU just like a VGA one, and the trailing space is trimmed.
    EXPECT_EQ(parseGpuModel("01:00.0 3D controller: NVIDIA Corporation GA107M \n"),
              QString("NVIDIA Corporation GA107M"));
    // Devices of other classes are not taken as a fallback, even when nothing else is listed.
    EXPECT_EQ(parseGpuModel("00:1f.3 Audio device: Intel\n00:14.0 USB controller: Intel\n"), std::nullopt);
    EXPECT_EQ(parseGpuModel(""), std::nullopt);
}

TEST(AnalyticsSessionMetrics, FrameRateAndCost)
{
    SessionMetrics metrics;
    // vsync, build start, build finish, raster start, raster finish (µs)
    metrics.addFrames({{1000, 1000, 1000, 1000, 1000}, // no time at all: skipped
                       {0, 0, 4000, 4000, 8000},       // 125 fps, 8 ms of work
                       {0, 0, 2000, 2000, 20000}});    // 50 fps, 20 ms of work
    // The frame without duration is left out of the count too, so it cannot pull the averages
    // down.
    EXPECT_EQ(metrics.frameCount(), 2);
    // The mean of the two rates, (125 + 50) / 2, and not two frames over the total of 28 ms, which
    // would give about 71.4.
    EXPECT_DOUBLE_EQ(*metrics.frameRateAverage(), 87.5);
    EXPECT_DOUBLE_EQ(*metrics.frameRateMax(), 125);
    // The cost is build time plus raster time as a percentage of a 16666 µs frame: 8000 and 20000
    // µs average 14000, or about 84 %.
    EXPECT_NEAR(*metrics.frameCostAverage(), (8000.0 + 20000.0) / 2 / 16666 * 100, 1e-9);
    // About 120 %: the cost is not capped at 100, so a frame that overruns its budget stays
    // visible.
    EXPECT_NEAR(*metrics.frameCostMax(), 20000.0 / 16666 * 100, 1e-9);

    // 125000 bytes are 1000000 bits, which over 1 ms is 1000 Mbit/s. The minimum of 1 ms avoids a
    // division by zero.
    metrics.addUpload(125000, 0ms); // 1 Mbit in under a millisecond counts as 1 ms
    EXPECT_DOUBLE_EQ(*metrics.uploadSpeedAverage(), 1000);
    metrics.reset();
    // Without samples the averages are absent rather than 0, so no data cannot be mistaken for a
    // very slow session.
    EXPECT_EQ(metrics.frameRateAverage(), std::nullopt);
    EXPECT_EQ(metrics.uploadSpeedAverage(), std::nullopt);
}
