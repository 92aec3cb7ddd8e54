/*
 * Checks the sparkline card, its dashed benchmark line and its hover read-out. The arithmetic
 * comes first, through static functions and a painter value that need no window: dashes,
 * percentage change, tone, nearest sample, card position, scale and points. The widget cases then
 * put a card in a window and drive it with hoverAt() and clearHover(), where a pointer position
 * selects a sample and the sample selects the texts shown. Benchmark entries are optional and
 * their list may be shorter than the series, so gaps and missing tails come up throughout.
 */
#include "presentation/widgets/pga_v3/sparkline/pga_v3_benchmark_dash.h"
#include "presentation/widgets/pga_v3/sparkline/pga_v3_sparkline_card.h"

#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/tip/pga_v3_tip_card.h"

#include "pga_v3_test_fixture.h"
#include "wait.h"

#include <cmath>

using namespace kestrevan;

namespace {

class PgaV3SparklineCardTest : public test::PgaV3KitTest {
protected:
    using Bench = QList<std::optional<double>>;
};

} // namespace

TEST(PgaV3BenchmarkDashTest, DashesCarryTheirPhaseAcrossContours)
{
    // Lengths 6 and 5: 0–4 on, 4–8 off spans into the second contour, which is on from 2 to 5.
    const QList<QPolygonF> contours{QPolygonF({QPointF(0, 0), QPointF(6, 0)}),
                                    QPolygonF({QPointF(0, 10), QPointF(3, 10), QPointF(5, 10)})};
    // Each dash comes back as a subpath of its own, so the number of polygons is the number of
    // dashes.
    const QList<QPolygonF> dashes = PgaV3BenchmarkDash::dashPath(contours).toSubpathPolygons();
    ASSERT_EQ(dashes.size(), 2);
    EXPECT_EQ(dashes[0].first(), QPointF(0, 0));
    EXPECT_EQ(dashes[0].last(), QPointF(4, 0));
    // The first contour ends 2 px into a 4 px gap. The other 2 px are spent on the second contour,
    // so its dash starts at x = 2 and, with only 3 px left, ends at 5. It runs through the vertex
    // at x = 3, which is why just its first and last points are compared.
    EXPECT_EQ(dashes[1].first(), QPointF(2, 10));
    EXPECT_EQ(dashes[1].last(), QPointF(5, 10));

    // One long line: 0–4, 8–12, 16–18.
    const QList<QPolygonF> line =
        PgaV3BenchmarkDash::dashPath(PgaV3BenchmarkDash::polyline({QPointF(0, 0), QPointF(18, 0)})).toSubpathPolygons();
    ASSERT_EQ(line.size(), 3);
    EXPECT_EQ(line[1].first(), QPointF(8, 0));
    // The third dash would run from 16 to 20 but is cut where the line ends.
    EXPECT_EQ(line[2].last(), QPointF(18, 0));

    EXPECT_TRUE(PgaV3BenchmarkDash::polyline({QPointF(3, 3)}).isEmpty()) << "one point is no line";
    const QPen pen = PgaV3BenchmarkDash::paint();
    EXPECT_EQ(pen.color().rgba(), 0xFF7088A8u);
    EXPECT_DOUBLE_EQ(pen.widthF(), 1.5);
    // A flat cap keeps a dash at its computed length; a square or round one would add half the pen
    // width at both ends and narrow the gaps.
    EXPECT_EQ(pen.capStyle(), Qt::FlatCap);
    EXPECT_EQ(pen.joinStyle(), Qt::RoundJoin);
}

TEST(PgaV3SparklineMathTest, ChangeToneAndHoverIndex)
{
    using C = PgaV3SparklineCard;
    EXPECT_EQ(C::changeFor({5, 7}, {std::nullopt}), 0) << "no reference";
    EXPECT_EQ(C::changeFor({5, 7}, {0.0}), 0) << "a reference of 0";
    // The last series value is set against the last benchmark entry that holds one: (102 - 100) /
    // 100 is 2 %. The empty entry after 100 is skipped.
    EXPECT_DOUBLE_EQ(C::changeFor({1, 102}, {100.0, std::nullopt}), 2) << "the last present value";
    EXPECT_EQ(C::toneFor(2), PgaV3Tone::flat);
    // The limits themselves still count as flat; a tone starts just beyond 2 on either side.
    EXPECT_EQ(C::toneFor(2.01), PgaV3Tone::up);
    EXPECT_EQ(C::toneFor(-2), PgaV3Tone::flat);
    EXPECT_EQ(C::toneFor(-2.01), PgaV3Tone::down);
    // NaN compares false with any limit, so it has to end up in the neutral case.
    EXPECT_EQ(C::toneFor(std::nan("")), PgaV3Tone::flat);

    const struct {
        double x;
        int index;
    } rows[] = {{0, 0}, {100, 4}, {-5, 0}, {150, 4}, {12.5, 1}, {37.5, 2}, {12.4, 0}, {62.5, 3}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(C::hoverIndexFor(row.x, 100, 5), row.index);
    }
    // With one sample there is no spacing to divide by, so the width must not matter.
    EXPECT_EQ(C::hoverIndexFor(80, 100, 1), 0) << "one sample";

    // 96 wide, 12 px below the pointer, inside the chart; a narrow chart moves it left of 0.
    EXPECT_EQ(C::hoverCardRect(10, 5, 300, 40), QRectF(0, 17, 96, 40));
    // Centred on the pointer: 150 - 96 / 2 = 102, and 5 + 12 = 17 for the top. At x = 290 the
    // right limit 300 - 96 = 204 takes over.
    EXPECT_EQ(C::hoverCardRect(150, 5, 300, 40), QRectF(102, 17, 96, 40));
    EXPECT_EQ(C::hoverCardRect(290, 5, 300, 40), QRectF(204, 17, 96, 40));
    // The chart is narrower than the card, and here the right limit wins over the left one: 60 -
    // 96 = -36.
    EXPECT_EQ(C::hoverCardRect(30, 0, 60, 40), QRectF(-36, 12, 96, 40));
}

TEST(PgaV3SparklineMathTest, ScaleAndPoints)
{
    const SparklinePainter zeros{{0, 0, 0}, {}, std::nullopt};
    // A maximum of 0 would make every height a division by zero.
    EXPECT_EQ(zeros.scaleMax(), 1) << "the maximum stays 1";
    // The arguments are index, number of samples, value, maximum and size. Index 1 of 3 lies
    // halfway across, and y grows downwards, so a value of 0 is at 80.
    EXPECT_EQ(SparklinePainter::pointAt(1, 3, 0, 1, QSizeF(200, 80)), QPointF(100, 80)) << "on the bottom edge";
    EXPECT_EQ(SparklinePainter::pointAt(0, 1, 5, 10, QSizeF(200, 80)), QPointF(0, 40)) << "one value: the left edge";
    const SparklinePainter mixed{{100, 300}, {std::nullopt, 400.0}, std::nullopt};
    // The benchmark counts towards the scale as well, and its empty entry is passed over;
    // otherwise its 400 would be drawn above the chart.
    EXPECT_EQ(mixed.scaleMax(), 400);
    // Each list spans the width with its own length.
    EXPECT_EQ(SparklinePainter::pointAt(1, 2, 400, 400, QSizeF(200, 80)), QPointF(200, 0));

    SparklinePainter same = mixed;
    EXPECT_FALSE(same.shouldRepaint(mixed));
    same.hoverIndex = 1;
    EXPECT_TRUE(same.shouldRepaint(mixed));
    // The same numbers in a newly built list count as a change, while the copy above shares its
    // lists with the original and does not.
    SparklinePainter copied{QList<double>{100, 300}, mixed.benchmarkSeries, std::nullopt};
    EXPECT_TRUE(copied.shouldRepaint(mixed)) << "lists compare as objects";
}

TEST_F(PgaV3SparklineCardTest, AnEmptySeriesShowsNothing)
{
    PgaV3SparklineCard card(QStringLiteral("Net worth"), {}, {}, QStringLiteral("Legend"), QStringLiteral("42:10"));
    EXPECT_EQ(card.sizeHint(), QSize(0, 0));
    EXPECT_EQ(card.heightForWidth(300), 0);
    // No chart exists in this state, so callers must be ready for a null pointer.
    EXPECT_EQ(card.chart(), nullptr);
    EXPECT_TRUE(card.findChildren<QWidget *>().isEmpty()) << "not even the title";
}

TEST_F(PgaV3SparklineCardTest, BadgeAndValue)
{
    const struct {
        const char *name;
        QList<double> series;
        Bench bench;
        QString badge;
        PgaV3Tone tone;
        // The value is that of the last sample, shortened to thousands from 1500 on in these rows.
        // In "down", 8000 is compared with 10000 because the entry behind it is empty.
        QString value;
    } rows[] = {
        {"reference 0", {100, 1500}, {0.0, 0.0}, QStringLiteral("0%"), PgaV3Tone::flat, QStringLiteral("1.5k")},
        {"no benchmark", {0, 0}, {}, QStringLiteral("0%"), PgaV3Tone::flat, QStringLiteral("0")},
        {"exactly 2 %", {1000, 10200}, {900.0, 10000.0}, QStringLiteral("+2.0%"), PgaV3Tone::flat, QStringLiteral("10.2k")},
        {"down", {1000, 8000}, {900.0, 10000.0, std::nullopt}, QStringLiteral("-20.0%"), PgaV3Tone::down,
         QStringLiteral("8.0k")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PgaV3SparklineCard card(QStringLiteral("Net worth"), row.series, row.bench, QStringLiteral("Legend"),
                                QStringLiteral("42:10"));
        EXPECT_EQ(card.badgeText(), row.badge);
        EXPECT_EQ(card.tone(), row.tone);
        // The badge widget must show the same text as the accessor reports.
        EXPECT_EQ(card.findChild<PgaV3DeltaBadge *>()->text(), row.badge);
        EXPECT_EQ(card.valueText(), row.value);
    }
}

TEST_F(PgaV3SparklineCardTest, HoverReadOut)
{
    QWidget window;
    window.resize(800, 600);
    auto *card = new PgaV3SparklineCard(QStringLiteral("Net worth"), {0, 1000, 2000, 3000, 4000},
                                        {0.0, std::nullopt, 1500.0}, QStringLiteral("Legend"),
                                        QStringLiteral("42:10"), &window);
    card->setGeometry(20, 20, 332, card->heightForWidth(332));
    window.show();
    PgaV3SparklineChart *chart = card->chart();
    // The positions below assume a 300 px chart, where five samples are 75 px apart.
    ASSERT_EQ(chart->width(), 300);
    ASSERT_EQ(chart->height(), 80);

    card->hoverAt(QPointF(300, 40));
    EXPECT_EQ(card->hoverIndex(), 4);
    ASSERT_NE(card->hoverCard(), nullptr);
    EXPECT_EQ(card->hoverCard()->texts(), QStringList({QStringLiteral("42:10"), QStringLiteral("4.0k")}))
        << "the last sample reads the end label; past the benchmark's end no benchmark row";
    EXPECT_EQ(card->hoverCard()->parentWidget(), &window);
    // Centred it would start at 300 - 48 = 252, but the chart's right edge holds it at 300 - 96 =
    // 204.
    EXPECT_EQ(card->hoverCard()->boxInAnchor().left(), 204);

    // 150 / 75 = 2, an inner sample, so the first row is its index and not the end label. The
    // benchmark holds 1500 there, which adds a third row.
    card->hoverAt(QPointF(150, 10));
    EXPECT_EQ(card->hoverCard()->texts(),
              QStringList({QStringLiteral("2"), QStringLiteral("2.0k"), QStringLiteral("1.5k")}));
    card->hoverAt(QPointF(75, 10));
    EXPECT_EQ(card->hoverCard()->texts(), QStringList({QStringLiteral("1"), QStringLiteral("1.0k")}))
        << "an absent benchmark value has no row";

    card->clearHover();
    EXPECT_EQ(card->hoverIndex(), std::nullopt);
    EXPECT_EQ(card->hoverPoint(), std::nullopt);
    EXPECT_EQ(card->hoverCard(), nullptr);
}

TEST_F(PgaV3SparklineCardTest, OneValueSelectsIndexZeroEverywhere)
{
    QWidget window;
    window.resize(600, 400);
    auto *card = new PgaV3SparklineCard(QStringLiteral("XP"), {750}, {500.0}, QString(), QStringLiteral("31:02"),
                                        &window);
    card->setGeometry(0, 0, 300, card->heightForWidth(300));
    window.show();
    // Far from the left edge, where the one point is drawn, yet it still selects that sample.
    // Being the last one too, it reads the end label.
    card->hoverAt(QPointF(250, 30));
    EXPECT_EQ(card->hoverIndex(), 0);
    EXPECT_EQ(card->hoverCard()->texts(),
              QStringList({QStringLiteral("31:02"), QStringLiteral("750"), QStringLiteral("500")}))
        << "a single benchmark value still gets its row";
    EXPECT_EQ(card->badgeText(), QStringLiteral("+50.0%"));
}

TEST_F(PgaV3SparklineCardTest, MovingWithinOneSamplesBandRepaintsNothing)
{
    QWidget window;
    window.resize(600, 400);
    auto *card = new PgaV3SparklineCard(QStringLiteral("Gold"), {0, 1000, 2000, 3000, 4000}, {}, QString(),
                                        QStringLiteral("40:00"), &window);
    card->setGeometry(0, 0, 332, card->heightForWidth(332));
    window.show();
    PgaV3SparklineChart *chart = card->chart();
    // The first paint comes some time after show(). It has to be over before counting starts, or
    // it would be taken for one caused by hovering.
    ASSERT_TRUE(test::waitUntil([&] { return chart->paintCount() > 0; }));
    test::drainEvents();

    card->hoverAt(QPointF(150, 20));
    test::drainEvents();
    const int painted = chart->paintCount();
    const QRectF first = card->hoverCard()->boxInAnchor();
    // Sample 2 sits at x = 150 and owns the band from 112.5 up to 187.5, so both 160 and 140 keep
    // it selected.
    card->hoverAt(QPointF(160, 30));
    card->hoverAt(QPointF(140, 50));
    test::drainEvents();
    EXPECT_EQ(chart->paintCount(), painted) << "same sample, new position: the painter does not run";
    EXPECT_EQ(card->hoverIndex(), 2);
    EXPECT_NE(card->hoverCard()->boxInAnchor(), first) << "the read-out follows the pointer";

    // 240 / 75 = 3.2, which is nearest to sample 3.
    card->hoverAt(QPointF(240, 50));
    test::drainEvents();
    EXPECT_EQ(card->hoverIndex(), 3);
    // Compared with "greater than", since how many paints one change causes is up to the toolkit.
    EXPECT_GT(chart->paintCount(), painted);
}
