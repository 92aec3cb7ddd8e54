/*
 * Checks how a webhook body's match id becomes text, by parsing each sample as real JSON and
 * comparing the result.
 */
#include "core/services/coach/webhook/webhook_events.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

TEST(WebhookMatchIdText, IntegersAreWholeNumbersAndTheRestKeepTheirJsonForm)
{
    struct Row {
        const char *json; // the body's "match_id"
        const char *text;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it shows that integers stay
    // exact. The value 2^63 is one past the 64-bit limit and comes out as a double with 17
    // significant digits.
    const Row rows[] = {
        {"7001", "7001"},
        {"\"7001\"", "7001"},
        {"-3", "-3"},
        {"7001.5", "7001.5"},
        {"9007199254740993", "9007199254740993"},
        {"-9223372036854775808", "-9223372036854775808"},
        // Past what a 64-bit integer holds: not a whole-number id.
        {"9223372036854775808", "9.2233720368547758e+18"},
        {"1e300", "1.0000000000000001e+300"},
        {"-9223372036854777856", "-9.2233720368547779e+18"},
        {"true", "true"},
        {"[1]", "[1]"},
        {"null", ""},
    };
    for (const Row &row : rows) {
        const QByteArray body = QByteArray(R"({"match_id": )") + row.json + "}";
        const QJsonValue value = QJsonDocument::fromJson(body).object().value("match_id");
        EXPECT_EQ(webhookMatchIdText(value), QString::fromUtf8(row.text)) << row.json;
    }
}

} // namespace
