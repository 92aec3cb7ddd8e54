#include "core/utils/version_helpers.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace kestrevan;

TEST(VersionHelpers, ParsesCoachVersions)
{
    struct Case {
        QString text;
        std::optional<QString> expected; // text form of the parsed version
    };
    const Case cases[] = {
        {"1.2.3", "1.2.3+0"},
        {"1.2.3+45", "1.2.3+45"},
        {"01.002.3", "1.2.3+0"},
        {"1.2.3+99999999999999999999", "1.2.3+0"}, // a build beyond 64 bits reads as 0
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"1.2.3 ", std::nullopt},
        {"1.2.3\n", std::nullopt}, // a final line feed is white space too
        {"1.2.3+45\n", std::nullopt},
        {"1.2.3\r\n", std::nullopt},
        {"\n1.2.3", std::nullopt},
        {"1.2.3\t", std::nullopt},
        {"v1.2.3", std::nullopt},
        {"1.2.3-beta", std::nullopt},
        {"1.2.3+", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999.0.0", std::nullopt},
        {"\u0661.2.3", std::nullopt}, // only ASCII digits
    };
    for (const Case &c : cases) {
        const auto parsed = parseCoachVersion(c.text);
        EXPECT_EQ(parsed ? std::optional<QString>(parsed->toString()) : std::nullopt, c.expected) << c.text.toStdString();
    }
}

TEST(VersionHelpers, ComparesByMajorMinorPatchThenBuild)
{
    struct Case {
        QString a;
        QString b;
        int sign;
    };
    const Case cases[] = {
        {"1.2.10", "1.2.9", 1},   {"1.10.0", "1.9.9", 1},   {"1.7.0", "1.7.0+0", 0},
        {"1.7.0+3", "1.7.0", 1},  {"2.3.0", "2.3.0+41", -1}, {"abc", "0.0.0", 0},
        {"0.0.1", "junk", 1},     {"9223372036854775807.0.0", "0.0.0", 1},
    };
    for (const Case &c : cases) {
        const int result = compareCoachVersions(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a.toStdString() << " vs " << c.b.toStdString();
    }
}

TEST(VersionHelpers, VersionsAreValuesUsableAsHashKeys)
{
    const auto a = parseCoachVersion("1.7.0");
    const auto b = parseCoachVersion("1.7.0+0");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_NE(*a, *parseCoachVersion("1.7.0+1"));
    QSet<CoachVersion> set{*a, *b, *parseCoachVersion("1.7.1")};
    EXPECT_EQ(set.size(), 2);
}

TEST(VersionHelpers, FormatsTheAppVersion)
{
    EXPECT_EQ(formatAppVersion("1.4.2", "17"), "1.4.2+17");
    EXPECT_EQ(formatAppVersion("1.4.2", ""), "1.4.2");
}
