/*
 * Tests the radar painter's geometry, colours, focus effects and change detection, then the widget
 * layer that caches its picture. PerfWebSheet supplies the stats and groups, perfRender() paints
 * them onto a transparent image, and small pixel helpers measure the result. The wheel layer
 * carries the sectors and their accessible nodes, while the player layer carries the tips and dots
 * and offers no nodes. Painters made from one sheet share its lists, which matters because the
 * painter tells changed stats and groups by list identity, not by content.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/perf_web/perf_radar_layer.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/perf_web/perf_radar_painter.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_labels/ri_web_labels.h"

#include "../../../../widgets/custom/perf_skin_fixture.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

using namespace kestrevan;

namespace {

// The key doubles as label, and in capitals as short label, so a test can find a stat by one
// string.
RiStat perfStat(const char *key, std::optional<RiVerdict> verdict, bool judged, double score)
{
    RiStat stat;
    stat.key = QString::fromLatin1(key);
    stat.label = stat.key;
    stat.shortLabel = stat.key.toUpper();
    stat.verdict = verdict;
    stat.judged = judged;
    stat.score = score;
    return stat;
}

// Three sectors: two known titles and one the hue table does not know.
struct PerfWebSheet {
    // The four stats cover the tone cases: judged with a verdict, judged without one, a
    // placeholder not judged at all, and a verdict inside an unknown group. They stand before the
    // lists below, which copy them, because members are initialised in declaration order.
    RiStat kills = perfStat("kda", RiVerdict::strength, true, 8);
    RiStat damage = perfStat("hero_damage", std::nullopt, true, 6);
    RiStat towers = perfStat("tower_kills", std::nullopt, false, 0);
    RiStat odd = perfStat("odd", RiVerdict::areaToImprove, true, 3);
    // The groups hold the stats in the same order as the flat list, so spans and axis indexes line
    // up. The line break in the second title is part of what the hue table matches.
    QList<RiPerfGroupStats> groups{
        {{QStringLiteral("Hero Impact"), 0xFF010203, {}}, {kills, damage}},
        {{QStringLiteral("Objective\nImpact"), 0xFF010203, {}}, {towers}},
        {{QStringLiteral("Mystery"), 0xFF123456, {}}, {odd}},
    };
    QList<RiStat> stats{kills, damage, towers, odd};

    // The size of 330 matches the image in perfRender(), with the centre at 165. The label scale
    // of 1.25 is the L in the expected values of later tests.
    PerfRadarPainter painter(PerfLayer layer, std::optional<QString> focus = std::nullopt) const
    {
        PerfRadarPainter p;
        p.stats = stats;
        p.groups = groups;
        p.geometry = riWebGeometry(int(stats.size()), 2, 330);
        p.focusKey = focus;
        p.labelScale = 1.25;
        p.layer = layer;
        return p;
    }
};

QImage perfRender(const PerfRadarPainter &painter)
{
    QImage image(330, 330, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before perfInked() can tell
    // painted pixels from untouched ones.
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(p);
    return image;
}

// Counts pixels with some opacity, however faint, so antialiased edges are included.
int perfInked(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

TEST(PerfRadarPainterTest, WithoutStatsNothingIsDrawnAndNoNodeOffered)
{
    PerfRadarPainter painter;
    painter.geometry = riWebGeometry(0, 1, 330);
    for (const PerfLayer layer : {PerfLayer::wheel, PerfLayer::player}) {
        painter.layer = layer;
        EXPECT_EQ(perfInked(perfRender(painter)), 0);
        EXPECT_TRUE(painter.sectorSemantics().isEmpty());
    }
}

// With a single stat the step is the whole circle, and the sector reaches half a step, or pi, to
// either side of its axis.
TEST(PerfRadarPainterTest, OneStatMakesOneSectorOverTheWholeCircle)
{
    const RiStat only = perfStat("gpm", std::nullopt, true, 5);
    PerfRadarPainter painter;
    painter.stats = {only};
    painter.groups = {{{QStringLiteral("Economy"), 0, {}}, {only}}};
    painter.geometry = riWebGeometry(1, 1, 330);
    const QList<PerfSpan> spans = painter.spans();
    ASSERT_EQ(spans.size(), 1);
    EXPECT_NEAR(spans[0].start, painter.geometry.startAngle - std::numbers::pi, 1e-12);
    EXPECT_NEAR(spans[0].end - spans[0].start, 2 * std::numbers::pi, 1e-12);
    EXPECT_GT(perfInked(perfRender(painter)), 1000);
    painter.layer = PerfLayer::player;
    EXPECT_GT(perfInked(perfRender(painter)), 0) << "the path degenerates to its tip, the dot still shows";
    EXPECT_EQ(painter.sectorSemantics().size(), 0);
}

TEST(PerfRadarPainterTest, SpansFollowTheGroupsAndTileTheCircle)
{
    const PerfWebSheet sheet;
    const PerfRadarPainter painter = sheet.painter(PerfLayer::wheel);
    const double step = painter.geometry.step();
    const QList<PerfSpan> spans = painter.spans();
    ASSERT_EQ(spans.size(), 3);
    // Four axes give a step of a quarter circle, so the two stats of the first group span half of
    // it and the other groups a quarter each.
    EXPECT_NEAR(spans[0].end - spans[0].start, 2 * step, 1e-12);
    EXPECT_NEAR(spans[1].start, spans[0].end, 1e-12);
    EXPECT_NEAR(spans[2].start, spans[1].end, 1e-12);
    // Shared edges plus a total of one full turn mean the sectors leave neither gap nor overlap.
    EXPECT_NEAR(spans[2].end - spans[0].start, 2 * std::numbers::pi, 1e-12);
    EXPECT_EQ(spans[2].group, 2);
}

TEST(PerfRadarPainterTest, SectorHuesFollowTheTitleTable)
{
    struct Row {
        const char *title;
        QRgb hue;
    };
    // Titles must match exactly: "Objective\nImpact" has a hue of its own, but the same words with
    // a space miss the table and keep the group's colour, as "Anything" does.
    const Row rows[] = {
        {"Hero Impact", 0xFF3FBFD6}, {"Survival", 0xFF8F82D9},        {"Support Contribution", 0xFF5ABF85},
        {"Economy", 0xFFD9AD4A},     {"Objective\nImpact", 0xFF5ABF85}, {"Map Presence", 0xFF6B8FD6},
        {"Lane Impact", 0xFF6B8FD6}, {"Objective Impact", 0xFF123456}, {"Anything", 0xFF123456},
    };
    for (const Row &row : rows)
        EXPECT_EQ(riWebSectorHue({QString::fromUtf8(row.title), 0xFF123456, {}}), row.hue) << row.title;
}

TEST(PerfRadarPainterTest, AxisTonesComeFromTheVerdictElseTheGroup)
{
    const PerfWebSheet sheet;
    const PerfRadarPainter painter = sheet.painter(PerfLayer::wheel);
    EXPECT_EQ(painter.axisTone(sheet.kills), 0xFF44D37A);
    EXPECT_EQ(painter.axisTone(sheet.damage), 0xFF3FBFD6) << "judged without a verdict: its sector hue";
    EXPECT_EQ(painter.axisTone(sheet.towers), 0xFF3D4C63) << "a placeholder is grey";
    EXPECT_EQ(painter.groupColorOf(sheet.odd), 0xFF123456) << "an unknown title keeps the group's colour";
    // A stat that belongs to no group gets a fixed fallback colour.
    EXPECT_EQ(painter.groupColorOf(perfStat("lost", std::nullopt, true, 1)), 0xFF277CFF);
    // The second argument is the group's colour. Passing 0 shows that a verdict or a placeholder
    // does not use it.
    EXPECT_EQ(riPerfAxisTone(perfStat("a", RiVerdict::inconsistent, true, 1), 0), 0xFFF5C542);
    EXPECT_EQ(riPerfAxisTone(perfStat("b", RiVerdict::areaToImprove, true, 1), 0), 0xFFFF4D4D);
    // Not being judged outranks the verdict: even a strength comes out grey.
    EXPECT_EQ(riPerfAxisTone(perfStat("c", RiVerdict::strength, false, 1), 0), 0xFF3D4C63);
}

TEST(PerfRadarPainterTest, AFocusWhitensItsLabelGrowsAndRingsItsDotAndDimsTheRest)
{
    const PerfWebSheet sheet;
    // With this scale a calm dot has radius 4, a focused one 5.6, and the focus ring lies at 5.6 +
    // 4.375 = 9.975.
    const double L = 1.25;
    const PerfRadarPainter calm = sheet.painter(PerfLayer::wheel);
    EXPECT_TRUE(calm.active().isEmpty());
    for (int i = 0; i < calm.stats.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calm.labelColor(i), QColor::fromRgba(calm.axisTone(calm.stats[i])));
        EXPECT_DOUBLE_EQ(calm.dotRadius(i), 3.2 * L);
        EXPECT_FALSE(calm.focusRingRadius(i));
    }

    const PerfRadarPainter focused = sheet.painter(PerfLayer::player, QStringLiteral("hero_damage"));
    EXPECT_EQ(focused.active(), QSet<QString>{QStringLiteral("hero_damage")});
    EXPECT_EQ(focused.labelColor(1), QColor(Qt::white));
    EXPECT_DOUBLE_EQ(focused.dotRadius(1), 1.4 * 3.2 * L);
    EXPECT_DOUBLE_EQ(focused.focusRingRadius(1).value_or(0), 1.4 * 3.2 * L + 3.5 * L);
    // The other three stats keep their dot size and colour and lose opacity alone, so their rgb
    // values can still be compared below.
    for (const int i : {0, 2, 3}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(focused.labelColor(i).alphaF(), 0.35, 0.005);
        EXPECT_NEAR(focused.dotColor(i).alphaF(), 0.35, 0.005);
        EXPECT_DOUBLE_EQ(focused.dotRadius(i), 3.2 * L);
    }
    EXPECT_EQ(focused.dotColor(2).rgb(), QColor::fromRgba(0xFF3D4C63).rgb()) << "a placeholder's dot is grey";
    EXPECT_EQ(focused.dotColor(0).rgb(), QColor::fromRgba(0xFFE6F1FF).rgb());
}

// The most opaque pixel inside `rect`, and the most red-over-green one (the "odd" label's red,
// which no band or fill near it carries) once the picture lies on black.
QColor perfBrightest(const QImage &image, const QRectF &rect)
{
    QColor best(0, 0, 0, 0);
    // Widened to whole pixels, then clipped to the image, since pixels outside it must not be
    // read.
    const QRect box = rect.toAlignedRect().intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            // Opacity decides first and lightness breaks ties, so among fully opaque pixels the
            // whitest wins.
            if (c.alpha() > best.alpha() || (c.alpha() == best.alpha() && c.lightness() > best.lightness()))
                best = c;
        }
    return best;
}

int perfRedExcess(const QImage &image, const QRectF &rect)
{
    // On black, a colour's opacity turns into brightness, so a label at 0.35 shows about 0.35 of
    // its full difference between red and green. For 0xFFFF4D4D that is 178 at full strength and
    // about 62 when dimmed.
    QImage onBlack(image.size(), QImage::Format_RGB32);
    onBlack.fill(Qt::black);
    // The temporary painter ends with this statement, so the drawing is finished before the pixels
    // are read.
    QPainter(&onBlack).drawImage(0, 0, image);
    int best = 0;
    const QRect box = rect.toAlignedRect().intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            best = std::max(best, qRed(onBlack.pixel(x, y)) - qGreen(onBlack.pixel(x, y)));
    return best;
}

TEST(PerfRadarPainterTest, TheWheelDrawsTheFocusedLabelWhiteAndTheOthersFaint)
{
    const PerfWebSheet sheet;
    const PerfRadarPainter calm = sheet.painter(PerfLayer::wheel);
    const PerfRadarPainter focused = sheet.painter(PerfLayer::wheel, QStringLiteral("kda"));
    // One geometry serves both renders, as a focus changes colours and dots but not where labels
    // sit.
    const auto rectOf = [&](int i) {
        return perfBandLabelRect(calm.geometry, i, calm.stats[i].shortLabel, calm.labelScale);
    };
    const QColor white = perfBrightest(perfRender(focused), rectOf(0));
    EXPECT_GT(white.alpha(), 240);
    EXPECT_GT(std::min({white.red(), white.green(), white.blue()}), 230);
    // Stat 3 is "odd", whose verdict makes its label red. Comparing two renders of the same label
    // cancels the effect of its thin, antialiased strokes.
    const int full = perfRedExcess(perfRender(calm), rectOf(3));
    const int dimmed = perfRedExcess(perfRender(focused), rectOf(3));
    // Must stop the test when the label is not found, because the value is the divisor in the next
    // check.
    ASSERT_GT(full, 100);
    EXPECT_NEAR(double(dimmed) / full, 0.35, 0.06) << "a dimmed label is drawn at 0.35";
}

TEST(PerfRadarPainterTest, APlaceholderSitsOnTheHubCircle)
{
    const PerfWebSheet sheet;
    const PerfRadarPainter painter = sheet.painter(PerfLayer::player);
    const QPointF tip = perfTip(painter.geometry, 2, sheet.towers);
    // The outer radius is 110, a third of the size, and the hub circle lies at 0.3 of it, 33 from
    // the centre.
    EXPECT_NEAR(std::hypot(tip.x() - 165, tip.y() - 165), 0.3 * 110, 1e-9);
    const QColor dot = QColor::fromRgba(perfRender(painter).pixel(tip.toPoint()));
    // These are the red and blue parts of the placeholder grey 0xFF3D4C63. The tolerance allows
    // for rounding the tip to a whole pixel and for blending.
    EXPECT_NEAR(dot.red(), 0x3D, 12);
    EXPECT_NEAR(dot.blue(), 0x63, 12);
}

TEST(PerfRadarPainterTest, SectorNodesCarryTheTitleAsKeyAndReadOnOneLine)
{
    const PerfWebSheet sheet;
    const PerfRadarPainter painter = sheet.painter(PerfLayer::wheel);
    const QList<PerfSectorNode> nodes = painter.sectorSemantics();
    ASSERT_EQ(nodes.size(), 3);
    EXPECT_EQ(nodes[0].key, QStringLiteral("web-sector-Hero Impact"));
    // The key keeps the title's line break, while the label replaces it with a space so it reads
    // as one line.
    EXPECT_EQ(nodes[1].key, QStringLiteral("web-sector-Objective\nImpact"));
    EXPECT_EQ(nodes[1].label, QStringLiteral("Objective Impact"));
    const QList<PerfSpan> spans = painter.spans();
    const double L = painter.labelScale;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const double m = (spans[i].start + spans[i].end) / 2;
        // Nodes are centred on the middle angle of their sector, at 151.8 + 13.75 = 165.55 from
        // the centre. They are squares of 28 times the scale, here 35.
        const double reach = 1.38 * 110 + 11 * L;
        EXPECT_NEAR(nodes[i].rect.center().x(), 165 + reach * std::cos(m), 1e-9);
        EXPECT_NEAR(nodes[i].rect.center().y(), 165 + reach * std::sin(m), 1e-9);
        EXPECT_DOUBLE_EQ(nodes[i].rect.width(), 28 * L);
        EXPECT_DOUBLE_EQ(nodes[i].rect.height(), 28 * L);
    }
    EXPECT_TRUE(sheet.painter(PerfLayer::player).sectorSemantics().isEmpty());
}

TEST(PerfRadarPainterTest, RepaintsAndNodeRebuildsFollowTheirInputs)
{
    const PerfWebSheet sheet;
    const PerfRadarPainter base = sheet.painter(PerfLayer::wheel);
    struct Row {
        const char *change;
        std::function<void(PerfRadarPainter &)> apply;
        bool repaint;
        bool rebuild;
    };
    // Repainting follows stats, focus, label scale and layer; rebuilding nodes follows groups,
    // label scale, layer and geometry. Lists built anew from iterators have equal contents but
    // their own storage, and they count as changed.
    const Row rows[] = {
        {"nothing", [](PerfRadarPainter &) {}, false, false},
        {"equal stats in another list", [](PerfRadarPainter &p) { p.stats = QList<RiStat>(p.stats.begin(), p.stats.end()); }, true, false},
        {"focus", [](PerfRadarPainter &p) { p.focusKey = QStringLiteral("kda"); }, true, false},
        {"label scale", [](PerfRadarPainter &p) { p.labelScale = 2; }, true, true},
        {"layer", [](PerfRadarPainter &p) { p.layer = PerfLayer::player; }, true, true},
        {"groups in another list", [](PerfRadarPainter &p) { p.groups = QList<RiPerfGroupStats>(p.groups.begin(), p.groups.end()); }, false, true},
        {"geometry", [](PerfRadarPainter &p) { p.geometry.size = 680; }, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.change);
        // The copy shares its lists with the base, so a row that leaves them alone reports no
        // change in them.
        PerfRadarPainter next = base;
        row.apply(next);
        EXPECT_EQ(next.shouldRepaint(base), row.repaint);
        EXPECT_EQ(next.shouldRebuildSemantics(base), row.rebuild);
    }
}

// Gives the layer tests the widget fixture under a name of their own; the painter tests above need
// no window.
class PerfRadarLayerTest : public test::PerfSkinFixture {};

TEST_F(PerfRadarLayerTest, TheWheelLayerNamesItsSectorsAndRepaintsOnlyWhenAsked)
{
    const PerfWebSheet sheet;
    auto *layer = show(new PerfRadarLayer(sheet.painter(PerfLayer::wheel)), QSize(330, 330));
    const QList<QWidget *> nodes = layer->sectorNodes();
    ASSERT_EQ(nodes.size(), 3);
    EXPECT_EQ(nodes[1]->objectName(), QStringLiteral("web-sector-Objective\nImpact"));
    EXPECT_EQ(nodes[1]->accessibleName(), QStringLiteral("Objective Impact"));
    // Mouse events pass through the layer to what lies beneath it.
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));

    layer->repaint();
    // Showing the widget may already have rendered it, so the count is taken as a baseline instead
    // of being expected to be 1.
    const int renders = layer->renders();
    EXPECT_GE(renders, 1);
    layer->repaint();
    EXPECT_EQ(layer->renders(), renders) << "an unchanged layer only copies its picture";

    PerfRadarPainter same = layer->painter();
    // The painter handed back shares the same lists, so neither the picture nor the nodes are
    // rebuilt: the node pointers themselves must stay equal.
    layer->setPainter(same);
    layer->repaint();
    EXPECT_EQ(layer->renders(), renders);
    EXPECT_EQ(layer->sectorNodes(), nodes);

    // Built from the same sheet, this painter differs in focus alone, which costs exactly one more
    // render.
    layer->setPainter(sheet.painter(PerfLayer::wheel, QStringLiteral("kda")));
    layer->repaint();
    EXPECT_EQ(layer->renders(), renders + 1);

    // Switching to the player layer must remove the nodes left by the wheel layer, without waiting
    // for a repaint.
    layer->setPainter(sheet.painter(PerfLayer::player));
    EXPECT_TRUE(layer->sectorNodes().isEmpty());
}

} // namespace
