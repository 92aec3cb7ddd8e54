#include "presentation/screens/settings/widget/settings_slider.h"

#include "core/theme/app_theme.h"
#include "core/theme/blur_cache.h"
#include "core/theme/ui_scale.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

SettingsSliderTheme settingsSliderTheme(const QWidget *context)
{
    Q_UNUSED(context);
    return AppTheme::darkTheme()->settings.slider;
}

ThemedSlider::ThemedSlider(const SettingsSliderTheme &theme, QWidget *parent)
    : QSlider(Qt::Horizontal, parent), m_theme(theme)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize ThemedSlider::sizeHint() const
{
    const double reach = std::max(zoomed(m_theme.overlayRadius), zoomed(m_theme.thumbRadius));
    return {zoomedPx(200), static_cast<int>(std::ceil(2 * reach))};
}

QSize ThemedSlider::minimumSizeHint() const
{
    const double reach = std::max(zoomed(m_theme.overlayRadius), zoomed(m_theme.thumbRadius));
    const int side = static_cast<int>(std::ceil(2 * reach));
    return {side * 2, side};
}

double ThemedSlider::fraction() const
{
    if (maximum() <= minimum())
        return 0.0;
    return std::clamp(static_cast<double>(value() - minimum()) / (maximum() - minimum()), 0.0, 1.0);
}

QPointF ThemedSlider::thumbCentre() const
{
    const double inset = std::max(zoomed(m_theme.overlayRadius), zoomed(m_theme.thumbRadius));
    const double span = std::max(0.0, width() - 2 * inset);
    return {inset + span * fraction(), height() / 2.0};
}

int ThemedSlider::valueAt(double x) const
{
    const double inset = std::max(zoomed(m_theme.overlayRadius), zoomed(m_theme.thumbRadius));
    const double span = std::max(1.0, width() - 2 * inset);
    const double f = std::clamp((x - inset) / span, 0.0, 1.0);
    return minimum() + static_cast<int>(std::lround(f * (maximum() - minimum())));
}

void ThemedSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QSlider::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    setSliderDown(true);
    setValue(valueAt(event->position().x()));
    event->accept();
    update();
}

void ThemedSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    setValue(valueAt(event->position().x()));
    event->accept();
}

void ThemedSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    setSliderDown(false);
    event->accept();
    update();
}

void ThemedSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const QPointF thumb = thumbCentre();
    const double inset = std::max(zoomed(m_theme.overlayRadius), zoomed(m_theme.thumbRadius));
    const double h = zoomed(m_theme.trackHeight);
    const double top = height() / 2.0 - h / 2;
    const QRectF track(inset, top, std::max(0.0, width() - 2 * inset), h);
    const QRectF active(track.left(), top, thumb.x() - track.left(), h);

    QPainterPath whole;
    whole.addRoundedRect(track, h / 2, h / 2);
    painter.fillPath(whole, QColor::fromRgba(enabled ? m_theme.inactiveTrackColor : m_theme.disabledInactiveTrackColor));
    QPainterPath done;
    done.addRoundedRect(active, h / 2, h / 2);
    painter.fillPath(done, QColor::fromRgba(enabled ? m_theme.activeTrackColor : m_theme.disabledActiveTrackColor));

    if (isSliderDown() && qAlpha(m_theme.overlayColor) > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(m_theme.overlayColor));
        painter.drawEllipse(thumb, zoomed(m_theme.overlayRadius), zoomed(m_theme.overlayRadius));
    }

    const double elevation = isSliderDown() ? zoomed(m_theme.pressedElevation) : zoomed(m_theme.thumbElevation);
    const double r = zoomed(m_theme.thumbRadius);
    if (elevation > 0 && enabled) {
        QPainterPath disc;
        disc.addEllipse(thumb + QPointF(0, elevation / 2), r, r);
        BlurCache::drawShape(painter, disc, m_theme.thumbShadowColor,
                             BlurCache::sigmaForBlurRadius(elevation));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(enabled ? m_theme.thumbColor : m_theme.disabledThumbColor));
    painter.drawEllipse(thumb, r, r);
}

} // namespace kestrevan
