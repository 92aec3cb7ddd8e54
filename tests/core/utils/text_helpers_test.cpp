#include "core/utils/date_formatter.h"
#include "core/utils/metric_names.h"
#include "core/utils/string_extensions.h"
#include "scoped_time_zone.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

using namespace kestrevan;

using kestrevan::test::ScopedTimeZone;

TEST(DateFormatter, FormatsUnixSecondsInLocalTime)
{
    ScopedTimeZone zone("UTC0");
    const qint64 afternoon = 1772723220; // 2026-03-05 15:07:00 UTC
    EXPECT_EQ(DateFormatter::formatUnixTime(afternoon), "03:07 PM");
    EXPECT_EQ(DateFormatter::formatUnixTime(afternoon - 15 * 3600), "12:07 AM");
    EXPECT_EQ(DateFormatter::formatUnixDate(afternoon), "5 Mar 2026");
    EXPECT_EQ(DateFormatter::formatUnixToDayMonthNameYear(afternoon), "5 Mar 2026");
}

TEST(DateFormatter, UsesTheLocalZoneNotUtc)
{
    ScopedTimeZone zone("JST-9"); // POSIX form: UTC+9, needs no zone files
    EXPECT_EQ(DateFormatter::formatUnixTime(1772723220), "12:07 AM");
    EXPECT_EQ(DateFormatter::formatUnixDate(1772723220), "6 Mar 2026");
}

TEST(DateFormatter, FormatsDurationTexts)
{
    const std::pair<QString, QString> cases[] = {
        {"0:00", "0s"},   {"0:45", "45s"},    {"3:00", "3m"}, {"3:05", "3m 5s"}, {"05:07", "5m 7s"},
        {"1:02:03", "1m 2s"}, {"abc", "abc"}, {"a:b", "a:b"}, {"", ""},          {"7:", "7:"},
    };
    for (const auto &[input, output] : cases)
        EXPECT_EQ(DateFormatter::formatDurationString(input), output) << input.toStdString();
}

TEST(DateFormatter, ParsesIsoDateTimesAsServersWriteThem)
{
    ScopedTimeZone zone("JST-9");
    const QDateTime utcMidnight(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
    const std::pair<QString, std::optional<QDateTime>> cases[] = {
        {"2026-03-01T00:00:00Z", utcMidnight},
        {"2026-03-01T00:00:00.250Z", utcMidnight.addMSecs(250)},
        {"2026-03-01T00:00:00.123456+00:00", utcMidnight.addMSecs(123)}, // microseconds, as Python writes
        {"2026-03-01T02:00:00+02:00", utcMidnight},
        {"2026-03-01 00:00:00Z", utcMidnight},
        {"2026-03-01T09:00:00", utcMidnight}, // no offset: local time
        {"2026-03-01", QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::LocalTime)},
        {"yesterday", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        const auto parsed = parseIsoDateTime(text);
        EXPECT_EQ(parsed.has_value(), expected.has_value()) << text.toStdString();
        if (parsed && expected) {
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), expected->toMSecsSinceEpoch()) << text.toStdString();
        }
    }
    EXPECT_EQ(isoDateTimeText(QDateTime(QDate(2026, 1, 2), QTime(12, 4, 5), Qt::LocalTime)), "2026-01-02T03:04:05.000Z");
}

TEST(StringExtensions, CapitalisesTextsAndWords)
{
    EXPECT_EQ(StringExtensions::capitalize(""), "");
    EXPECT_EQ(StringExtensions::capitalize("mid"), "Mid");
    EXPECT_EQ(StringExtensions::capitalize("mID lane"), "MID lane");
    EXPECT_EQ(StringExtensions::capitalizeWords(""), "");
    EXPECT_EQ(StringExtensions::capitalizeWords("soft  support"), "Soft  Support");
    EXPECT_EQ(StringExtensions::capitalizeWords(" hard support "), " Hard Support ");
}

TEST(MetricNames, HumanisesIdentifiersInsideSentences)
{
    const std::pair<QString, QString> cases[] = {
        {"net_worth_at_10 dropped", "Net worth @10 dropped"},
        {"Your net_worth_at_10 dropped", "Your net worth @10 dropped"},
        {"Improve gpm_efficiency", "Improve GPM efficiency"},
        {"Focus: net_worth", "Focus: Net worth"},
        {"Pace. stacks_0_10", "Pace. Stacks 0\u201310 min"},
        {"no identifiers here", "no identifiers here"},
        {"Raise avg_gpm and kill_participation!", "Raise avg GPM and kill participation!"},
        {"Keep Net_Worth up", "Keep Net_Worth up"}, // not lower case: not an identifier
        {"Why? last_hits matter", "Why? Last hits matter"},
    };
    for (const auto &[input, output] : cases)
        EXPECT_EQ(humaniseMetricIdentifiers(input), output) << input.toStdString();
}

TEST(MetricNames, GeneratesDisplayNames)
{
    const std::pair<QString, QString> cases[] = {
        {"kill_score", "Kill"},
        {"avg_gpm", "Avg GPM"},
        {"bkb_timing", "BKB timing"},
        {"gold_lead_10_20", "Gold lead 10\u201320 min"},
        {"score", "Score"},
        {"  Hero_Healing ", "Hero healing"},
        {"", ""},
        {"lh_0_10_score", "LH 0 10"}, // the range must end the text
        {"tower_dmg_10_", "Tower dmg 10"},
        {"damage_1_2", "Damage 1\u20132 min"},
    };
    for (const auto &[input, output] : cases)
        EXPECT_EQ(humaniseIdentifier(input), output) << input.toStdString();

    EXPECT_EQ(metricDisplayName("building_damage_10_30"), "Building damage (10-30 min)");
    EXPECT_EQ(metricDisplayName("gold_lead_10_20"), "Gold lead 10\u201320 min");
}
