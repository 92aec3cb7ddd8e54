#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace kestrevan {

// Places a hover read-out above its anchor and keeps it inside the visible area. The layout box
// lies over the anchor with its top-left at the anchor's top-left; `bounds` (the visible area, in
// the box's coordinates) is none while the anchor is not laid out.
struct PgaV3ItemTipLayout {
    static constexpr double kGap = 8;
    static constexpr double kEdge = 4;

    std::optional<QRectF> bounds;
    double anchorWidth = 0;

    // The widest the read-out may be: none (unbounded) without bounds, else the bounds' width − 8.
    std::optional<double> maxChildWidth() const;
    // Top-left of a read-out of `child` size: centred 8 px above the anchor, then kept 4 px inside
    // the bounds' left, right and top edges. Nothing limits it from below.
    QPointF childPosition(QSizeF child) const;
    bool shouldRelayout(const PgaV3ItemTipLayout &previous) const;

    friend bool operator==(const PgaV3ItemTipLayout &, const PgaV3ItemTipLayout &) = default;
};

} // namespace kestrevan
