#include "core/utils/relative_time.h"

#include <gtest/gtest.h>

namespace kestrevan {
namespace {

TEST(RelativeTime, AgeTable)
{
    const QDateTime now(QDate(2026, 3, 20), QTime(15, 0, 0));
    struct Case {
        qint64 secondsAgo;
        QString text;
    };
    const Case cases[] = {
        {0, "Just now"},
        {59, "Just now"},
        {60, "1m ago"},
        {59 * 60 + 59, "59m ago"},
        {3600, "1h ago"},
        {23 * 3600 + 3599, "23h ago"},
        {24 * 3600, "Yesterday"},
        {30 * 3600, "Yesterday"},
        {47 * 3600 + 3599, "Yesterday"},
        {50 * 3600, "2d ago"},
        {6 * 86400 + 86399, "6d ago"},
        {7 * 86400, "Mar 13, 2026"},
        {400 * 86400, "Feb 13, 2025"},
        {-1, "Mar 20, 3:00 PM"},
        {-86400 - 3600 * 3 - 60 * 7, "Mar 21, 6:07 PM"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatRelativeTime(now.addSecs(-c.secondsAgo), now), c.text) << c.secondsAgo;
    EXPECT_EQ(formatRelativeTime(std::nullopt, now), "Never");
}

TEST(RelativeTime, IsoTexts)
{
    const QDateTime now = QDateTime(QDate(2026, 3, 20), QTime(15, 0, 0), Qt::UTC).toLocalTime();
    EXPECT_EQ(formatIsoRelativeTime(std::nullopt, now), "Never");
    EXPECT_EQ(formatIsoRelativeTime(QString(""), now), "Never");
    EXPECT_EQ(formatIsoRelativeTime(QString("garbage"), now), "garbage");
    EXPECT_EQ(formatIsoRelativeTime(QString("2026-03-20T14:55:00Z"), now), "5m ago");
    EXPECT_EQ(formatIsoRelativeTime(QString("2026-03-19T09:00:00.123+00:00"), now), "Yesterday");
    EXPECT_EQ(formatIsoRelativeTime(QString("2026-03-18T13:00:00Z"), now), "2d ago");
}

} // namespace
} // namespace kestrevan
