/*
 * Draws the app bar's gear icon and turns it as the pointer hovers and presses. A state change
 * reaches statesChanged, which has retarget pick the wanted angle and send m_turns towards it; the
 * callback of m_turns repaints, and paintContent reads the value back as the rotation. Activation
 * runs the stored callback and leaves the angle to the state changes.
 */
#include "presentation/widgets/shell/settings_gear_button.h"

#include "core/theme/shell_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/motion/easing.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

// 24 w wide, 24 h high, never under 24 × 24 px.
QSizeF gearSize()
{
    const UiScale &scale = UiScale::instance();
    return {std::max(24.0, scale.scaleWidth(24)), std::max(24.0, scale.scaleHeight(24))};
}

} // namespace

SettingsGearButton::SettingsGearButton(std::function<void()> onPressed, QWidget *parent)
    : PressableWidget(PressableSurfaceParams{.enabled = false}, parent), m_onPressed(std::move(onPressed)),
      m_turns([this] { update(); })
{
    setObjectName(kRotationKey);
    setAccessibleName(QStringLiteral("Settings"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
}

double SettingsGearButton::targetTurns() const
{
    if (MotionEnvironment::reduced(this))
        return 0.0;
    // The two add up: hovered and pressed gives 0.25 + 0.125 = 0.375 turns, which paintContent
    // draws as 135 degrees.
    return (hovered() ? kHoverTurns : 0.0) + (pressed() ? kPressTurns : 0.0);
}

void SettingsGearButton::retarget()
{
    const double target = targetTurns();
    if (MotionEnvironment::reduced(this)) {
        m_turns.jumpTo(target);
        return;
    }
    // A state change that leaves the target alone, such as focus, must not restart a running turn.
    // The 1.56 in the curve carries the gear past its target before it settles.
    if (target != m_turns.target())
        m_turns.animateTo(target, kDuration, Easing::cubicBezier(0.34, 1.56, 0.64, 1.0));
}

QSize SettingsGearButton::sizeHint() const
{
    const QSizeF size = gearSize();
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

QSize SettingsGearButton::minimumSizeHint() const
{
    return {24, 24};
}

void SettingsGearButton::paintContent(QPainter &painter, const QRectF &box)
{
    const double side = std::min(box.width(), box.height());
    // With the origin at the centre, the icon spins in place instead of swinging around the corner
    // of the box.
    painter.translate(box.center());
    painter.rotate(m_turns.value() * 360.0);
    SvgIcon::paint(painter, QRectF(-side / 2, -side / 2, side, side), kIcon, settingsGearStyle().icon);
}

void SettingsGearButton::onActivated()
{
    if (m_onPressed)
        m_onPressed();
}

void SettingsGearButton::statesChanged(WidgetStates)
{
    // Hover, press and their end on hiding all turn the gear.
    retarget();
}

} // namespace kestrevan
