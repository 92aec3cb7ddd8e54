/*
 * Checks the recent matches graph in two ways: static helpers are called with plain values, and a
 * shown widget is read back through its chart's points, marks and hover targets. The page comes in
 * newest first and the graph turns it round, so index 0 of the points and targets is the page's
 * last match, and many expectations here rest on that. Positions are derived from the chart's
 * frame and reserved margins. Clicks end in a callback that the fixture records.
 */
#include "presentation/screens/analysis/game_analysis_widget/most_recent_matches_graph/most_recent_matches_graph.h"

#include "core/theme/color_tokens.h"
#include "presentation/screens/analysis/game_analysis_widget/recent_match_tooltip/tool_tip_content_widget.h"
#include "presentation/widgets/custom/custom_hover_container.h"
#include "presentation/widgets/custom/line_chart/line_chart.h"
#include "presentation/widgets/display/display_text.h"

#include "../../../widgets/custom/perf_skin_fixture.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <vector>

using namespace kestrevan;

namespace {

// The hero name carries the id, so the hover test can tell from a card which match it belongs to.
GameAnalysisMatchModel graphMatch(const QString &id, double score, bool won = true, const QString &status = "completed")
{
    GameAnalysisMatchModel match;
    match.matchId = id;
    match.kestrevanScore = score;
    match.result = won ? QStringLiteral("won") : QStringLiteral("lost");
    match.status = status;
    match.heroName = QStringLiteral("Hero ") + id;
    match.duration = QStringLiteral("30:00");
    return match;
}

// The page's matches, newest first, with these scores.
QList<GameAnalysisMatchModel> graphPage(const std::vector<double> &scores)
{
    QList<GameAnalysisMatchModel> matches;
    // Ids count up from 8000 and every second match is lost: position 0 is 8000, won, and position
    // 1 is 8001, lost.
    for (size_t i = 0; i < scores.size(); ++i)
        matches.append(graphMatch(QString::number(8000 + i), scores[i], i % 2 == 0));
    return matches;
}

// The win figures are fixed and do not depend on the matches passed in: a page of three still
// reports 11 wins and 9 losses, which is 55% of 20.
MostRecentMatchesGraphInputs graphInputs(QList<GameAnalysisMatchModel> matches)
{
    GameAnalysisRecent20Model recent;
    recent.winRate = 55;
    recent.wins = 11;
    recent.losses = 9;
    return {.failedCount = 0, .pendingCount = 0, .recent20 = recent, .recentMatches = std::move(matches)};
}

// Value and label are joined so that one comparison covers texts, count and order.
std::vector<QString> figureTexts(const QList<RecentMatchesFigure> &figures)
{
    std::vector<QString> texts;
    for (const RecentMatchesFigure &figure : figures)
        texts.push_back(figure.value + QLatin1Char(' ') + figure.label);
    return texts;
}

class MostRecentMatchesGraphTest : public test::PerfSkinFixture {
protected:
    MostRecentMatchesGraph *graph(QList<GameAnalysisMatchModel> matches)
    {
        // The callback only records the location, so a test sees which routes the clicks asked
        // for, in click order.
        auto *g = new MostRecentMatchesGraph(graphInputs(std::move(matches)),
                                             [this](const QString &location) { opened.push_back(location); });
        return show(g, QSize(1100, 480));
    }

    std::vector<QString> opened;
};

TEST_F(MostRecentMatchesGraphTest, TheTitleAndFiguresFollowTheFirstPage)
{
    EXPECT_EQ(MostRecentMatchesGraph::titleText(graphPage({5, 6, 7})), "Most Recent 3 Games");
    // An empty page and no page both leave the number out while the spaces around it stay, hence
    // the double space.
    EXPECT_EQ(MostRecentMatchesGraph::titleText(QList<GameAnalysisMatchModel>{}), "Most Recent  Games");
    EXPECT_EQ(MostRecentMatchesGraph::titleText(std::nullopt), "Most Recent  Games");

    MostRecentMatchesGraphInputs inputs = graphInputs({});
    EXPECT_EQ(figureTexts(MostRecentMatchesGraph::figures(inputs)),
              (std::vector<QString>{"55.0% Win Rate", "11W Wins", "9L Losses"}));
    inputs.pendingCount = 0;
    // A figure for failed matches appears once their count is above zero; the zero pending count
    // adds none.
    inputs.failedCount = 3;
    EXPECT_EQ(figureTexts(MostRecentMatchesGraph::figures(inputs)),
              (std::vector<QString>{"55.0% Win Rate", "11W Wins", "9L Losses", "3F Failed"}));
    inputs.pendingCount = 2;
    // A negative count is treated like zero, so only the pending figure is added here.
    inputs.failedCount = -1;
    EXPECT_EQ(figureTexts(MostRecentMatchesGraph::figures(inputs)),
              (std::vector<QString>{"55.0% Win Rate", "11W Wins", "9L Losses", "2P Pending"}));
    // A rate of 0 is a real result and reads 0.0%, unlike missing data, which reads as a dash.
    inputs.recent20->winRate = 0;
    EXPECT_EQ(MostRecentMatchesGraph::figures(inputs).first().value, "0.0%");
    // Figures keep a fixed order of win rate, wins and losses, so 1 and 2 are the wins and losses.
    EXPECT_EQ(MostRecentMatchesGraph::figures(inputs)[1].color, tokens::positive);
    EXPECT_EQ(MostRecentMatchesGraph::figures(inputs)[2].color, tokens::danger);

    // Without a page (only behind the locked card) the three results read as missing.
    EXPECT_EQ(figureTexts(MostRecentMatchesGraph::figures({})),
              (std::vector<QString>{"— Win Rate", "— Wins", "— Losses"}));
}

TEST_F(MostRecentMatchesGraphTest, AnEmptyPageShowsTheBareTitleAndAnEmptyChart)
{
    MostRecentMatchesGraph *g = graph({});
    EXPECT_EQ(g->title()->text(), "Most Recent  Games");
    EXPECT_TRUE(g->chart()->dataPoints().isEmpty());
    EXPECT_TRUE(g->chart()->hoverTargets().isEmpty());
    EXPECT_TRUE(g->chart()->marks().isEmpty());
    // The legend does not depend on the data: its four dots are there on an empty page.
    EXPECT_EQ(g->findChildren<QWidget *>(QStringLiteral("recent-legend-dot")).size(), 4);
    EXPECT_EQ(g->chart()->frame().height(), MostRecentMatchesLineChart::kHeight);
    // The chart takes what the row leaves after the turned axis title.
    const QRect row = g->findChild<QWidget *>(QStringLiteral("recent-matches-chart-row"))->geometry();
    EXPECT_GT(row.width(), 1000);
    // QRect::right() is the last column inside the rectangle, hence the width less one.
    EXPECT_EQ(g->chart()->geometry().right(), row.width() - 1);
}

TEST_F(MostRecentMatchesGraphTest, ThePageIsPlottedOldestFirstWithOneDotPerPoint)
{
    // Newest first on the page: 0 (pending), then -2, 10, 4.
    QList<GameAnalysisMatchModel> page = graphPage({0, -2, 10, 4});
    // Upper case on purpose, to show that the status is matched in any letter case.
    page[0].status = QStringLiteral("PENDING");
    MostRecentMatchesGraph *g = graph(page);
    MostRecentMatchesLineChart *chart = g->chart();
    EXPECT_EQ(g->title()->text(), "Most Recent 4 Games");
    const QList<QPointF> points = chart->dataPoints();
    // The page 0, -2, 10, 4 is read from its end: 4 gets x 1, 10 gets x 2, -2 gets x 3 and the
    // newest match, 0, gets x 4.
    EXPECT_EQ(std::vector<QPointF>(points.begin(), points.end()),
              (std::vector<QPointF>{{1, 4}, {2, 10}, {3, -2}, {4, 0}}));

    const LineChartData data = chart->chartData();
    ASSERT_EQ(data.bars.size(), 1);
    const auto &showDot = data.bars[0].dots.showDot;
    std::vector<bool> chartDots;
    for (int i = 0; i < points.size(); ++i)
        chartDots.push_back(showDot(points[i], i));
    // Only the 10 gets a dot from the chart itself. The first point and the 0 have separate marks
    // instead, and the negative score has neither.
    EXPECT_EQ(chartDots, (std::vector<bool>{false, true, false, false}));

    // Marks for the first point and the 0; the negative score gets none, yet every point a target.
    const QList<MostRecentZeroPointGlowPainter *> marks = chart->marks();
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(chart->hoverTargets().size(), 4);
    const QRectF frame = chart->frame();
    // The height of score 0: the frame's bottom less the strip kept for the labels.
    const double plotBottom = frame.top() + frame.height() - MostRecentMatchesLineChart::kBottomReserved;
    EXPECT_NEAR(QRectF(marks[1]->geometry()).center().y(), plotBottom, 1.0) << "a 0 sits on the x axis";
    EXPECT_TRUE(marks[1]->dot().pendingOrFailed) << "status compared in lower case";
    // The newest match is a win and keeps the winning colour; being pending sets the flag beside
    // it and does not change the colour.
    EXPECT_EQ(marks[1]->dot().color, tokens::positive);
    // Scores are not clamped to the axis: -2 on a scale of 10 lies a fifth of the plot height
    // below the zero line. The tolerance of one covers widget geometry being in whole pixels.
    EXPECT_NEAR(QRectF(chart->hoverTargets()[2]->geometry()).center().y(),
                plotBottom + 0.2 * (frame.height() - MostRecentMatchesLineChart::kBottomReserved), 1.0);
    EXPECT_NEAR(QRectF(chart->hoverTargets()[1]->geometry()).center().y(), frame.top(), 1.0)
        << "a 10 sits on the top line";
}

TEST_F(MostRecentMatchesGraphTest, OneMatchIsOneMarkedPointAtXOneWithoutALine)
{
    MostRecentMatchesGraph *g = graph(graphPage({6.5}));
    MostRecentMatchesLineChart *chart = g->chart();
    EXPECT_EQ(chart->dataPoints(), QList<QPointF>{QPointF(1, 6.5)});
    ASSERT_EQ(chart->marks().size(), 1);
    // x 1 is the axis minimum, so the first point lies where the left margin ends.
    EXPECT_NEAR(QRectF(chart->marks()[0]->geometry()).center().x(), MostRecentMatchesLineChart::kLeftReserved, 1.0);

    // Nothing but the mark is drawn between the axes: no line, no chart dot.
    QImage frame(chart->size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    // Leaves out DrawWindowBackground, so pixels that nothing paints stay transparent and can be
    // told from ink.
    chart->lineChart()->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRectF plot = chart->lineChart()->plotRect();
    int lineInk = 0;
    // Starts 20 pixels in to pass the mark on the left edge and keeps 2 pixels from the other
    // sides to miss the borders. Only alpha above 200 counts, so faint drawing is ignored.
    for (int x = int(plot.left()) + 20; x < int(plot.right()) - 2; ++x)
        for (int y = int(plot.top()) + 2; y < int(plot.bottom()) - 2; ++y)
            if (qAlpha(frame.pixel(x, y)) > 200)
                ++lineInk;
    EXPECT_EQ(lineInk, 0);
}

TEST_F(MostRecentMatchesGraphTest, TargetCentresFollowTheFrame)
{
    // With margins of 49 at the left and 40 at the bottom, x is 49 + index * (width - 49) / 19 and
    // y is (height - 40) * (1 - score / 10). For 687 by 240, index 1 and score 2.5 this gives 49 +
    // 638 / 19 and 200 * 0.75 = 150. Scores off the scale run on: 12 at height 250 gives 210 *
    // -0.2 = -42.
    const struct {
        double width, height;
        int index;
        double score;
        QPointF centre;
    } cases[] = {
        {1000, 250, 0, 5, {49, 105}},
        {1000, 250, 19, 10, {1000, 0}},
        {687, 240, 1, 2.5, {49 + 638.0 / 19, 150}},
        {1000, 250, 3, 0, {49 + 3 * 951.0 / 19, 210}},
        {1000, 250, 2, -1, {49 + 2 * 951.0 / 19, 231}},
        {1000, 250, 4, 12, {49 + 4 * 951.0 / 19, -42}},
    };
    for (const auto &c : cases) {
        QList<GameAnalysisMatchModel> matches;
        // The list is already in plotting order here, so the match under test goes in last, after
        // fillers that only push it to its index, and is read back as the last target.
        for (int i = 0; i <= c.index; ++i)
            matches.append(graphMatch(QString::number(i), i == c.index ? c.score : 1));
        const QList<RecentMatchPointTarget> targets =
            MostRecentMatchesLineChart::_buildHoverTargets(matches, c.width, c.height);
        ASSERT_EQ(targets.size(), c.index + 1);
        EXPECT_NEAR(targets.last().centre.x(), c.centre.x(), 1e-9) << c.index << " " << c.score;
        EXPECT_NEAR(targets.last().centre.y(), c.centre.y(), 1e-9) << c.index << " " << c.score;
        // A point is marked when it is the first or scores exactly 0; 12 and -1 are not.
        EXPECT_EQ(targets.last().marked, c.index == 0 || c.score == 0);
    }
    EXPECT_TRUE(MostRecentMatchesLineChart::_buildHoverTargets(std::nullopt, 1000, 250).isEmpty());
}

TEST_F(MostRecentMatchesGraphTest, TheAxesAreFixedAndEveryXFromOneToTwentyIsLabelled)
{
    MostRecentMatchesGraph *g = graph(graphPage({3, 4, 5}));
    LineChartData data = g->chart()->chartData();
    // The range stays 1 to 20 with only three matches, so a point's place does not depend on how
    // many there are.
    EXPECT_EQ(data.minX, 1);
    EXPECT_EQ(data.maxX, 20);
    EXPECT_EQ(data.minY, 0);
    EXPECT_EQ(data.maxY, 10);

    std::vector<int> bottom, left;
    // The original builders are copied out before being replaced, because the recording ones below
    // still call them to draw.
    const auto bottomBuild = data.bottomLabels->build;
    const auto leftBuild = data.leftLabels->build;
    data.bottomLabels->build = [&](QPainter &p, const LineChartLabelSlot &slot) {
        bottom.push_back(int(slot.value));
        bottomBuild(p, slot);
    };
    data.leftLabels->build = [&](QPainter &p, const LineChartLabelSlot &slot) {
        // Rounded, since a tick reached in floating point steps may lie just under its whole
        // number and would be cut to the one below.
        left.push_back(int(std::lround(slot.value)));
        leftBuild(p, slot);
    };
    LineChart chart(data);
    chart.resize(1000, 250);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Painting is what calls the label builders, so both lists are filled only from here on.
    chart.render(&image);
    std::vector<int> oneToTwenty;
    for (int x = 1; x <= 20; ++x)
        oneToTwenty.push_back(x);
    EXPECT_EQ(bottom, oneToTwenty);
    EXPECT_EQ(left, (std::vector<int>{0, 2, 4, 6, 8, 10}));
}

TEST_F(MostRecentMatchesGraphTest, AClickOpensOnlyAMatchWithADigitsOnlyId)
{
    // The id has to be digits from end to end. A slash, a space, a percent escape or an empty id
    // gives no location, so an id cannot change the shape of the route.
    const struct {
        QString id;
        std::optional<QString> location;
    } cases[] = {
        {"8012345678", "/postgame-game-analysis/8012345678"},
        {"1/../x", std::nullopt},
        {"", std::nullopt},
        {" 12", std::nullopt},
        {"12%2F3", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MostRecentMatchesLineChart::locationFor(graphMatch(c.id, 5)), c.location) << c.id.toStdString();

    // Through the targets: the page's newest is plotted last; the failed one still opens.
    QList<GameAnalysisMatchModel> page{graphMatch("1/../x", 4), graphMatch("8012", 6, false, "failed")};
    MostRecentMatchesGraph *g = graph(page);
    const QList<CustomHoverContainer *> targets = g->chart()->hoverTargets();
    ASSERT_EQ(targets.size(), 2);
    // The click goes to the child inside each target. Both targets are clicked, but the one with
    // the bad id adds nothing, which leaves a single location.
    for (CustomHoverContainer *target : targets)
        QTest::mouseClick(target->child(), Qt::LeftButton, {}, QPoint(10, 10));
    test::drainEvents();
    EXPECT_EQ(opened, std::vector<QString>{"/postgame-game-analysis/8012"});
    EXPECT_TRUE(g->chart()->marks()[0]->dot().pendingOrFailed) << "the failed match is ringed";
}

TEST_F(MostRecentMatchesGraphTest, HoveringAPointShowsItsMatchCard)
{
    MostRecentMatchesGraph *g = graph(graphPage({7, 3}));
    CustomHoverContainer *target = g->chart()->hoverTargets()[0];
    EXPECT_EQ(target->cardWidth(), 220);
    // The enter event is sent by hand, so the test does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(target, &enter);
    test::drainEvents();
    ASSERT_NE(target->card(), nullptr);
    auto *content = qobject_cast<ToolTipContentWidget *>(target->tooltip());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->fields().heroName, "Hero 8001") << "the page's last match is the first point";
    // The second match of graphPage() is a lost one, so the result also shows that the card
    // belongs to the right point.
    EXPECT_EQ(content->fields().result, "LOSS");

    // A rebuild with the same page keeps the targets, so the open card stays.
    g->setInputs(graphInputs(graphPage({7, 3})));
    // The same pointer, not merely an equal target: had the target been replaced, its open card
    // could not be relied on to stay.
    EXPECT_EQ(g->chart()->hoverTargets()[0], target);
    EXPECT_NE(target->card(), nullptr);
}

} // namespace
