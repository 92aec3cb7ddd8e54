// One transition frame of the profile's trend chart at "Last 50 Games": 50 points 1,300 px wide,
// coached stretches solid and the others dashed, a filled area under the line, glowing coached
// dots and dashed grid lines, halfway between two metrics, painted into an image. The reference
// is a plain antialiased QPainter::drawPolyline of the same 50 points into the same image. The
// goal is a frame under 4 ms (a quarter of a 60 Hz frame), so the 150 ms transition stays smooth.
#include "core/theme/argb.h"
#include "core/theme/chart_styles.h"
#include "core/theme/color_tokens.h"
#include "core/trend_chart/trend_axis.h"
#include "core/trend_chart/trend_chart_rules.h"
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_line_bars.h"
#include "presentation/widgets/custom/line_chart/line_chart_dot.h"
#include "presentation/widgets/custom/line_chart/line_chart_painter.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace kestrevan;

namespace {

using R = TrendChartRules;

// Sets the number of rows, the window passed to the chart rules and the right edge of the x axis,
// whose indices run from 0 to 49. Both benchmark names state 50 as well, so change them together.
constexpr int kPoints = 50;
const QSize kSize(1300, 380);

QList<TrendRow> rows()
{
    QList<TrendRow> list;
    // The two metrics live on very different scales, the score between 2 and 8 and gpm in the
    // hundreds, so the charts differ in both shape and axis. The flag flips every four rows: 0 to
    // 3 true, 4 to 7 false, and so on until 48 and 49 are true, giving 13 runs.
    for (int i = 0; i < kPoints; ++i)
        list.append({{"kestrevan_score", 5 + 3 * std::sin(i * 0.7)},
                     {"gpm", 450 + 150 * std::sin(i * 0.45) + i * 3},
                     {"isKestrevna", (i / 4) % 2 == 0}});
    return list;
}

// Builds the complete chart for one metric from the same rows, so any two results share their x
// positions and differ in values and y axis.
LineChartData chartFor(const QString &metric)
{
    const QList<TrendRow> visible = R::visibleRows(rows(), kPoints);
    const TrendYAxis axis = trendYAxis(R::fixedStep(metric), R::getDynamicMaxY(visible, metric));
    const TrendChartStyle &style = trendChartStyle();
    LineChartData data{.minX = 0, .maxX = kPoints - 1, .minY = 0, .maxY = axis.max};

    QList<LineChartBar> lines = trendLineBars(R::getLineChartBarData(visible, metric, kPoints));
    for (LineChartBar &bar : lines) {
        // The bar carries no flag here, so its colour tells the kind; this depends on the two line
        // colours in the style being different.
        const bool coached = bar.color == style.coached;
        const double radius = bar.dots.radius;
        // The painter is called after this function has returned, so it captures by value: [=]
        // copies the style object behind the reference too, along with the flag and radius.
        bar.dots.painter = [=](QPainter &p, const LineChartDot &dot) {
            LineChartDotPaint::paint(p, dot.position,
                                     {.color = coached ? style.coached : style.uncoached,
                                      .radius = radius,
                                      .glow = coached ? std::optional<QRgb>(style.coachedGlow) : std::nullopt});
        };
    }
    // The area under the whole line, drawn first.
    LineChartBar area{.width = 0,
                      .curved = true,
                      .smoothness = R::kCurveSmoothness,
                      .fillBelow = LinearGradientSpec{{0, -1},
                                                      {0, 1},
                                                      {argb::withOpacity(tokens::accent, 0.18),
                                                       argb::withOpacity(tokens::surfacePage, 0.0)},
                                                      {}}};
    for (qsizetype i = 0; i < visible.size(); ++i)
        area.spots.append(QPointF(double(i), R::numericValue(visible[i], R::metricKey(metric))));
    // The area is copied into the list, so its spots have to be filled in before this point.
    data.bars = {area};
    data.bars.append(lines);

    const LineChartStroke grid{.color = style.grid, .width = 1, .dash = {R::kDashOn, R::kDashOff}};
    data.horizontalGrid = {.interval = axis.step, .stroke = grid};
    data.verticalGrid = {.interval = 1, .stroke = grid, .show = [](double x) { return R::showsVerticalGridLine(x, 2); }};
    return data;
}

// Both end charts are built ahead of the loop; the timing covers interpolating, clearing and
// painting, the work repeated for each transition frame.
void BM_TrendTransitionFrame50Points(benchmark::State &state)
{
    const LineChartData from = chartFor(R::scoreMetric());
    const LineChartData to = chartFor(QStringLiteral("GPM"));
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const LineChartData frame = LineChartData::lerp(from, to, 0.5);
        // Without clearing, translucent parts would pile up over the previous iteration's pixels.
        // The reference clears too, so this cost is in both timings.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        LineChartPainter::paint(painter, QRectF(QPointF(0, 0), kSize), frame);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TrendTransitionFrame50Points)->Unit(benchmark::kMillisecond);

// The points are mapped to pixels once, with the GPM chart's axis ranges, so the loop times only
// the clear and the stroke, with no interpolation.
void BM_PlainPolyline50PointsReference(benchmark::State &state)
{
    const QList<TrendRow> visible = rows();
    const LineChartData to = chartFor(QStringLiteral("GPM"));
    const QRectF plot(QPointF(0, 0), kSize);
    QPolygonF points;
    for (qsizetype i = 0; i < visible.size(); ++i)
        points.append(LineChartPainter::toPixel({double(i), R::numericValue(visible[i], "gpm")}, plot, to));
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(tokens::accent), 2));
        painter.drawPolyline(points);
        painter.end();
        // Handing over the pixel pointer after the painter has ended keeps the finished drawing
        // from being optimised away.
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PlainPolyline50PointsReference)->Unit(benchmark::kMillisecond);

} // namespace
