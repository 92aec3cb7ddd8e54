/*
 * Checks the outline of a rectangle whose top-left and bottom-right corners are cut, for ordinary,
 * oversized and degenerate input. One test runs a table of rectangles and cuts through the path
 * function and compares the corner points. The other checks that the border object gives the same
 * geometry, scales both cuts and compares by value.
 */
#include "presentation/widgets/display/cut_corner_border.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrevan;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The corners in order. Qt drops a line to the point it is at, so a corner a zero cut makes
// twice appears once.
QList<QPointF> cornerPoints(const QPainterPath &path)
{
    QList<QPointF> points;
    // The closing element repeats the start; it is left out.
    for (int i = 0; i + 1 < path.elementCount(); ++i)
        points << QPointF(path.elementAt(i).x, path.elementAt(i).y);
    return points;
}

struct PathRow {
    const char *name;
    QRectF rect;
    // The cuts as passed in, before any clamping.
    double cutX;
    double cutY;
    // Empty: the path is empty.
    QList<QPointF> expected;
};

} // namespace

TEST(CutCornerBorderTest, PathTable)
{
    // Points run clockwise from the end of the top-left cut. For 32 x 32 with cuts 4 and 7 they
    // start at (4, 0), cut the bottom right from (32, 25) to (28, 32) and end at (0, 7). Each cut
    // is judged on its own: a NaN cutX still leaves a cutY of 2 in force.
    const PathRow rows[] = {
        {"the size in use, 32 x 32", {0, 0, 32, 32}, 4, 7, {{4, 0}, {32, 0}, {32, 25}, {28, 32}, {0, 32}, {0, 7}}},
        {"offset rectangle", {10, 20, 32, 32}, 4, 7, {{14, 20}, {42, 20}, {42, 45}, {38, 52}, {10, 52}, {10, 27}}},
        {"cuts clamp to half the sides: 6 x 10 cuts 3 x 5",
         {0, 0, 6, 10}, 4, 7, {{3, 0}, {6, 0}, {6, 5}, {3, 10}, {0, 10}, {0, 5}}},
        {"no cut keeps square corners", {0, 0, 20, 10}, 0, 0, {{0, 0}, {20, 0}, {20, 10}, {0, 10}}},
        {"negative cuts count as 0", {0, 0, 20, 10}, -3, -1, {{0, 0}, {20, 0}, {20, 10}, {0, 10}}},
        {"a cut that is not finite counts as 0", {0, 0, 20, 10}, kNaN, kInf,
         {{0, 0}, {20, 0}, {20, 10}, {0, 10}}},
        {"only the vertical cut", {0, 0, 20, 10}, kNaN, 2, {{0, 0}, {20, 0}, {20, 8}, {20, 10}, {0, 10}, {0, 2}}},
        {"zero width", {5, 5, 0, 10}, 4, 7, {}},
        {"zero height", {5, 5, 10, 0}, 4, 7, {}},
        {"negative width (left past right)", {10, 0, -4, 10}, 4, 7, {}},
        {"not finite", {0, 0, kInf, 10}, 4, 7, {}},
        {"NaN origin", {kNaN, 0, 10, 10}, 4, 7, {}},
    };
    for (const PathRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QPainterPath path = CutCornerBorder::pathFor(row.rect, row.cutX, row.cutY);
        // Ends the row here, because an empty path may have no last element for the closing check
        // to read.
        if (row.expected.isEmpty()) {
            EXPECT_TRUE(path.isEmpty());
            continue;
        }
        EXPECT_EQ(cornerPoints(path), row.expected);
        // Closed: it ends where it starts.
        const auto last = path.elementAt(path.elementCount() - 1);
        EXPECT_EQ(QPointF(last.x, last.y), row.expected.first());
    }
}

TEST(CutCornerBorderTest, OuterAndInnerAreTheSamePathAndScalingMultipliesBothCuts)
{
    const CutCornerBorder border(CutCornerBorder::kCutX, CutCornerBorder::kCutY);
    const QRectF rect(0, 0, 32, 32);
    EXPECT_EQ(border.outerPath(rect), border.innerPath(rect));
    EXPECT_EQ(border.scaled(2), CutCornerBorder(8, 14));
    // Halving 4 and 7 gives 2 and 3.5, so scaling does not round to whole pixels.
    EXPECT_EQ(border.scaled(0.5).outerPath(rect), CutCornerBorder::pathFor(rect, 2, 3.5));
    // A difference in one cut is enough to make two borders unequal.
    EXPECT_FALSE(border == CutCornerBorder(4, 7.5));
    EXPECT_TRUE(border == CutCornerBorder(4, 7));
}
