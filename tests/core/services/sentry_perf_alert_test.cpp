/*
 * Follows performance alerts, raised by PerfMonitor or made by hand, through SentryService to a
 * loopback server. The fixture starts reporting in SetUp() with consent on, and registers the
 * monitor as the provider of the perf context that goes into a report. capturePerformanceAlert()
 * turns an alert into a warning with a fingerprint, tags and a perf_alert context. Where the order
 * of JSON entries matters the tests search the raw body, because a parsed QJsonObject sorts its
 * keys.
 */
#include "core/di/process_instance.h"
#include "core/services/performance/perf_monitor.h"
#include "core/services/sentry_service.h"
#include "core/utils/secret_redactor.h"
#include "loopback_http_server.h"
#include "fake_services.h"
#include "manual_clock.h"
#include "sentry_test_support.h"
#include "wait.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

const QByteArray kAlertEnvelopePath = "/api/2/envelope/";

PerfAlert alertOf(PerfAlertKind kind, PerfPhase phase, const QString &message, double value,
                  PerfValueMap extra = {})
{
    PerfAlert alert;
    alert.kind = kind;
    alert.route = QStringLiteral("/match/:id");
    alert.phase = phase;
    alert.message = message;
    alert.value = value;
    alert.extra = std::move(extra);
    return alert;
}

// A loopback ingestion endpoint, a service whose DSN points at it, and a monitor on the test clock.
class SentryPerfAlertTest : public ::testing::Test {
protected:
    // Order matters: the DSN needs the port of a listening server, and consent has to be on before
    // startErrorReporting() reads it. The context provider is only stored here; it asks the
    // monitor when a report is enriched, so it sees the route and uptime of that moment.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.route("POST", kAlertEnvelopePath, HttpResponse::json(200, R"({"id":"x"})"));
        sentry.setPerfContextProvider([this] { return monitor.sentryContext().toJsonObject(); });
        consent.consent = true;
        sentry.startErrorReporting(
            QStringLiteral("http://7b3e9f10c2d84a56be17f0c39a2d5e84@127.0.0.1:%1/2").arg(server.port()));
        ASSERT_TRUE(sentry.isReportingEnabled());
    }
    void TearDown() override { SecretRedactor::clearSecrets(); }

    QList<ParsedEnvelope> received(int count)
    {
        // The drain after the wait lets a surplus envelope show up as well, so the exact size
        // checks in the tests mean something.
        EXPECT_TRUE(waitUntil([&] { return server.requestCount(kAlertEnvelopePath) >= count; }));
        drainEvents();
        QList<ParsedEnvelope> envelopes;
        for (const HttpRequest &request : server.requests())
            envelopes.append(parseEnvelope(request.body));
        return envelopes;
    }

    // Replaces readings of the real machine with fixed ones, 100 MB of memory, no process table,
    // no support directory and four cores, so that host load does not influence the alerts. The
    // monitor gets a pointer to the clock, which therefore has to outlive it.
    static PerfMonitor::Options monitorOptions(ManualClock &clock)
    {
        PerfMonitor::Options o;
        o.clock = &clock;
        o.residentMemoryMb = [] { return 100.0; };
        o.processTable = [](bool) { return std::optional<QList<ProcessInfoSample>>(); };
        o.supportDirectory = [] { return QString(); };
        o.cores = 4;
        return o;
    }

    ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 123), Qt::UTC)};
    ScopedClockOverride useClock{clock};
    LoopbackHttpServer server{QHostAddress::LocalHost, clock};
    FakeConsent consent;
    FixedPackageInfo package;
    SentryService sentry{consent, {nullptr, &package}};
    ProcessInstance<ErrorSink>::Scope useSentry{sentry};
    PerfMonitor monitor{monitorOptions(clock)};
};

} // namespace

TEST_F(SentryPerfAlertTest, AnAlertArrivesAsAWarningWithItsFingerprintTagsAndContext)
{
    sentry.capturePerformanceAlert(alertOf(
        PerfAlertKind::AnimationLeak, PerfPhase::UnfocusedVisible, "320 frames in a minute while unfocused",
        320, PerfValueMap().insert("coach_state", "idle").insert("driver", 3).insert("sources", "pulse x4")));
    const auto envelopes = received(1);
    ASSERT_EQ(envelopes.size(), 1);
    const QJsonObject event = envelopes[0].event();
    EXPECT_EQ(event["level"].toString(), "warning");
    // The [perf] prefix belongs to the report message; the context below holds the plain text.
    EXPECT_EQ(event["message"]["formatted"].toString(), "[perf] 320 frames in a minute while unfocused");
    // Grouping uses the kind and the route pattern, not the message, so 320 and 400 frames on this
    // route would fall into one group.
    EXPECT_EQ(event["fingerprint"].toArray(), (QJsonArray{"perf", "animation_leak", "/match/:id"}));

    const QJsonObject tags = event["tags"].toObject();
    EXPECT_EQ(tags["perf_alert"].toString(), "animation_leak");
    EXPECT_EQ(tags["perf_route"].toString(), "/match/:id");
    EXPECT_EQ(tags["perf_phase"].toString(), "unfocused");
    EXPECT_EQ(tags["perf_coach_state"].toString(), "idle");
    EXPECT_FALSE(tags.contains("perf_frame_driver")); // a number makes no tag

    // Checks order as well as content: value and message come first, then the extra entries as
    // they were inserted.
    const QByteArray body = server.requests().first().body;
    EXPECT_TRUE(
        body.contains(R"("perf_alert":{"value":320,"message":"320 frames in a minute while unfocused",)"
                      R"("coach_state":"idle","driver":3,"sources":"pulse x4"})"))
        << body.toStdString();
}

TEST_F(SentryPerfAlertTest, TagsComeOnlyFromTextValuesAndPhasesUseTheirReportNames)
{
    struct Case {
        PerfPhase phase;
        PerfValueMap extra;
        QString phaseTag;
        // Here nullopt means that the tag must be missing, not merely empty.
        std::optional<QString> coachTag;
        std::optional<QString> driverTag;
    };
    // Text makes a tag; an absent entry, null and true do not.
    const QList<Case> cases = {
        {PerfPhase::Focused, PerfValueMap(), "focused", std::nullopt, std::nullopt},
        {PerfPhase::Hidden, PerfValueMap().insert("driver", "ticker").insert("coach_state", QJsonValue::Null),
         "hidden", std::nullopt, QStringLiteral("ticker")},
        {PerfPhase::UnfocusedVisible,
         PerfValueMap().insert("coach_state", "not_ready").insert("driver", true), "unfocused",
         QStringLiteral("not_ready"), std::nullopt},
    };
    for (const Case &c : cases)
        sentry.capturePerformanceAlert(
            alertOf(PerfAlertKind::MainThreadStall, c.phase, "blocked", 2400, c.extra));

    // The alerts share kind, route and message and so a fingerprint, yet each has to arrive, in
    // the order of the calls.
    const auto envelopes = received(int(cases.size()));
    ASSERT_EQ(envelopes.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject tags = envelopes[i].event()["tags"].toObject();
        EXPECT_EQ(tags["perf_phase"].toString(), cases[i].phaseTag);
        // Presence is checked separately because toString() gives an empty string for a missing
        // tag too.
        EXPECT_EQ(tags.contains("perf_coach_state"), bool(cases[i].coachTag));
        EXPECT_EQ(tags.contains("perf_frame_driver"), bool(cases[i].driverTag));
        EXPECT_EQ(tags["perf_coach_state"].toString(), cases[i].coachTag.value_or(QString()));
        EXPECT_EQ(tags["perf_frame_driver"].toString(), cases[i].driverTag.value_or(QString()));
    }
}

TEST_F(SentryPerfAlertTest, ExtraEntriesReplaceTheContextsFirstEntriesButNotTheReportMessage)
{
    const QString secret = QStringLiteral("sk_live_Q7w9Zr2Lx5");
    SecretRedactor::registerSecret(secret);
    // The extra map is written after value and message. A repeated key replaces the value where it
    // stands, so 7 takes the place of 1600 at the front although it was inserted last, and only
    // note is appended.
    sentry.capturePerformanceAlert(alertOf(PerfAlertKind::MemoryHigh, PerfPhase::Focused,
                                           "resident memory reached 1600 MB", 1600,
                                           PerfValueMap()
                                               .insert("note", "token " + secret)
                                               .insert("message", "from the extra map")
                                               .insert("value", 7)));
    const auto envelopes = received(1);
    ASSERT_EQ(envelopes.size(), 1);
    const QJsonObject event = envelopes[0].event();
    EXPECT_EQ(event["message"]["formatted"].toString(), "[perf] resident memory reached 1600 MB");
    const QByteArray body = server.requests().first().body;
    EXPECT_TRUE(
        body.contains(R"("perf_alert":{"value":7,"message":"from the extra map","note":"token [REDACTED]"})"))
        << body.toStdString();
    EXPECT_FALSE(body.contains(secret.toUtf8()));
}

TEST_F(SentryPerfAlertTest, WithoutConsentTheMonitorStillListsTheAlertButNoReportLeaves)
{
    // The consent check lies in the service behind the sink, not in the monitor, so the alert is
    // listed either way.
    monitor.setAlertSink([this](const PerfAlert &alert) { sentry.capturePerformanceAlert(alert); });
    consent.consent = false;
    // The first two figures give the length of the stall: 3400 - 1000 = 2400.
    monitor.handleTick(3400, 1000, 100); // a 2400 ms stall
    EXPECT_EQ(monitor.snapshot().alerts, QStringList{"main_thread_stall"});
    drainEvents();
    EXPECT_EQ(server.requestCount(), 0);

    consent.consent = true;
    monitor.handleFrameTimings({FrameTiming{1000, 1000, 6000, 6000, 1300000}}); // a frame of 1.3 s
    EXPECT_EQ(monitor.snapshot().alerts, (QStringList{"main_thread_stall", "freeze_frame"}));
    const auto envelopes = received(1);
    // One envelope: the stall held back earlier is not sent once consent is on again.
    ASSERT_EQ(envelopes.size(), 1);
    const QJsonObject event = envelopes[0].event();
    EXPECT_EQ(event["tags"]["perf_alert"].toString(), "freeze_frame");
}

TEST_F(SentryPerfAlertTest, EveryReportCarriesTheMonitorsContextUnderPerf)
{
    sentry.setUserId("uid-7");
    sentry.setCustomKey("cache_key", "k");
    monitor.setRoute("/goals");
    // The monitor runs on the same clock, so this step alone makes the uptime 250 ms.
    clock.advance(250ms);
    sentry.recordError("boom", "");

    const auto envelopes = received(1);
    ASSERT_EQ(envelopes.size(), 1);
    const QJsonObject event = envelopes[0].event();
    const QJsonObject context = event["contexts"]["kestrevan"].toObject();
    const QJsonObject perf = context["perf"].toObject();
    EXPECT_EQ(perf["route"].toString(), "/goals");
    EXPECT_EQ(perf["phase"].toString(), "focused");
    EXPECT_EQ(perf["uptime_ms"].toInteger(), 250);
    const QByteArray body = server.requests().first().body;
    // The positions in the raw body show the order of writing: user id, then perf, then custom
    // keys.
    const qsizetype user = body.indexOf(R"("user_id":"uid-7")");
    const qsizetype perfAt = body.indexOf(R"("perf":{)");
    const qsizetype custom = body.indexOf(R"("cache_key":"k")");
    EXPECT_LT(user, perfAt);
    EXPECT_LT(perfAt, custom);

    // A custom key named "perf" is written later and replaces it.
    sentry.setCustomKey("perf", "custom");
    sentry.recordError("boom again", "");
    // received(2) returns the first report as well, so the new one is the last.
    const QJsonObject later = received(2).last().event();
    EXPECT_EQ(later["contexts"]["kestrevan"]["perf"].toString(), "custom");
}
