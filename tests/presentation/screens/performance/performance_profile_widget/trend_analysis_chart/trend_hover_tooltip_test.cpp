/*
 * Checks the trend tooltip in its two stages. TrendHoverFields::of turns a row, the chosen metric
 * and an optional analysis status into display texts, and TrendAnalysisHoverTooltip gives those
 * texts colours and boxes for a given width. Dates are formatted in local time, so tests that
 * depend on them pin the time zone first.
 */
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_hover_tooltip.h"

#include "core/theme/trend_analysis_styles.h"
#include "scoped_time_zone.h"

#include <QJsonValue>

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

using namespace kestrevan;
using kestrevan::test::ScopedTimeZone;

namespace {

// The score and the result vary between cases. The fixed start time is 5 March 2026, 15:07 UTC.
TrendRow tooltipRow(QJsonValue score, QString result = QStringLiteral("won"))
{
    return {{"match_id", "8100"},  {"kestrevan_score", score}, {"gpm", 512},
            {"xpm", 640.5},        {"start_time", 1772723220}, {"isKestrevna", true},
            {"result", result}};
}

// An empty won stands for an analysis that carries no result, which differs from having no status
// at all.
PgaTrendStatus status(bool pendingOrFailed, std::optional<bool> won)
{
    return {.pendingOrFailed = pendingOrFailed, .won = won};
}

} // namespace

TEST(TrendHoverFields, StatusValueAndLabelByRowAndAnalysis)
{
    ScopedTimeZone zone("UTC0");
    const QString score = QStringLiteral("Kestrevan Score");
    // The cases fix the order of precedence. A null score means Failed, whatever metric is shown
    // and even if the analysis says won; then comes pending, then the analysis result, and last
    // the row's own result, compared without regard to case. An empty result reads as a loss.
    const struct {
        const char *name;
        TrendRow row;
        QString metric;
        std::optional<PgaTrendStatus> status;
        QString value;
        QString label;
        QString statusText;
        bool failed;
    } cases[] = {
        {"null score", tooltipRow(QJsonValue::Null), score, status(false, true), "0.0", "score", "Failed", true},
        {"null score on GPM", tooltipRow(QJsonValue::Null), "GPM", status(false, true), "512.0", "GPM", "Failed", true},
        {"pending", tooltipRow(7.25), score, status(true, true), "7.25", "score", "Pending", false},
        {"won by the analysis", tooltipRow(7.25, "lost"), score, status(false, true), "7.25", "score", "Win", false},
        {"lost by the analysis", tooltipRow(7.25, "won"), score, status(false, false), "7.25", "score", "Loss", false},
        {"no result in the analysis", tooltipRow(7.25, "won"), score, status(false, std::nullopt), "7.25", "score",
         "Win", false},
        {"no record, WON", tooltipRow(6, "WON"), "XPM", std::nullopt, "640.5", "XPM", "Win", false},
        {"no record, empty result", tooltipRow(6, ""), score, std::nullopt, "6.0", "score", "Loss", false},
    };
    for (const auto &c : cases) {
        const TrendHoverFields fields = TrendHoverFields::of(c.row, c.metric, c.status);
        // Values keep their decimals but show at least one: 7.25 stays as it is and 512 becomes
        // 512.0.
        EXPECT_EQ(fields.value, c.value) << c.name;
        EXPECT_EQ(fields.label, c.label) << c.name;
        EXPECT_EQ(fields.status, c.statusText) << c.name;
        EXPECT_EQ(fields.failed, c.failed) << c.name;
        EXPECT_EQ(fields.date, "5 Mar 2026") << c.name;
        EXPECT_EQ(fields.time, "03:07 PM") << c.name;
    }
}

TEST(TrendHoverFields, AMissingStartTimeShowsTheEpochInLocalTime)
{
    // POSIX zone strings count westwards, so JST-9 is nine hours ahead of UTC and the epoch falls
    // at 09:00.
    ScopedTimeZone zone("JST-9");
    for (const QJsonValue start : {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null), QJsonValue("soon")}) {
        TrendRow row = tooltipRow(5);
        // The undefined value stands for a row without the key, so the key is removed rather than
        // stored.
        if (start.isUndefined())
            row.remove("start_time");
        else
            row.insert("start_time", start);
        const TrendHoverFields fields = TrendHoverFields::of(row, "GPM", std::nullopt);
        EXPECT_EQ(fields.date, "1 Jan 1970");
        EXPECT_EQ(fields.time, "09:00 AM");
    }
    TrendRow real = tooltipRow(5);
    real.insert("start_time", 1772723220.9); // a real is read as its whole seconds
    // 15:07 UTC plus nine hours is 00:07 on the next day, and the twelve-hour clock writes that
    // hour as 12.
    EXPECT_EQ(TrendHoverFields::of(real, "GPM", std::nullopt).time, "12:07 AM");
}

TEST(TrendAnalysisHoverTooltip, StatusColours)
{
    const TrendHoverTooltipStyle &style = trendHoverTooltipStyle();
    const std::pair<QString, QRgb> cases[] = {
        {"Win", style.win},         {"WIN", style.win},         {"Loss", style.loss}, {"loss", style.loss},
        {"Pending", style.neutral}, {"Failed", style.neutral}, {"", style.neutral},
    };
    // Case does not matter for win and loss, and texts that are neither fall back to neutral.
    for (const auto &[text, color] : cases)
        EXPECT_EQ(TrendAnalysisHoverTooltip::statusColor(text), color) << text.toStdString();
    EXPECT_EQ(style.neutral, 0xFFFFFFFFu);
}

TEST(TrendAnalysisHoverTooltip, LaysOutTheFailedAndTheScoredCard)
{
    ScopedTimeZone zone("UTC0");
    const TrendAnalysisHoverTooltip failed(TrendHoverFields::of(tooltipRow(QJsonValue::Null), "GPM", std::nullopt));
    QStringList texts;
    for (const auto &line : failed.linesFor(194)) {
        texts.append(line.text);
        EXPECT_EQ(line.box.width(), 194) << "centred across the card";
    }
    EXPECT_EQ(texts, (QStringList{"5 Mar 2026", "03:07 PM", "Failed"})) << "no value or label";

    const TrendAnalysisHoverTooltip scored(
        TrendHoverFields::of(tooltipRow(7.25), "Kestrevan Score", status(false, true)));
    const auto lines = scored.linesFor(194);
    // The scored card lists the value column first, value then label, and the date column after
    // it, ending with the status.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0].text, "7.25");
    EXPECT_EQ(lines[1].text, "score");
    EXPECT_EQ(lines[4].text, "Win");
    EXPECT_EQ(lines[4].style.color, trendHoverTooltipStyle().win);
    EXPECT_LT(lines[0].box.right(), lines[2].box.left()) << "the value column is left of the date column";
    EXPECT_EQ(lines[0].box.top(), lines[2].box.top()) << "top-aligned";
    EXPECT_GT(scored.heightForWidth(194), 0);

    // Squeezed: every text keeps to one line inside the card, its type shrunk.
    const auto narrow = scored.linesFor(60);
    // The small margin above 60 absorbs floating-point error in the scaled widths.
    for (const auto &line : narrow)
        EXPECT_LE(line.box.right(), 60.001) << line.text.toStdString();
    EXPECT_LT(*narrow[0].style.size, *lines[0].style.size);
}
