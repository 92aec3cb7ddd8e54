/*
 * Works out a tour card's position by arithmetic on the overlay, the anchor's box and the card's
 * size, keeping no state. Both functions centre a card without an anchor between the side margins
 * and keep an anchored one inside them when the overlay is wide enough. centered() picks a side
 * with the assumed card height, so the real height counts only without an anchor.
 */
#include "presentation/widgets/tour/tour_placement.h"

#include <algorithm>

namespace kestrevan::tour_placement {
namespace {

// The lower bound wins when the bounds cross, as the window's minimum size never lets them.
double clampLowFirst(double value, double low, double high)
{
    // std::clamp is undefined when low exceeds high; this order returns low. A 360 card in a 300
    // overlay has bounds 16 and -76 and lands at 16.
    return std::max(low, std::min(value, high));
}

} // namespace

CardPlacement belowAnchor(QSizeF overlay, std::optional<QRectF> anchor, double cardWidth)
{
    const double w = cardWidth;
    const double W = overlay.width();
    if (!anchor) {
        const double band = W - 2 * kMargin;
        return {QPointF(kMargin + std::max(0.0, band - w) / 2, kBandTop), std::nullopt};
    }
    const QRectF &r = *anchor;
    const double x = clampLowFirst(r.center().x() - w / 2, kMargin, W - w - kMargin);
    // An anchor centred at 30 puts a 360 card at x 16; the arrow would start at 20.4, and the
    // inset moves it to 30.
    const double arrowLeft =
        clampLowFirst(r.center().x() - kArrowWidth / 2, x + kArrowInset, x + w - kArrowWidth - kArrowInset);
    return {QPointF(x, r.bottom() + 2 * kArrowSize), QPointF(arrowLeft, r.bottom() + kArrowSize)};
}

CardPlacement centered(QSizeF overlay, std::optional<QRectF> anchor, double cardWidth, double cardHeight)
{
    const double w = cardWidth;
    const double W = overlay.width();
    const double H = overlay.height();
    if (!anchor) {
        const double band = W - 2 * kMargin;
        const double freeHeight = std::max(0.0, H - cardHeight);
        // The factor is 0.4: an overlay 800 high with a card of 300 gives 200.
        return {QPointF(kMargin + std::max(0.0, band - w) / 2, freeHeight * (kCenteredAlignmentY + 1) / 2),
                std::nullopt};
    }
    const QRectF &r = *anchor;
    // Right is tried before left; with room on neither side the tall anchor falls through to the
    // below-or-above choice.
    if (r.height() > kTallAnchor * H) {
        const double y = clampLowFirst(r.center().y() - kCardHeight / 2, kMargin, H - kCardHeight - kMargin);
        if (W - r.right() - kGap >= w + kMargin)
            return {QPointF(r.right() + kGap, y), std::nullopt};
        if (r.left() - kGap >= w + kMargin)
            return {QPointF(r.left() - w - kGap, y), std::nullopt};
    }
    const double below = H - r.bottom() - kGap;
    const double above = r.top() - kGap;
    double top;
    if (below >= kCardHeight)
        top = r.bottom() + kGap;
    else if (above >= kCardHeight)
        top = r.top() - kCardHeight - kGap;
    else if (below >= above)
        top = r.bottom() + kGap;
    else
        top = clampLowFirst(r.top() - kCardHeight - kGap, kMargin, H - kCardHeight);
    return {QPointF(clampLowFirst(r.center().x() - w / 2, kMargin, W - w - kMargin), top), std::nullopt};
}

} // namespace kestrevan::tour_placement
