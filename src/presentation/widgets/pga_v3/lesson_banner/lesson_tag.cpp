/*
 * Measures and paints a one-line tag whose text is made of differently styled runs. sizeHint() and
 * paintEvent() both walk the runs with TextPainter's widths and start from the same horizontal
 * inset, so a change to the spacing in one has to be made in the other.
 */
#include "presentation/widgets/pga_v3/lesson_banner/lesson_tag.h"

#include "core/theme/lesson_styles.h"
#include "core/theme/text_painter.h"

#include <QPainter>

#include <cmath>

namespace kestrevan::pga_lesson {

namespace {

constexpr double kLessonTagInsetX = 6;
constexpr double kLessonTagInsetY = 3;

} // namespace

LessonTag::LessonTag(QList<Run> runs, QRgb border, QWidget *parent)
    : QWidget(parent), m_runs(std::move(runs)), m_border(border)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString LessonTag::text() const
{
    QString text;
    for (const Run &run : m_runs)
        text += run.text;
    return text;
}

QSize LessonTag::sizeHint() const
{
    double width = 0;
    double height = 0;
    for (const Run &run : m_runs) {
        const QSizeF size = TextPainter::size(run.style, run.text);
        width += size.width();
        height = std::max(height, size.height());
    }
    // Rounded up so that fractional text widths still fit: runs of 30.2 and 20.5 need 50.7 + 12 =
    // 62.7, which becomes 63.
    return QSizeF(std::ceil(width + 2 * kLessonTagInsetX), std::ceil(height + 2 * kLessonTagInsetY)).toSize();
}

void LessonTag::paintEvent(QPaintEvent *)
{
    const LessonBannerStyle &style = lessonBannerStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(m_border), 1));
    painter.setBrush(QColor::fromRgba(style.tagFill));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    double x = kLessonTagInsetX;
    for (const Run &run : m_runs) {
        const double width = TextPainter::width(run.style, run.text);
        // The spare pixel guards the run's last glyph against rounding, while x advances by the
        // bare width and so adds no gap between runs.
        TextPainter::draw(painter, QRectF(x, 0, width + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, run.text,
                          run.style);
        x += width;
    }
}

} // namespace kestrevan::pga_lesson
