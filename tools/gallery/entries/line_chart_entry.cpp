// The line chart: the profile's trend of the last 20 games (coached stretches solid, the others
// dashed, glowing coached dots, a ring on a pending analysis) and a recent-matches chart with a
// filled area and dots coloured by result.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/argb.h"
#include "core/theme/chart_styles.h"
#include "core/theme/color_tokens.h"
#include "core/theme/text_painter.h"
#include "core/trend_chart/trend_axis.h"
#include "core/trend_chart/trend_chart_rules.h"
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_line_bars.h"
#include "presentation/widgets/custom/line_chart/line_chart.h"
#include "presentation/widgets/custom/line_chart/line_chart_dot.h"

#include <QPainter>

#include <cmath>

namespace kestrevan::gallery {
namespace {

using R = TrendChartRules;

// 25 matches, oldest first: stretches with and without the coach, one analysis still pending.
QList<TrendRow> sampleRows()
{
    // Both arrays hold 25 entries and are read by the same index, so a game added to one needs a
    // partner in the other and a new bound in the loop below. The coached flags change in runs,
    // which gives the trend several solid and dashed stretches.
    const int gpm[] = {402, 455, 430, 510, 488, 470, 523, 560, 541, 498, 612, 575, 590,
                       540, 505, 560, 630, 601, 655, 640, 588, 620, 676, 702, 689};
    const bool coached[] = {false, false, false, false, false, false, true,  true,  true,  false, false, true, true,
                            true,  false, false, true,  true,  true,  true,  false, true,  true,  true,  true};
    QList<TrendRow> rows;
    // Game numbers start at 1 while i starts at 0. The match ids need the LL suffix arithmetic
    // because they exceed 32 bits. Scores cycle from 4.0 to 8.8 every seven games, and every third
    // game from the first is lost.
    for (int i = 0; i < 25; ++i)
        rows.append({{"game", i + 1},
                     {"match_id", QString::number(7800000000LL + i)},
                     {"kestrevan_score", 4.0 + (i % 7) * 0.8},
                     {"gpm", gpm[i]},
                     {"xpm", gpm[i] + 80},
                     {"isKestrevna", coached[i]},
                     {"result", i % 3 == 0 ? "lost" : "won"}});
    return rows;
}

// Shared by the axis label painters of both charts, so a change here restyles all four sets of
// labels.
TextStyle labelStyle()
{
    return AppTextStyles::roleCardStatLabel().withColor(tokens::textMuted);
}

// Turns the sample rows into chart data with the rules in TrendChartRules: cut to the visible
// range, derive the y axis from what is left, build one bar per stretch, then hang painters for
// dots and labels on the result. The painters run after this function has returned, so they
// capture what they need by value.
LineChartData trendChart()
{
    const QString metric = QStringLiteral("GPM");
    const int n = R::rangeCount(R::initialRange());
    const QList<TrendRow> visible = R::visibleRows(sampleRows(), n);
    // The maximum comes from the visible rows, not from the full sample, so a peak among the
    // hidden older games can't stretch the axis.
    const TrendYAxis axis = trendYAxis(R::fixedStep(metric), R::getDynamicMaxY(visible, metric));
    const TrendChartStyle &style = trendChartStyle();
    const int labelStep = R::density(n).labelStep;
    // Zero-based, like the dot index it is compared with. The x labels print index + 1, so 17 is
    // the game the axis and the caption call 18.
    const int pending = 17; // a visible row whose analysis is not ready yet

    // The n slots sit at x = 0 to n - 1, so with 20 games the right edge is at 19 and the last
    // point lies exactly on it.
    LineChartData data{.minX = 0, .maxX = double(n - 1), .minY = 0, .maxY = axis.max};
    data.bars = trendLineBars(R::getLineChartBarData(visible, metric, n));
    // Taken from the rows rather than from n, because fewer rows than slots may be visible and the
    // dot lookup has to count real points.
    const int count = int(visible.size());
    for (LineChartBar &bar : data.bars) {
        // A bar carries no coached flag here, so its colour tells the two kinds apart. The coached
        // and uncoached colours must therefore stay different, or every dot would get the glow.
        const bool coached = bar.color == style.coached;
        const double radius = bar.dots.radius;
        // Captures by value, which also copies the style behind the reference. The painter then
        // depends neither on the loop's locals nor on the bar, whose radius was read beforehand.
        bar.dots.painter = [=](QPainter &p, const LineChartDot &dot) {
            // The trend is spread over several bars, so a position within one bar doesn't identify
            // the game. The index is worked out from the spot's x and the number of visible rows
            // instead.
            const int index = R::dotIndex(dot.spot.x(), count);
            // The glow needs the explicit optional type, since a colour and nullopt have no common
            // type in a conditional expression. The ring depends on the game alone and can fall on
            // a coached or an uncoached dot.
            LineChartDotPaint::paint(p, dot.position,
                                     {.color = coached ? style.coached : style.uncoached,
                                      .radius = radius,
                                      .glow = coached ? std::optional<QRgb>(style.coachedGlow) : std::nullopt,
                                      .ring = index == pending});
        };
    }
    const LineChartStroke grid{.color = style.grid, .width = 1, .dash = {R::kDashOn, R::kDashOff}};
    data.horizontalGrid = {.interval = axis.step, .stroke = grid};
    // Interval 1 offers a line at each game, and the filter thins them with the same step the x
    // labels use, so lines and labels thin out together.
    data.verticalGrid = {.interval = 1, .stroke = grid,
                         .show = [labelStep](double x) { return R::showsVerticalGridLine(x, labelStep); }};
    // The top and right edges are drawn on their own in the grid's stroke. The right edge in
    // particular would otherwise depend on whether the vertical filter lets n - 1 through.
    data.horizontalLines = {{.value = axis.max, .stroke = grid}};
    data.verticalLines = {{.value = double(n - 1), .stroke = grid}};
    // The interval equals the grid's, so each value label stands beside a horizontal line.
    data.leftLabels = LineChartSideLabels{
        .reservedSize = 44,
        .interval = axis.step,
        .build = [](QPainter &p, const LineChartLabelSlot &slot) {
            // A box 14 px high that starts 7 px above the anchor is centred on the grid line.
            // Ending it 10 px short of the cell's right side keeps the right-aligned text off the
            // plot.
            const QRectF box(slot.cell.left(), slot.anchor.y() - 7, slot.cell.width() - 10, 14);
            TextPainter::draw(p, box, Qt::AlignRight | Qt::AlignVCenter, QString::number(int(slot.value)),
                              labelStyle());
        }};
    data.bottomLabels = LineChartSideLabels{
        .reservedSize = 28,
        .interval = 1,
        .build = [labelStep](QPainter &p, const LineChartLabelSlot &slot) {
            // Rounds because the slot value is a double: a 2.9999 cut off by a plain cast would
            // become 2 and repeat its neighbour's label.
            const int i = int(std::lround(slot.value));
            if (!R::showsXLabel(i, labelStep))
                return;
            // The 24 px box is centred on the anchor, so one and two digits both sit under their
            // point.
            TextPainter::draw(p, QRectF(slot.anchor.x() - 12, slot.anchor.y() + 8, 24, 14), Qt::AlignCenter,
                              QString::number(i + 1), labelStyle());
        }};
    return data;
}

// Uses fixed axes instead of the trend rules: games 1 to 20 across and scores 0 to 10 up. With 14
// matches the line ends at x = 14 and the last six slots stay empty.
LineChartData recentMatchesChart()
{
    // The data touch both limits on purpose of display: the fourth score is 0 and the eleventh is
    // 10. Both arrays need 14 entries, as the loop and the dot painter index them by match.
    const double scores[] = {6.2, 7.8, 5.1, 0, 8.4, 9.6, 7.2, 4.4, 6.9, 8.8, 10, 7.5, 6.1, 8.1};
    const bool won[] = {true, true, false, false, true, true, true, false, false, true, true, true, false, true};
    LineChartData data{.minX = 1, .maxX = 20, .minY = 0, .maxY = 10};
    // Because the points reach 0 and 10, a smoothed curve that overshot them would leave the plot,
    // hence preventOvershoot. The fill fades from the accent at 18% opacity to full transparency.
    LineChartBar bar{.color = tokens::textMuted,
                     .width = 3,
                     .curved = true,
                     .smoothness = 0.25,
                     .preventOvershoot = true,
                     .fillBelow = LinearGradientSpec{{0, -1},
                                                     {0, 1},
                                                     {argb::withOpacity(tokens::accent, 0.18),
                                                      argb::withOpacity(tokens::surfacePage, 0.0)},
                                                     {}}};
    // Here x is the match number itself, so the bottom labels print the slot value as it is,
    // without the + 1 the trend needs.
    for (int i = 0; i < 14; ++i)
        bar.spots.append(QPointF(i + 1, scores[i]));
    // The filter removes dots only; the line still runs through the first point and down to the
    // zero. The painter captures a copy of the whole result array and indexes it by dot.index,
    // which must stay below 14. The ring lands on index 8, the ninth match, a loss with 6.9.
    bar.dots = {.show = true,
                .showDot = [](const QPointF &spot, int) { return spot.x() > 1 && spot.y() > 0; },
                .painter = [won](QPainter &p, const LineChartDot &dot) {
                    LineChartDotPaint::paint(p, dot.position,
                                             {.color = won[dot.index] ? tokens::positive : tokens::danger,
                                              .radius = 4,
                                              .ring = dot.index == 8});
                }};
    data.bars = {bar};
    // The divisor has to be 255.0: integer division would give 0 and an invisible grid, while this
    // gives about 0.157.
    const LineChartStroke grid{.color = argb::withOpacity(tokens::textBody, 40 / 255.0), .width = 1, .dash = {3, 6}};
    data.horizontalGrid = {.interval = 2, .stroke = grid};
    data.verticalGrid = {.interval = 1, .stroke = grid};
    data.horizontalLines = {{.value = 10, .stroke = grid}};
    data.verticalLines = {{.value = 20, .stroke = grid}};
    data.leftLabels = LineChartSideLabels{
        .reservedSize = 49,
        .interval = 2,
        .build = [](QPainter &p, const LineChartLabelSlot &slot) {
            // Leaves 14 px free on the right, more than the trend's labels do, because a 6 px tick
            // is drawn there as well.
            const QRectF box(slot.cell.left(), slot.anchor.y() - 7, slot.cell.width() - 14, 14);
            TextPainter::draw(p, box, Qt::AlignRight | Qt::AlignVCenter, QString::number(std::lround(slot.value)),
                              labelStyle());
            // The tick ends at the anchor and reaches 6 px to its left, pointing from the label to
            // the plot.
            p.fillRect(QRectF(slot.anchor.x() - 6, slot.anchor.y(), 6, 1), QColor::fromRgba(tokens::textBody));
        }};
    data.bottomLabels = LineChartSideLabels{
        .reservedSize = 40,
        .interval = 1,
        .build = [](QPainter &p, const LineChartLabelSlot &slot) {
            // The tick takes the first 6 px below the anchor and the label starts at 10, so 4 px
            // stay clear between them.
            p.fillRect(QRectF(slot.anchor.x(), slot.anchor.y(), 1, 6), QColor::fromRgba(tokens::textBody));
            TextPainter::draw(p, QRectF(slot.anchor.x() - 12, slot.anchor.y() + 10, 24, 14), Qt::AlignCenter,
                              QString::number(int(slot.value)), labelStyle());
        }};
    return data;
}

// Builds both charts once and leaves their placing to arrange(), which derives every position from
// the page's current size.
class LineChartPage final : public ComponentsPage {
public:
    LineChartPage() : ComponentsPage(QStringLiteral("Line chart"))
    {
        m_trend = new LineChart(trendChart(), this);
        m_recent = new LineChart(recentMatchesChart(), this);
        // Room for the glows, the top labels and the last x label past the plot.
        for (LineChart *chart : {m_trend, m_recent})
            chart->setContentsMargins(0, 12, 16, 0);
    }

protected:
    void arrange() override
    {
        const double left = 48;
        const double width = this->width() - 2 * left;
        const double top = contentTop();
        // Takes two 24 px caption rows and the 40 px gap between the charts off the space below
        // the heading, then halves the rest. With 800 px left that is (800 - 48 - 40) / 2 = 356 px
        // for each chart.
        const double height = (this->height() - top - 2 * 24 - 40) / 2;
        caption({left, top},
                QStringLiteral("TREND · GPM · LAST 20 OF 25 GAMES · COACHED SOLID, UNCOACHED DASHED · GAME 18 PENDING"));
        m_trend->setGeometry(int(left), int(top + 24), int(width), int(height));
        // Continues the same sum: with charts of 356 px the second caption starts 420 px below the
        // top, its chart at 444, and it ends at 800, the bottom of the page.
        const double second = top + 24 + height + 40;
        caption({left, second},
                QStringLiteral("RECENT MATCHES · SCORE · FILLED AREA, DOTS BY RESULT, FIRST AND ZERO POINTS UNDOTTED"));
        m_recent->setGeometry(int(left), int(second + 24), int(width), int(height));
    }

private:
    // Both charts have the page as their Qt parent, which deletes them; these pointers are only
    // for arrange().
    LineChart *m_trend;
    LineChart *m_recent;
};

// Constructed during static initialisation, before a QApplication can exist. The page is therefore
// made inside the factory and not here, since widgets need the application.
const Registration kLineChart({
    QStringLiteral("line_chart"),
    QStringLiteral("The line chart: a trend with coached and uncoached segments and glowing dots, and a filled "
                   "recent-matches chart"),
    kWindowSizes,
    [] { return std::make_unique<LineChartPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
