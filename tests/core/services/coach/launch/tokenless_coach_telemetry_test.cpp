/*
 * Checks how the installed coach's version decides whether it must send the webhook token, and
 * what is reported at launch because of that. The version text is reduced to three numeric parts
 * and compared with 1.8.3, which gives a policy; onLaunch then turns the policy into a tag, and
 * for an older coach also into a warning line and an event. The fixture collects these through
 * three hooks. The warning is given once per telemetry object, so repeat launches must go to the
 * same one.
 */
#include "core/services/coach/launch/tokenless_coach_telemetry.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestrevan;

namespace {

// Blanks around the text and anything after the third number are dropped, so " 1.10.0-beta" gives
// 1.10.0. A leading "v" or a missing third part gives no core, and the policy is then "version
// unknown", not "older". The limit is inclusive: 1.8.3 requires the token, 1.8.2 does not.
TEST(WebhookTokenPolicy, FollowsTheVersionCoreOfTheInstalledCoach)
{
    struct Case {
        std::optional<QString> version;
        std::optional<QString> core;
        WebhookTokenPolicy policy;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, WebhookTokenPolicy::compatVersionUnknown},
        {"", std::nullopt, WebhookTokenPolicy::compatVersionUnknown},
        {"v1.8.3", std::nullopt, WebhookTokenPolicy::compatVersionUnknown},
        {"1.8", std::nullopt, WebhookTokenPolicy::compatVersionUnknown},
        {"1.8.3+45", "1.8.3", WebhookTokenPolicy::requiredFromStart},
        {" 1.10.0-beta", "1.10.0", WebhookTokenPolicy::requiredFromStart},
        {"1.8.2", "1.8.2", WebhookTokenPolicy::compatOlderCoach},
        // Numeric per part: 1.8.10 is newer than 1.8.3.
        {"1.8.10", "1.8.10", WebhookTokenPolicy::requiredFromStart},
        {"0.9.99\n", "0.9.99", WebhookTokenPolicy::compatOlderCoach},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version.value_or("(none)").toStdString());
        EXPECT_EQ(coachVersionCore(c.version), c.core);
        EXPECT_EQ(webhookTokenPolicyForCoachVersion(c.version), c.policy);
    }
}

class TokenlessCoachTelemetryTest : public ::testing::Test {
protected:
    struct Event {
        QString name;
        QVariantMap parameters;
    };

    // The hooks write through `this` to members declared below, so they must not be called before
    // the fixture is fully built.
    TokenlessCoachTelemetry telemetry{{
        [this](const QString &name, const QVariantMap &parameters) { events.push_back({name, parameters}); },
        [this](const QString &key, const QString &value) { tags << key + "=" + value; },
        [this](const QString &line) { logged << line; },
    }};
    std::vector<Event> events;
    QStringList tags;
    QStringList logged;
};

// The second launch adds a second tag but no second line or event. The build part is cut from what
// is reported, so 1.7.0+12 appears as 1.7.0.
TEST_F(TokenlessCoachTelemetryTest, WarnsOncePerProcessButTagsEveryLaunch)
{
    telemetry.onLaunch(WebhookTokenPolicy::compatOlderCoach, QStringLiteral("1.7.0+12"));
    telemetry.onLaunch(WebhookTokenPolicy::compatOlderCoach, QStringLiteral("1.7.0+12"));

    EXPECT_EQ(tags, (QStringList{"coach_webhook_auth=tokenless_older_coach", "coach_webhook_auth=tokenless_older_coach"}));
    EXPECT_EQ(logged, QStringList{"[Webhook] WARNING: coach 1.7.0 predates the webhook token (needs 1.8.3); tokenless "
                                  "webhooks are accepted until it advertises \"webhook_token\"."});
    // Stops the test if the count is wrong, since the lines below index the first event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "coach_webhook_tokenless");
    EXPECT_EQ(events[0].parameters, (QVariantMap{{"coach_version", "1.7.0"},
                                                 {"reason", "tokenless_older_coach"},
                                                 {"min_token_coach_version", "1.8.3"}}));
}

TEST_F(TokenlessCoachTelemetryTest, CoachesThatMustSendTheTokenAreOnlyTagged)
{
    // An unversioned coach must send the token too: no warning that it may post without one.
    telemetry.onLaunch(WebhookTokenPolicy::requiredFromStart, QStringLiteral("1.9.0"));
    // This launch has no version to report, so the tag alone tells it apart from a coach known to
    // be new enough.
    telemetry.onLaunch(WebhookTokenPolicy::compatVersionUnknown, std::nullopt);
    EXPECT_EQ(tags, (QStringList{"coach_webhook_auth=token_required", "coach_webhook_auth=tokenless_version_unknown"}));
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_TRUE(events.empty());
}

// A failure in reporting must not keep the coach from starting, so exceptions from the hooks may
// not leave onLaunch.
TEST_F(TokenlessCoachTelemetryTest, FailingHooksDoNotStopTheLaunch)
{
    // A separate object, with event and tag hooks that throw and a log hook that works.
    TokenlessCoachTelemetry failing{{
        [](const QString &, const QVariantMap &) { throw std::runtime_error("analytics down"); },
        [](const QString &, const QString &) { throw std::runtime_error("no scope"); },
        [this](const QString &line) { logged << line; },
    }};
    EXPECT_NO_THROW(failing.onLaunch(WebhookTokenPolicy::compatOlderCoach, QStringLiteral("1.0.0")));
    // The warning still arrives, so one failing hook does not cancel the others.
    EXPECT_EQ(logged.size(), 1);
}

} // namespace
