#pragma once

#include <QPainterPath>
#include <QRectF>

namespace kestrevan {

// The shape of the back bar's small boxes: a rectangle whose top-left and bottom-right corners
// are cut diagonally by `cutX` × `cutY` logical pixels; the other two corners stay square. Unlike
// `CutShapeBorder` it has no side and no insets: the outer and inner paths are the same path.
class CutCornerBorder {
public:
    // The one size in use.
    static constexpr double kCutX = 4;
    static constexpr double kCutY = 7;

    CutCornerBorder() = default;
    CutCornerBorder(double cutX, double cutY) : m_cutX(cutX), m_cutY(cutY) {}

    double cutX() const { return m_cutX; }
    double cutY() const { return m_cutY; }

    // Empty for a rectangle that is not finite or has no area. A cut that is not finite counts
    // as 0; each is clamped to half of its side.
    static QPainterPath pathFor(const QRectF &rect, double cutX, double cutY);

    QPainterPath outerPath(const QRectF &rect) const { return pathFor(rect, m_cutX, m_cutY); }
    QPainterPath innerPath(const QRectF &rect) const { return pathFor(rect, m_cutX, m_cutY); }

    // Both cuts multiplied by t.
    CutCornerBorder scaled(double t) const { return {m_cutX * t, m_cutY * t}; }

    // Exact: two borders are equal when both cuts are.
    friend bool operator==(const CutCornerBorder &a, const CutCornerBorder &b)
    {
        return a.m_cutX == b.m_cutX && a.m_cutY == b.m_cutY;
    }

private:
    double m_cutX = 0;
    double m_cutY = 0;
};

} // namespace kestrevan
