#pragma once

#include "presentation/widgets/custom/line_chart/line_chart_data.h"

#include <QPointF>
#include <QRgb>
#include <QSizeF>

#include <functional>
#include <optional>

class QPainter;

namespace kestrevan {

// The trend chart's painter for one point: reports where the point is painted, then paints it (a
// disc, a glow behind a coached one, a white ring while its analysis is pending or has failed).
struct CapturingDotPainter {
    using OnCaptured = std::function<void(int index, QPointF offset)>;

    static constexpr QSizeF kSize{80, 80};

    QRgb color = 0;
    std::optional<QRgb> glowColor;
    double radius = 4;
    // The row's index among the visible rows.
    int index = 0;
    bool pending = false;
    OnCaptured onCaptured;

    // Reports (index, offset), then paints at `offset`.
    void draw(QPainter &painter, QPointF offset) const;
    QSizeF getSize() const { return kSize; }
    // What equality compares: everything but the callback.
    bool sameProps(const CapturingDotPainter &other) const
    {
        return color == other.color && glowColor == other.glowColor && radius == other.radius && index == other.index
               && pending == other.pending;
    }

    // As the line chart's painter of one line's dots: each dot's painter is made by `painterFor`
    // from the spot, and is handed the dot's painted position.
    static LineChartDotPainter forLine(std::function<CapturingDotPainter(const LineChartDot &dot)> painterFor);
};

} // namespace kestrevan
