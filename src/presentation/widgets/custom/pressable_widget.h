#pragma once

#include "core/theme/widget_states.h"
#include "presentation/widgets/custom/pressable_surface.h"

#include <QWidget>

namespace kestrevan {

// The one pressable base: it owns the interaction states of a control and its input handling
// (hover, press, focus, disabled, keyboard activation, cursor), feeds them to a `PressableSurface`
// and paints through it. Subclasses only paint their content and react to `activate`.
//
// Input: the pointer entering and leaving sets and clears hovered; a left press sets pressed and
// a release clears it, activating when it ends over the control; focus sets focused; Enter,
// Return and Space activate directly, without passing through pressed (so no press animation),
// once per press of the key: modified keys pass on and auto-repeats do nothing (activation_keys.h).
class PressableWidget : public QWidget {
    Q_OBJECT

public:
    explicit PressableWidget(const PressableSurfaceParams &params = {}, QWidget *parent = nullptr);
    ~PressableWidget() override;

    InteractionStates &states() const { return *m_states; }
    PressableSurface &surface() const { return *m_surface; }

    // Runs the activation: `activated` and then `onActivated`. Does nothing while disabled.
    void activate();

signals:
    void activated();

protected:
    // Paints the content into `rect` (the whole widget), already under the surface's transform.
    virtual void paintContent(QPainter &painter, const QRectF &rect) = 0;
    virtual void onActivated() {}
    // The opacity the whole control is painted with.
    virtual double paintOpacity() const { return 1.0; }
    // States changed (for content that restyles itself).
    virtual void statesChanged(WidgetStates states) { Q_UNUSED(states); }

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void syncEnabled();

    InteractionStates *m_states;
    PressableSurface *m_surface;
};

} // namespace kestrevan
