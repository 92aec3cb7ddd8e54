#include "presentation/widgets/custom/pressable_widget.h"

#include "presentation/widgets/custom/activation_keys.h"
#include "presentation/widgets/custom/interaction_states.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kestrevan {

PressableWidget::PressableWidget(const PressableSurfaceParams &params, QWidget *parent)
    : QWidget(parent), m_states(new InteractionStates(this))
{
    setFocusPolicy(Qt::StrongFocus);
    m_surface = new PressableSurface(this, m_states, params);
    // The halo paints the rim that a grown or lifted control pushes past its own edges.
    m_surface->setContentPainter([this](QPainter &painter, const QRectF &rect) {
        painter.save();
        painter.setOpacity(painter.opacity() * paintOpacity());
        paintContent(painter, rect);
        painter.restore();
    });
    connect(m_states, &InteractionStates::changed, this,
            [this](WidgetStates states) { statesChanged(states); });
    syncEnabled();
}

PressableWidget::~PressableWidget() = default;

void PressableWidget::activate()
{
    if (!isEnabled())
        return;
    emit activated();
    onActivated();
}

void PressableWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());
    const QRectF box = rect();
    m_surface->paintChild(painter, box, [&](QPainter &p) { paintContent(p, box); });
}

void PressableWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_states->set(WidgetState::Hovered, true);
}

void PressableWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_states->set(WidgetState::Hovered, false);
}

void PressableWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    m_states->set(WidgetState::Pressed, true);
}

void PressableWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    const bool wasPressed = m_states->has(WidgetState::Pressed);
    m_states->set(WidgetState::Pressed, false);
    // A release away from the control cancels the tap.
    if (wasPressed && rect().contains(event->position().toPoint()))
        activate();
}

void PressableWidget::keyPressEvent(QKeyEvent *event)
{
    if (takeActivationKey(event, [this] { activate(); }))
        return;
    QWidget::keyPressEvent(event);
}

void PressableWidget::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_states->set(WidgetState::Focused, true);
}

void PressableWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_states->set(WidgetState::Focused, false);
}

void PressableWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        syncEnabled();
}

void PressableWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // No release will come: cancel the press, and the pointer is no longer over it.
    WidgetStates states = m_states->value();
    states.setFlag(WidgetState::Pressed, false);
    states.setFlag(WidgetState::Hovered, false);
    m_states->setValue(states);
}

void PressableWidget::syncEnabled()
{
    const bool enabled = isEnabled();
    WidgetStates states = m_states->value();
    states.setFlag(WidgetState::Disabled, !enabled);
    if (!enabled)
        states.setFlag(WidgetState::Pressed, false);
    m_states->setValue(states);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

} // namespace kestrevan
