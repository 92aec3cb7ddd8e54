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

void HeroPortrait::setCornerRadius(double radius)
{
    m_cornerRadius = std::max(0.0, radius);
    update();
}

QSize HeroPortrait::sizeHint() const
{
    const int side = static_cast<int>(std::round(m_size * UiScale::instance().zoom()));
    return {side, side};
}

QRectF HeroPortrait::coverSource(QSizeF image, double side, Qt::Alignment alignment)
{
    if (image.isEmpty() || side <= 0)
        return {};
    // Scale so the picture covers the square, then crop the overflow by the alignment.
    const double scale = std::max(side / image.width(), side / image.height());
    const QSizeF crop(side / scale, side / scale);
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
    const double side = std::min(width(), height());
    const QRectF square(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        const double radius = m_cornerRadius * UiScale::instance().zoom();
        clip.addRoundedRect(square, radius, radius);
        painter.setClipPath(clip);
    }
    if (!m_image.isNull()) {
        painter.drawImage(square, m_image, coverSource(m_image.size(), side, m_alignment));
        return;
    }
    painter.fillRect(square, QColor::fromRgba(heroPortraitStyle().placeholderFill));
    const double icon = placeholderIconSize() * UiScale::instance().zoom();
    SvgIcon::paint(painter, QRectF(square.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                   kPersonIconPath, heroPortraitStyle().placeholderIcon);
}

} // namespace kestrevan
