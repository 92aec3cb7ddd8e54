/*
 * Computes the largest width and the position of a tip from plain geometry, without touching a
 * widget.
 */
#include "presentation/widgets/pga_v3/item_tile/pga_v3_item_tip_layout.h"

#include <algorithm>

namespace kestrevan {

std::optional<double> PgaV3ItemTipLayout::maxChildWidth() const
{
    if (!bounds)
        return std::nullopt;
    return std::max(0.0, bounds->width() - 2 * kEdge);
}

QPointF PgaV3ItemTipLayout::childPosition(QSizeF child) const
{
    double x = anchorWidth / 2 - child.width() / 2;
    double y = -kGap - child.height();
    if (!bounds)
        return {x, y};
    const double minX = bounds->left() + kEdge;
    const double maxX = bounds->right() - kEdge - child.width();
    // std::clamp needs a low limit no greater than the high one. With bounds from 0 to 100 and a
    // child 120 wide, maxX is -24, so x becomes minX = 4.
    x = maxX >= minX ? std::clamp(x, minX, maxX) : minX;
    if (y < bounds->top() + kEdge)
        y = bounds->top() + kEdge;
    return {x, y};
}

bool PgaV3ItemTipLayout::shouldRelayout(const PgaV3ItemTipLayout &previous) const
{
    return !(*this == previous);
}

} // namespace kestrevan
