#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace kestrevan::tour_placement {

// Placement lengths, in logical pixels of the overlay (not scaled).
inline constexpr double kGap = 14;           // between the anchor and a card beside or below it
inline constexpr double kMargin = 16;        // to the overlay's edges
inline constexpr double kCardHeight = 210;   // the card height placement assumes
inline constexpr double kBandTop = 80;       // top of the band of an unanchored below-anchor card
inline constexpr double kArrowSize = 12;     // arrow height
inline constexpr double kArrowWidth = 1.6 * kArrowSize;
inline constexpr double kArrowInset = 14;    // the arrow stays this far inside the card's span
inline constexpr double kTallAnchor = 0.6;   // of the overlay height
inline constexpr double kCenteredAlignmentY = -0.2; // an unanchored centred card: 40 % down

// Where a card goes: its top-left (the width is the card width), and the arrow's top-left when
// the card points at its anchor.
struct CardPlacement {
    QPointF topLeft;
    std::optional<QPointF> arrowTopLeft;

    friend bool operator==(const CardPlacement &, const CardPlacement &) = default;
};

// Below the anchor with an up arrow; without an anchor, centred at the top of the band 80 down.
CardPlacement belowAnchor(QSizeF overlay, std::optional<QRectF> anchor, double cardWidth);

// Beside a tall anchor when one side has room, else below or above it. Without an anchor the card
// is centred across and 40 % of the free height down, which needs its real height.
CardPlacement centered(QSizeF overlay, std::optional<QRectF> anchor, double cardWidth, double cardHeight);

} // namespace kestrevan::tour_placement
