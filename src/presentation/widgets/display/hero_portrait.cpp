/*
 * Loads a picture once at construction and paints it cropped to fill a box of fixed proportions,
 * or paints a placeholder when there is no image. The shape setters only store numbers; `sizeHint`
 * and `paintEvent` apply them together with the current zoom. `coverSource` does the cropping
 * arithmetic without touching the widget, so it can be used on its own.
 */
#include "presentation/widgets/display/hero_portrait.h"

#include "core/theme/display_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/svg_icon.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrevan {

HeroPortrait::HeroPortrait(const QString &heroIconPath, double size, std::optional<double> iconSize,
                           Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), m_size(size), m_iconSize(iconSize), m_alignment(alignment)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!heroIconPath.isEmpty()) {
        // A missing or broken picture is not an error here: the placeholder takes its place.
        QImageReader reader(heroIconPath);
        m_image = reader.read();
    }
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void HeroPortrait::setShape(double aspect, double radius)
{
    // `paintEvent` divides by the aspect, so zero, negative and NaN values fall back to the
    // square.
    m_aspect = aspect > 0 ? aspect : 1;
    m_radius = std::max(0.0, radius);
    updateGeometry();
    update();
}

void HeroPortrait::setPlaceholderColors(QRgb fill, QRgb icon)
{
    m_placeholderColors = std::make_pair(fill, icon);
    update();
}

void HeroPortrait::setCornerRadius(double radius)
{
    // The corners do not change the size hint, so a repaint is enough here, unlike in `setShape`.
    m_radius = std::max(0.0, radius);
    update();
}

QSize HeroPortrait::sizeHint() const
{
    const double zoom = UiScale::instance().zoom();
    const int side = static_cast<int>(std::round(m_size * zoom));
    // The size is the height and the aspect widens it: size 40 with aspect 1.5 at zoom 1.25 gives
    // 75 × 50.
    return {static_cast<int>(std::round(m_size * m_aspect * zoom)), side};
}

QRectF HeroPortrait::coverSource(QSizeF image, double side, Qt::Alignment alignment)
{
    return coverSource(image, QSizeF(side, side), alignment);
}

QRectF HeroPortrait::coverSource(QSizeF image, QSizeF box, Qt::Alignment alignment)
{
    if (image.isEmpty() || box.isEmpty())
        return {};
    // Scale so the picture covers the box, then crop the overflow by the alignment.
    const double scale = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF crop(box.width() / scale, box.height() / scale);
    double x = (image.width() - crop.width()) / 2;
    double y = (image.height() - crop.height()) / 2;
    if (alignment & Qt::AlignLeft)
        x = 0;
    else if (alignment & Qt::AlignRight)
        x = image.width() - crop.width();
    if (alignment & Qt::AlignTop)
        y = 0;
    else if (alignment & Qt::AlignBottom)
        y = image.height() - crop.height();
    return {QPointF(x, y), crop};
}

void HeroPortrait::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The largest box of this aspect that fits the widget: at aspect 2 a 100 × 40 widget gives
    // min(40, 50) = 40, so the box is 80 × 40 and starts 10 from the left.
    const double high = std::min(double(height()), width() / m_aspect);
    const QSizeF box(high * m_aspect, high);
    const QRectF square(QPointF((width() - box.width()) / 2, (height() - box.height()) / 2), box);
    if (m_radius > 0) {
        QPainterPath clip;
        const double radius = m_radius * UiScale::instance().zoom();
        clip.addRoundedRect(square, radius, radius);
        // Set before either branch, so picture and placeholder get the same rounded corners.
        painter.setClipPath(clip);
    }
    if (!m_image.isNull()) {
        painter.drawImage(square, m_image, coverSource(m_image.size(), box, m_alignment));
        return;
    }
    const auto [fill, tint] = m_placeholderColors.value_or(
        std::make_pair(heroPortraitStyle().placeholderFill, heroPortraitStyle().placeholderIcon));
    painter.fillRect(square, QColor::fromRgba(fill));
    // Taken from the nominal size, not from the box painted: size 40 without an icon size gives 20
    // at zoom 1.
    const double icon = placeholderIconSize() * UiScale::instance().zoom();
    SvgIcon::paint(painter, QRectF(square.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                   kPersonIconPath, tint);
}

} // namespace kestrevan
