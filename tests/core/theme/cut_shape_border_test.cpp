/*
 * Checks the geometry, painting, interpolation and identity of borders whose top-left and
 * bottom-right corners are cut off diagonally. Geometry tests reduce a path to its corner points
 * and compare those with worked coordinates or with pathFor(), which acts as the reference for the
 * inner and outer paths. Painting tests draw on a transparent image and read the alpha of chosen
 * pixels. The last test covers the cache that keeps finished paths.
 */
#include "core/theme/cut_shape_border.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrevan;

namespace {

// Only a last element equal to the first is dropped. Repeated points elsewhere stay, so an outline
// with coinciding corners still reports each of them.
QList<QPointF> corners(const QPainterPath &path)
{
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p(e.x, e.y);
        // The closing line repeats the first point.
        if (!points.isEmpty() && i == path.elementCount() - 1 && p == points.first())
            break;
        points.append(p);
    }
    return points;
}

void expectPoints(const QPainterPath &path, const QList<QPointF> &expected)
{
    // The size is asserted before the loop indexes both lists. That assertion leaves only this
    // helper, so the calling test carries on with its next case.
    const QList<QPointF> actual = corners(path);
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        // The tolerance of 5e-5 matches expected coordinates written with four decimals.
        EXPECT_NEAR(actual[i].x(), expected[i].x(), 5e-5);
        EXPECT_NEAR(actual[i].y(), expected[i].y(), 5e-5);
    }
}

// Distance from `p` to the line through `a` and `b`.
double distanceToLine(QPointF p, QPointF a, QPointF b)
{
    // The numerator is twice the area of the triangle p, a, b; dividing by the length of ab leaves
    // its height. The absolute value hides on which side p lies, and a and b must differ.
    const QPointF d = b - a;
    return std::abs(d.y() * p.x() - d.x() * p.y() + b.x() * a.y() - b.y() * a.x()) / std::hypot(d.x(), d.y());
}

QImage paintOn(QSize size, const std::function<void(QPainter &)> &paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // QImage does not initialise its pixels, so without this fill an unpainted pixel could hold
    // any alpha.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    return image;
}

} // namespace

TEST(CutShapeBorder, OutlineFollowsTheCutAndClampsToHalfTheRectangle)
{
    struct Case {
        const char *name;
        QRectF rect;
        QSizeF cut;
        double inset;
        QList<QPointF> points;
    };
    const Case cases[] = {
        {"plain cut", {0, 0, 100, 40}, {6, 11}, 0, {{6, 0}, {100, 0}, {100, 29}, {94, 40}, {0, 40}, {0, 11}}},
        {"inset half a pixel",
         {0, 0, 100, 40},
         {6, 11},
         0.5,
         {{6.2968, 0.5}, {99.5, 0.5}, {99.5, 28.8725}, {93.7032, 39.5}, {0.5, 39.5}, {0.5, 11.1275}}},
        {"offset rectangle",
         {10, 20, 50, 30},
         {4, 7},
         0,
         {{14, 20}, {60, 20}, {60, 43}, {56, 50}, {10, 50}, {10, 27}}},
        // Too narrow for the run: the diagonals meet the middle of the top and bottom edges.
        {"clamped run", {0, 0, 10, 40}, {6, 11}, 0, {{5, 0}, {10, 0}, {10, 29}, {5, 40}, {0, 40}, {0, 11}}},
        // Too short for the drop: clamped to half the height, measured before the inset.
        {"clamped drop",
         {0, 0, 100, 10},
         {6, 11},
         1,
         [] {
             // The drop of 11 is clamped to 10 / 2 = 5, so the diagonal is 5x + 6y = 30. An inset
             // of 1 adds √61, giving e ≈ 37.81.
             const double e = 6 * 5 + std::hypot(6.0, 5.0);
             // f is where the moved diagonal meets y = 1 and g where it meets x = 1, about 6.362
             // and 5.468. The opposite corner mirrors them.
             const double f = (e - 6) / 5, g = (e - 5) / 6;
             return QList<QPointF>{{f, 1}, {99, 1}, {99, 10 - g}, {100 - f, 9}, {1, 9}, {1, g}};
         }()},
        {"zero run", {0, 0, 100, 40}, {0, 11}, 0, {{0, 0}, {100, 0}, {100, 40}, {0, 40}}},
        {"negative drop", {0, 0, 100, 40}, {6, -1}, 2, {{2, 2}, {98, 2}, {98, 38}, {2, 38}}},
        {"zero height", {0, 0, 100, 0}, {6, 11}, 0, {{0, 0}, {100, 0}, {100, 0}, {0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectPoints(CutShapeBorder::pathFor(c.rect, c.cut, c.inset), c.points);
    }
}

TEST(CutShapeBorder, InsetDiagonalsRunParallelAtTheInsetDistance)
{
    const QRectF rect(0, 0, 100, 40);
    const QList<QPointF> plain = corners(CutShapeBorder::pathFor(rect, {6, 11}));
    const QList<QPointF> inset = corners(CutShapeBorder::pathFor(rect, {6, 11}, 0.5));
    // Both outlines need all six corners before the fixed indices below mean anything.
    ASSERT_EQ(plain.size(), 6);
    ASSERT_EQ(inset.size(), 6);
    // Top-left diagonal: plain[5] → plain[0]; bottom-right: plain[2] → plain[3].
    for (const QPointF &p : {inset[5], inset[0]})
        EXPECT_NEAR(distanceToLine(p, plain[5], plain[0]), 0.5, 1e-9);
    for (const QPointF &p : {inset[2], inset[3]})
        EXPECT_NEAR(distanceToLine(p, plain[2], plain[3]), 0.5, 1e-9);
}

TEST(CutShapeBorder, FromRunUsesTheHouseDiagonal)
{
    const CutShapeBorder border = CutShapeBorder::fromRun(2);
    EXPECT_DOUBLE_EQ(border.cut().width(), 2);
    // The drop is derived from the run, here about 1.804 times as large, so the caller gives only
    // the width of the cut.
    EXPECT_NEAR(border.cut().height(), 3.6080955105428472, 1e-12);
    EXPECT_EQ(border.side(), BorderSide::none());
}

TEST(CutShapeBorder, StrokeInsetFollowsTheAlignment)
{
    struct Case {
        double align;
        double inset; // of the inner path and the dimensions
    };
    // The inset is the part of the 2 px stroke that lies within the rectangle: all of it, half of
    // it or nothing. The outer path ignores the alignment and stays on the rectangle.
    const Case cases[] = {{BorderSide::kStrokeAlignInside, 2},
                          {BorderSide::kStrokeAlignCenter, 1},
                          {BorderSide::kStrokeAlignOutside, 0}};
    const QRectF rect(0, 0, 100, 40);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.align);
        const CutShapeBorder border({6, 11}, {0xFFFFFFFF, 2, BorderStyle::Solid, c.align});
        EXPECT_EQ(border.dimensions(), QMarginsF(c.inset, c.inset, c.inset, c.inset));
        expectPoints(border.innerPath(rect), corners(CutShapeBorder::pathFor(rect, {6, 11}, c.inset)));
        expectPoints(border.outerPath(rect), corners(CutShapeBorder::pathFor(rect, {6, 11})));
    }
    const CutInputBorder input({6, 11}, {0xFFFFFFFF, 3, BorderStyle::Solid, BorderSide::kStrokeAlignOutside});
    // The input border reserves the full 3 px even though the side asks for an outside stroke.
    EXPECT_EQ(input.dimensions(), QMarginsF(3, 3, 3, 3));
}

TEST(CutShapeBorder, PaintsTheSideInsideAndLeavesTheCutCornersEmpty)
{
    const CutShapeBorder border({6, 11}, BorderSide::inside(0xFFFF0000, 2));
    const QImage image = paintOn({40, 30}, [&](QPainter &p) { border.paint(p, QRectF(0, 0, 40, 30)); });
    EXPECT_EQ(qAlpha(image.pixel(20, 0)), 255); // top edge, inside stroke
    EXPECT_EQ(qAlpha(image.pixel(20, 1)), 255);
    EXPECT_EQ(qAlpha(image.pixel(20, 2)), 0);   // past the 2 px stroke
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);    // cut off top-left corner
    EXPECT_EQ(qAlpha(image.pixel(39, 29)), 0);  // cut off bottom-right corner
    EXPECT_EQ(qAlpha(image.pixel(39, 0)), 255); // square top-right corner
    EXPECT_EQ(qAlpha(image.pixel(20, 15)), 0);  // the inside stays unpainted
}

TEST(CutShapeBorder, SidesWithoutStrokePaintNothing)
{
    const QRectF rect(0, 0, 40, 30);
    // Each of these alone stops the painting: no side at all, a zero width, or a style of None
    // despite a colour and a width.
    for (const BorderSide &side : {BorderSide::none(), BorderSide{0xFFFF0000, 0, BorderStyle::Solid},
                                   BorderSide{0xFFFF0000, 2, BorderStyle::None}}) {
        const QImage image = paintOn({40, 30}, [&](QPainter &p) {
            CutShapeBorder({6, 11}, side).paint(p, rect);
            CutInputBorder({6, 11}, side).paint(p, rect);
        });
        // The assertion ends the test at the first painted pixel instead of reporting up to 1200
        // of them.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
        // The outline is still there for clipping and hit-testing.
        EXPECT_TRUE(CutShapeBorder({6, 11}, side).outerPath(rect).contains(QPointF(20, 15)));
    }
}

TEST(CutShapeBorder, InputBorderStrokeStaysInsideWhateverTheAlignment)
{
    const CutInputBorder border({6, 11},
                                {0xFFFF0000, 2, BorderStyle::Solid, BorderSide::kStrokeAlignOutside});
    // The rectangle starts at 10, 10 to leave a margin in which a stroke drawn outside would show
    // up, on row 9 for example.
    const QImage image = paintOn({60, 50}, [&](QPainter &p) { border.paint(p, QRectF(10, 10, 40, 30)); });
    EXPECT_EQ(qAlpha(image.pixel(30, 9)), 0); // just outside the top edge
    EXPECT_EQ(qAlpha(image.pixel(30, 10)), 255);
    EXPECT_EQ(qAlpha(image.pixel(30, 11)), 255);
    EXPECT_EQ(qAlpha(image.pixel(30, 12)), 0);
}

TEST(CutShapeBorder, ScalesAndInterpolates)
{
    const CutShapeBorder a({6, 11}, BorderSide::inside(0xFF000000, 2));
    const CutShapeBorder b({10, 21}, BorderSide::inside(0xFFFFFFFF, 4));

    EXPECT_EQ(a.scaled(0.5), CutShapeBorder({3, 5.5}, BorderSide::inside(0xFF000000, 1)));
    // Scaled to nothing, the side stops painting.
    EXPECT_FALSE(a.scaled(0).side().paints());

    // Halfway, the cut is (6 + 10) / 2 by (11 + 21) / 2, the width (2 + 4) / 2, and each colour
    // channel 127.5, rounded to 0x80.
    const CutShapeBorder mid = a.lerpTo(b, 0.5);
    EXPECT_EQ(mid.cut(), QSizeF(8, 16));
    EXPECT_DOUBLE_EQ(mid.side().width, 3);
    EXPECT_EQ(mid.side().color, 0xFF808080u);
    // lerpFrom() is the same movement seen from the target, so it must agree with lerpTo() at the
    // same position.
    EXPECT_EQ(b.lerpFrom(a, 0.5), mid);
    EXPECT_EQ(a.lerpTo(b, 0), a);
    EXPECT_EQ(a.lerpTo(b, 1), b);

    // Towards no border: this border shrinks away; from none it grows in.
    EXPECT_EQ(a.lerpTo(std::nullopt, 0.25), a.scaled(0.75));
    EXPECT_EQ(a.lerpFrom(std::nullopt, 0.25), a.scaled(0.25));

    // A side that appears fades in from its own colour at zero opacity.
    const CutShapeBorder bare({6, 11});
    // The missing side counts as width 0, so halfway to 2 px is 1 px, and the alpha is half of
    // 255, rounded up to 128.
    const BorderSide fading = bare.lerpTo(a, 0.5).side();
    EXPECT_EQ(fading.style, BorderStyle::Solid);
    EXPECT_EQ(qAlpha(fading.color), 128);
    EXPECT_DOUBLE_EQ(fading.width, 1);
}

TEST(CutShapeBorder, EqualityHashAndText)
{
    const CutShapeBorder a({6, 11}, BorderSide::inside(0x29FFFFFF, 1));
    const CutShapeBorder same({6, 11}, BorderSide::inside(0x29FFFFFF, 1));
    EXPECT_EQ(a, same);
    EXPECT_EQ(qHash(a), qHash(same));
    EXPECT_NE(a, CutShapeBorder({6, 12}, BorderSide::inside(0x29FFFFFF, 1)));
    EXPECT_NE(a, CutShapeBorder({6, 11}, BorderSide::inside(0x29FFFFFF, 2)));
    EXPECT_NE(a, a.copyWith(BorderSide::none()));
    EXPECT_EQ(a.copyWith(), a);
    EXPECT_EQ(a.copyWith(BorderSide::none()).cut(), a.cut());
    // Same side and cut, different kind: different hashes (they never compare equal by type).
    EXPECT_NE(qHash(a), qHash(CutInputBorder({6, 11}, BorderSide::inside(0x29FFFFFF, 1))));
    // Cuts a rounding error apart are different borders; equal ones would have to hash alike.
    const CutShapeBorder nearly({6 + 1e-13, 11}, BorderSide::inside(0x29FFFFFF, 1));
    // QSizeF's own == is a fuzzy comparison that would call these two cuts equal. Equality has to
    // compare the numbers exactly, or equal borders could have different hashes.
    EXPECT_NE(a, nearly);
    EXPECT_NE(CutInputBorder({6, 11}, {}), CutInputBorder({6, 11 + 1e-13}, {}));

    EXPECT_EQ(a.toString(), "CutShapeBorder(BorderSide(color: 0x29ffffff, width: 1, style: solid, "
                            "strokeAlign: -1), cut: Size(6, 11))");
    EXPECT_EQ(CutShapeBorder({4, 7}).toString(), "CutShapeBorder(BorderSide.none, cut: Size(4, 7))");
}

TEST(CutPathCache, ReusesThePathUntilTheRectangleChanges)
{
    CutPathCache cache;
    const QPainterPath &first = cache.path({0, 0, 100, 40}, {6, 11});
    const QPainterPath *address = &first;
    // Compares addresses, not shapes: a path built again would look the same but would not prove
    // reuse.
    EXPECT_EQ(&cache.path({0, 0, 100, 40}, {6, 11}), address);
    EXPECT_EQ(cache.size(), 1);

    const QPainterPath &resized = cache.path({0, 0, 120, 40}, {6, 11});
    expectPoints(resized, corners(CutShapeBorder::pathFor({0, 0, 120, 40}, {6, 11})));
    EXPECT_EQ(cache.size(), 2);
    // Bounded: many sizes do not grow it without end.
    for (int w = 1; w < 50; ++w)
        cache.path({0, 0, double(w), 40}, {6, 11});
    // By now 51 different rectangles have been asked for, and no more than six may be kept.
    EXPECT_LE(cache.size(), 6);
}
