/*
 * Drives the trend chart through a real PGADetailProvider backed by a scripted repository, with a
 * test clock and a recorder in place of the profile's refetch. The tests change the metric, range
 * or rows, then inspect three results: the fetches asked for, the match ids the provider keeps
 * after a preload, and the drawn bars, axes and hover targets. Preloads and the first fetch run
 * from the event queue and hover targets need a paint, so the order of draining, painting and
 * advancing the clock decides what a check can see.
 */
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_analysis_chart.h"

#include "core/utils/app_lifecycle.h"
#include "fake_pga_detail.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_range_field.h"
#include "presentation/widgets/custom/custom_container.h"
#include "presentation/widgets/custom/custom_hover_container.h"
#include "presentation/widgets/custom/line_chart/line_chart.h"
#include "presentation/widgets/custom/perf_chip.h"
#include "wait.h"

#include "../../../../widgets/motion/motion_test_fixture.h"

#include <QEnterEvent>
#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kestrevan;
using namespace kestrevan::test;
using namespace std::chrono_literals;

namespace {

const QString kChartSteamId = QStringLiteral("76561198000000042");

// `count` matches, oldest first, ids from `firstId` up; every third one coached.
QList<TrendRow> trendRows(int count, qint64 firstId = 9100)
{
    // Scores cycle from 2 to 9, while GPM and XPM climb by 10 per row, so the largest GPM of 20
    // rows is 400 + 190 = 590. Axis limits in the tests follow from these values.
    QList<TrendRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({{"game", i + 1},
                     {"match_id", QString::number(firstId + i)},
                     {"kestrevan_score", 2.0 + (i % 8)},
                     {"gpm", 400 + 10 * i},
                     {"xpm", 500 + 10 * i},
                     {"start_time", 1772723220 + 3600 * i},
                     {"isKestrevna", i % 3 == 0},
                     {"result", i % 2 ? "lost" : "won"}});
    return rows;
}

// Turns the list into a std::vector, whose elements gtest can print when two id lists differ.
std::vector<QString> idsOf(const QStringList &ids)
{
    return {ids.begin(), ids.end()};
}

// The chart in a 1440 × 900 window, over a real analysis provider whose repository answers every
// fetch (one match still pending), with the profile's refetch recorded.
class TrendAnalysisChartTest : public MotionTest {
protected:
    TrendAnalysisChartTest()
    {
        // The lambda reads pendingId when a fetch arrives, not when it is set up, so a test may
        // choose the pending match after the fixture is built but must do so before opening the
        // chart.
        repository->script = [this](const QString &id) -> std::optional<PGADetailResult> {
            return PGADetailResult::success(pgaRecordWith(id == pendingId ? QStringLiteral("pending") : QString()));
        };
        PGADetailProvider::Dependencies with;
        // The same repository is handed out for any argument, so the script and the recorded calls
        // stay in one place.
        with.makeRepository = [this](const QString &) { return repository; };
        with.lifecycle = &lifecycle;
        with.clock = &clock;
        pga = std::make_unique<PGADetailProvider>(with);
        pga->updateAuth(QStringLiteral("pga-token"), kChartSteamId);
        host.resize(1440, 900);
    }
    ~TrendAnalysisChartTest() override
    {
        // The chart goes first because its destructor releases the trend ids through the provider,
        // which therefore has to be alive still.
        chart.reset();
        repository->calls.clear();
    }

    TrendAnalysisChart &open(QList<TrendRow> rows)
    {
        // The refetch callback merely records the limit. No rows come back by themselves, so a
        // test that wants new ones has to call setRows.
        chart = std::make_unique<TrendAnalysisChart>(
            std::move(rows), TrendChartProviders{pga.get(), [this](int limit) { fetches.push_back(limit); }}, &host);
        chart->setGeometry(0, 0, 1300, 800);
        host.show();
        return *chart;
    }
    // Paints the frame and lets the first positions settle.
    void paintAndSettle()
    {
        // The hover targets have no positions until the line chart has painted. The repaint is
        // synchronous, the zero step moves no time, and the last drain runs what the paint has
        // queued.
        drainEvents();
        chart->lineChart()->repaint();
        clock.advance(0ms);
        drainEvents();
    }

    AppLifecycle lifecycle;
    std::shared_ptr<ScriptedPGADetailRepository> repository = std::make_shared<ScriptedPGADetailRepository>();
    std::unique_ptr<PGADetailProvider> pga;
    QString pendingId;
    std::vector<int> fetches;
    QWidget host;
    // Declared after host so that it is destroyed before it. The host is also its Qt parent and
    // would otherwise delete the chart first, leaving this pointer to delete it again.
    std::unique_ptr<TrendAnalysisChart> chart;
};

TEST_F(TrendAnalysisChartTest, OpensOnTheScoreOverTwentyPositionsAndRefetchesTwentyOnceAfterTheFirstFrame)
{
    TrendAnalysisChart &c = open(trendRows(20));
    EXPECT_TRUE(fetches.empty()) << "not before the first frame";
    drainEvents();
    drainEvents();
    EXPECT_EQ(fetches, std::vector<int>{20});
    EXPECT_TRUE(c.trendFetchRequested());

    EXPECT_EQ(c.selectedMetric(), "Kestrevan Score");
    EXPECT_EQ(c.selectedRange(), "Last 20 Games");
    EXPECT_EQ(c.positionCount(), 20);
    QStringList labels;
    for (int i = 1; i <= 20; ++i)
        labels.append(QString::number(i));
    EXPECT_EQ(c.xLabels(), labels);
    EXPECT_EQ(c.yTickLabels(), (QStringList{"0", "2", "4", "6", "8", "10"}));
    // Positions count from 0 while the labels count from 1, so 20 positions end at x = 19.
    EXPECT_EQ(c.lineChart()->data().maxX, 19);
    EXPECT_EQ(c.lineChart()->data().maxY, 10);
    EXPECT_EQ(idsOf(pga->keptTrendIds()), idsOf(trendMatchIds(trendRows(20))));

    ASSERT_EQ(c.metricChips().size(), 3);
    EXPECT_EQ(c.metricChips()[0]->objectName(), "trend-metric-tab-Kestrevan Score");
    EXPECT_TRUE(c.metricChips()[0]->isSelected());
    EXPECT_EQ(c.rangeField()->objectName(), "trend-range-field");
    EXPECT_EQ(c.rangeField()->size(), QSize(240, 36));
    // A plot 0.42 of the 900 px window tall and the card's inner width less 85 wide.
    EXPECT_EQ(c.plotSize().height(), 378);
    EXPECT_EQ(c.plotSize().width(), c.card()->content()->width() - 85);
}

TEST_F(TrendAnalysisChartTest, AnotherRangeAsksOnceAndShowsTheOldRowsOnItsAxisMeanwhile)
{
    TrendAnalysisChart &c = open(trendRows(20));
    drainEvents();
    // Drops the opening fetch of 20, so that what follows counts the range changes alone.
    fetches.clear();

    c.chooseRange(QStringLiteral("Last 50 Games"));
    EXPECT_EQ(fetches, std::vector<int>{50});
    // The axis follows the chosen range at once and the rows follow the data, so 20 rows fill the
    // first 20 of 50 positions.
    EXPECT_EQ(c.positionCount(), 50);
    EXPECT_EQ(c.visibleRows().size(), 20) << "the old rows until the new ones arrive";
    const LineChartData &data = c.lineChart()->data();
    EXPECT_EQ(data.maxX, 49);
    for (const LineChartBar &bar : data.bars) {
        EXPECT_EQ(bar.width, 2);
        EXPECT_EQ(bar.dots.radius, 3);
    }
    // With 50 positions the labels are thinned: the first is kept, then the even numbers.
    EXPECT_EQ(c.xLabels().mid(0, 4), (QStringList{"1", "2", "4", "6"}));
    EXPECT_TRUE(c.dots().isAnimationWindowOpen());

    c.chooseRange(QStringLiteral("Last 50 Games"));
    c.chooseRange(std::nullopt);
    EXPECT_EQ(fetches, std::vector<int>{50}) << "the same range, or no choice, asks nothing";

    // Through the field's own list.
    c.rangeField()->openMenu();
    ASSERT_NE(c.rangeField()->menu(), nullptr);
    c.rangeField()->choose(QStringLiteral("Last 10 Games"));
    EXPECT_EQ(c.rangeField()->menu(), nullptr);
    EXPECT_EQ(fetches, (std::vector<int>{50, 10}));
    EXPECT_EQ(c.rangeField()->selected(), "Last 10 Games");
    // A shorter range needs no wait, as it cuts the 20 rows already held down to 10.
    EXPECT_EQ(c.visibleRows().size(), 10);
}

TEST_F(TrendAnalysisChartTest, AnotherMetricRescalesAndAnimatesWithoutAPreload)
{
    TrendAnalysisChart &c = open(trendRows(20));
    drainEvents();
    // Emptying the kept ids makes a later preload visible, since it would fill them again.
    pga->releaseTrendIds();

    c.selectMetric(QStringLiteral("GPM"));
    drainEvents();
    EXPECT_TRUE(pga->keptTrendIds().isEmpty()) << "the same matches: no preload";
    EXPECT_EQ(c.yAxis().max, 700); // 590 × 1.1 rounded up to the hundred
    // Five equal steps of 700 / 5 = 140.
    EXPECT_EQ(c.yTickLabels(), (QStringList{"0", "140", "280", "420", "560", "700"}));
    EXPECT_TRUE(c.lineChart()->isAnimating());
    EXPECT_TRUE(c.dots().isAnimationWindowOpen());
    EXPECT_TRUE(c.metricChips()[1]->isSelected());
    EXPECT_EQ(fetches, std::vector<int>{20}) << "all metrics come from the same rows";

    // Activating the chip that is already selected leaves the metric as it is.
    c.metricChips()[1]->activate();
    EXPECT_EQ(c.selectedMetric(), "GPM");
    c.metricChips()[2]->activate();
    EXPECT_EQ(c.selectedMetric(), "XPM");
}

TEST_F(TrendAnalysisChartTest, NewRowsPreloadOnlyWhenTheirIdsOrOrderChange)
{
    TrendAnalysisChart &c = open(trendRows(20));
    drainEvents();
    pga->releaseTrendIds();

    // Every GPM value changes but the ids and their order do not, so the rows are replaced without
    // a preload or an animation. The axis stays at 10 because the score is still the chosen
    // metric.
    QList<TrendRow> same = trendRows(20);
    for (TrendRow &row : same)
        row.insert("gpm", 999);
    c.setRows(same);
    drainEvents();
    EXPECT_TRUE(pga->keptTrendIds().isEmpty());
    EXPECT_FALSE(c.dots().isAnimationWindowOpen());
    EXPECT_EQ(c.yAxis().max, 10) << "the rows still redraw";

    // The same ids in another order count as new rows. The animation window opens within setRows,
    // whereas the preload is queued, so the kept ids are checked after draining.
    QList<TrendRow> reversed = trendRows(20);
    std::reverse(reversed.begin(), reversed.end());
    c.setRows(reversed);
    EXPECT_TRUE(c.dots().isAnimationWindowOpen());
    drainEvents();
    EXPECT_EQ(idsOf(pga->keptTrendIds()), idsOf(trendMatchIds(reversed)));
    EXPECT_EQ(idsOf(c.matchIds()), idsOf(trendMatchIds(reversed)));
}

TEST_F(TrendAnalysisChartTest, NoRowsShowNothingAtAll)
{
    TrendAnalysisChart &c = open({});
    drainEvents();
    EXPECT_TRUE(c.card()->isHidden());
    // The empty chart has to give up its layout space as well, or a gap would remain where the
    // hidden card was.
    EXPECT_EQ(c.sizeHint(), QSize(0, 0));
    EXPECT_EQ(c.heightForWidth(1300), 0);
    for (PerfChip *chip : c.metricChips())
        EXPECT_FALSE(chip->isVisibleTo(&host));
    EXPECT_FALSE(c.rangeField()->isVisibleTo(&host));

    // Rows arriving later bring the card back, and its height then exceeds the 378 px of the plot
    // alone.
    c.setRows(trendRows(3));
    EXPECT_FALSE(c.card()->isHidden());
    EXPECT_GT(c.heightForWidth(1300), 378);
}

TEST_F(TrendAnalysisChartTest, DisposeReleasesTheIdsEvenWhenNoPreloadRan)
{
    // Ids are held directly through the provider, so their release can be seen although the chart
    // never preloads.
    pga->preloadTrendStatuses({QStringLiteral("9100")});
    ASSERT_FALSE(pga->keptTrendIds().isEmpty());
    open(trendRows(4));
    chart.reset(); // before its queued preload and first-frame fetch could run
    drainEvents();
    EXPECT_TRUE(pga->keptTrendIds().isEmpty());
    EXPECT_TRUE(fetches.empty());
}

TEST_F(TrendAnalysisChartTest, HoverTargetsSitOnThePaintedPointsAndShowTheirTooltip)
{
    // Ids start at 9100, so this is the fourth row, target 3.
    pendingId = QStringLiteral("9103");
    TrendAnalysisChart &c = open(trendRows(5));
    EXPECT_TRUE(c.hoverTargets().isEmpty()) << "no positions before the first paint";
    paintAndSettle();

    const QList<CustomHoverContainer *> targets = c.hoverTargets();
    ASSERT_EQ(targets.size(), 5);
    // Five rows still sit on the 20 position axis, so neighbours are 1/19 of the plot width apart,
    // not 1/4.
    const double spacing = c.plotSize().width() / 19;
    const QPointF origin = QPointF(TrendAnalysisChart::kPlotBleed, TrendAnalysisChart::kPlotBleed);
    for (int i = 0; i < 5; ++i) {
        const double score = 2.0 + i;
        // Screen y grows downwards, hence 1 − score / 10: the first score of 2 lies 0.8 × 378 =
        // 302.4 px below the top of the plot.
        const QPointF point = origin + QPointF(i * spacing, c.plotSize().height() * (1 - score / 10));
        const QRectF area = targets[i]->geometry();
        EXPECT_EQ(area.size(), QSizeF(30, 30));
        EXPECT_NEAR(area.center().x(), point.x(), 1.0) << i;
        EXPECT_NEAR(area.center().y(), point.y(), 1.0) << i;
    }

    // The pending match: a white ring round its dot, "Pending" in its tooltip.
    auto *pending = qobject_cast<TrendAnalysisHoverTooltip *>(targets[3]->tooltip());
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->fields().status, "Pending");
    QImage frame(c.lineChart()->size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    // Without the window background, pixels that nothing paints stay transparent and fail the
    // alpha test in whiteAbove.
    c.lineChart()->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    const auto whiteAbove = [&](int target) {
        // Samples 4.4 px above the dot's centre, where the ring of a pending match shows.
        const QRgb pixel = frame.pixel((targets[target]->geometry().center() - QPointF(0, 4.4)).toPoint());
        return qAlpha(pixel) > 200 && qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
    };
    EXPECT_TRUE(whiteAbove(3));
    EXPECT_FALSE(whiteAbove(2)) << "no ring on a finished analysis";

    // A synthesised hover over the first point shows its card.
    QEnterEvent enter(QPointF(15, 15), QPointF(15, 15), QPointF(15, 15));
    QCoreApplication::sendEvent(targets[0], &enter);
    drainEvents();
    ASSERT_NE(targets[0]->card(), nullptr);
    auto *tooltip = qobject_cast<TrendAnalysisHoverTooltip *>(targets[0]->tooltip());
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->parentWidget(), targets[0]->card());
    EXPECT_EQ(tooltip->fields().value, "2.0");
    EXPECT_EQ(tooltip->fields().label, "score");
    EXPECT_EQ(tooltip->fields().status, "Win");
    EXPECT_EQ(targets[0]->cardWidth(), 220);
}

TEST_F(TrendAnalysisChartTest, AMetricChangeMovesTheTargetsOnlyOnceTheTransitionHasSettled)
{
    TrendAnalysisChart &c = open(trendRows(5));
    paintAndSettle();
    const QRectF before = c.hoverTargets()[4]->geometry();

    c.selectMetric(QStringLiteral("GPM"));
    // Ten frames of 16 ms stop at 160 ms, just short of the end. The further 10 ms, at 170 ms,
    // complete the transition, and the repaint after it lets the targets move.
    for (int frame = 0; frame < 10; ++frame) {
        clock.advance(16ms);
        c.lineChart()->repaint();
    }
    drainEvents();
    EXPECT_EQ(c.hoverTargets()[4]->geometry(), before) << "160 ms in: still the settled places";
    clock.advance(10ms);
    c.lineChart()->repaint();
    drainEvents();
    const QRectF after = c.hoverTargets()[4]->geometry();
    EXPECT_NE(after, before);
    // The fifth row has a GPM of 440. Its axis ends at 440 × 1.1 = 484 rounded up to 500, so the
    // point lies 0.12 × 378, about 45 px, below the plot's top.
    const double y = TrendAnalysisChart::kPlotBleed + c.plotSize().height() * (1 - 440.0 / c.yAxis().max);
    EXPECT_NEAR(after.center().y(), y, 1.0);
}

} // namespace
