/*
 * Checks the pure geometry that places a tour card and its arrow, with no widgets shown. One
 * function puts the card below the anchor with an arrow, the other looks for free space around the
 * anchor and gives no arrow. Each row feeds an overlay size and an optional anchor and compares
 * the resulting top-left corners. The last test covers the arrow's shape for each direction.
 */
#include "presentation/widgets/tour/tour_cards.h"
#include "presentation/widgets/tour/tour_placement.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::tour_placement;

namespace {

constexpr double kW = 320; // the card width at the design size

struct BelowRow {
    const char *name;
    QSizeF overlay;
    std::optional<QRectF> anchor;
    CardPlacement expected;
};

TEST(TourPlacementTest, BelowTheAnchor)
{
    // Centred under the anchor means 700 - 160 = 540 across and 140 + 24 = 164 down. At the far
    // left the centre is 10, so the card would start at -150 and is held at the margin of 16; at
    // the far right it is held at 1440 - 320 - 16 = 1104.
    const QList<BelowRow> rows{
        {"no anchor: centred in the band 80 down, no arrow", {1440, 900}, std::nullopt, {{560, 80}, std::nullopt}},
        {"centred under the anchor, arrow under its centre", {1440, 900}, QRectF(600, 100, 200, 40),
         {{540, 164}, QPointF(690.4, 152)}},
        {"far left: the card at the margin, the arrow at card left + 14", {1440, 900}, QRectF(0, 100, 20, 40),
         {{16, 164}, QPointF(30, 152)}},
        {"far right: the arrow 14 inside the card's right edge", {1440, 900}, QRectF(1420, 10, 20, 30),
         {{1104, 64}, QPointF(1104 + 320 - 19.2 - 14, 52)}},
    };
    for (const BelowRow &row : rows) {
        SCOPED_TRACE(row.name);
        const CardPlacement placed = belowAnchor(row.overlay, row.anchor, kW);
        EXPECT_DOUBLE_EQ(placed.topLeft.x(), row.expected.topLeft.x());
        EXPECT_DOUBLE_EQ(placed.topLeft.y(), row.expected.topLeft.y());
        ASSERT_EQ(placed.arrowTopLeft.has_value(), row.expected.arrowTopLeft.has_value());
        if (placed.arrowTopLeft) {
            // Compared with a tolerance because 19.2 has no exact binary form, so the order of the
            // arithmetic can change the last digits.
            EXPECT_NEAR(placed.arrowTopLeft->x(), row.expected.arrowTopLeft->x(), 1e-9);
            EXPECT_DOUBLE_EQ(placed.arrowTopLeft->y(), row.expected.arrowTopLeft->y());
        }
    }
}

struct CenteredRow {
    const char *name;
    QSizeF overlay;
    std::optional<QRectF> anchor;
    double cardHeight;
    QPointF expected;
};

TEST(TourPlacementTest, Centered)
{
    // The space needed is the card height plus 10, here 210. Below, the card starts 14 under the
    // anchor: 140 + 14 = 154. Above, it starts 224 over the anchor's top: 700 - 224 = 476. Beside
    // a tall anchor the gap is 14 and y is the anchor's middle less 105: 450 - 105 = 345. In the
    // low overlay this gives 100 - 105 = -5, which clamps to 16.
    const QList<CenteredRow> rows{
        {"no anchor: centred across, 40 % of the free height down", {1440, 900}, std::nullopt, 200, {560, 280}},
        {"room below", {1440, 900}, QRectF(600, 100, 200, 40), 200, {540, 154}},
        {"room only above", {1440, 900}, QRectF(600, 700, 200, 40), 200, {540, 476}},
        {"neither has 210, below has more", {1440, 400}, QRectF(600, 150, 200, 60), 200, {540, 224}},
        // 150 free below, 180 above: clamp(194 - 224, 16, H - 210) = 16.
        {"150 below, 180 above, top 194", {1440, 880}, QRectF(600, 194, 200, 522), 200, {540, 16}},
        {"tall anchor with room on the right", {1440, 900}, QRectF(100, 50, 300, 800), 200, {414, 345}},
        {"tall anchor with room only on the left", {1440, 900}, QRectF(1000, 50, 400, 800), 200, {666, 345}},
        {"tall anchor in a low overlay: y clamps to 16", {1440, 300}, QRectF(100, 0, 300, 200), 200, {414, 16}},
        {"tall anchor without side room falls back to below/above", {700, 900}, QRectF(100, 50, 500, 800), 200,
         {190, 864}},
    };
    for (const CenteredRow &row : rows) {
        SCOPED_TRACE(row.name);
        const CardPlacement placed = centered(row.overlay, row.anchor, kW, row.cardHeight);
        EXPECT_NEAR(placed.topLeft.x(), row.expected.x(), 1e-9);
        EXPECT_NEAR(placed.topLeft.y(), row.expected.y(), 1e-9);
        EXPECT_FALSE(placed.arrowTopLeft.has_value());
    }
}

TEST(TourPlacementTest, ArrowTriangles)
{
    const QSizeF box(19.2, 12);
    const struct {
        TourArrowDirection direction;
        QPolygonF corners;
    } rows[]{
        {TourArrowDirection::up, QPolygonF{{QPointF(9.6, 0), QPointF(19.2, 12), QPointF(0, 12)}}},
        {TourArrowDirection::down, QPolygonF{{QPointF(0, 0), QPointF(19.2, 0), QPointF(9.6, 12)}}},
        {TourArrowDirection::left, QPolygonF{{QPointF(0, 6), QPointF(19.2, 0), QPointF(19.2, 12)}}},
        {TourArrowDirection::right, QPolygonF{{QPointF(0, 0), QPointF(19.2, 6), QPointF(0, 12)}}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(TourArrow::triangle(row.direction, box), row.corners) << int(row.direction);
}

} // namespace
