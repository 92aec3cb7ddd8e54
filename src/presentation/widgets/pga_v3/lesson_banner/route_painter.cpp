/*
 * Draws a dashed route and then its markers, so that the markers lie over the line. Positions are
 * written in frame coordinates and converted by one helper, while radii and pen widths are used as
 * given, which keeps the circles round when the two axes scale differently.
 */
#include "presentation/widgets/pga_v3/lesson_banner/route_painter.h"

#include "core/theme/argb.h"
#include "core/theme/lesson_styles.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrevan::pga_lesson {

void RoutePainter::paint(QPainter &painter, QSizeF size)
{
    const LessonBannerStyle &style = lessonBannerStyle();
    const double sx = size.width() / kFrame.width();
    const double sy = size.height() / kFrame.height();
    // For a size of 700 × 240 the factors are 0.5 and 0.667, so the start (520, 290) lands near
    // (260, 193.3).
    const auto at = [sx, sy](double x, double y) { return QPointF(x * sx, y * sy); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath route(at(520, 290));
    // The curves join at (840, 170) without a kink because the control points beside it, (740,
    // 220) and (940, 120), lie opposite each other at equal distance. Move them together.
    route.cubicTo(at(640, 230), at(740, 220), at(840, 170));
    route.cubicTo(at(940, 120), at(1040, 80), at(1160, 56));
    QPen dashed(QColor::fromRgba(style.route), 2);
    dashed.setDashPattern({7.0 / 2, 6.0 / 2}); // 7 on, 6 off, in units of the pen width
    // Square or round caps would lengthen each dash by the pen width and eat into the gaps.
    dashed.setCapStyle(Qt::FlatCap);
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(route);

    const auto filled = [&](QPointF centre, double radius, QRgb colour) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(colour));
        painter.drawEllipse(centre, radius, radius);
    };
    const auto outlined = [&](QPointF centre, double radius, double width, QRgb colour) {
        painter.setPen(QPen(QColor::fromRgba(colour), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius, radius);
    };
    filled(at(520, 290), 6, style.route);
    outlined(at(840, 170), 8, 2, style.danger);
    outlined(at(840, 170), 20, 1, argb::withOpacity(style.danger, 0.40));
    filled(at(1160, 56), 6, style.route);
    filled(at(680, 110), 26, argb::withOpacity(style.danger, 0.10));
    outlined(at(680, 110), 28, 1, argb::withOpacity(style.danger, 0.45));
    filled(at(1000, 250), 6, style.route);
    painter.restore();
}

} // namespace kestrevan::pga_lesson
