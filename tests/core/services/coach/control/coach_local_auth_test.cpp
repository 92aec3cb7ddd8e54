/*
 * Checks how CoachLocalAuth decides when a coach must send the webhook token and where the control
 * token may go, along with helpers for text comparison, warm-up reports and retry waits. The
 * fixture points the auth object at a file in a temporary folder, so a test controls what has been
 * published by writing or removing it. activate() sets the launch and policy behind later answers,
 * which makes the order of calls within a test matter. The table tests run their rows in sequence,
 * and a failure names its row.
 */
#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/control/voice_warmup_progress.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/utils/constant_time.h"
#include "core/utils/secret_redactor.h"

#include "temp_dir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

class CoachLocalAuthTest : public ::testing::Test {
protected:
    // Secrets are cleared through a static call and belong to no single test, so anything
    // registered during one test would otherwise still be redacted in the next.
    ~CoachLocalAuthTest() override { SecretRedactor::clearSecrets(); }

    test::TempDir runtime;
    // The path is asked for through a callback into runtime, so runtime is declared first: it
    // exists before auth and is destroyed after it.
    CoachLocalAuth auth{[this] { return runtime.filePath("coach_control.json"); }};
};

TEST_F(CoachLocalAuthTest, TheCoachVersionDecidesWhetherAWebhookMustCarryTheToken)
{
    struct Row {
        std::optional<QString> version;
        WebhookTokenPolicy policy;
        bool required;
    };
    // 1.8.2 is the last exempt version and 1.8.3 the first that must comply. An unknown version
    // gives the same answer as a current one but under its own policy value, which is why policy
    // and requirement are compared separately.
    const Row rows[] = {
        {"1.8.2", WebhookTokenPolicy::compatOlderCoach, false},
        {"1.8.3", WebhookTokenPolicy::requiredFromStart, true},
        {"2.0.0", WebhookTokenPolicy::requiredFromStart, true},
        // Not known to be older: it must send the token like any current coach.
        {std::nullopt, WebhookTokenPolicy::compatVersionUnknown, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.version.value_or("missing").toStdString());
        const WebhookTokenPolicy policy = webhookTokenPolicyForCoachVersion(row.version);
        EXPECT_EQ(policy, row.policy);
        // The rows share one auth object, so activate() has to replace the policy of the row
        // before; otherwise 1.8.3 would inherit the exemption of 1.8.2.
        auth.activate(CoachLaunchAuth::generate(std::nullopt), policy);
        EXPECT_EQ(auth.webhookTokenRequired(), row.required);
    }
}

TEST_F(CoachLocalAuthTest, AnOlderCoachLosesItsExemptionOnceItShowsItKnowsTheToken)
{
    EXPECT_TRUE(auth.webhookTokenRequired()); // no launch of ours: nothing may post
    auth.activate(CoachLaunchAuth::generate(std::nullopt), WebhookTokenPolicy::compatOlderCoach);
    EXPECT_FALSE(auth.webhookTokenRequired());

    auth.noteReadyBody(QJsonObject{{"ready", true}, {"capabilities", QJsonArray{"webhook_token"}}});
    EXPECT_TRUE(auth.webhookTokenRequired());
    auth.noteReadyBody(QJsonObject{{"ready", true}});
    EXPECT_FALSE(auth.webhookTokenRequired()); // the capability follows the latest body
    auth.noteReadyBody(QJsonValue("not an object"));
    EXPECT_EQ(auth.webhookTokenCapability(), false);

    auth.latchWebhookToken();
    // The same body lifted the requirement a few lines up. After the latch it no longer does, so
    // the latch outranks whatever the ready body reports.
    auth.noteReadyBody(QJsonObject{{"ready", true}});
    EXPECT_TRUE(auth.webhookTokenRequired()); // a valid token once seen stays required

    auth.activate(CoachLaunchAuth::generate(std::nullopt), WebhookTokenPolicy::compatOlderCoach);
    EXPECT_FALSE(auth.webhookTokenRequired()); // a new launch starts afresh
    EXPECT_FALSE(auth.webhookTokenCapability());
}

TEST_F(CoachLocalAuthTest, TheControlTokenGoesOnlyToThisMachine)
{
    auth.activate(CoachLaunchAuth::generate(std::nullopt), WebhookTokenPolicy::requiredFromStart);
    const QString token = auth.launchAuth()->controlToken();
    // A loopback host counts in any letter case and as bracketed IPv6. The second list shows that
    // an address on the local network is already too far.
    for (const char *url : {"http://127.0.0.1:39144/ready", "http://LOCALHOST:39144/ready", "http://[::1]:39144/ready"})
        EXPECT_EQ(auth.controlTokenFor(QUrl(url)), token) << url;
    for (const char *url : {"http://192.168.1.5:39144/ready", "http://example.com:39144/ready"})
        EXPECT_EQ(auth.controlTokenFor(QUrl(url)), std::nullopt) << url;
}

TEST_F(CoachLocalAuthTest, WithoutALaunchOnlyATokenPublishedForThatPortIsUsed)
{
    struct Row {
        const char *name;
        std::optional<QByteArray> file;
        std::optional<QString> token;
    };
    // The port must be a JSON number equal to the port in the URL: 39145 and the text "39144" both
    // fail. The 5000 padding bytes make an otherwise valid file too large to be accepted.
    const Row rows[] = {
        {"published for the port", R"({"token": "published-token", "port": 39144})", "published-token"},
        {"published for another port", R"({"token": "published-token", "port": 39145})", std::nullopt},
        {"port as text", R"({"token": "published-token", "port": "39144"})", std::nullopt},
        {"no port", R"({"token": "published-token"})", std::nullopt},
        {"empty token", R"({"token": "", "port": 39144})", std::nullopt},
        {"not an object", R"(["published-token"])", std::nullopt},
        {"not JSON", "token=published-token", std::nullopt},
        {"oversized", QByteArray(R"({"token": "published-token", "port": 39144, "pad": ")") + QByteArray(5000, 'x') + "\"}",
         std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Rows share one path. Without the removal, the "missing" row would meet the oversized
        // file of the row before and pass for the wrong reason.
        QFile::remove(runtime.filePath("coach_control.json"));
        if (row.file)
            runtime.write("coach_control.json", *row.file);
        EXPECT_EQ(auth.controlTokenFor(QUrl("http://127.0.0.1:39144/ready")), row.token);
    }
}

TEST(ConstantTimeEqualsTest, MatchesOnlyEqualNonEmptyTexts)
{
    struct Row {
        QString given, expected;
        bool equal;
    };
    // Two empty texts do not match, so a token that was never set cannot be met by sending none.
    // The differing lengths are tried both ways round, since a comparison that runs over only one
    // side's length would accept a prefix.
    const Row rows[] = {
        {"", "", false},
        {"token", "token", true},
        {"token", "token!", false},
        {"token!", "token", false},
        {"token", "tokem", false},
        {"", "token", false},
        {"ünï", "ünï", true},
    };
    for (const Row &row : rows)
        EXPECT_EQ(constantTimeEquals(row.given, row.expected), row.equal)
            << qPrintable(row.given) << " / " << qPrintable(row.expected);
}

TEST(VoiceWarmupProgressTest, ReadsOnlyWellFormedReports)
{
    struct Row {
        const char *json;
        std::optional<QString> read; // text form
        bool active = false;
    };
    // done is capped at total, so 7 of 5 reads as 5/5 and is no longer active. Active needs the
    // loading state and work left: ready at 1/10 is inactive. Negative or fractional counts and a
    // missing or non-text state reject the whole report.
    const Row rows[] = {
        {R"({"state": "loading", "done": 3, "total": 10})", "VoiceWarmupProgress(loading, 3/10)", true},
        {R"({"state": "loading", "done": 7, "total": 5})", "VoiceWarmupProgress(loading, 5/5)", false},
        {R"({"state": "ready", "done": 1, "total": 10})", "VoiceWarmupProgress(ready, 1/10)", false},
        {R"({"state": "waiting", "done": 0, "total": 0})", "VoiceWarmupProgress(waiting, 0/0)", false},
        {R"({"state": "loading", "done": 1, "total": -1})", std::nullopt},
        {R"({"state": "loading", "done": -1, "total": 4})", std::nullopt},
        {R"({"state": "loading", "done": 1.5, "total": 4})", std::nullopt},
        {R"({"done": 1, "total": 4})", std::nullopt},
        {R"({"state": 3, "done": 1, "total": 4})", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        const auto progress = VoiceWarmupProgress::fromJson(QJsonDocument::fromJson(row.json).object());
        // Has to be an ASSERT: the block below dereferences row.read on the strength of progress
        // alone.
        ASSERT_EQ(progress.has_value(), row.read.has_value());
        if (progress) {
            EXPECT_EQ(progress->toString(), *row.read);
            EXPECT_EQ(progress->isActive(), row.active);
        }
    }
    EXPECT_FALSE(VoiceWarmupProgress::fromJson(QJsonValue("loading")));
    const VoiceWarmupProgress progress("synthesising", 2, 9);
    EXPECT_EQ(progress.label(), "Preparing voice lines 2/9");
    EXPECT_EQ(progress.tooltip(), "Coach connected. Preparing voice lines in the background (2 of 9). Coaching works "
                                  "now; any line that is not ready yet is prepared when it is needed.");
}

TEST(ClearPlayerBackoffTest, FollowsRetryAfterWithinItsBounds)
{
    struct Row {
        std::optional<QByteArray> header;
        qint64 ms;
    };
    // Seconds become milliseconds held between 250 and 3000: 0.1 gives 100 and is raised to 250,
    // 10 gives 10000 and is cut to 3000, and 1.2345 rounds to 1235. Values that are no usable
    // number of seconds, among them -2, inf and the HTTP date form, get the default of 1000
    // instead of a bound.
    const Row rows[] = {
        {"0.1", 250}, {"10", 3000}, {"soon", 1000}, {std::nullopt, 1000}, {" 1.2345 ", 1235},
        {"-2", 1000},  {"inf", 1000}, {"nan", 1000}, {"Wed, 21 Oct 2026 07:28:00 GMT", 1000},
    };
    for (const Row &row : rows)
        EXPECT_EQ(clearPlayerBackoff(row.header).count(), row.ms) << row.header.value_or("(none)").constData();
}

} // namespace
