/*
 * Follows a restart loop report from the guard to an HTTP request, checking that consent gates it
 * and what the sent event holds. The guard hands its report to a callback, the error-report
 * service posts it as an envelope to a loopback server, and the test parses the first request
 * received. The server must listen first, since its port goes into the address the service reports
 * to.
 */
#include "core/di/process_instance.h"
#include "core/services/app_update/restart_loop_guard.h"
#include "core/services/sentry_service.h"
#include "core/utils/secret_redactor.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "sentry_test_support.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

const QByteArray kLoopEnvelopePath = "/api/2/envelope/";

// The guard wired to the error-report service as the composition root wires it, against a
// loopback ingestion endpoint.
class RestartLoopReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.route("POST", kLoopEnvelopePath, HttpResponse::json(200, R"({"id":"x"})"));
        consent.consent = true;
        sentry.startErrorReporting(
            QStringLiteral("http://7b3e9f10c2d84a56be17f0c39a2d5e84@127.0.0.1:%1/2").arg(server.port()));
        ASSERT_TRUE(sentry.isReportingEnabled());
        RestartLoopGuard::Dependencies deps;
        deps.report = [this](const RestartLoopReport &report) {
            sentry.captureMessageWithContext(report.message, report.level, report.tags, report.contextName,
                                             report.context);
        };
        deps.log = [](const QString &) {};
        guard = std::make_unique<RestartLoopGuard>(std::move(deps));
        bool ready = false;
        // The callback ignores its exception argument, so `ready` says that initialization ended,
        // not how.
        guard->initialize(box, [&ready](const std::exception_ptr &) { ready = true; });
        ASSERT_TRUE(waitUntil([&ready] { return ready; }));
    }
    // The redactor's secrets are static state, cleared so that none carries over into another
    // test.
    void TearDown() override { SecretRedactor::clearSecrets(); }

    void handleBadPatch()
    {
        bool handled = false;
        guard->handleBadPatch([&handled](const std::exception_ptr &) { handled = true; });
        ASSERT_TRUE(waitUntil([&handled] { return handled; }));
    }

    // Members are destroyed in reverse order, so this order matters: the guard goes before the
    // service its callback uses, and the service before the consent and package it was given.
    ManualClock clock{QDateTime(QDate(2026, 12, 18), QTime(6, 0), Qt::UTC)};
    ScopedClockOverride useClock{clock};
    LoopbackHttpServer server{QHostAddress::LocalHost, clock};
    FakeConsent consent;
    FixedPackageInfo package;
    SentryService sentry{consent, {nullptr, &package}};
    ProcessInstance<ErrorSink>::Scope useSentry{sentry};
    InMemoryKeyValueBox box{QStringLiteral("update_guard")};
    std::unique_ptr<RestartLoopGuard> guard;
};

} // namespace

TEST_F(RestartLoopReportTest, TheLoopReportCarriesThePatchTagAndTheRestartLoopContextOnlyWithConsent)
{
    consent.consent = false; // withdrawn since start-up: this one is dropped
    handleBadPatch();
    consent.consent = true;
    // The only launch this test records, matching the launches_in_window of 1 expected below.
    guard->recordLaunch();
    handleBadPatch();

    // The wait ends at the first request. Draining events then gives a second one the chance to
    // arrive, so the exact count shows that the report made without consent was dropped.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kLoopEnvelopePath) >= 1; }));
    drainEvents();
    ASSERT_EQ(server.requestCount(kLoopEnvelopePath), 1);
    const QJsonObject event = parseEnvelope(server.requests().first().body).event();
    EXPECT_EQ(event["level"].toString(), "warning");
    EXPECT_EQ(event["message"]["formatted"].toString(), "Restart loop detected — potentially bad Shorebird patch");
    EXPECT_EQ(event["tags"]["shorebird_patch_number"].toString(), "baseline");
    const QJsonObject context = event["contexts"]["restart_loop"].toObject();
    // A missing key would be undefined rather than null, so this requires the key to be present
    // with an explicit null, while the tag says "baseline".
    EXPECT_TRUE(context["patch_number"].isNull());
    EXPECT_EQ(context["threshold"].toInt(), 3);
    EXPECT_EQ(context["window_seconds"].toInt(), 60);
    EXPECT_EQ(context["launches_in_window"].toInt(), 1);
    EXPECT_EQ(context["unclean_boots_in_window"].toInt(), 0);
    EXPECT_FALSE(context["detected_at"].toString().isEmpty());
}
