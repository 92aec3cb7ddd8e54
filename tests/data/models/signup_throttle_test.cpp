/*
 * Checks how a throttled sign-up response becomes a time to try again, from its Retry-After header
 * or its JSON body. Header and body are parsed apart against one fixed instant, so dates turn into
 * exact waits; the last test sets the fields by hand and checks which of them retryAt follows.
 */
#include "data/models/signup_throttle.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using std::chrono::seconds;

namespace {

const QDateTime kThrottleNow(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

TEST(SignupThrottle, RetryAfterHeader)
{
    struct Row {
        std::optional<QString> header;
        std::optional<seconds> expected;
    };
    // An HTTP date gives its distance from kThrottleNow: 12:10:00 less 12:00:00 is 600 seconds.
    // Zero is a valid wait, while a date one second in the past gives none.
    const std::vector<Row> rows = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("  "), std::nullopt},
        {QStringLiteral(" 120 "), seconds(120)},
        {QStringLiteral("0"), seconds(0)},
        {QStringLiteral("-5"), std::nullopt},
        {QStringLiteral("1.5"), std::nullopt},
        {QStringLiteral("soon"), std::nullopt},
        {QStringLiteral("Thu, 01 Jan 2026 12:10:00 GMT"), seconds(600)},    // IMF-fixdate
        {QStringLiteral("Thursday, 01-Jan-26 12:00:30 GMT"), seconds(30)},  // RFC 850
        {QStringLiteral("Thu Jan  1 13:00:00 2026"), seconds(3600)},        // asctime
        {QStringLiteral("Thu, 01 Jan 2026 11:59:59 GMT"), std::nullopt},    // in the past
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.header.value_or("<none>").toStdString());
        EXPECT_EQ(SignupThrottle::parse({}, row.header, kThrottleNow).retryAfter, row.expected);
    }
}

TEST(SignupThrottle, BodyKeys)
{
    const auto parse = [](const QByteArray &body) { return SignupThrottle::parse(body, std::nullopt, kThrottleNow); };
    const SignupThrottle full = parse(R"(  {"resets_at":"2026-01-02T00:30:00+02:00","scope":"daily"})");
    // Half past midnight at +02:00 is 22:30 UTC on the day before, so the offset must be applied,
    // not dropped.
    EXPECT_EQ(full.resetsAt, QDateTime(QDate(2026, 1, 1), QTime(22, 30), Qt::UTC));
    EXPECT_EQ(full.scope, QStringLiteral("daily"));
    EXPECT_EQ(parse(R"({"resets_at":"2026-01-02T00:30:00Z","scope":""})").scope, std::nullopt);
    EXPECT_EQ(parse(R"({"resets_at":"tomorrow","scope":7})").resetsAt, std::nullopt);
    // Truncated JSON, an array and plain text must leave the fields unset.
    EXPECT_EQ(parse(R"({"resets_at":)").resetsAt, std::nullopt);
    EXPECT_EQ(parse(R"(["resets_at"])").resetsAt, std::nullopt);
    EXPECT_EQ(parse("quota exceeded").scope, std::nullopt);
}

TEST(SignupThrottle, RetryAtPrefersTheResetTime)
{
    SignupThrottle throttle;
    EXPECT_EQ(throttle.retryAt(kThrottleNow), std::nullopt);
    throttle.retryAfter = seconds(120);
    EXPECT_EQ(throttle.retryAt(kThrottleNow), kThrottleNow.addSecs(120));
    throttle.resetsAt = kThrottleNow.addDays(1);
    EXPECT_EQ(throttle.retryAt(kThrottleNow), kThrottleNow.addDays(1));
}

} // namespace
