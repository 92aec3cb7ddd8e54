#pragma once

#include "core/theme/color_tokens.h"
#include "core/theme/cut_shape_border.h"
#include "core/theme/decoration.h"
#include "core/theme/kit_styles.h"
#include "core/theme/widget_states.h"
#include "presentation/widgets/custom/interaction_states.h"
#include "presentation/widgets/motion/animation_value.h"

#include <QObject>
#include <QPointer>
#include <QTransform>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

class PressableHalo;

// What a pressable surface looks like; fixed for a surface until `setParams`. Lengths are logical
// pixels: the owner resolves them at the UI zoom and sets them again when the units change.
struct PressableSurfaceParams {
    // Colour of the hover glow; its own alpha is replaced.
    QRgb glowColor = tokens::hoverGlow;
    // False makes the surface inert: no transform, wash, glow or ring, and no rest glow.
    bool enabled = true;
    // Corner radius of the outline when there is no shape.
    double borderRadius = 0;
    // Outline of the feedback, normally a cut shape; its side (stroke) is ignored.
    std::optional<CutShapeBorder> shape{};
    // Drawn behind the control while enabled, even when the control reports itself disabled.
    QList<BoxShadow> restGlows{};
    // Upward shift while hovered, in logical pixels.
    double hoverLift = 0;

    friend bool operator==(const PressableSurfaceParams &, const PressableSurfaceParams &) = default;
};

// The physical feedback of every clickable control: it lifts and grows a little under the
// pointer, sinks and shrinks while pressed, springs back on release, glows softly around its
// outline while hovered, may carry a rest glow, and shows a focus ring when reached by keyboard.
// The ring and the wash take their colours from the theme's `PressableStyle`.
//
// The surface does not handle input: it reads the states that the child's input handling writes
// into a shared `InteractionStates`. The child paints itself through `paintChild` (transform,
// content, white wash). Everything that reaches outside the child (rest glow, hover glow, focus
// ring, and the rim of the content while it is grown or lifted) is drawn by a halo: a sibling
// widget stacked right under the child, transparent to the mouse, that follows the child's
// geometry. Qt clips widgets to their parents, so the glow shows as far as the child's parent
// reaches.
class PressableSurface final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kHoverDuration{180};
    static constexpr std::chrono::milliseconds kPressDuration{90};
    static constexpr std::chrono::milliseconds kReleaseDuration{220};
    static constexpr double kWashAlpha = 0.06;
    static constexpr double kPressedScale = 0.97;
    static constexpr double kHoveredScale = 1.02;
    static constexpr double kHoverGlowAlpha = 0.25;
    // Lengths at zoom 1; drawn at the UI zoom.
    static constexpr double kHoverGlowSigma = 7.4282; // the sigma of a 12 px blur radius
    static constexpr double kHoverGlowDrop = 4;
    static constexpr double kHoverGlowReach = 27.2846; // three sigmas + the drop + 1
    static constexpr double kFocusRingGap = 3;
    static constexpr double kFocusRingWidth = 2;

    // `child` is the control that receives input; `states` is its states controller (not owned).
    PressableSurface(QWidget *child, InteractionStates *states, PressableSurfaceParams params = {});
    ~PressableSurface() override;

    // New parameters; the states controller may change too (its set is then copied without a
    // transition).
    void setParams(const PressableSurfaceParams &params);
    void setStatesController(InteractionStates *states);
    const PressableSurfaceParams &params() const { return m_params; }
    const PressableStyle &style() const { return m_style; }
    InteractionStates *statesController() const { return m_states; }

    WidgetStates lastStates() const { return m_last; }
    bool isInert() const;
    bool isPressed() const;
    bool isHovered() const;
    bool isHighlighted() const { return isHovered() || isPressed(); }
    bool isRingVisible() const;

    // The transition the next transform change uses.
    std::chrono::milliseconds transitionDuration() const { return m_transitionDuration; }
    const Easing &transitionCurve() const { return m_transitionCurve; }

    double hoverProgress() const { return m_hover.value(); }
    double washAlpha() const { return m_wash.value(); }
    double scale() const { return m_scale.value(); }
    // Vertical shift in logical pixels, positive downwards.
    double shift() const { return m_shift.value(); }
    bool isTransforming() const { return m_scale.isAnimating() || m_shift.isAnimating(); }
    // Scale about the centre of `rect`, then the shift.
    QTransform transformFor(const QRectF &rect) const;
    // The outline of every layer: the shape without its side, else the rounded rectangle.
    QPainterPath outline(const QRectF &rect) const;

    using ContentPainter = std::function<void(QPainter &, const QRectF &)>;
    // How the child paints its content into a rectangle. With it, the halo paints the part of the
    // content that a grown or lifted child pushes past its own edges (a widget cannot paint
    // outside itself); without it that rim is cut off.
    void setContentPainter(ContentPainter painter) { m_contentPainter = std::move(painter); }

    // Paints the child: `content` under the transform, then the wash. Without a halo (a child
    // with no parent) the layers behind are painted here first, clipped to the child.
    void paintChild(QPainter &painter, const QRectF &rect,
                    const std::function<void(QPainter &)> &content) const;
    // Rest glow, hover glow and focus ring around `rect`, under the transform.
    void paintBehind(QPainter &painter, const QRectF &rect) const;
    // What the halo shows around a child at `rect`: the glows, the content outside `rect` while
    // the transform pushes it there, and the focus ring on top.
    void paintHalo(QPainter &painter, const QRectF &rect) const;
    // Whether the transform moves or grows the child now.
    bool isTransformed() const;
    // How far the layers behind reach beyond the child on any side, for a child of `size`.
    int haloReach(QSizeF size) const;

    // The halo widget, when the child has a parent.
    QWidget *halo() const;

signals:
    // Something the child or the halo shows changed.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(WidgetStates states, bool animate);
    void paintGlows(QPainter &painter, const QRectF &rect) const;
    void paintRing(QPainter &painter, const QRectF &rect) const;
    void paintTransformed(QPainter &painter, const QRectF &rect,
                          const std::function<void(QPainter &)> &content) const;
    void retarget(bool animate);
    void repaint();
    void syncHalo();
    void ensureHalo();

    QPointer<QWidget> m_child;
    QPointer<InteractionStates> m_states;
    QMetaObject::Connection m_statesConnection;
    QMetaObject::Connection m_modeConnection;
    PressableSurfaceParams m_params;
    PressableStyle m_style;
    QPointer<PressableHalo> m_halo;
    ContentPainter m_contentPainter;

    WidgetStates m_last;
    bool m_wasPressed = false;
    std::chrono::milliseconds m_transitionDuration = kHoverDuration;
    Easing m_transitionCurve = Easing::easeOutCubic();

    AnimationValue m_hover;
    AnimationValue m_wash;
    AnimationValue m_scale;
    AnimationValue m_shift;
    mutable CutPathCache m_paths;
};

} // namespace kestrevan
