#pragma once

#include "core/theme/border_side.h"

#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;

namespace kestrevan {

// A rectangle with corners of radius 2 (at the UI zoom) and a coloured bar along its left edge, whatever the text
// direction. The side (a stroke) is carried like on every outlined shape but not painted.
class EdgeBarBorder {
public:
    static constexpr double kRadius = 2;

    EdgeBarBorder() = default;
    EdgeBarBorder(QRgb barColor, double barWidth, BorderSide side = BorderSide::none())
        : m_side(side), m_barColor(barColor), m_barWidth(barWidth)
    {
    }

    QRgb barColor() const { return m_barColor; }
    double barWidth() const { return m_barWidth; }
    const BorderSide &side() const { return m_side; }

    QPainterPath outerPath(const QRectF &rect) const;
    // The bar's room: `barWidth` on the left, nothing elsewhere.
    QMarginsF dimensions() const { return {m_barWidth, 0, 0, 0}; }
    // Fills the bar, clipped (anti-aliased) to the rounded outline.
    void paint(QPainter &painter, const QRectF &rect) const;

    // Bar width and side scaled by t; the colour stays.
    EdgeBarBorder scaled(double t) const;
    EdgeBarBorder copyWith(std::optional<BorderSide> side = std::nullopt) const;

    friend bool operator==(const EdgeBarBorder &, const EdgeBarBorder &) = default;

private:
    BorderSide m_side = BorderSide::none();
    QRgb m_barColor = 0;
    double m_barWidth = 0;
};

size_t qHash(const EdgeBarBorder &border, size_t seed = 0);

} // namespace kestrevan
