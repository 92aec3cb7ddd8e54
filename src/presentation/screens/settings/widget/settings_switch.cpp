#include "presentation/screens/settings/widget/settings_switch.h"

#include "core/theme/app_theme.h"
#include "core/theme/ui_scale.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrevan {

SettingsSwitch::SettingsSwitch(bool on, QWidget *parent)
    : PressableWidget({.borderRadius = kHeight / 2}, parent), m_style(AppTheme::darkTheme()->switchStyle),
      m_on(on)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Switch"));
    UiScale::follow(this, [this] {
        updateGeometry();
        update();
    });
}

void SettingsSwitch::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update();
}

QSize SettingsSwitch::sizeHint() const
{
    return QSize(int(std::ceil(zoomed(kWidth))), int(std::ceil(zoomed(kHeight))));
}

WidgetStates SettingsSwitch::paintStates() const
{
    WidgetStates states;
    if (m_on)
        states |= WidgetState::Selected;
    if (!isEnabled())
        states |= WidgetState::Disabled;
    return states;
}

void SettingsSwitch::paintContent(QPainter &painter, const QRectF &rect)
{
    const WidgetStates states = paintStates();
    const double outline = zoomed(m_style.trackOutlineWidth);
    const QRectF track = rect.adjusted(outline / 2, outline / 2, -outline / 2, -outline / 2);
    const double radius = track.height() / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    painter.setPen(QPen(QColor::fromRgba(m_style.trackOutlineColor(states)), outline));
    painter.setBrush(QColor::fromRgba(m_style.trackColor(states)));
    painter.drawRoundedRect(track, radius, radius);
    const double inset = zoomed(kThumbInset);
    const double diameter = track.height() - 2 * inset;
    const double x = m_on ? track.right() - inset - diameter : track.left() + inset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(m_style.thumbColor(states)));
    painter.drawEllipse(QRectF(x, track.top() + inset, diameter, diameter));
}

void SettingsSwitch::onActivated()
{
    emit toggleRequested(!m_on);
}

void SettingsSwitch::statesChanged(WidgetStates)
{
    update();
}

} // namespace kestrevan
