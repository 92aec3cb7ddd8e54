/*
 * Checks how a chart curve is built and how dash lists become pen patterns, without any widget or
 * painter. A finished path is cut back into its cubic pieces, each piece is sampled along its
 * length, and the farthest it strays beyond the y values of its two ends is compared with a small
 * tolerance. The other tests cover input that yields no curves and dash lists scaled to the pen
 * width.
 */
#include "presentation/widgets/custom/line_chart/line_chart_path.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrevan;

namespace {

struct Piece {
    QPointF from, c1, c2, to;

    QPointF at(double t) const
    {
        const double u = 1 - t;
        return u * u * u * from + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * to;
    }
};

// The cubic pieces of a path made of one move and cubic curves.
QList<Piece> pieces(const QPainterPath &path)
{
    QList<Piece> list;
    QPointF last = path.elementAt(0);
    // Qt stores one cubic as three elements, a CurveToElement and two data elements, so four
    // points give 1 + 3 × 3 = 10 elements and three pieces. Another type at that place ends the
    // walk, and the short list then fails the caller's size check.
    for (int i = 1; i + 2 < path.elementCount(); i += 3) {
        if (path.elementAt(i).type != QPainterPath::CurveToElement)
            break;
        const Piece piece{last, path.elementAt(i), path.elementAt(i + 1), path.elementAt(i + 2)};
        list.append(piece);
        last = piece.to;
    }
    return list;
}

// How far the piece's sampled points leave the y range of its ends.
double overshoot(const Piece &piece)
{
    const double low = std::min(piece.from.y(), piece.to.y());
    const double high = std::max(piece.from.y(), piece.to.y());
    // Starting at 0 means a piece that stays within its ends reports 0 and not a negative
    // distance.
    double worst = 0;
    for (int s = 0; s <= 200; ++s) {
        const double y = piece.at(s / 200.0).y();
        worst = std::max({worst, low - y, y - high});
    }
    return worst;
}

} // namespace

TEST(LineChartPath, OvershootPreventionKeepsEveryPieceWithinItsEnds)
{
    const struct {
        const char *name;
        QList<QPointF> points;
    } shapes[] = {
        {"plateau", {{0, 300}, {100, 20}, {200, 20}, {300, 300}}},
        {"zigzag", {{0, 0}, {40, 200}, {80, 10}, {120, 190}, {160, 0}}},
        {"uneven steps", {{0, 100}, {10, 0}, {200, 50}, {210, 300}}},
        {"single step", {{0, 50}, {100, 60}}},
    };
    for (const auto &shape : shapes)
        for (const double smoothness : {0.05, 0.25, 0.35, 1.0}) {
            const QList<Piece> guarded = pieces(LineChartPath::curved(shape.points, smoothness, true));
            ASSERT_EQ(guarded.size(), shape.points.size() - 1) << shape.name;
            for (qsizetype i = 0; i < guarded.size(); ++i) {
                EXPECT_EQ(guarded[i].to, shape.points[i + 1]) << shape.name; // passes through every point
                EXPECT_LT(overshoot(guarded[i]), 1e-9) << shape.name << " piece " << i << " at " << smoothness;
            }
        }
    // The shapes do overshoot unguarded, so the check above has something to catch.
    const QList<Piece> free = pieces(LineChartPath::curved(shapes[0].points, 0.35, false));
    // Piece 1 joins two points at y 20, so low and high are equal and any bulge counts in full.
    EXPECT_GT(overshoot(free[1]), 1.0);
}

TEST(LineChartPath, NoSmoothnessDrawsStraightPieces)
{
    const QPainterPath path = LineChartPath::curved({{0, 0}, {10, 10}, {20, 0}}, 0.0, true);
    ASSERT_EQ(path.elementCount(), 3);
    EXPECT_EQ(path.elementAt(1).type, QPainterPath::LineToElement);
    EXPECT_TRUE(LineChartPath::curved({}, 0.35, false).isEmpty());
    EXPECT_EQ(LineChartPath::curved({{5, 5}}, 0.35, false).elementCount(), 1);
}

TEST(LineChartPath, DashPatternsAreCountedInLineWidths)
{
    // QPen counts dashes in pen widths, so each length is divided by the width: {3, 6} at width 3
    // gives {1, 2}.
    const struct {
        QList<double> dash;
        double width;
        QList<qreal> pattern;
    } cases[] = {
        {{4, 4}, 2, {2, 2}},
        {{4, 4}, 1, {4, 4}},
        {{3, 6}, 3, {1, 2}},
        {{3}, 1, {3, 3}}, // odd lists repeat
        {{}, 2, {}},
        {{0, 0}, 1, {}}, // no length: solid rather than a hang
        {{4, 4}, 0, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LineChartPath::penDashPattern(c.dash, c.width), c.pattern) << c.dash.size() << " at " << c.width;
}
