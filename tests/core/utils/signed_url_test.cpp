#include "core/utils/signed_url.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

QString signedUrl(const QDateTime &signedAt, const QString &expires)
{
    return QStringLiteral("https://storage.example.test/lessons/a.html?X-Goog-Algorithm=GOOG4-RSA-SHA256"
                          "&X-Goog-Date=%1&X-Goog-Expires=%2&X-Goog-Signature=abc")
        .arg(signedAt.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")), expires);
}

} // namespace

TEST(SignedUrl, ReadsTheExpiry)
{
    struct Case {
        QString url;
        std::optional<QDateTime> expected;
    };
    const QDateTime utc(QDate(2026, 3, 5), QTime(10, 0, 0), Qt::UTC);
    const Case cases[] = {
        {"https://x.test/a?X-Goog-Date=20260305T100000Z&X-Goog-Expires=600", utc.addSecs(600)},
        {"https://x.test/a?X-Goog-Expires=600&X-Goog-Date=20261231T235959Z", QDateTime(QDate(2027, 1, 1), QTime(0, 9, 59), Qt::UTC)},
        {"https://x.test/a?X-Goog-Date=20260305T100000Z", std::nullopt},
        {"https://x.test/a?X-Goog-Expires=600", std::nullopt},
        {"https://x.test/a?X-Goog-Date=20260305T100000Z&X-Goog-Expires=0", std::nullopt},
        {"https://x.test/a?X-Goog-Date=20260305T100000Z&X-Goog-Expires=-5", std::nullopt},
        {"https://x.test/a?X-Goog-Date=20260305T100000Z&X-Goog-Expires=1.5", std::nullopt},
        {"https://x.test/a?X-Goog-Date=2026-03-05T10:00:00Z&X-Goog-Expires=600", std::nullopt},
        {"https://x.test/a?X-Goog-Date=20261305T100000Z&X-Goog-Expires=600", std::nullopt}, // month 13
        {"https://x.test/a?x-goog-date=20260305T100000Z&x-goog-expires=600", std::nullopt},
        {"http://[::1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(signedUrlExpiry(c.url), c.expected) << c.url.toStdString();
}

TEST(SignedUrl, IsUsableOnlyWithMoreThanFiveMinutesLeft)
{
    ManualClock clock;
    ScopedClockOverride clockOverride(clock);
    const QDateTime now = clock.wallNow().toUTC();

    EXPECT_FALSE(signedUrlIsUsable(signedUrl(now, "299")));
    EXPECT_FALSE(signedUrlIsUsable(signedUrl(now, "300")));
    EXPECT_TRUE(signedUrlIsUsable(signedUrl(now, "301")));
    EXPECT_FALSE(signedUrlIsUsable(signedUrl(now.addSecs(-3600), "3000"))); // long expired
    EXPECT_TRUE(signedUrlIsUsable("https://x.test/a?X-Goog-Expires=600"));  // no date: cannot tell
    EXPECT_TRUE(signedUrlIsUsable("https://x.test/lesson.html"));
    EXPECT_FALSE(signedUrlIsUsable(""));

    clock.advance(std::chrono::seconds(2));
    EXPECT_FALSE(signedUrlIsUsable(signedUrl(now, "301"))); // the clock moved on
}
