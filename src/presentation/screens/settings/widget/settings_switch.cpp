#include "presentation/screens/settings/widget/settings_switch.h"

#include "core/theme/app_theme.h"
#include "core/theme/ui_scale.h"
#include "core/theme/widget_states.h"

#include <QAccessible>
#include <QPainter>

#include <cmath>

namespace kestrevan {

SettingsSwitch::SettingsSwitch(bool on, QWidget *parent) : PressableWidget({}, parent), m_on(on)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    states().set(WidgetState::Selected, on);
}

void SettingsSwitch::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    states().set(WidgetState::Selected, on);
    update();
}

QSize SettingsSwitch::sizeHint() const
{
    return {int(std::ceil(zoomed(kWidth))), int(std::ceil(zoomed(kHeight)))};
}

void SettingsSwitch::onActivated()
{
    emit toggleRequested(!m_on);
}

void SettingsSwitch::paintContent(QPainter &painter, const QRectF &rect)
{
    const SwitchStyle &style = AppTheme::darkTheme()->switchStyle;
    WidgetStates paintStates;
    paintStates.setFlag(WidgetState::Selected, m_on);
    paintStates.setFlag(WidgetState::Disabled, !isEnabled());
    painter.setRenderHint(QPainter::Antialiasing);
    const double line = zoomed(style.trackOutlineWidth);
    const QRectF box(rect.topLeft(), QSizeF(zoomed(kWidth), zoomed(kHeight)));
    const double radius = box.height() / 2;
    painter.setPen(QPen(QColor::fromRgba(style.trackOutlineColor(paintStates)), line));
    painter.setBrush(QColor::fromRgba(style.trackColor(paintStates)));
    painter.drawRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius - line / 2,
                            radius - line / 2);
    const double inset = zoomed(kThumbInset);
    const double diameter = box.height() - 2 * inset;
    const QRectF thumb(m_on ? box.right() - inset - diameter : box.left() + inset, box.top() + inset, diameter,
                       diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(style.thumbColor(paintStates)));
    painter.drawEllipse(thumb);
}

} // namespace kestrevan
