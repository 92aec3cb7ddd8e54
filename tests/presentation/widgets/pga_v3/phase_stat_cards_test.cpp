/*
 * Builds each phase card, ring and bar from plain numbers and reads back the text, colour,
 * fraction or geometry it derived from them. Most checks need no layout, because the accessors
 * answer from the constructor arguments or from a width passed in; the vision bar is laid out
 * first, since its segments take their pixel widths from it. The ring and hatch painters are run
 * on a QImage and judged by sampled pixels. Missing, zero and out-of-range inputs get the most
 * attention, as there the shown text and the drawn amount can part ways.
 */
#include "presentation/widgets/pga_v3/phase_gauges/phase_gauges.h"
#include "presentation/widgets/pga_v3/phase_stat_cards/phase_stat_cards.h"
#include "presentation/widgets/pga_v3/phase_vision_bar/phase_vision_bar.h"

#include "core/theme/color_tokens.h"

#include "pga_v3_test_fixture.h"

#include <QImage>
#include <QPainter>

using namespace kestrevan;

namespace {

class PhaseStatCardsTest : public test::PgaV3KitTest {};

// Passed by address to PhaseDiffBar as its number formatter. The cast drops any fraction towards
// zero before fmtN sees the value.
QString phaseCardsGrouped(double value)
{
    return fmtN(static_cast<qint64>(value));
}

} // namespace

TEST_F(PhaseStatCardsTest, TeamfightFigureAndBar)
{
    PhaseTfCard none(QStringLiteral("Teamfight Presence"), std::nullopt, QStringLiteral("Fights attended"));
    EXPECT_EQ(none.figureText(), QStringLiteral("—"));
    EXPECT_EQ(none.barFraction(), 0);
    EXPECT_EQ(none.caption(), QStringLiteral("FIGHTS ATTENDED"));
    // Only the bar is clamped here: 104.6 is rounded to the text 105, while the fraction stops at
    // 1.
    PhaseTfCard over(QStringLiteral("Teamfight Presence"), 104.6, QStringLiteral("x"));
    EXPECT_EQ(over.figureText(), QStringLiteral("105"));
    EXPECT_EQ(over.barFraction(), 1);
}

TEST_F(PhaseStatCardsTest, ParticipationRingClampsItsTextLikeItsArc)
{
    // Unlike the teamfight figure, the ring clamps its text too, so 130 reads 100%. Rounding
    // touches the text alone: 0.5 reads 1% but the arc keeps 0.5.
    const struct {
        std::optional<double> percent;
        const char *text;
        double fill;
    } rows[] = {{130, "100%", 100}, {std::nullopt, "—", 0}, {0.5, "1%", 0.5}, {-4, "0%", 0}};
    for (const auto &row : rows) {
        PhaseParticipationRing ring(row.percent, QString());
        EXPECT_EQ(ring.centerText(), QString::fromUtf8(row.text));
        EXPECT_DOUBLE_EQ(ring.ring().percent, row.fill);
    }
}

TEST_F(PhaseStatCardsTest, RingPaintsOnlyTheTrackWithoutAPercent)
{
    const auto probe = [](double percent) {
        QImage image(72, 72, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        RingPainter{percent, 7}.paint(painter, QSizeF(72, 72));
        // Drawing has to be finished before the image is sampled.
        painter.end();
        return image.pixelColor(36, 3); // the top of the ring
    };
    EXPECT_LT(probe(0).blue(), 60);
    EXPECT_GT(probe(100).blue(), 200);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_TRUE((RingPainter{50, 7}.shouldRepaint({40, 7})));
    EXPECT_FALSE((RingPainter{50, 7}.shouldRepaint({50, 7})));
}

TEST_F(PhaseStatCardsTest, SurvivalLine)
{
    PhaseSurvivalCard flawless(0, 5);
    EXPECT_EQ(flawless.figureText(), QStringLiteral("0"));
    EXPECT_EQ(flawless.line().text, QStringLiteral("Flawless · stayed alive when it mattered"));
    EXPECT_EQ(flawless.line().color, tokens::positive);
    // Deaths come first and assists second, as the expected line shows. The noun stays plural even
    // for one death.
    PhaseSurvivalCard one(1, 3);
    EXPECT_EQ(one.line().text, QStringLiteral("3 assists on 1 deaths"));
    EXPECT_EQ(one.line().color, tokens::textBody);
}

TEST_F(PhaseStatCardsTest, DamageAndHealingDimsOnlyAnEmptyHealingBox)
{
    PhaseDmgHealCard none(QStringLiteral("Damage & Healing"), 12345, 0, QStringLiteral("Hero Dmg"),
                          QStringLiteral("Healing"));
    EXPECT_EQ(none.damageFigure().text, QStringLiteral("12,345"));
    EXPECT_EQ(none.damageFigure().opacity, 1);
    EXPECT_EQ(none.healingFigure().opacity, 0.55);
    EXPECT_EQ(none.healingFigure().color, tokens::textStrong);
    EXPECT_EQ(none.healingLabel(), QStringLiteral("HEALING"));
    // A single point of healing is enough to restore full opacity and the positive colour; dimming
    // belongs to zero alone.
    PhaseDmgHealCard one(QStringLiteral("x"), 0, 1, QStringLiteral("Hero Dmg"), QStringLiteral("Healing"));
    EXPECT_EQ(one.healingFigure().color, tokens::positive);
    EXPECT_EQ(one.healingFigure().opacity, 1);
}

TEST_F(PhaseStatCardsTest, KdaCountsAreUngrouped)
{
    PhaseKdaCard card(QStringLiteral("Fight Impact"), 12, 1234, 3);
    const QList<PhaseCardText> counts = card.counts();
    ASSERT_EQ(counts.size(), 3);
    EXPECT_EQ(counts[0].text, QStringLiteral("12"));
    // No thousands separator here, unlike the damage figure, where 12345 reads 12,345.
    EXPECT_EQ(counts[1].text, QStringLiteral("1234"));
    EXPECT_EQ(counts[0].color, tokens::positive);
    EXPECT_EQ(counts[1].color, tokens::danger);
}

TEST_F(PhaseStatCardsTest, VisionBarSegmentsGapsAndLegend)
{
    // Two non-zero counts leave one 2 px gap, so 402 px has 400 to share among 4 units: 300 for
    // three observers and 100 for one deward. The zero count gets no segment, gap or swatch.
    PhaseVisionBar bar(3, 0, 1);
    layOut(bar, 402);
    auto *observer = bar.findChild<QWidget *>(QStringLiteral("vision-seg-observer"));
    auto *dewarded = bar.findChild<QWidget *>(QStringLiteral("vision-seg-dewarded"));
    ASSERT_NE(observer, nullptr);
    ASSERT_NE(dewarded, nullptr);
    EXPECT_EQ(bar.findChild<QWidget *>(QStringLiteral("vision-seg-sentry")), nullptr);
    EXPECT_NE(bar.findChild<QWidget *>(QStringLiteral("vision-gap-1")), nullptr);
    EXPECT_EQ(bar.findChild<QWidget *>(QStringLiteral("vision-gap-2")), nullptr);
    EXPECT_EQ(observer->width(), 300);
    EXPECT_EQ(dewarded->width(), 100);
    // QRect::right() is the last pixel inside the rectangle, 299 here, so the extra 1 is taken off
    // to get the true gap: 302 - 299 - 1 = 2.
    EXPECT_EQ(dewarded->x() - observer->geometry().right() - 1, 2);
    EXPECT_NE(bar.findChild<QWidget *>(QStringLiteral("vision-swatch-observer")), nullptr);
    EXPECT_NE(bar.findChild<QWidget *>(QStringLiteral("vision-swatch-dewarded")), nullptr);
    EXPECT_EQ(bar.findChild<QWidget *>(QStringLiteral("vision-swatch-sentry")), nullptr);

    // With nothing to draw the bar child is not created at all, and the accessible name carries
    // the message.
    PhaseVisionBar empty(0, 0, 0);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.findChild<QWidget *>(QStringLiteral("vision-bar")), nullptr);
    EXPECT_EQ(empty.accessibleName(), QStringLiteral("No vision activity"));
}

TEST_F(PhaseStatCardsTest, HatchStripesRiseAtFortyFiveDegreesFivePixelsApart)
{
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    VisionHatchPainter{0xFF000000, true}.paint(painter, QSizeF(40, 20));
    painter.end();
    // Fill colour black: what shows is the stripes. A stripe runs from (a, 20) to (a + 20, 0) for
    // a = −20, −15, …: through the pixel centres (4.5, 10.5), (7.5, 7.5) and 5 px along.
    const auto red = [&](int x, int y) { return qRed(image.pixel(x, y)); };
    // Along a stripe x + y equals a + 20, a multiple of 5. The pixel centres listed here add up to
    // 15, 20 or 25, while those of the dark pixels below give 13, 17, 18 or 23, each two away from
    // the nearest stripe.
    for (const QPoint lit : {QPoint(4, 10), QPoint(9, 10), QPoint(14, 10), QPoint(7, 7), QPoint(12, 7), QPoint(1, 13)})
        EXPECT_GT(red(lit.x(), lit.y()), 40) << lit.x() << "," << lit.y();
    // Between stripes and where a falling stripe would be.
    for (const QPoint dark : {QPoint(6, 10), QPoint(7, 10), QPoint(5, 7), QPoint(9, 13)})
        EXPECT_LT(red(dark.x(), dark.y()), 15) << dark.x() << "," << dark.y();
    EXPECT_TRUE((VisionHatchPainter{1, true}.shouldRepaint({1, false})));
    EXPECT_FALSE((VisionHatchPainter{1, true}.shouldRepaint({1, true})));
}

TEST_F(PhaseStatCardsTest, LevelProgressTable)
{
    // The percentage and the next line are decided separately: text that cannot be read as a
    // ratio, or has a zero divisor, gives 0 percent but still shows its line. Spaces around the
    // numbers are accepted, and 700/600 stops at 100.
    const struct {
        std::optional<QString> text;
        double percent;
        bool nextLine;
    } rows[] = {{QStringLiteral("150/600"), 25, true}, {QStringLiteral("700/600"), 100, true},
                {QStringLiteral("abc"), 0, true},      {QStringLiteral(""), 0, false},
                {QStringLiteral(" 30 / 60 "), 50, true}, {QStringLiteral("5/0"), 0, true},
                {std::nullopt, 0, false}};
    for (const auto &row : rows) {
        PhaseLevelBlock block(7, 1500, row.text, QStringLiteral("Level @ 10 min"));
        EXPECT_DOUBLE_EQ(block.ring().percent, row.percent) << row.text.value_or("null").toStdString();
        EXPECT_EQ(block.nextText().has_value(), row.nextLine);
    }
    // A missing level shows a dash, but missing XP counts as zero.
    PhaseLevelBlock abc(std::nullopt, std::nullopt, QStringLiteral("abc"), QStringLiteral("L"));
    EXPECT_EQ(abc.nextText(), QStringLiteral("abc to next"));
    EXPECT_EQ(abc.levelText(), QStringLiteral("—"));
    EXPECT_EQ(abc.xpText(), QStringLiteral("0 XP"));
}

TEST_F(PhaseStatCardsTest, DiffBarFillsFromTheCentre)
{
    // Value and scale are separate arguments: 450 against a scale of 300 overflows, so the fill
    // stops at the left half, 0 to 200 of 400. The text keeps the full value.
    PhaseDiffBar loss(QStringLiteral("Gold"), -450, 300, &phaseCardsGrouped);
    EXPECT_EQ(loss.valueText(), QStringLiteral("-450"));
    EXPECT_EQ(loss.toneColor(), tokens::danger);
    EXPECT_EQ(loss.fillRect(400), QRectF(0, loss.barRect(400).top(), 200, 10));
    // Zero is neither gain nor loss: no fill, no sign and the neutral colour.
    PhaseDiffBar even(QStringLiteral("Gold"), 0, 300, &phaseCardsGrouped);
    EXPECT_TRUE(even.fillRect(400).isEmpty());
    EXPECT_EQ(even.toneColor(), tokens::textBody);
    EXPECT_EQ(even.valueText(), QStringLiteral("0"));
    // A gain grows rightwards from the centre at 200 and is capped at the other half, since 2400
    // exceeds 1500.
    PhaseDiffBar gain(QStringLiteral("Gold"), 2400, 1500, &phaseCardsGrouped);
    EXPECT_EQ(gain.valueText(), QStringLiteral("+2,400"));
    EXPECT_EQ(gain.fillRect(400).left(), 200);
    EXPECT_EQ(gain.fillRect(400).width(), 200);
    EXPECT_EQ(gain.sizeHint().width(), 200);
}
