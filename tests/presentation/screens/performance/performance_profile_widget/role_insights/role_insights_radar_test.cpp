/*
 * Checks the all-stats radar at two levels. The painter tests build a PerfRadarPainter straight
 * from a fixed sheet of five stats and query its spans, colours, radii and semantics, or render it
 * into an image, without a widget. The widget tests then show a RoleInsightsRadar and check how it
 * stacks its wheel, core and player layers, where its hover areas lie and which events it reports
 * or lets through. Both levels take tip positions from perfTip, so the painted dots and the hover
 * areas are held to the same geometry.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/all_stats/role_insights_radar.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_text.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_core/ri_web_core.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_labels/ri_web_labels.h"

#include "../../../../widgets/custom/perf_skin_fixture.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace kestrevan;

namespace {

// The key doubles as the label, and in capitals as the short label, so a failing check can be
// traced to its stat by name.
RiStat allStat(const char *key, RiCategory category, std::optional<RiVerdict> verdict, bool judged, double score)
{
    RiStat stat;
    stat.key = QString::fromLatin1(key);
    stat.label = stat.key;
    stat.shortLabel = stat.key.toUpper();
    stat.category = category;
    stat.verdict = verdict;
    stat.judged = judged;
    stat.score = score;
    return stat;
}

// Economy comes back after a survival stat, so it makes two sectors.
struct AllStatsSheet {
    QList<RiStat> stats{
        allStat("gpm", RiCategory::economy, RiVerdict::strength, true, 8),
        allStat("xpm", RiCategory::economy, std::nullopt, true, 6),
        allStat("deaths", RiCategory::survival, RiVerdict::areaToImprove, true, 3),
        allStat("lh", RiCategory::economy, RiVerdict::inconsistent, true, 5),
        allStat("wards", RiCategory::supportContribution, std::nullopt, false, 0),
    };

    // Uses the same 330 px side as allRender and the widget tests, with a label scale of 1.25 that
    // also enlarges the dot radii checked below.
    PerfRadarPainter painter(RiWebLayer layer, std::optional<QString> focus = std::nullopt) const
    {
        return allStatsWebPainter(stats, RoleInsightsRadar::geometryFor(stats, 330), 1.25, focus, layer);
    }
};

QImage allRender(const PerfRadarPainter &painter)
{
    // The image matches the geometry's side, so a tip's coordinates can be used directly as pixel
    // coordinates. The transparent fill means that any colour read back was painted by the layer
    // itself.
    QImage image(330, 330, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(p);
    return image;
}

TEST(AllStatsWebPainterTest, ACategorySplitInTwoRunsMakesTwoSectors)
{
    const AllStatsSheet sheet;
    const PerfRadarPainter painter = sheet.painter(RiWebLayer::wheel);
    const QList<PerfSpan> spans = painter.spans();
    // Five stats form four runs: gpm and xpm, deaths, lh, wards. Sectors follow neighbouring
    // stats, so the two economy runs are not merged.
    ASSERT_EQ(spans.size(), 4);
    const double step = painter.geometry.step();
    // A sector is as wide as its number of stats times the step, here two stats for the first run
    // and one for the third.
    EXPECT_NEAR(spans[0].end - spans[0].start, 2 * step, 1e-9);
    EXPECT_NEAR(spans[2].end - spans[2].start, step, 1e-9);
    EXPECT_NEAR(spans[1].start, spans[0].end, 1e-9) << "the sectors tile the circle";

    const QList<PerfSectorNode> nodes = painter.sectorSemantics();
    std::vector<QString> keys;
    for (const PerfSectorNode &node : nodes)
        keys.push_back(node.key);
    // The key comes from the category alone, so a split category yields the same key twice and the
    // key cannot serve as a unique id.
    const std::vector<QString> expected{QStringLiteral("web-sector-economy"), QStringLiteral("web-sector-survival"),
                                        QStringLiteral("web-sector-economy"),
                                        QStringLiteral("web-sector-supportContribution")};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(nodes[3].label, QStringLiteral("Utility"));
    // Sector semantics come from the wheel layer, so stacking the player layer over it does not
    // announce the sectors a second time.
    EXPECT_TRUE(sheet.painter(RiWebLayer::player).sectorSemantics().isEmpty());
}

TEST(AllStatsWebPainterTest, CategoriesHaveTheirOwnHues)
{
    const std::pair<RiCategory, QRgb> rows[] = {
        {RiCategory::economy, 0xFFD9AD4A},         {RiCategory::heroImpact, 0xFF3FBFD6},
        {RiCategory::objectiveImpact, 0xFF5ABF85}, {RiCategory::survival, 0xFF8F82D9},
        {RiCategory::supportContribution, 0xFF5ABF85}, {RiCategory::otherStats, 0xFF7088A8},
    };
    for (const auto &[category, hue] : rows)
        EXPECT_EQ(riCategoryHue(category), hue) << RiCategoryX::key(category).toStdString();
}

TEST(AllStatsWebPainterTest, LabelsFollowTheVerdictOnlyAndEveryDotIsLight)
{
    const AllStatsSheet sheet;
    const PerfRadarPainter wheel = sheet.painter(RiWebLayer::wheel);
    // In stat order: strength, no verdict, area to improve, inconsistent, not judged. The second
    // stat is judged and belongs to economy, yet without a verdict its label takes the neutral
    // slate and not the economy hue.
    const QRgb expected[] = {0xFF44D37A, 0xFF7088A8, 0xFFFF4D4D, 0xFFF5C542, 0xFF7088A8};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wheel.labelColor(i), QColor::fromRgba(expected[i]));
        EXPECT_EQ(wheel.dotColor(i), QColor::fromRgba(0xFFE6F1FF));
    }
    // The placeholder's dot lies on the hub circle, drawn light.
    const PerfRadarPainter player = sheet.painter(RiWebLayer::player);
    const QPointF tip = perfTip(player.geometry, 4, sheet.stats[4]);
    // The unjudged stat has score 0 but is not drawn at the centre (165, 165): its tip sits at 0.3
    // of the span, the hub's edge.
    EXPECT_NEAR(std::hypot(tip.x() - 165, tip.y() - 165), 0.3 * player.geometry.span(), 1e-9);
    const QColor dot = QColor::fromRgba(allRender(player).pixel(tip.toPoint()));
    // The smallest channel is tested, so a saturated verdict or category colour would fail even if
    // its other channels were bright.
    EXPECT_GT(std::min({dot.red(), dot.green(), dot.blue()}), 0xC0);
}

TEST(AllStatsWebPainterTest, AHoverDimsTheOthersWhileItsLabelKeepsItsVerdictColour)
{
    const AllStatsSheet sheet;
    const PerfRadarPainter focused = sheet.painter(RiWebLayer::player, QStringLiteral("deaths"));
    EXPECT_EQ(focused.labelColor(2), QColor::fromRgba(0xFFFF4D4D));
    // Focus enlarges the dot by 1.4, giving 1.4 × 3.2 × 1.25 = 5.6, and the ring lies a scaled 3.5
    // outside it, at 5.6 + 4.375 = 9.975.
    EXPECT_DOUBLE_EQ(focused.dotRadius(2), 1.4 * 3.2 * 1.25);
    ASSERT_TRUE(focused.focusRingRadius(2));
    EXPECT_DOUBLE_EQ(*focused.focusRingRadius(2), 1.4 * 3.2 * 1.25 + 3.5 * 1.25);
    for (int i : {0, 1, 3, 4}) {
        SCOPED_TRACE(i);
        // The tolerance leaves room for an alpha stored in 255 steps, where 0.3 becomes 76 / 255,
        // about 0.298.
        EXPECT_NEAR(focused.labelColor(i).alphaF(), 0.3, 0.005);
        EXPECT_NEAR(focused.dotColor(i).alphaF(), 0.3, 0.005);
        EXPECT_DOUBLE_EQ(focused.dotRadius(i), 3.2 * 1.25);
        EXPECT_FALSE(focused.focusRingRadius(i));
    }
}

TEST(AllStatsWebPainterTest, UtilityIsNeverCutAndTheLongNamesTakeTheirShortForms)
{
    TextStyle style = RiText::label(0xFF5ABF85, 12, 0.18);
    // An arc far too short for any name.
    EXPECT_EQ(riWebSectorName(RiCategoryX::label(RiCategory::supportContribution), style, 0, 0.01, 50),
              QStringLiteral("UTILITY"));
    // The long arc shows that the short form is not a fallback for missing room: the name is
    // shortened even where there is plenty of it.
    EXPECT_EQ(riWebSectorName(RiCategoryX::label(RiCategory::objectiveImpact), style, 0, 6, 500),
              QStringLiteral("OBJECTIVE"));
    EXPECT_EQ(riWebSectorName(RiCategoryX::label(RiCategory::otherStats), style, 0, 6, 500), QStringLiteral("OTHER"));
    EXPECT_EQ(riWebSectorName(RiCategoryX::label(RiCategory::heroImpact), style, 0, 0.01, 50), QStringLiteral("HERO"));
}

TEST(AllStatsWebPainterTest, RepaintsFollowStatsFocusScaleSizeAndLayer)
{
    const AllStatsSheet sheet;
    const PerfRadarPainter base = sheet.painter(RiWebLayer::wheel);
    struct Row {
        const char *change;
        std::function<void(PerfRadarPainter &)> apply;
        bool repaint;
        bool rebuild;
    };
    // Repainting and rebuilding semantics are separate answers: a focus change alters the picture
    // but not the sectors, so it must repaint without a rebuild. The list row holds equal stats in
    // storage of its own, and that alone counts as a change.
    const Row rows[] = {
        {"nothing", [](PerfRadarPainter &) {}, false, false},
        {"stats in another list", [](PerfRadarPainter &p) { p.stats = QList<RiStat>(p.stats.begin(), p.stats.end()); }, true, true},
        {"focus", [](PerfRadarPainter &p) { p.focusKey = QStringLiteral("gpm"); }, true, false},
        {"label scale", [](PerfRadarPainter &p) { p.labelScale = 2; }, true, true},
        {"size", [](PerfRadarPainter &p) { p.geometry.size = 680; }, true, true},
        {"layer", [](PerfRadarPainter &p) { p.layer = RiWebLayer::player; }, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.change);
        // A copied QList shares its storage with the original, which is why the untouched copy in
        // the first row asks for nothing.
        PerfRadarPainter next = base;
        row.apply(next);
        EXPECT_EQ(next.shouldRepaint(base), row.repaint);
        EXPECT_EQ(next.shouldRebuildSemantics(base), row.rebuild);
    }
}

// Records the presses that reach it.
class RadarPressSink : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Qt passes an ignored press on to the parent widget, so as the radar's parent this
        // counter sees just what the radar lets through.
        ++presses;
        event->accept();
    }
};

class RoleInsightsRadarTest : public test::PerfSkinFixture {};

TEST_F(RoleInsightsRadarTest, StacksTheLayersAndTheCoreAndPutsAHoverAreaOnEachTip)
{
    const AllStatsSheet sheet;
    std::vector<std::optional<QString>> hovers;
    auto *sink = new RadarPressSink;
    auto *radar = new RoleInsightsRadar({sheet.stats, 330, 1.25, std::nullopt,
                                         [&](std::optional<QString> key) { hovers.push_back(key); }, nullptr},
                                        sink);
    show(sink, QSize(330, 330));
    EXPECT_EQ(radar->size(), QSize(330, 330));
    // Siblings are painted in child order, later ones on top, so the core covers the wheel and the
    // player's shape covers the core. No core was passed in, so the one found here is the radar's
    // own.
    const QList<QObject *> order = radar->children();
    EXPECT_LT(order.indexOf(radar->wheelLayer()), order.indexOf(radar->core()));
    EXPECT_LT(order.indexOf(radar->core()), order.indexOf(radar->playerLayer()));
    EXPECT_EQ(radar->playerLayer()->painter().layer, RiWebLayer::player);
    EXPECT_EQ(radar->wheelLayer()->painter().scheme, RiWebScheme::allStats);
    EXPECT_EQ(radar->web(), riWebGeometry(5, 2, 330)) << "the first run holds two stats";

    ASSERT_EQ(radar->hoverAreas().size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        RiHoverRegion *area = radar->hoverAreas()[i];
        const QPointF tip = perfTip(radar->web(), i, sheet.stats[i]);
        EXPECT_EQ(area->size(), QSize(24, 24));
        EXPECT_NEAR(QRectF(area->geometry()).center().x() + 0.5, tip.x(), 1.0);
        EXPECT_NEAR(QRectF(area->geometry()).center().y() + 0.5, tip.y(), 1.0);
        EXPECT_EQ(area->cursor().shape(), Qt::PointingHandCursor);
    }

    // Sending the events directly keeps the test independent of the real cursor. The point (12,
    // 12) is the middle of the 24 px area.
    QEnterEvent enter(QPointF(12, 12), QPointF(12, 12), QPointF(12, 12));
    QApplication::sendEvent(radar->hoverAreas()[2], &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(radar->hoverAreas()[2], &leave);
    // Entering reports the stat's key and leaving reports an empty optional, which is how the
    // owner learns to clear the focus.
    const std::vector<std::optional<QString>> expected{QStringLiteral("deaths"), std::nullopt};
    EXPECT_EQ(hovers, expected);

    // A click on a point pins nothing here: it goes on to the panel.
    QTest::mouseClick(radar->hoverAreas()[2], Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(sink->presses, 1);
}

TEST_F(RoleInsightsRadarTest, ThePanelsCoreMovesIn)
{
    const AllStatsSheet sheet;
    // Built on purpose with another geometry and side, so the checks below can pass only if the
    // radar adopts this core and refits it to its own web and 330 px side.
    auto *core = new RiWebCore(riWebGeometry(1, 1, 100), 100);
    QPointer<RiWebCore> kept(core);
    auto *radar = new RoleInsightsRadar({sheet.stats, 330, 1, std::nullopt, {}, kept});
    show(radar, QSize(330, 330));
    EXPECT_EQ(radar->core(), core);
    // Being reparented, the core is now deleted along with the radar unless it is moved out first.
    EXPECT_EQ(core->parentWidget(), radar);
    EXPECT_EQ(core->web(), radar->web());
    EXPECT_DOUBLE_EQ(core->side(), 330);
}

} // namespace
