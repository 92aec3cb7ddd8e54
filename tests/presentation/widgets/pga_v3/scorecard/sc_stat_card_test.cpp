/*
 * Checks the stat card, which sets a value against a benchmark with a filled track, a mark at the
 * middle and a signed difference. Cards are built from stat(), laid out at a fixed width, then
 * compared with pixel sums and with each other. The fill, the difference and the number texts
 * follow from the value and the benchmark, while the colours follow from the tone passed in.
 */
#include "presentation/widgets/pga_v3/scorecard/sc_stat_card.h"

#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/scorecard/sc_headings.h"

#include "../pga_v3_test_fixture.h"

#include <QFontMetricsF>

using namespace kestrevan;

namespace {

class ScStatCardTest : public test::PgaV3KitTest {
protected:
    // The tone is worked out from the same numbers, so it fits the value and benchmark unless a
    // test overwrites it. An empty caption means the card gets no caption label.
    static ScStatCardInput stat(double value, double benchmark, bool higherIsBetter = true,
                                QString caption = {})
    {
        return {QStringLiteral("Kills"),
                value,
                benchmark,
                PgaV3Format::tone(value, benchmark, higherIsBetter),
                higherIsBetter,
                std::nullopt,
                std::move(caption)};
    }
};

} // namespace

// The fill against the benchmark at the middle mark, and the signed difference beside it.
TEST_F(ScStatCardTest, FillAndDeltaAgainstTheBenchmark)
{
    const struct {
        const char *name;
        double value, benchmark;
        // With false the fill is turned over, so 0 against 5 fills the whole track. The difference
        // is not turned over and stays -5.
        bool higherIsBetter;
        // The track spans twice the benchmark when higher is better, so 9 against 6 fills 9 / 12 =
        // 0.75. A benchmark of 0 or less gives no such span and the fill is 0, yet the difference
        // is still shown: 4 - (-2) is "+6".
        double fill;
        const char *delta;
    } rows[] = {
        {"equal: half, up to the mark", 6, 6, true, 0.5, "0"},
        {"above", 9, 6, true, 0.75, "+3"},
        {"benchmark 0", 4, 0, true, 0, "+4"},
        {"benchmark below 0", 4, -2, true, 0, "+6"},
        {"negative value", -1, 5, true, 0, "-6"},
        {"lower is better, 0 against 5", 0, 5, false, 1, "-5"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ScStatCard card(stat(r.value, r.benchmark, r.higherIsBetter));
        layOut(card, 300);
        EXPECT_DOUBLE_EQ(card.fillFraction(), r.fill);
        EXPECT_EQ(card.deltaText(), QString::fromUtf8(r.delta));
        EXPECT_EQ(card.deltaLabel()->text(), QString::fromUtf8(r.delta));
        const QRectF track = card.trackRect();
        EXPECT_EQ(track.height(), 6);
        EXPECT_EQ(track.left(), 14);
        // isVisibleTo() asks whether the fill would show if the card did, so the answer does not
        // depend on the card being on screen.
        EXPECT_EQ(card.fill()->isVisibleTo(&card), r.fill > 0) << "an empty fill draws nothing";
        if (r.fill > 0)
            EXPECT_NEAR(card.fill()->width(), track.width() * r.fill, 0.5);
        // The mark stands at the middle of the track; the delta 8 px after it.
        EXPECT_NEAR(card.mark()->geometry().center().x() + 0.5, track.center().x(), 0.5);
        // The track is a QRectF, whose right() is left plus width, so it needs no + 1. The label's
        // integer geometry on the next line does.
        EXPECT_NEAR(card.deltaLabel()->x(), track.right() + 8, 0.5);
        EXPECT_EQ(card.deltaLabel()->geometry().right() + 1, 300 - 14);
    }
    // Equal: the fill ends where the mark's middle is.
    ScStatCard equal(stat(6, 6));
    layOut(equal, 300);
    EXPECT_NEAR(equal.fill()->geometry().right() + 1, equal.trackRect().center().x(), 0.5);
}

TEST_F(ScStatCardTest, ValueTexts)
{
    // Whole numbers drop their decimals and others are rounded to two, without thousands
    // separators. Negative zero must read "0", not "-0".
    const struct {
        double value;
        const char *text;
    } rows[] = {{42.0, "42"},    {0.456, "0.46"},        {7, "7"}, {0, "0"}, {-0.0, "0"},
                {-3.5, "-3.50"}, {12345.678, "12345.68"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(ScStatCard::valueText(r.value), QString::fromUtf8(r.text));
    }
    // A whole value beside a fractional benchmark shows that both labels use the same number
    // format.
    ScStatCard card(stat(42.0, 0.456));
    EXPECT_EQ(card.valueLabel()->text(), QStringLiteral("42"));
    EXPECT_EQ(card.valueLabel()->objectName(), ScStatCard::kValueName);
    EXPECT_EQ(card.benchmarkLabel()->text(), QStringLiteral("vs 0.46"));
    EXPECT_EQ(card.header()->textWidget()->text(), QStringLiteral("KILLS"));
}

TEST_F(ScStatCardTest, ToneColoursTheFillAndTheDelta)
{
    const struct {
        PgaV3Tone tone;
        QRgb fill, delta;
    } rows[] = {
        {PgaV3Tone::up, 0xFF44D37A, 0xFF44D37A},
        {PgaV3Tone::down, 0xFFFF4D4D, 0xFFFF4D4D},
        {PgaV3Tone::flat, 0xFF8FA6C4, 0xFF7088A8},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(int(r.tone));
        ScStatCardInput input = stat(5, 5);
        // The tone is set against equal numbers on purpose: the colours must come from the input's
        // tone and not be worked out again from 5 and 5. A flat tone is the one case where fill
        // and difference have different colours.
        input.tone = r.tone;
        ScStatCard card(input);
        EXPECT_EQ(card.fill()->color(), r.fill);
        EXPECT_EQ(card.fill()->objectName(), ScStatCard::kFillName);
        EXPECT_EQ(card.deltaLabel()->style().color, r.delta);
        EXPECT_EQ(card.deltaLabel()->objectName(), ScStatCard::kDeltaName);
    }
}

TEST_F(ScStatCardTest, CaptionOnlyWhenGivenAndValueAndBenchmarkShareABaseline)
{
    ScStatCard bare(stat(3, 2));
    ScStatCard captioned(stat(3, 2, true, QStringLiteral("Enemy heroes you finished off")));
    layOut(bare, 260);
    layOut(captioned, 260);
    EXPECT_EQ(bare.captionLabel(), nullptr);
    ASSERT_NE(captioned.captionLabel(), nullptr);
    EXPECT_EQ(captioned.height(), bare.height() + 8 + captioned.captionLabel()->height());
    // The bare card ends with 14 px of padding. Without it the value row's part ends, and the
    // caption follows 8 px on.
    EXPECT_EQ(captioned.captionLabel()->y(), bare.height() - 14 + 8);

    // The header 14 px in; the value row 8 px under it; "vs" 8 px after the value.
    EXPECT_EQ(bare.header()->geometry().topLeft(), QPoint(14, 14));
    const DisplayText *value = bare.valueLabel();
    const DisplayText *vs = bare.benchmarkLabel();
    // Either text may start higher, depending on its font, so the smaller y is the top of the row.
    EXPECT_EQ(std::min(value->y(), vs->y()), bare.header()->geometry().bottom() + 1 + 8);
    EXPECT_EQ(vs->x(), value->geometry().right() + 1 + 8);
    // Assumes the font's ascent and descent are centred in the line box. For y 0, a box of 20,
    // ascent 12 and descent 4, that gives (20 - 16) / 2 + 12 = 14.
    const auto baseline = [](const DisplayText *text) {
        const QFontMetricsF metrics(text->style().font());
        const double box = text->style().lineHeight();
        return text->y() + (box - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
    };
    EXPECT_NEAR(baseline(value), baseline(vs), 1.0);
}
