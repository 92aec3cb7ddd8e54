/*
 * Checks a line chart from its painter up to its animated widget. The painter tests draw small
 * data sets into a transparent image and read single pixels back, or record what the label and dot
 * callbacks receive. With both axes running from 0 to 10 on a 200 × 100 image and no labels, one x
 * unit is 20 pixels and one y unit is 10, counted up from the bottom. The widget tests move the
 * clock by hand and compare the shown frame, the progress and the shared ticker's state at chosen
 * moments of a transition.
 */
#include "core/theme/blur_cache.h"
#include "presentation/widgets/custom/line_chart/line_chart.h"
#include "presentation/widgets/custom/line_chart/line_chart_dot.h"
#include "presentation/widgets/custom/line_chart/line_chart_painter.h"

#include "../../motion/motion_test_fixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

constexpr QRgb kInk = 0xFFFFFFFF;
constexpr QRgb kDotInk = 0xFFFF0000;

const LineChartStyle kStyle{.line = kInk, .grid = kInk, .ring = kInk};

QImage render(const LineChartData &data, QSize size = {200, 100})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first; otherwise the alpha checks
    // would read noise.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    LineChartPainter::paint(painter, QRectF(QPointF(0, 0), size), data, kStyle);
    return image;
}

bool inked(const QImage &image, int x, int y)
{
    // With opaque ink a pixel needs more than half coverage to count, so faint antialiased edges
    // read as blank.
    return qAlpha(image.pixel(x, y)) > 128;
}

// Lengths of the inked and blank runs along row `y`, starting from `x`, up to `end`.
QList<int> runs(const QImage &image, int y, int x, int end)
{
    QList<int> lengths;
    bool on = inked(image, x, y);
    int length = 0;
    for (int i = x; i < end; ++i) {
        if (inked(image, i, y) != on) {
            lengths.append(length);
            on = !on;
            length = 0;
        }
        ++length;
    }
    // The run still open at `end` is dropped, because the cut may have shortened it. A row without
    // any change therefore gives an empty list, which is how a solid line is recognised below.
    return lengths;
}

LineChartData tenByTen()
{
    return {.minX = 0, .maxX = 10, .minY = 0, .maxY = 10};
}

} // namespace

TEST(LineChartPainter, DashesAreFourOnFourOffForGridAndLinesOfAnyWidth)
{
    LineChartData data = tenByTen();
    data.horizontalGrid = {.interval = 5, .stroke = {.width = 1, .dash = {4, 4}}}; // one line, at y = 5 → row 50
    data.bars.append({.spots = {{0, 2}, {10, 2}}, .width = 2, .dash = {4, 4}});     // rows 79 and 80
    const QImage image = render(data);
    for (const int row : {50, 79, 80}) {
        // Runs of 4 switch at 4, 8 and so on up to 176, which gives 44 complete lengths. The size
        // check keeps the loop below from passing on an empty list.
        const QList<int> lengths = runs(image, row, 0, 180);
        ASSERT_GE(lengths.size(), 10) << row;
        for (const int length : lengths)
            EXPECT_EQ(length, 4) << "row " << row;
    }
    // A solid line has no gaps.
    data.bars[0].dash.clear();
    EXPECT_EQ(runs(render(data), 80, 0, 200), QList<int>{});
}

TEST(LineChartPainter, GridLinesStandInsideTheRangeWhereTheirFilterSaysSo)
{
    LineChartData data = tenByTen();
    data.horizontalGrid = {.interval = 1, .stroke = {.width = 1}, .show = [](double v) { return int(v) % 2 == 0; }};
    // Multiples of 2.5 inside the range are 2.5, 5 and 7.5, at columns 50, 100 and 150; the filter
    // takes out the middle one.
    data.verticalGrid = {.interval = 2.5, .stroke = {.width = 1}, .show = [](double v) { return v != 5; }};
    const QImage image = render(data);
    QList<int> rows;
    // Column 1 and row 1 lie clear of the lines that run along them, so each inked pixel there
    // belongs to a line crossing the scan.
    for (int y = 0; y < 100; ++y)
        if (inked(image, 1, y))
            rows.append(y);
    QList<int> columns;
    for (int x = 0; x < 200; ++x)
        if (inked(image, x, 1))
            columns.append(x);
    // Values 2, 4, 6, 8 (not the edges 0 and 10); x 2.5 and 7.5 (5 filtered out).
    EXPECT_EQ(rows, (QList<int>{20, 40, 60, 80}));
    EXPECT_EQ(columns, (QList<int>{50, 150}));

    EXPECT_EQ(LineChartPainter::axisValues(0, 10, 2, true), (QList<double>{2, 4, 6, 8}));
    // Values are multiples of the interval and not steps from the minimum: from 1 with interval 5
    // the first is 5, not 6. With false as the last argument the range's end, 20, stays in; with
    // true, as above, the ends 0 and 10 are left out.
    EXPECT_EQ(LineChartPainter::axisValues(1, 20, 5, false), (QList<double>{5, 10, 15, 20}));
    EXPECT_TRUE(LineChartPainter::axisValues(0, 10, 0, false).isEmpty());
    // This interval would ask for ten billion values, so the expected answer is none, as for an
    // interval of 0.
    EXPECT_TRUE(LineChartPainter::axisValues(0, 10, 1e-9, false).isEmpty());
}

TEST(LineChartPainter, ExtraLinesAndSideLabelsFollowTheirValues)
{
    LineChartData data = tenByTen();
    data.horizontalLines = {{.value = 10, .stroke = {.width = 1}}};
    data.verticalLines = {{.value = 10, .stroke = {.width = 1}}};
    QList<LineChartLabelSlot> left;
    QList<LineChartLabelSlot> bottom;
    // The callbacks append to these local lists by reference while render() runs, so the lists are
    // declared before the data that captures them.
    data.leftLabels = LineChartSideLabels{
        .reservedSize = 20, .interval = 5, .build = [&](QPainter &, const LineChartLabelSlot &s) { left.append(s); }};
    data.bottomLabels = LineChartSideLabels{
        .reservedSize = 10, .interval = 5, .build = [&](QPainter &, const LineChartLabelSlot &s) { bottom.append(s); }};
    const QImage image = render(data);
    // The plot is (20, 0) to (200, 90): the extra lines close it at the top and the right.
    EXPECT_EQ(LineChartPainter::plotRect(QRectF(0, 0, 200, 100), data), QRectF(20, 0, 180, 90));
    EXPECT_TRUE(inked(image, 100, 0));
    EXPECT_TRUE(inked(image, 199, 50));
    ASSERT_EQ(left.size(), 3);
    EXPECT_EQ(left[1].value, 5);
    EXPECT_EQ(left[1].anchor, QPointF(20, 45));
    // A cell is as long as the distance between two labels and centred on its anchor. An interval
    // of 5 spans 45 pixels of the 90-pixel plot, so the cell around y 45 starts at 45 − 22.5 =
    // 22.5.
    EXPECT_EQ(left[1].cell, QRectF(0, 22.5, 20, 45));
    ASSERT_EQ(bottom.size(), 3);
    EXPECT_EQ(bottom[2].anchor, QPointF(200, 90));
    // Here an interval spans 90 of 180 pixels, so the last cell runs from 155 to 245, past the
    // image's right edge; it is not cut to fit.
    EXPECT_EQ(bottom[2].cell, QRectF(155, 90, 90, 10));
}

TEST(LineChartPainter, EachDotPainterLearnsWhereItsDotIsDrawn)
{
    LineChartData data = tenByTen();
    data.leftLabels = LineChartSideLabels{.reservedSize = 20, .interval = 5, .build = [](QPainter &, auto &) {}};
    data.bottomLabels = LineChartSideLabels{.reservedSize = 10, .interval = 5, .build = [](QPainter &, auto &) {}};
    QList<LineChartDot> painted;
    data.bars.append({
        .spots = {{0, 0}, {5, 5}, {7.5, 10}, {10, 10}},
        .width = 0,
        .dots = {.show = true,
                 .showDot = [](const QPointF &spot, int index) { return index != 3 && spot.y() >= 0; },
                 .painter =
                     [&](QPainter &p, const LineChartDot &dot) {
                         painted.append(dot);
                         p.fillRect(QRectF(dot.position - QPointF(1, 1), QSizeF(2, 2)), QColor::fromRgba(kDotInk));
                     }},
    });
    const QImage image = render(data);
    ASSERT_EQ(painted.size(), 3); // the predicate left out index 3
    // The labels leave a plot from x 20 to 200 and y 0 to 90. Spot (7.5, 10) lands at 20 + 0.75 ×
    // 180 = 155 and, being at the maximum, on y 0.
    const QPointF expected[] = {{20, 90}, {110, 45}, {155, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(painted[i].index, i);
        EXPECT_EQ(painted[i].spot, data.bars[0].spots[i]);
        EXPECT_EQ(painted[i].position, expected[i]) << i;
        // What the painter drew is where it was told the dot is.
        const QPoint pixel = expected[i].toPoint();
        // The painted square reaches one unit to each side of the position, so the pixel starting
        // at that point is covered. The clamp keeps a position on the image's far edge within what
        // pixel() accepts.
        EXPECT_EQ(image.pixel(std::min(pixel.x(), 199), std::min(pixel.y(), 99)), kDotInk) << i;
    }
}

TEST(LineChartPainter, FillsTheAreaBelowTheLineWithItsGradient)
{
    LineChartData data = tenByTen();
    data.bars.append({.spots = {{0, 5}, {10, 5}},
                      .width = 0,
                      .fillBelow = LinearGradientSpec{{0, -1}, {0, 1}, {0xFFFF0000, 0x00FF0000}, {}}});
    const QImage image = render(data);
    EXPECT_EQ(qAlpha(image.pixel(100, 20)), 0);  // above the line
    // The gradient spans the filled area, rows 50 to 100, so row 52 has lost about 5% of its alpha
    // and reads near 242. Stretched over the whole plot it would already be about half faded here.
    EXPECT_GT(qAlpha(image.pixel(100, 52)), 220); // just under it: the gradient's top
    EXPECT_LT(qAlpha(image.pixel(100, 98)), 20);  // fading out at the bottom
}

TEST(LineChartData, TransitionFramesPairSpotsByIndexAndKeepNewOnesAtRest)
{
    LineChartData a = tenByTen();
    a.bars.append({.spots = {{0, 0}, {1, 2}}, .color = 0xFF000000, .width = 2});
    LineChartData b = a;
    b.maxY = 20;
    b.bars[0] = {.spots = {{0, 10}, {1, 4}, {2, 8}}, .color = 0xFF0000FE, .width = 4};
    b.bars.append({.spots = {{5, 5}}});
    // Halfway, (0, 0) and (0, 10) meet at (0, 5). The third spot and the second bar have no
    // partner in a, so they are expected at their final place at once.
    const LineChartData mid = LineChartData::lerp(a, b, 0.5);
    EXPECT_EQ(mid.maxY, 15);
    EXPECT_EQ(mid.bars[0].spots, (QList<QPointF>{{0, 5}, {1, 3}, {2, 8}}));
    EXPECT_EQ(mid.bars[0].width, 3);
    // Half of 0xFE (254) is exactly 0x7F (127), so the result does not hinge on rounding.
    EXPECT_EQ(mid.bars[0].color, 0xFF00007F);
    EXPECT_EQ(mid.bars[1].spots, (QList<QPointF>{{5, 5}}));
    EXPECT_TRUE(a.sameShape(a));
    EXPECT_FALSE(a.sameShape(b));
}

// The charts here are flat lines, so a single y value tells how far a transition has come.
class LineChartTest : public test::MotionTest {
protected:
    static LineChartData at(double y)
    {
        LineChartData data = tenByTen();
        data.bars.append({.spots = {{0, y}, {10, y}}});
        return data;
    }
};

TEST_F(LineChartTest, DataChangesMoveLinearlyOver150MsAndThenTheTimerStops)
{
    LineChart chart(at(0));
    chart.resize(200, 100);
    chart.show();
    EXPECT_TRUE(chart.testAttribute(Qt::WA_TransparentForMouseEvents));

    chart.setData(at(10));
    EXPECT_TRUE(chart.isAnimating());
    // New data must not jump: until the clock moves, the frame shown is still the old one.
    EXPECT_EQ(chart.shownData().bars[0].spots[0].y(), 0);
    // Half of 150 ms with linear progress gives 0.5, so the line stands at y 5 between 0 and 10.
    advance(75);
    EXPECT_DOUBLE_EQ(chart.progress(), 0.5);
    EXPECT_DOUBLE_EQ(chart.shownData().bars[0].spots[0].y(), 5);
    EXPECT_TRUE(AnimationTicker::instance().isTicking());
    advance(75);
    EXPECT_DOUBLE_EQ(chart.progress(), 1.0);
    EXPECT_EQ(chart.shownData().bars[0].spots[0].y(), 10);
    // The frame timer stops on the first frame past the end.
    advance(int(AnimationTicker::kFrameInterval.count()));
    EXPECT_FALSE(chart.isAnimating());
    EXPECT_FALSE(AnimationTicker::instance().isTicking());

    // A change mid-way starts from the frame on screen.
    chart.setData(at(0));
    advance(75);
    chart.setData(at(8));
    // The run from 10 to 0 was at 5 when the new target came, so the next run goes from 5 to 8 and
    // not from either earlier end.
    EXPECT_DOUBLE_EQ(chart.shownData().bars[0].spots[0].y(), 5);
    advance(150);
    EXPECT_EQ(chart.shownData().bars[0].spots[0].y(), 8);

    // The same data again: nothing to move, no timer.
    chart.setData(at(8));
    EXPECT_FALSE(chart.isAnimating());
    EXPECT_FALSE(AnimationTicker::instance().isTicking());
}

TEST_F(LineChartTest, NoTransitionRunsWhileHidden)
{
    LineChart chart(at(0));
    chart.resize(200, 100);
    chart.show();
    chart.setData(at(10));
    advance(32);
    // Only 32 of 150 ms have passed, so hiding has to finish the transition: the target 10 is
    // shown and the ticker is released.
    chart.hide();
    EXPECT_FALSE(chart.isAnimating());
    EXPECT_FALSE(AnimationTicker::instance().isTicking());
    EXPECT_EQ(chart.shownData().bars[0].spots[0].y(), 10);

    chart.setData(at(4));
    EXPECT_FALSE(chart.isAnimating());
    EXPECT_FALSE(AnimationTicker::instance().isTicking());
    EXPECT_EQ(chart.shownData().bars[0].spots[0].y(), 4);

    // In the background a change shows its end at once too.
    chart.show();
    // The chart is visible again here, so the paused lifecycle alone has to suppress the
    // animation.
    setLifecycle(LifecycleState::Paused);
    chart.setData(at(6));
    EXPECT_FALSE(chart.isAnimating());
    EXPECT_EQ(chart.shownData().bars[0].spots[0].y(), 6);
}

TEST_F(LineChartTest, DotsArePaintedWhereTheFrameIsMidTransition)
{
    LineChartData from = at(0);
    QList<QPointF> positions;
    from.bars[0].dots = {.show = true,
                         .painter = [&](QPainter &, const LineChartDot &dot) { positions.append(dot.position); }};
    // The copy carries the same dot painter, so frames on the way to the new data record into the
    // same list.
    LineChartData to = from;
    to.bars[0].spots = {{0, 10}, {10, 10}};
    LineChart chart(from);
    chart.resize(200, 100);
    chart.show();
    chart.setData(to);
    advance(75);
    // Earlier paints of the shown window may have added positions; clearing leaves just those of
    // the render() call below, which paints at once.
    positions.clear();
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    chart.render(&image);
    EXPECT_EQ(positions, (QList<QPointF>{{0, 50}, {200, 50}}));
}

TEST(LineChartDotPaint, AGlowIsBlurredOnceWhereverTheDotMoves)
{
    // The cache and its counter are shared by the whole process, so the count below holds only
    // from an empty start. Clearing again at the end leaves nothing for other tests.
    BlurCache::clearForTesting();
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const LineChartDotLook look{.color = kDotInk, .radius = 4, .glow = 0x8C3D8BFF, .ring = true};
    // The steps of 7.3 and 0.37 give the dots differing fractional positions, so a cache that
    // depended on the position would blur far more than twice.
    for (int i = 0; i < 50; ++i)
        LineChartDotPaint::paint(painter, QPointF(20 + i * 7.3, 100 + (i % 5) * 0.37), look);
    painter.end();
    EXPECT_EQ(BlurCache::blursComputed(), 2); // the wide and the near disc, once
    // The glow reaches well past the dot; the ring sits on its edge.
    const QRgb glow = image.pixel(200, 120);
    // This pixel is about 20 below the row of dots, whose radius is 4, so its colour comes from
    // the blue glow and not from a red dot.
    EXPECT_GT(qAlpha(glow), 0);
    EXPECT_GT(qBlue(glow), qRed(glow));
    BlurCache::clearForTesting();
}

TEST_F(LineChartTest, ThePlotLiesInTheContentsRectangle)
{
    LineChartData data = at(5);
    data.leftLabels = LineChartSideLabels{.reservedSize = 20, .interval = 5, .build = [](QPainter &, auto &) {}};
    LineChart chart(data);
    chart.resize(200, 100);
    chart.setContentsMargins(0, 10, 16, 0);
    // The width is 200 − 16 for the margin − 20 for the labels = 164, and the height is 100 − 10 =
    // 90.
    EXPECT_EQ(chart.plotRect(), QRectF(20, 10, 164, 90));
}
