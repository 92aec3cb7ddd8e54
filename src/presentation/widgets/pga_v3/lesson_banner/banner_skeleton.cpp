/*
 * Paints an empty rounded box at the lesson banner's fixed height, stretching with the available
 * width.
 */
#include "presentation/widgets/pga_v3/lesson_banner/banner_skeleton.h"

#include "core/theme/lesson_styles.h"

#include <QPainter>

namespace kestrevan::pga_lesson {

BannerSkeleton::BannerSkeleton(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(int(lessonBannerStyle().height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BannerSkeleton::paintEvent(QPaintEvent *)
{
    const LessonBannerStyle &style = lessonBannerStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(style.border), 1));
    painter.setBrush(QColor::fromRgba(style.skeletonFill));
    // A 1 px pen is centred on its path, so insetting by half a pixel puts the whole stroke on the
    // outermost pixels instead of half outside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.radius, style.radius);
}

} // namespace kestrevan::pga_lesson
