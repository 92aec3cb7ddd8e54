#pragma once

#include <QSizeF>

class QPainter;

namespace kestrevan::pga_lesson {

// The lesson-ready banner's fixed route drawing: a dashed route between markers and a danger
// zone, drawn in a 1400 × 360 frame whose axes are scaled separately to `size`; radii are not
// scaled.
class RoutePainter {
public:
    static constexpr QSizeF kFrame{1400, 360};

    static void paint(QPainter &painter, QSizeF size);
};

} // namespace kestrevan::pga_lesson
