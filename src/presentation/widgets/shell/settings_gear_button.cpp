#include "presentation/widgets/shell/settings_gear_button.h"

#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/motion/easing.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QKeyEvent>
#include <QMouseEvent>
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
    : QWidget(parent), m_onPressed(std::move(onPressed)), m_turns([this] { update(); })
{
    setObjectName(kRotationKey);
    setAccessibleName(QStringLiteral("Settings"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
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
    return (m_hovered ? kHoverTurns : 0.0) + (m_pressed ? kPressTurns : 0.0);
}

void SettingsGearButton::retarget()
{
    const double target = targetTurns();
    if (MotionEnvironment::reduced(this)) {
        m_turns.jumpTo(target);
        return;
    }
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

void SettingsGearButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const double side = std::min(box.width(), box.height());
    painter.translate(box.center());
    painter.rotate(m_turns.value() * 360.0);
    SvgIcon::paint(painter, QRectF(-side / 2, -side / 2, side, side), kIcon, kTint);
}

void SettingsGearButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    retarget();
}

void SettingsGearButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    retarget();
}

void SettingsGearButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    retarget();
}

void SettingsGearButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    retarget();
    if (rect().contains(event->position().toPoint()) && m_onPressed)
        m_onPressed();
}

void SettingsGearButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && m_onPressed) {
        m_onPressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsGearButton::hideEvent(QHideEvent *event)
{
    // A hidden gear gets no leave or release: it cancels both.
    m_hovered = false;
    m_pressed = false;
    retarget();
    QWidget::hideEvent(event);
}

} // namespace kestrevan
