/*
 * Paints the map frame and positions a content widget and an optional overlay inside it. The panel
 * has no layout of its own: place() sets both geometries on a resize and when a child asks for a
 * new layout. The scaled picture is kept in m_cover until a resize clears it, so dimming and
 * hovering cost just a repaint.
 */
#include "presentation/widgets/pga_v3/lesson_banner/map_panel.h"

#include "core/theme/argb.h"
#include "core/theme/lesson_styles.h"
#include "presentation/widgets/motion/easing.h"

#include <QEvent>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kestrevan::pga_lesson {

namespace {

const QImage &lessonMapPicture()
{
    // Loaded on first use and shared by the panels. If loading fails the image is null,
    // coverPicture() returns a null pixmap and the panel fill shows instead.
    static const QImage picture(MapPanel::kPicture);
    return picture;
}

} // namespace

MapPanel::MapPanel(QWidget *content, bool dimmed, QWidget *overlay, QWidget *parent)
    : QWidget(parent), m_content(content), m_overlay(overlay), m_dimmed(dimmed), m_hover([this] { update(); })
{
    setFixedHeight(int(lessonBannerStyle().height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (m_overlay)
        m_overlay->setParent(this);
    if (m_content)
        m_content->setParent(this);
    if (m_overlay)
        m_overlay->stackUnder(m_content);
}

void MapPanel::setDimmed(bool dimmed)
{
    if (dimmed == m_dimmed)
        return;
    m_dimmed = dimmed;
    update();
}

void MapPanel::setHovered(bool hovered)
{
    // Without this check a repeated call with the same state would start the border animation
    // again.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hover.animateTo(hovered ? 1 : 0, kHoverDuration, Easing::cubicBezier(0.22, 1.0, 0.36, 1.0));
}

QSize MapPanel::sizeHint() const
{
    const int content = m_content ? m_content->sizeHint().width() : 0;
    return {content + 2 * kContentInset, int(lessonBannerStyle().height)};
}

QSize MapPanel::minimumSizeHint() const
{
    // The content's width is left out, so the panel may become narrower than its content asks for;
    // place() then hands the content less.
    return {2 * kContentInset, int(lessonBannerStyle().height)};
}

bool MapPanel::event(QEvent *event)
{
    // Qt posts this event to a parent without a layout when a visible child calls
    // updateGeometry(), so new text in the content is centred again here.
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

void MapPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_cover = QPixmap();
    place();
}

void MapPanel::place()
{
    if (m_overlay)
        m_overlay->setGeometry(rect());
    if (!m_content)
        return;
    // Content 180 high in a panel 240 high gets top (240 - 180) / 2 = 30. Taller content is capped
    // at the panel's height.
    const int width = std::max(0, this->width() - 2 * kContentInset);
    const int height = std::min(this->height(), m_content->hasHeightForWidth() ? m_content->heightForWidth(width)
                                                                               : m_content->sizeHint().height());
    m_content->setGeometry(kContentInset, (this->height() - height) / 2, width, height);
}

const QPixmap &MapPanel::coverPicture()
{
    const qreal ratio = devicePixelRatioF();
    if (m_cover.isNull() && !lessonMapPicture().isNull() && !size().isEmpty()) {
        const QImage &picture = lessonMapPicture();
        const QSizeF box = QSizeF(size()) * ratio;
        // The larger factor makes the picture cover both sides and the excess is cut off. A 1000 ×
        // 500 picture in an 800 × 600 box takes 1.2 rather than 0.8, becomes 1200 × 600 and starts
        // at x = -200.
        const double scale = std::max(box.width() / picture.width(), box.height() / picture.height());
        const QSizeF scaled = QSizeF(picture.size()) * scale;
        // Centred across, slightly above the middle down (alignment 0, -0.2).
        const QPointF origin((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) * 0.4);
        // The cover is built in device pixels and tagged with the ratio afterwards, so it stays
        // sharp on scaled screens and still draws at the panel's logical size.
        QImage cover(box.toSize(), QImage::Format_ARGB32_Premultiplied);
        cover.fill(Qt::transparent);
        QPainter painter(&cover);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(origin, scaled), picture);
        painter.end();
        m_cover = QPixmap::fromImage(cover);
        m_cover.setDevicePixelRatio(ratio);
    }
    return m_cover;
}

void MapPanel::paintEvent(QPaintEvent *)
{
    const LessonBannerStyle &style = lessonBannerStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, style.radius, style.radius);
    painter.setClipPath(shape);
    painter.fillRect(box, QColor::fromRgba(style.panelFill));
    painter.drawPixmap(QPointF(0, 0), coverPicture());
    const double *shade = m_dimmed ? style.shadeDimmed : style.shade;
    QLinearGradient gradient(box.topLeft(), box.topRight());
    gradient.setColorAt(0, QColor::fromRgba(argb::withOpacity(style.panelFill, shade[0])));
    gradient.setColorAt(0.45, QColor::fromRgba(argb::withOpacity(style.panelFill, shade[1])));
    gradient.setColorAt(1, QColor::fromRgba(argb::withOpacity(style.panelFill, shade[2])));
    painter.fillRect(box, gradient);
    // The border is stroked after clipping ends, as the clip's edge would otherwise cut into it.
    // The half-pixel inset below keeps the 1 px line inside the widget.
    painter.setClipping(false);
    const QColor border = QColor::fromRgba(argb::lerpColor(style.border, style.borderHovered, m_hover.value()));
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), style.radius, style.radius);
}

} // namespace kestrevan::pga_lesson
