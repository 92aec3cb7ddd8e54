/*
 * Sends one breadcrumb and one rejection report through SentryCoachManifestReports and a real
 * SentryService to a loopback server, then reads the event back out of the posted envelope.
 * Message, level and fingerprint come from the same rejection helpers the caller uses in this
 * test, so their mapping is checked on the wire too.
 */
#include "core/services/coach_install/coach_manifest_reports.h"
#include "core/services/sentry_service.h"
#include "fake_services.h"
#include "loopback_http_server.h"
#include "platform/platform_registry.h"
#include "../sentry_test_support.h"
#include "wait.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// A rejected manifest as it reaches a loopback ingestion endpoint: level, grouping and tags intact.
TEST(SentryCoachManifestReports, ARejectionArrivesAtItsLevelWithItsFingerprintTagsAndBreadcrumb)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    server.route("POST", "/api/2/envelope/", HttpResponse::json(200, R"({"id":"x"})"));
    platform::PlatformRegistry::instance().registerService(std::make_shared<FixedPackageInfo>());
    FakeConsent consent;
    consent.consent = true;
    SentryService sentry{consent};
    // The number at the end of the DSN path is the project id, and it gives the /api/2/envelope/
    // path routed above. The port is known only once the server listens.
    sentry.startErrorReporting(QStringLiteral("http://7b3e9f10c2d84a56be17f0c39a2d5e84@127.0.0.1:%1/2").arg(server.port()));
    SentryCoachManifestReports reports(sentry);

    // The breadcrumb has to come before the report, because an event carries the breadcrumbs
    // gathered up to the moment it is captured.
    reports.breadcrumb("manifest signature rejected; retrying cache-busted", "coach_updater",
                       {{"reason", "signature_header_missing"}, {"http_status", "200"}});
    const auto rejection = CoachManifestRejection::SignatureHeaderMissing;
    reports.report(coachManifestRejectionMessage(rejection), coachManifestRejectionLevel(rejection),
                   coachManifestRejectionFingerprint(rejection),
                   {{"coach_updater", "signature_header_missing"}, {"retried", "true"}});

    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/api/2/envelope/") == 1; }));
    const QJsonObject event = parseEnvelope(server.requests().first().body).event();
    EXPECT_EQ(event["level"].toString(), "error");
    EXPECT_EQ(event["message"]["formatted"].toString(), "Coach manifest signature header missing");
    EXPECT_EQ(event["fingerprint"].toArray(), (QJsonArray{"coach_manifest", "signature_header_missing"}));
    EXPECT_EQ(event["tags"]["retried"].toString(), "true");
    // The breadcrumb's list of pairs arrives as a JSON object, so its values are found by key and
    // not by position.
    EXPECT_EQ(event["breadcrumbs"]["values"][0]["data"]["reason"].toString(), "signature_header_missing");
    // The registry is reached through a shared instance, so the package info registered above is
    // removed again before other tests run.
    platform::PlatformRegistry::instance().clear();
}

} // namespace
