/*
 * Checks the lettering and dashed rings of a radar wheel by measuring what the drawing helpers
 * return or paint. Names are compared as strings, and dashed circles are read element by element
 * from their painter path. Label boxes and score tips are compared with points of a radar
 * geometry, and curved text is painted into an image whose inked pixels are then measured. Angles
 * are in radians from 3 o'clock and grow clockwise, because y points down on screen.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_text.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_labels/ri_web_labels.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_radar_geometry.h"
#include "data/models/role_insights/role_insights_data.h"
#include "core/theme/text_painter.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace kestrevan;

namespace {

constexpr double kLabelsPi = std::numbers::pi;

TextStyle labelsNameStyle()
{
    return RiText::label(0xFFFFFFFF, 12, 0.18);
}

TEST(RiWebLabelsTest, SectorNamesTakeShortFormsAndCutOnlyNamesWithASpace)
{
    struct Row {
        const char *title;
        double sweep; // radians of the arc at radius 100
        const char *name;
    };
    // The room for a name is nine tenths of the arc, so a sweep of 0.3 at radius 100 gives 27 and
    // cuts "HERO IMPACT" to its first word. Sweep 6.0 gives 540, yet "Objective Impact" still
    // loses its second word, so its short form does not depend on room. The "Map\nPresence" row
    // shows that a line break counts as a space.
    const Row rows[] = {
        {"Objective\nImpact", 0.1, "OBJECTIVE"},
        {"Objective Impact", 6.0, "OBJECTIVE"},
        {"Support Contribution", 6.0, "SUPPORT"},
        {"Other Stats", 6.0, "OTHER"},
        {"Hero Impact", 6.0, "HERO IMPACT"},
        {"Hero Impact", 0.3, "HERO"},
        {"Map\nPresence", 0.3, "MAP"},
        {"Survivability", 0.1, "SURVIVABILITY"}, // one long word is drawn whole
        {"Economy", 6.0, "ECONOMY"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(riWebSectorName(QString::fromUtf8(row.title), labelsNameStyle(), 1.0, 1.0 + row.sweep, 100),
                  QString::fromUtf8(row.name));
        // The arc's direction does not matter, only its length.
        EXPECT_EQ(riWebSectorName(QString::fromUtf8(row.title), labelsNameStyle(), 1.0 + row.sweep, 1.0, 100),
                  QString::fromUtf8(row.name));
    }
}

TEST(RiWebLabelsTest, TheCutComparesTheUpperCasedWidthWithNineTenthsOfTheArc)
{
    // This title has no fixed short form, so only the width decides. A thousandth either side of
    // the exact sweep keeps the test independent of the font, whose real width is measured here
    // rather than written down.
    const QString title = QStringLiteral("Lane Impact");
    const double width = riWebTextWidth(title.toUpper(), labelsNameStyle());
    const double exact = width / 0.9 / 100; // the sweep whose room equals the width
    EXPECT_EQ(riWebSectorName(title, labelsNameStyle(), 0, exact * 1.001, 100), QStringLiteral("LANE IMPACT"));
    EXPECT_EQ(riWebSectorName(title, labelsNameStyle(), 0, exact * 0.999, 100), QStringLiteral("LANE"));
}

// Each dash is a subpath of its own and so begins with one move element. Counting those moves
// counts the dashes, and an empty path gives 0.
int dashCount(const QPainterPath &path)
{
    int moves = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        moves += path.elementAt(i).type == QPainterPath::MoveToElement;
    return moves;
}

TEST(RiWebLabelsTest, DashedCirclesHoldWholePeriodsOnly)
{
    struct Row {
        double radius, dash, gap;
        int dashes;
    };
    // At radius 100 the circumference is about 628.3, which holds 104 periods of 6 and leaves 4.3
    // over. That rest could fit one more dash of 2 but stays empty. A radius that is zero,
    // negative or not a number gives no dashes, and neither does a period of zero, even when it
    // comes from 3 and -3.
    const Row rows[] = {
        {2, 2, 4, 2},      // ⌊4π / 6⌋
        {100, 2, 4, 104},  // ⌊200π / 6⌋
        {0, 2, 4, 0},
        {-3, 2, 4, 0},
        {10, 0, 0, 0},
        {10, 3, -3, 0},
        {std::nan(""), 2, 4, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.radius);
        EXPECT_EQ(dashCount(riWebDashedCirclePath(QPointF(50, 50), row.radius, row.dash, row.gap)), row.dashes);
    }
}

TEST(RiWebLabelsTest, TheFirstDashStartsAtThreeOClockAndRunsClockwise)
{
    const QPainterPath path = riWebDashedCirclePath(QPointF(50, 50), 20, 10, 10);
    ASSERT_GT(path.elementCount(), 1);
    EXPECT_NEAR(path.elementAt(0).x, 70, 1e-6);
    EXPECT_NEAR(path.elementAt(0).y, 50, 1e-6);
    // The first dash ends half a radian on, below 3 o'clock on screen.
    const QPointF end = [&] {
        // The element just before the second move is where the first dash ends. A dash of 10 on
        // radius 20 spans 10 / 20 = 0.5 radians, so the end lies near (67.55, 59.59). The return
        // after the loop covers a path with a single dash.
        for (int i = 1; i < path.elementCount(); ++i)
            if (path.elementAt(i).type == QPainterPath::MoveToElement)
                return QPointF(path.elementAt(i - 1));
        return QPointF(path.elementAt(path.elementCount() - 1));
    }();
    EXPECT_NEAR(end.x(), 50 + 20 * std::cos(0.5), 0.01);
    EXPECT_NEAR(end.y(), 50 + 20 * std::sin(0.5), 0.01);
}

TEST(RiWebLabelsTest, AxisLabelsSitBesideAboveOrBelowTheirAnchor)
{
    // Four axes from 3 o'clock, clockwise: right, down, left, up.
    RiRadarGeometry geometry;
    // The fields are set by hand so that axis k points at exactly k quarter turns, which a
    // geometry rotated to suit its first group would not give.
    geometry.size = 600;
    geometry.inner = 100;
    geometry.axisCount = 4;
    geometry.startAngle = 0;
    const double scale = 1.5;
    const QString label = QStringLiteral("GPM");
    const QSizeF size = TextPainter::size(RiWebWheelMetrics::labelStyle(scale, 0), label);
    ASSERT_GT(size.width(), 0);
    EXPECT_DOUBLE_EQ(size.height(), 12 * scale * 1.1);
    struct Row {
        int axis;
        double dx, dy; // the top-left corner, relative to the anchor, in label widths and heights
    };
    const Row rows[] = {
        {0, 0, -0.5},  // right: extends right, centred vertically
        {1, -0.5, 0},  // straight down: centred below
        {2, -1, -0.5}, // left: extends left
        {3, -0.5, -1}, // straight up: centred above
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.axis);
        const QPointF anchor = geometry.point(row.axis, 1.075);
        const QRectF rect = perfBandLabelRect(geometry, row.axis, label, scale);
        EXPECT_NEAR(rect.left(), anchor.x() + row.dx * size.width(), 1e-6);
        EXPECT_NEAR(rect.top(), anchor.y() + row.dy * size.height(), 1e-6);
        EXPECT_NEAR(rect.width(), size.width(), 1e-9);
    }
}

TEST(RiWebLabelsTest, TipsLieAtTheScoresFractionOfTheSpan)
{
    // A 330 wheel has its centre at 165 and a span of 110. Score 5 therefore lies (0.3 + 0.35) *
    // 110 = 71.5 from the centre, and score 0 still lies 33 out.
    const RiRadarGeometry geometry = riWebGeometry(5, 2, 330);
    RiStat stat;
    for (const double score : {0.0, 5.0, 10.0}) {
        stat.score = score;
        const QPointF tip = perfTip(geometry, 3, stat);
        EXPECT_NEAR(std::hypot(tip.x() - 165, tip.y() - 165), (0.3 + 0.07 * score) * 110, 1e-9) << score;
    }
}

// The ink of `text` drawn along a circle of radius 100 around (150, 150) at `middle`.
QImage arcInk(const QString &text, double middle)
{
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill the ink count would include
    // garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    riWebArcText(painter, text, QPointF(150, 150), RiText::label(0xFFFFFFFF, 24, 0), 100, middle);
    return image;
}

struct Ink {
    int pixels = 0;
    QPointF centroid;
    double nearest = 1e9; // the smallest distance of an inked pixel from the centre
};

Ink inkOf(const QImage &image)
{
    // Only pixels more than half opaque count, which leaves out faint antialiased edges. Positions
    // are taken at pixel centres, hence the 0.5. Without ink the centroid stays at the origin and
    // nothing is divided by zero.
    Ink ink;
    QPointF sum;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) {
                ++ink.pixels;
                sum += QPointF(x + 0.5, y + 0.5);
                ink.nearest = std::min(ink.nearest, std::hypot(x + 0.5 - 150, y + 0.5 - 150));
            }
    if (ink.pixels)
        ink.centroid = sum / ink.pixels;
    return ink;
}

TEST(RiWebLabelsTest, ArcTextSitsOutsideItsCircleAndReadsLeftToRight)
{
    // "M" then a space: the ink is the first letter, so its side shows the reading direction.
    struct Row {
        const char *where;
        double middle;
        double dx, dy; // the sign of the first letter's offset from the text's middle point
    };
    const Row rows[] = {
        {"3 o'clock reads as in the upper half: clockwise, first letter above", 0, 0, -1},
        {"top: clockwise, first letter on the left", -kLabelsPi / 2, -1, 0},
        {"bottom: counter-clockwise, first letter on the left", kLabelsPi / 2, -1, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.where);
        // The text is centred on the middle angle, so the trailing space pushes the M towards the
        // start of the reading direction. The reference point lies 12 outside the circle, about
        // where the letters are, and a zero in dx or dy leaves that direction unchecked.
        const Ink ink = inkOf(arcInk(QStringLiteral("M "), row.middle));
        ASSERT_GT(ink.pixels, 20);
        EXPECT_GE(ink.nearest, 99);
        const QPointF middle(150 + 112 * std::cos(row.middle), 150 + 112 * std::sin(row.middle));
        if (row.dx != 0)
            EXPECT_GT((ink.centroid.x() - middle.x()) * row.dx, 0);
        if (row.dy != 0)
            EXPECT_GT((ink.centroid.y() - middle.y()) * row.dy, 0);
    }
    EXPECT_EQ(inkOf(arcInk(QString(), 0)).pixels, 0);
}

} // namespace
