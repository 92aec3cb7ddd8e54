/*
 * Checks how a radar wheel, its legend and a side column share a given width and height. The first
 * tests cover pure arithmetic: axis angles, label scale and the layout computed from a budget, a
 * width and a function that returns the legend's height. Later ones show real widgets and compare
 * their geometry with that same layout, so a change to a gap or padding has to be made in both
 * places. They also count measurements, builds and layout requests, which pins down when cached
 * results are reused.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_atoms.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_web_legend.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_radar_geometry.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_web_stage.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_web_stage_layout.h"
#include "presentation/widgets/display/display_text.h"

#include "../../../../widgets/custom/perf_skin_fixture.h"

#include <QScrollArea>

#include <cmath>
#include <limits>
#include <memory>

using namespace kestrevan;

namespace {

constexpr double kStageNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kStageInf = std::numeric_limits<double>::infinity();

double stageAngleMod(double angle)
{
    // The result lies between -π and π, so an angle just under a full turn comes out near 0. With
    // std::fmod it would come out near 2π and fail a comparison with zero.
    return std::remainder(angle, 2 * M_PI);
}

TEST(RiRadarGeometryTest, NoStatsStillGiveOneAxisAndAFiniteStart)
{
    // Zero stats are treated as one axis, since an angle step of a full turn divided by zero would
    // not be finite. For size 600 the inner value 100 and the span 200 add up to half the size,
    // and a point at fraction 1 lies one span from the centre.
    const RiRadarGeometry geometry = riWebGeometry(0, 1, 600);
    EXPECT_EQ(geometry.axisCount, 1);
    EXPECT_TRUE(std::isfinite(geometry.startAngle));
    EXPECT_DOUBLE_EQ(geometry.inner, 100);
    EXPECT_DOUBLE_EQ(geometry.span(), 200);
    const QPointF tip = geometry.point(0, 1);
    EXPECT_NEAR(std::hypot(tip.x() - 300, tip.y() - 300), 200, 1e-9);
}

TEST(RiRadarGeometryTest, TwelveOClockLiesHalfwayAfterTheFirstGroup)
{
    struct Row {
        int axes;
        int firstGroup;
    };
    for (const Row row : {Row{9, 3}, Row{12, 4}, Row{5, 1}, Row{16, 6}}) {
        SCOPED_TRACE(testing::Message() << row.axes << " axes, first group " << row.firstGroup);
        const RiRadarGeometry geometry = riWebGeometry(row.axes, row.firstGroup, 500);
        // With 9 axes the step is 40 degrees, so axes 3 and 4 lie 20 degrees either side of 12
        // o'clock, at -110 and -70 degrees. Their mean is -π/2, and adding π/2 brings it to zero.
        // The x checks against the centre at 250 then settle which of the two is on the right.
        const double k = geometry.angleOf(row.firstGroup);
        const double next = geometry.angleOf(row.firstGroup + 1);
        EXPECT_NEAR(stageAngleMod((k + next) / 2 + M_PI / 2), 0, 1e-9);
        // Axis k + 1 is to the right of 12 o'clock, axis k to its left.
        EXPECT_GT(geometry.point(row.firstGroup + 1, 1).x(), 250);
        EXPECT_LT(geometry.point(row.firstGroup, 1).x(), 250);
    }
}

TEST(RiRadarGeometryTest, ScoresMapOntoTheSpanWithoutClamping)
{
    const RiRadarGeometry geometry = riWebGeometry(4, 1, 600);
    EXPECT_DOUBLE_EQ(RiRadarGeometry::fractionForScore(0), 0.3);
    EXPECT_DOUBLE_EQ(RiRadarGeometry::fractionForScore(10), 1.0);
    // Score 12 gives 0.3 + 0.07 * 12 = 1.14, so the point lies 228 from the centre, beyond the 200
    // span.
    const QPointF beyond = geometry.point(2, RiRadarGeometry::fractionForScore(12));
    EXPECT_NEAR(std::hypot(beyond.x() - 300, beyond.y() - 300), 200 * 1.14, 1e-9);
}

TEST(RiWebStageLayoutTest, LabelScaleFollowsTheWheelWithinItsClamp)
{
    EXPECT_DOUBLE_EQ(_labelScaleFor(330), 0.85);
    EXPECT_NEAR(_labelScaleFor(680), 1.473, 0.001);
    EXPECT_DOUBLE_EQ(_labelScaleFor(1000), 1.7);
}

// Budget is the height on offer and maxWidth the full stage width including its frame padding. The
// remaining fields are the expected results.
struct StageRow {
    const char *name;
    double budget;
    double maxWidth;
    double radar;
    double sideWidth;
    double leftPad;
    double columnGap;
};

TEST(RiWebStageLayoutTest, WheelAndSideColumnShareTheWidth)
{
    const auto legend = [](double) { return 40.0; };
    // The frame takes 14 + 22 = 36 of the width, and the smallest column gap is 32. At 1460 wide
    // that leaves 1424 - 680 - 340 - 32 = 372, of which 186 goes left of the wheel and 186 widens
    // the gap to 218. At 800 wide only 764 - 340 - 32 = 392 remains for the wheel. When not even
    // the wheel fits, the side width stops at 0 instead of going negative.
    const StageRow rows[] = {
        // 700 wide: inner 664, a 330 wheel and the column narrowed to inner − 362.
        {"too narrow", 2000, 700, 330, 302, 0, 32},
        {"narrower than the wheel alone", 2000, 300, 330, 0, 0, 32},
        // inner 1424: the wheel stops at 680 and the leftover 372 is split evenly.
        {"huge budget, wide panel", 1e9, 1460, 680, 340, 186, 218},
        // The budget leaves less than 440: the graph box stays 440 unless the width allows less.
        {"small budget, wide panel", 300, 1460, 440, 340, 306, 338},
        {"small budget, width allows less", 300, 800, 392, 340, 0, 32},
    };
    for (const StageRow &row : rows) {
        SCOPED_TRACE(row.name);
        const RiWebStageLayout layout = riWebStageLayoutFor(row.budget, row.maxWidth, 340, 1, legend);
        EXPECT_DOUBLE_EQ(layout.radar, row.radar);
        EXPECT_DOUBLE_EQ(layout.sideWidth, row.sideWidth);
        EXPECT_DOUBLE_EQ(layout.leftPad, row.leftPad);
        EXPECT_DOUBLE_EQ(layout.columnGap, row.columnGap);
        EXPECT_DOUBLE_EQ(layout.labelScale, _labelScaleFor(row.radar));
        EXPECT_EQ(layout.framePad, QMarginsF(14, 20, 22, 24));
    }
}

TEST(RiWebStageLayoutTest, TheSecondPassMeasuresTheLegendUnderTheFirstHeight)
{
    // Narrower than 650 the legend wraps and needs 80 instead of 20.
    const auto legend = [](double width) { return width > 650 ? 20.0 : 80.0; };
    // The legend's height depends on the wheel's width and the wheel's size on that height, so the
    // layout measures twice. Stopping after one pass would give 620, where the wrapped legend
    // needs 80 and the two together would exceed the 640.
    const RiWebStageLayout layout = riWebStageLayoutFor(680, 1460, 340, 1, legend);
    // e = 640: 620 with the legend under a 680 wheel, then 560 with it under 620.
    EXPECT_DOUBLE_EQ(layout.radar, 560);
}

TEST(RiWebStageLayoutTest, DesignLengthsFollowTheZoom)
{
    const auto legend = [](double) { return 80.0; };
    const RiWebStageLayout one = riWebStageLayoutFor(1e9, 1460, 340, 1, legend);
    // Width and zoom both double while 340 is passed unchanged, so the side width is a design
    // length that the layout scales itself. The budget is too large to limit either case.
    const RiWebStageLayout two = riWebStageLayoutFor(1e9, 2920, 340, 2, legend);
    EXPECT_DOUBLE_EQ(two.radar, 2 * one.radar);
    EXPECT_DOUBLE_EQ(two.sideWidth, 2 * one.sideWidth);
    EXPECT_DOUBLE_EQ(two.leftPad, 2 * one.leftPad);
    EXPECT_DOUBLE_EQ(two.labelScale, 2 * one.labelScale);
    EXPECT_EQ(two.framePad, one.framePad * 2);
}

class RiWebStageViewTest : public test::PerfSkinFixture {};

TEST_F(RiWebStageViewTest, BudgetsThatAreNotAHeightFallBackToTheWindow)
{
    auto *probe = show(new QWidget, QSize(1200, 900));
    EXPECT_FALSE(riViewportHeight(probe).has_value());
    EXPECT_DOUBLE_EQ(_graphBudgetOf(probe, 500.0), 500);
    // Each of these falls back to the window height less 320, here 580. NaN has a case of its own
    // because it compares false with everything, so a plain test for zero or less would let it
    // through. The -999 only labels the absent budget in the trace.
    for (const std::optional<double> budget : {std::optional<double>(), std::optional(0.0), std::optional(-1.0),
                                               std::optional(kStageInf), std::optional(kStageNaN)}) {
        SCOPED_TRACE(budget ? *budget : -999);
        EXPECT_DOUBLE_EQ(_graphBudgetOf(probe, budget), 900 - 320);
    }
}

TEST_F(RiWebStageViewTest, ABudgetComesFromTheNearestScrollViewport)
{
    auto *area = show(new QScrollArea, QSize(1000, 700));
    auto *page = new QWidget;
    page->setMinimumSize(900, 2000);
    auto *inner = new QWidget(page);
    area->setWidget(page);
    test::drainEvents();
    // The viewport's real height is read rather than assumed to be 700, because a frame or a
    // scroll bar can take part of it. The inner widget is not a direct child of the viewport, so
    // the search has to climb past the page.
    const int viewport = area->viewport()->height();
    ASSERT_GT(viewport, 0);
    EXPECT_EQ(riViewportHeight(inner), std::optional<double>(viewport));
    EXPECT_DOUBLE_EQ(_graphBudgetOf(inner, std::nullopt), viewport - 320);
    // The scroll area itself is not inside its viewport.
    EXPECT_FALSE(riViewportHeight(area).has_value());
}

TEST_F(RiWebStageViewTest, LegendHeightIsMeasuredOncePerWidthStyleAndZoom)
{
    // The counter keeps its value between tests, so only differences from this reading mean
    // anything. Asking for 613 again costs nothing, but asking for it after 614 measures anew,
    // which brings the total to three. The cache therefore holds just the latest width.
    const int before = riWebLegendHeightMeasures();
    const double first = riWebLegendHeight(613);
    EXPECT_EQ(riWebLegendHeight(613), first);
    EXPECT_EQ(riWebLegendHeightMeasures(), before + 1);
    riWebLegendHeight(614);
    riWebLegendHeight(613);
    EXPECT_EQ(riWebLegendHeightMeasures(), before + 3);
}

TEST_F(RiWebStageViewTest, NarrowingUntilTheEntriesWrapAddsASecondRun)
{
    const TextStyle style = RiWebLegend::textStyle();
    RiWebLegend legend;
    const int oneRun = legend.entriesBox()->sizeHint().width();
    // Taking off the note and the 4 pixels above it leaves the height of the entries alone. One
    // pixel less than a single run needs must wrap them: with a line of 16 that height would go
    // from 16 to 36.
    const auto entries = [&](int width) {
        return RiWebLegend::measureHeight(width, style) - 4 - legend.note()->heightForWidth(width);
    };
    const int line = static_cast<int>(std::ceil(style.lineHeight()));
    EXPECT_EQ(entries(oneRun), line);
    EXPECT_EQ(entries(oneRun - 1), line + 4 + line);
    EXPECT_EQ(riWebLegendHeight(oneRun - 1), RiWebLegend::measureHeight(oneRun - 1, style));
}

TEST_F(RiWebStageViewTest, TheMeasureMirrorsTheLegendAtEveryWidth)
{
    auto *legend = show(new RiWebLegend, QSize(700, 200));
    const TextStyle style = RiWebLegend::textStyle();
    // Width 0 is included, and the steps of 13 end at 689, so 700 is handled separately below.
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 when it is compared with
    // a height.
    for (int width = 0; width <= 700; width += 13) {
        SCOPED_TRACE(width);
        EXPECT_EQ(legend->heightForWidth(width), RiWebLegend::measureHeight(width, style));
        legend->resize(width, legend->heightForWidth(width));
        test::drainEvents();
        EXPECT_EQ(legend->note()->geometry().bottom() + 1, RiWebLegend::measureHeight(width, style));
    }
    // Wide enough: both entries on one centred run.
    legend->resize(700, legend->heightForWidth(700));
    test::drainEvents();
    const QList<RiWebLegendEntry *> entries = legend->entries();
    EXPECT_EQ(entries[0]->geometry().top(), entries[1]->geometry().top());
    // The free space right of the last entry is 700 - 1 - right(), as right() is also inclusive.
    // One pixel of difference is allowed for an odd remainder.
    EXPECT_NEAR(entries[0]->geometry().left(), 700 - 1 - entries[1]->geometry().right(), 1);
    EXPECT_NE(legend->findChild<QWidget *>(QStringLiteral("web-legend-you")), nullptr);
    EXPECT_NE(legend->findChild<QWidget *>(QStringLiteral("web-legend-benchmark")), nullptr);
}

// A side column of a fixed height.
QWidget *stageColumn(int height)
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("stage-test-column"));
    column->setMinimumHeight(height);
    return column;
}

TEST_F(RiWebStageViewTest, ATallSideColumnSetsTheBodyHeight)
{
    int wheelBuilds = 0;
    RiWebStageOptions options;
    options.graphBudget = 800;
    options.wheelBuilder = [&](const RiWebStageLayout &) {
        ++wheelBuilds;
        return new QWidget;
    };
    options.sideBuilder = [](const RiWebStageLayout &) { return stageColumn(1000); };
    auto *stage = show(new RiWebStage(options), QSize(1200, 1100));
    const RiWebStageLayout layout = *stage->layout();
    EXPECT_EQ(layout, stage->layoutFor(1200));
    // The stage height is the column's 1000 plus the top and bottom frame padding. The same
    // padding puts the body at (14, 20).
    EXPECT_EQ(stage->heightForWidth(1200), 20 + 1000 + 24);

    const QRect body = stage->bodyHost()->geometry();
    EXPECT_EQ(body.topLeft(), QPoint(14, 20));
    EXPECT_EQ(body.height(), 1000);
    const int radar = qRound(layout.radar);
    const QRect legend = stage->legend()->geometry();
    EXPECT_EQ(legend.bottom() + 1, 1000);
    // Wheel, legend and side are placed in body coordinates. The legend sits on the body's bottom
    // edge, and the wheel is centred in what remains above it after a gap of 16.
    EXPECT_EQ(stage->wheel()->geometry(), QRect(qRound(layout.leftPad), (1000 - legend.height() - 16 - radar) / 2, radar, radar));
    EXPECT_NEAR(legend.center().x(), layout.leftPad + layout.radar / 2, 1);
    EXPECT_LE(legend.width(), radar);
    const QRect side = stage->side()->geometry();
    EXPECT_EQ(stage->side()->objectName(), QStringLiteral("web-stage-side"));
    EXPECT_EQ(side, QRect(qRound(layout.leftPad + layout.radar + layout.columnGap), 0, qRound(layout.sideWidth), 1000));
    EXPECT_EQ(stage->brackets()->geometry(), stage->rect());

    // The same width again builds nothing new.
    const int builds = wheelBuilds;
    stage->resize(1200, 1100);
    test::drainEvents();
    EXPECT_EQ(wheelBuilds, builds);
}

TEST_F(RiWebStageViewTest, AShortSideColumnTakesTheWheelsHeightAndCarriesTheOverlay)
{
    RiWebStageOptions options;
    options.graphBudget = 900;
    options.sideMinHeight = 380;
    options.sideBuilder = [](const RiWebStageLayout &) { return stageColumn(100); };
    options.overlayBuilder = [](const RiWebStageLayout &) {
        auto *card = new QWidget;
        card->setObjectName(QStringLiteral("stage-test-overlay"));
        card->setMinimumHeight(60);
        return card;
    };
    auto *stage = show(new RiWebStage(options), QSize(1300, 1100));
    const RiWebStageLayout layout = *stage->layout();
    const int radar = qRound(layout.radar);
    // The column asks for only 100, so its height comes from the larger of the 380 minimum and the
    // wheel. The body then needs just wheel, gap and legend, which puts the wheel at y 0.
    EXPECT_EQ(stage->side()->height(), std::max(380, radar));
    const QRect legend = stage->legend()->geometry();
    EXPECT_EQ(stage->bodyHost()->height(), radar + 16 + legend.height());
    EXPECT_EQ(stage->wheel()->y(), 0);
    // The overlay is placed in stage coordinates and the side in body coordinates, so the body's
    // position has to be added before they can be compared. The overlay covers the side's full
    // width but keeps its own height of 60.
    const QRect side = stage->side()->geometry().translated(stage->bodyHost()->pos());
    ASSERT_NE(stage->overlay(), nullptr);
    EXPECT_EQ(stage->overlay()->geometry(), QRect(side.topLeft(), QSize(side.width(), 60)));
}

TEST_F(RiWebStageViewTest, BodySettersLayOutOnlyOnAChange)
{
    QWidget host;
    auto *body = new RiWebStageBody(&host);
    const int start = body->relayoutRequests();
    body->setRadar(400);
    body->setRadar(400);
    body->setLeftPad(0);
    // The second 400 and the pad of 0, which is already the starting value, request nothing. NaN
    // never equals itself, so both NaN calls count as changes and the total rises by two more.
    EXPECT_EQ(body->relayoutRequests(), start + 1);
    body->setColumnGap(kStageNaN);
    body->setColumnGap(kStageNaN);
    EXPECT_EQ(body->relayoutRequests(), start + 3);
}

TEST(RiWebBracketsTest, TwoCornersInsetFromTheStageEdges)
{
    const RiWebBrackets brackets(12);
    const QList<QRectF> strokes = brackets.strokes(QSizeF(200, 100));
    // Each arm is 16 long and 2 thick, 12 in from the edges. For the lower right corner the
    // upright arm starts at 200 - 12 - 2 = 186 and 100 - 12 - 16 = 72, and the flat one at 172 and
    // 86.
    const QList<QRectF> expected = {QRectF(12, 12, 16, 2), QRectF(12, 12, 2, 16), QRectF(186, 72, 2, 16),
                                    QRectF(172, 86, 16, 2)};
    EXPECT_EQ(strokes, expected);
}

} // namespace
