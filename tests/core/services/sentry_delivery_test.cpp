/*
 * Sends error reports from SentryService over HTTP to a loopback server and checks the bytes that
 * arrive. A test typically starts reporting with consent on, calls the service or ErrorLogger, and
 * then runs the event loop through received() or drainEvents(), because posts go out from the loop
 * and not from the call. Consent counts at start-up, at the call and again just before sending, so
 * the point at which a test changes it matters. The last two tests use NetworkDiagnosticHttp
 * directly to check the limits on a single post.
 */
#include "core/di/process_instance.h"
#include "core/errors/error_logger.h"
#include "core/services/error_reports/diagnostic_http.h"
#include "core/services/error_reports/report_client.h"
#include "core/services/sentry_service.h"
#include "core/utils/secret_redactor.h"
#include "loopback_http_server.h"
#include "fake_services.h"
#include "manual_clock.h"
#include "sentry_test_support.h"
#include "wait.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

const QByteArray kDeliveryEnvelopePath = "/api/2/envelope/";
const QString kDeliverySteamId = QStringLiteral("76561198000000042");

// A loopback ingestion endpoint and a service whose DSN points at it.
class SentryDeliveryTest : public ::testing::Test {
protected:
    // dsn() needs the server's port, so the server listens first. Reporting is left to start(),
    // which gives a test the chance to change consent, routes or secrets beforehand.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.route("POST", kDeliveryEnvelopePath, HttpResponse::json(200, R"({"id":"x"})"));
        consent.consent = true;
    }
    // Registered secrets are static state of the process. Left behind, they would redact matching
    // text in tests that run later.
    void TearDown() override { SecretRedactor::clearSecrets(); }

    QString dsn() const
    {
        return QStringLiteral("http://7b3e9f10c2d84a56be17f0c39a2d5e84@127.0.0.1:%1/2").arg(server.port());
    }

    void start() { sentry.startErrorReporting(dsn()); }

    // Waits for `count` envelopes and parses them in arrival order.
    QList<ParsedEnvelope> received(int count)
    {
        // Draining once more after the wait lets a surplus envelope show up as well, so callers
        // compare the size exactly. After a timeout the list can be short, which is why they
        // assert the size before they index it.
        EXPECT_TRUE(waitUntil([&] { return server.requestCount(kDeliveryEnvelopePath) >= count; }));
        drainEvents();
        QList<ParsedEnvelope> envelopes;
        for (const HttpRequest &request : server.requests()) {
            envelopes.append(parseEnvelope(request.body));
            EXPECT_TRUE(envelopes.last().valid) << request.body.toStdString();
        }
        return envelopes;
    }

    // Joins the raw bytes so that a search for a forbidden text covers envelope headers, events
    // and attachments alike, not just the fields a test parses.
    QByteArray allBodies() const
    {
        QByteArray all;
        for (const HttpRequest &request : server.requests())
            all += request.body;
        return all;
    }

    // Members are built from top to bottom and destroyed in reverse. The clock precedes the
    // override and the server that take it, and the scope comes last so that it ends before the
    // service is destroyed.
    ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 123), Qt::UTC)};
    ScopedClockOverride useClock{clock};
    LoopbackHttpServer server{QHostAddress::LocalHost, clock};
    FakeConsent consent;
    FixedPackageInfo package;
    SentryService sentry{consent, {nullptr, &package}};
    // Makes this service the process's ErrorSink, which is how static calls such as
    // ErrorLogger::logCacheError() reach it.
    ProcessInstance<ErrorSink>::Scope useSentry{sentry};
};

} // namespace

TEST_F(SentryDeliveryTest, AnErrorArrivesAsAnEnvelopeWithTheEnrichedEvent)
{
    start();
    ASSERT_TRUE(sentry.isReportingEnabled());
    sentry.setUserId("uid-9");
    sentry.breadcrumb("opened goals", "navigation", {{"from", "/profile"}, {"attempt", 2}});
    ErrorLogger::logCacheError(std::runtime_error("write failed"), "game_analysis_42",
                               "#0 write()\n#1 main()");
    // Set right after the report, as the storage service does: still part of it.
    sentry.setCustomKey("cache_key", "game_analysis_42");

    const auto envelopes = received(1);
    ASSERT_EQ(envelopes.size(), 1);
    const HttpRequest request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("X-Sentry-Auth"),
              "Sentry sentry_version=7, sentry_key=7b3e9f10c2d84a56be17f0c39a2d5e84, "
              "sentry_client=kestrevan/1.2.3+45");
    EXPECT_EQ(request.header("Content-Type"), "application/x-sentry-envelope");

    const ParsedEnvelope &envelope = envelopes.first();
    ASSERT_EQ(envelope.items.size(), 1);
    EXPECT_EQ(envelope.items[0].header.value("type").toString(), "event");
    EXPECT_EQ(envelope.header.value("dsn").toString(), dsn());
    EXPECT_EQ(envelope.header.value("sent_at").toString(), "2026-03-05T14:07:09.123Z");

    const QJsonObject event = envelope.event();
    // The id stands in both the envelope header and the event, and the two must agree. It is 32
    // characters long, a UUID's hex digits without the dashes.
    EXPECT_EQ(envelope.header.value("event_id").toString(), event["event_id"].toString());
    EXPECT_EQ(event["event_id"].toString().size(), 32);
    EXPECT_EQ(event["level"].toString(), "error");
    EXPECT_EQ(event["release"].toString(), "linux@1.2.3+45");
    EXPECT_EQ(event["user"]["id"].toString(), "uid-9");
    const QJsonObject exception = event["exception"]["values"][0].toObject();
    EXPECT_EQ(exception["value"].toString(), "write failed");
    EXPECT_EQ(exception["stacktrace"]["frames"].toArray().size(), 2);
    const QJsonObject context = event["contexts"]["kestrevan"].toObject();
    EXPECT_EQ(context["reason"].toString(), "Cache Error - Key: game_analysis_42");
    EXPECT_EQ(context["cache_key"].toString(), "game_analysis_42");
    EXPECT_EQ(context["platform"].toString(), "linux");
    EXPECT_EQ(context["app_version"].toString(), "1.2.3+45");
    EXPECT_EQ(event["contexts"]["os"]["name"].toString(), "Linux");
    const QJsonObject crumb = event["breadcrumbs"]["values"][0].toObject();
    EXPECT_EQ(crumb["message"].toString(), "opened goals");
    EXPECT_EQ(crumb["category"].toString(), "navigation");
    EXPECT_EQ(crumb["level"].toString(), "info");
    // Breadcrumb values arrive as text: the attempt given as the number 2 is compared with "2".
    EXPECT_EQ(crumb["data"].toObject(), (QJsonObject{{"attempt", "2"}, {"from", "/profile"}}));
}

TEST_F(SentryDeliveryTest, ReportsLeaveOnlyWithConsentAtTheMomentOfTheCall)
{
    start();
    consent.consent = false;
    // With consent off these calls must leave nothing behind, neither a queued report nor a
    // breadcrumb that a later report could pick up.
    sentry.recordError("hidden-error", "");
    sentry.captureHandledWarning("hidden-warning", std::nullopt, {});
    sentry.captureCoachFailure("hidden-coach", {}, {"coach"}, "error", {});
    sentry.breadcrumb("hidden-crumb", "x", {});
    sentry.log("hidden-log");

    consent.consent = true;
    sentry.recordError("withdrawn-before-sending", "");
    consent.consent = false; // the before-send hook drops it
    // The loop has to run while consent is still off. Without this drain the queued report would
    // meet the hook only after consent is back, and would be sent.
    drainEvents();

    consent.consent = true;
    // log() adds a breadcrumb. It is the single one found on the visible error, which shows that
    // hidden-crumb and hidden-log were not stored.
    sentry.log("visible-log");
    sentry.recordError("visible-error", "");
    const auto envelopes = received(1);
    ASSERT_EQ(envelopes.size(), 1);
    const QJsonObject event = envelopes.first().event();
    EXPECT_EQ(event["exception"]["values"][0]["value"].toString(), "visible-error");
    EXPECT_EQ(event["breadcrumbs"]["values"].toArray().size(), 1);
    EXPECT_FALSE(allBodies().contains("hidden"));
    EXPECT_FALSE(allBodies().contains("withdrawn"));
}

TEST_F(SentryDeliveryTest, WithoutConsentAtStartUpNothingIsCreatedForTheWholeRun)
{
    consent.consent = false;
    start();
    EXPECT_FALSE(sentry.isReportingEnabled());

    consent.consent = true; // consent given later in the run
    sentry.startErrorReporting(dsn());             // start-up happens once
    // Of these three calls only recordError() adds to recordedErrors(), hence the count of 1 at
    // the end.
    sentry.recordError("after consent", "");
    sentry.captureHandledWarning("after consent", std::nullopt, {});
    sentry.captureCoachFailure("after consent", {}, {}, "error", {}, std::nullopt, std::nullopt, "tail");
    drainEvents();
    EXPECT_FALSE(sentry.isReportingEnabled());
    EXPECT_EQ(server.requestCount(), 0);
    // What callers asked for is still on record for diagnostics.
    EXPECT_EQ(sentry.recordedErrors().size(), 1);
}

// Consent is on from SetUp(), so the refusal comes from the DSN alone: the same scheme and key are
// accepted when the host is 127.0.0.1.
TEST_F(SentryDeliveryTest, ADsnOverPlainHttpOutsideLoopbackIsRefused)
{
    sentry.startErrorReporting(QStringLiteral("http://7b3e9f10c2d84a56be17f0c39a2d5e84@errors.example/2"));
    EXPECT_FALSE(sentry.isReportingEnabled());
}

// Puts the id under keys of differing case and underscores into breadcrumb data, tags, extras and
// the coach contexts. The entry is dropped by its key, and its neighbours must survive.
TEST_F(SentryDeliveryTest, SteamIdKeysNeverArrive)
{
    start();
    sentry.breadcrumb("signed in", "auth", {{"steamId", kDeliverySteamId}, {"step", "callback"}});
    sentry.captureHandledWarning("rate limited", QStringList{"rate", "limit"},
                                 {{"SteamId", kDeliverySteamId}, {"route", "/goals"}},
                                 {{"steam_id", kDeliverySteamId}, {"attempt", 2}});
    sentry.captureHandledWarning("only a steam id", std::nullopt, {}, {{"STEAMID", kDeliverySteamId}});
    // After the message come the coach_incident context, fingerprint, level, tags,
    // coach_heartbeat, coach_forensics and the fault-handler tail that would become an attachment.
    sentry.captureCoachFailure("coach crashed", {{"STEAMID", kDeliverySteamId}, {"phase", "boot"}},
                               {"coach", "crash"}, "fatal", {{"steam_id", kDeliverySteamId}, {"cause", "crashed"}},
                               QJsonObject{{"steamid", kDeliverySteamId}, {"pid", 12}},
                               QJsonObject{{"Steam_Id", kDeliverySteamId}, {"exit", 9}}, QString());

    const auto envelopes = received(3);
    ASSERT_EQ(envelopes.size(), 3);
    EXPECT_FALSE(allBodies().contains(kDeliverySteamId.toUtf8()));

    const QJsonObject warning = envelopes[0].event();
    EXPECT_EQ(warning["level"].toString(), "warning");
    EXPECT_EQ(warning["message"]["formatted"].toString(), "rate limited");
    EXPECT_EQ(warning["fingerprint"].toArray(), (QJsonArray{"rate", "limit"}));
    EXPECT_EQ(warning["tags"]["route"].toString(), "/goals");
    EXPECT_FALSE(warning["tags"].toObject().contains("SteamId"));
    EXPECT_EQ(warning["contexts"]["handled_warning"].toObject(), (QJsonObject{{"attempt", 2}}));
    EXPECT_EQ(warning["breadcrumbs"]["values"][0]["data"].toObject(), (QJsonObject{{"step", "callback"}}));

    // Extras that held only a Steam id still leave an (empty) context.
    const QJsonObject onlySteamId = envelopes[1].event();
    // Presence is asserted first because toObject() on a missing key also gives an empty object.
    ASSERT_TRUE(onlySteamId["contexts"].toObject().contains("handled_warning"));
    EXPECT_TRUE(onlySteamId["contexts"]["handled_warning"].toObject().isEmpty());

    const QJsonObject coach = envelopes[2].event();
    EXPECT_EQ(coach["level"].toString(), "fatal");
    EXPECT_EQ(coach["fingerprint"].toArray(), (QJsonArray{"coach", "crash"}));
    EXPECT_EQ(coach["tags"]["cause"].toString(), "crashed");
    EXPECT_EQ(coach["contexts"]["coach_incident"].toObject(), (QJsonObject{{"phase", "boot"}}));
    EXPECT_EQ(coach["contexts"]["coach_heartbeat"].toObject(), (QJsonObject{{"pid", 12}}));
    EXPECT_EQ(coach["contexts"]["coach_forensics"].toObject(), (QJsonObject{{"exit", 9}}));
    EXPECT_EQ(envelopes[2].items.size(), 1); // an empty fault-handler tail: no attachment
}

// Two kinds of redaction meet here: the registered text is replaced wherever it occurs, while
// abc123 was never registered and goes because it follows api_key=.
TEST_F(SentryDeliveryTest, RegisteredSecretsArriveRedacted)
{
    const QString secret = QStringLiteral("sk_live_Q7w9Zr2Lx5");
    SecretRedactor::registerSecret(secret);
    start();
    sentry.breadcrumb("signed in with " + secret, "auth", {{"header", "X " + secret}});
    sentry.captureCoachFailure("coach rejected " + secret, {{"detail", "key " + secret}}, {"coach"}, "error",
                               {}, std::nullopt, std::nullopt,
                               "Traceback (most recent call last):\n  api_key=abc123\n  " + secret + "\n");

    const auto envelopes = received(1);
    ASSERT_EQ(envelopes.size(), 1);
    EXPECT_FALSE(allBodies().contains(secret.toUtf8()));
    EXPECT_FALSE(allBodies().contains("abc123"));

    const QJsonObject event = envelopes[0].event();
    EXPECT_EQ(event["message"]["formatted"].toString(), "coach rejected [REDACTED]");
    EXPECT_EQ(event["contexts"]["coach_incident"]["detail"].toString(), "key [REDACTED]");
    const QJsonObject crumb = event["breadcrumbs"]["values"][0].toObject();
    EXPECT_EQ(crumb["message"].toString(), "signed in with [REDACTED]");
    EXPECT_EQ(crumb["data"]["header"].toString(), "X [REDACTED]");

    const ParsedEnvelope::Item *attachment = envelopes[0].item("attachment");
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->header.value("filename").toString(), "faulthandler.dump");
    EXPECT_EQ(attachment->header.value("content_type").toString(), "text/plain");
    EXPECT_EQ(attachment->payload,
              "Traceback (most recent call last):\n  api_key=[REDACTED]\n  [REDACTED]\n");
}

// With e1 held by a stalled post, 34 more reports compete for 30 places. The oldest waiting ones,
// e2 to e5, are dropped, so the server sees e1 and then e6 to e35, 31 envelopes in all.
TEST_F(SentryDeliveryTest, TheQueueKeepsTheNewestReportsAndAStalledPostTimesOut)
{
    server.route("POST", kDeliveryEnvelopePath, HttpResponse::stall());
    start();
    for (int i = 1; i <= 35; ++i)
        sentry.recordError(QStringLiteral("e%1").arg(i), "");
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kDeliveryEnvelopePath) == 1; }));
    EXPECT_TRUE(sentry.client()->isSending());
    EXPECT_EQ(sentry.client()->queuedEnvelopes(), ErrorReportClient::kMaxQueuedEnvelopes);

    // Applies to later requests; the one already stalled stays open and can only end by its
    // timeout.
    server.route("POST", kDeliveryEnvelopePath, HttpResponse::json(200, "{}"));
    // Nine seconds leave the post waiting and the tenth ends it, which pins the timeout at 10 s on
    // the manual clock without a real delay of that length.
    clock.advance(9s);
    drainEvents();
    EXPECT_EQ(server.requestCount(kDeliveryEnvelopePath), 1); // still waiting
    clock.advance(1s);                                // the stalled post is given up, not retried
    const auto envelopes = received(31);
    QStringList values;
    for (const ParsedEnvelope &envelope : envelopes) {
        const QJsonObject event = envelope.event();
        values.append(event["exception"]["values"][0]["value"].toString());
    }
    // e1 is listed because the server logged its request, though it never answered. It appears
    // once, which rules out a retry.
    QStringList expected{"e1"};
    for (int i = 6; i <= 35; ++i)
        expected.append(QStringLiteral("e%1").arg(i));
    EXPECT_EQ(values, expected);
}

TEST_F(SentryDeliveryTest, SampledTransactionsGoThroughTheirHook)
{
    sentry.setUserId("uid-3");
    // The client is built directly from the service's options, which carry the hooks, so the hooks
    // are tested without the service's own client.
    ErrorReportOptions options = sentry.sdkOptions(true, dsn());
    // A rate of 1 samples every transaction; the service's own rate would make the outcome a
    // matter of chance.
    options.tracesSampleRate = 1;
    auto client = ErrorReportClient::create(options);
    ASSERT_TRUE(client);
    ReportEvent transaction;
    transaction.transaction = QStringLiteral("/profile");
    client->captureTransaction(transaction);
    // The service's hooks drop everything unless consent was on when reporting started.
    drainEvents();
    EXPECT_EQ(server.requestCount(), 0);

    // start() reads consent while it is on, and from here the hooks let events through. The second
    // client is otherwise set up in the same way as the first.
    start();
    ErrorReportOptions always = sentry.sdkOptions(true, dsn());
    always.tracesSampleRate = 1;
    client = ErrorReportClient::create(always);
    client->captureTransaction(transaction);
    const auto envelopes = received(1);
    ASSERT_EQ(envelopes.size(), 1);
    const ParsedEnvelope::Item *item = envelopes[0].item("transaction");
    ASSERT_NE(item, nullptr);
    const QJsonObject json = item->json();
    EXPECT_EQ(json["transaction"].toString(), "/profile");
    EXPECT_EQ(json["user"]["id"].toString(), "uid-3");
    EXPECT_EQ(json["contexts"]["kestrevan"]["user_id"].toString(), "uid-3");
    EXPECT_EQ(json["contexts"]["trace"]["trace_id"].toString().size(), 32);
}

TEST_F(SentryDeliveryTest, APostIsCutOffAtItsOverallDeadlineEvenWhileThePeerKeepsTalking)
{
    // Phases that never run out on their own: only the whole-request deadline can end the post.
    server.route("POST", "/slow", HttpResponse::stall());
    NetworkDiagnosticHttp http;
    DiagnosticRequest request;
    request.url = server.url(QStringLiteral("/slow"));
    request.body = "{}";
    // Set far beyond totalTimeout, so that this limit cannot be the one that ends the post.
    request.timeout = 1h;
    std::optional<DiagnosticResponse> response;
    QObject context;
    http.post(request, &context, [&](const DiagnosticResponse &r) { response = r; });
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/slow") == 1; }));

    // One millisecond short of the deadline nothing may have been reported; the last millisecond
    // then ends the post. The drain gives a premature callback the chance to run.
    clock.advance(request.totalTimeout - 1ms);
    drainEvents();
    EXPECT_FALSE(response);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return response.has_value(); }));
    EXPECT_FALSE(response->status);
    EXPECT_TRUE(response->error.startsWith("timed out")) << response->error.toStdString();
}

TEST_F(SentryDeliveryTest, APostIsCutOffWhenItsAnswerPassesTheSizeCap)
{
    // Only the status is wanted: a long answer is not read to its end.
    server.route("POST", "/long", HttpResponse::endless(8 * 1024));
    NetworkDiagnosticHttp http;
    DiagnosticRequest request;
    request.url = server.url(QStringLiteral("/long"));
    request.body = "{}";
    // The clock is not advanced in this test, so no deadline on it can run out and the cap alone
    // ends the endless answer.
    request.maxResponseBytes = 1024;
    std::optional<DiagnosticResponse> response;
    QObject context;
    http.post(request, &context, [&](const DiagnosticResponse &r) { response = r; });
    ASSERT_TRUE(waitUntil([&] { return response.has_value(); }));
    EXPECT_FALSE(response->status);
    EXPECT_EQ(response->error, "the response is larger than its size cap of 1024 bytes");
}
