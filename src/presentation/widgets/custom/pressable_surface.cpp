#include "presentation/widgets/custom/pressable_surface.h"

#include "core/theme/app_theme.h"
#include "core/theme/argb.h"
#include "core/theme/blur_cache.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/focus_highlight.h"
#include "presentation/widgets/custom/interaction_states.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kestrevan {

// The layers of a surface that reach outside its child, on a sibling stacked right under it.
class PressableHalo final : public QWidget {
public:
    PressableHalo(PressableSurface *surface, QWidget *parent) : QWidget(parent), m_surface(surface)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("pressable-halo"));
    }

    int reach = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_surface)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF child(reach, reach, width() - 2.0 * reach, height() - 2.0 * reach);
        m_surface->paintHalo(painter, child);
    }

private:
    QPointer<PressableSurface> m_surface;
};

namespace {

constexpr WidgetStates kInteractionStates =
    WidgetState::Hovered | WidgetState::Focused | WidgetState::Pressed | WidgetState::Disabled;

} // namespace

PressableSurface::PressableSurface(QWidget *child, InteractionStates *states, PressableSurfaceParams params)
    : QObject(child), m_child(child), m_params(std::move(params)),
      m_style(AppTheme::darkTheme()->kit.pressable), m_hover([this] { repaint(); }),
      m_wash([this] { repaint(); }), m_scale([this] { repaint(); }, 1.0), m_shift([this] { repaint(); })
{
    if (child)
        child->installEventFilter(this);
    m_modeConnection = connect(&FocusHighlight::instance(), &FocusHighlight::modeChanged, this, [this] {
        // The ring shows or hides without a new state.
        if (m_last.testFlag(WidgetState::Focused))
            repaint();
    });
    if (states) {
        m_states = states;
        m_statesConnection = connect(states, &InteractionStates::changed, this,
                                     [this](WidgetStates next) { apply(next, true); });
        m_last = states->value() & kInteractionStates;
    }
    m_wasPressed = isPressed();
    retarget(false);
    ensureHalo();
    // The glow's and the ring's reach follow the zoom.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        retarget(false);
        syncHalo();
    });
}

PressableSurface::~PressableSurface()
{
    delete m_halo.data();
}

void PressableSurface::setParams(const PressableSurfaceParams &params)
{
    if (params == m_params)
        return;
    m_params = params;
    m_paths.clear();
    syncHalo();
    retarget(true);
}

void PressableSurface::setStatesController(InteractionStates *states)
{
    if (states == m_states)
        return;
    disconnect(m_statesConnection);
    m_states = states;
    if (states) {
        m_statesConnection = connect(states, &InteractionStates::changed, this,
                                     [this](WidgetStates next) { apply(next, true); });
        m_last = states->value() & kInteractionStates;
    } else {
        m_last = {};
    }
    retarget(true);
}

bool PressableSurface::isInert() const
{
    return !m_params.enabled || m_last.testFlag(WidgetState::Disabled);
}

bool PressableSurface::isPressed() const
{
    return !isInert() && m_last.testFlag(WidgetState::Pressed);
}

bool PressableSurface::isHovered() const
{
    return !isInert() && m_last.testFlag(WidgetState::Hovered);
}

bool PressableSurface::isRingVisible() const
{
    return !isInert() && m_last.testFlag(WidgetState::Focused) && FocusHighlight::instance().showsRings();
}

void PressableSurface::apply(WidgetStates states, bool animate)
{
    const WidgetStates next = states & kInteractionStates;
    if (next == m_last)
        return;
    m_last = next;
    const bool pressed = isPressed();
    if (pressed) {
        m_transitionDuration = kPressDuration;
        m_transitionCurve = Easing::easeOutCubic();
    } else if (m_wasPressed) {
        m_transitionDuration = kReleaseDuration; // the spring back overshoots a little
        m_transitionCurve = Easing::easeOutBack();
    } else {
        m_transitionDuration = kHoverDuration;
        m_transitionCurve = Easing::easeOutCubic();
    }
    m_wasPressed = pressed;
    retarget(animate);
}

void PressableSurface::retarget(bool animate)
{
    const auto moveTo = [animate](AnimationValue &value, double target, std::chrono::milliseconds duration,
                                  const Easing &curve) {
        if (value.target() == target)
            return;
        if (animate)
            value.animateTo(target, duration, curve);
        else
            value.jumpTo(target);
    };
    const bool highlighted = isHighlighted();
    // Wash and glow fade even under reduced motion: they do not move anything.
    moveTo(m_hover, highlighted ? 1.0 : 0.0, kHoverDuration, Easing::easeOutCubic());
    moveTo(m_wash, highlighted ? kWashAlpha : 0.0, kHoverDuration, Easing::easeOutCubic());

    double scale = 1.0;
    double shift = 0.0;
    const bool reduced = MotionEnvironment::reduced(m_child);
    if (!reduced && isPressed()) {
        scale = kPressedScale;
        shift = zoomed(1.0);
    } else if (!reduced && isHovered()) {
        scale = kHoveredScale;
        shift = -m_params.hoverLift;
    }
    const bool animateTransform = animate && !reduced;
    const auto moveTransform = [&](AnimationValue &value, double target) {
        if (value.target() == target && (animateTransform || !value.isAnimating()))
            return;
        if (animateTransform)
            value.animateTo(target, m_transitionDuration, m_transitionCurve);
        else
            value.jumpTo(target);
    };
    moveTransform(m_scale, scale);
    moveTransform(m_shift, shift);
    repaint();
}

QTransform PressableSurface::transformFor(const QRectF &rect) const
{
    const QPointF c = rect.center();
    const double s = m_scale.value();
    QTransform t;
    t.translate(c.x(), c.y() + m_shift.value());
    t.scale(s, s);
    t.translate(-c.x(), -c.y());
    return t;
}

QPainterPath PressableSurface::outline(const QRectF &rect) const
{
    if (m_params.shape)
        return m_paths.path(rect, m_params.shape->cut());
    QPainterPath path;
    path.addRoundedRect(rect, m_params.borderRadius, m_params.borderRadius);
    return path;
}

void PressableSurface::paintChild(QPainter &painter, const QRectF &rect,
                                  const std::function<void(QPainter &)> &content) const
{
    if (!m_halo)
        paintBehind(painter, rect);
    paintTransformed(painter, rect, content);
}

void PressableSurface::paintTransformed(QPainter &painter, const QRectF &rect,
                                        const std::function<void(QPainter &)> &content) const
{
    painter.save();
    painter.setTransform(transformFor(rect), true);
    if (content)
        content(painter);
    const double wash = m_wash.value();
    if (wash > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(outline(rect), QColor::fromRgba(argb::withOpacity(m_style.wash, wash)));
    }
    painter.restore();
}

bool PressableSurface::isTransformed() const
{
    return m_scale.value() != 1.0 || m_shift.value() != 0.0;
}

void PressableSurface::paintBehind(QPainter &painter, const QRectF &rect) const
{
    paintGlows(painter, rect);
    paintRing(painter, rect);
}

void PressableSurface::paintHalo(QPainter &painter, const QRectF &rect) const
{
    paintGlows(painter, rect);
    if (m_contentPainter && isTransformed()) {
        // Only the rim outside the child: inside, the child paints itself.
        painter.save();
        const QRect inside = rect.toAlignedRect();
        const int reach = haloReach(rect.size());
        painter.setClipRegion(
            QRegion(inside.adjusted(-reach, -reach, reach, reach)).subtracted(QRegion(inside)),
            Qt::IntersectClip);
        paintTransformed(painter, rect, [&](QPainter &p) { m_contentPainter(p, rect); });
        painter.restore();
    }
    paintRing(painter, rect);
}

void PressableSurface::paintGlows(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transformFor(rect), true);

    if (m_params.enabled) {
        for (const BoxShadow &glow : m_params.restGlows) {
            const QRectF r =
                rect.translated(glow.offset)
                    .adjusted(-glow.spreadRadius, -glow.spreadRadius, glow.spreadRadius, glow.spreadRadius);
            BlurCache::drawShape(painter, outline(r), glow.color,
                                 BlurCache::sigmaForBlurRadius(glow.blurRadius));
        }
    }

    const double t = m_hover.value();
    const QRgb glow = argb::withOpacity(m_params.glowColor, kHoverGlowAlpha * t);
    if (t > 0 && qAlpha(glow) > 0) {
        // Only outside the outline, and stronger below it: the glow's shape drops 4 px.
        const QPainterPath shape = outline(rect);
        painter.setOpacity(painter.opacity() * qAlpha(glow) / 255.0);
        BlurCache::drawShape(painter, shape.translated(0, zoomed(kHoverGlowDrop)),
                             argb::withOpacity(m_params.glowColor, 1.0), zoomed(kHoverGlowSigma), shape);
    }
    painter.restore();
}

void PressableSurface::paintRing(QPainter &painter, const QRectF &rect) const
{
    if (!isRingVisible())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transformFor(rect), true);
    const double gap = zoomed(kFocusRingGap);
    const QRectF ring = rect.adjusted(-gap, -gap, gap, gap);
    QPainterPath path;
    if (m_params.shape) {
        path = CutShapeBorder::pathFor(ring, m_params.shape->cut());
    } else {
        const double r = m_params.borderRadius + gap;
        path.addRoundedRect(ring, r, r);
    }
    painter.setPen(QPen(QColor::fromRgba(m_style.focusRing), zoomed(kFocusRingWidth), Qt::SolidLine, Qt::FlatCap,
                        Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

int PressableSurface::haloReach(QSizeF size) const
{
    double reach = zoomed(std::max(kHoverGlowReach, kFocusRingGap + kFocusRingWidth));
    for (const BoxShadow &glow : m_params.restGlows) {
        const double sigma = BlurCache::sigmaForBlurRadius(glow.blurRadius);
        reach = std::max(reach, std::max(std::abs(glow.offset.x()), std::abs(glow.offset.y())) +
                                    glow.spreadRadius + 3 * sigma + 1);
    }
    // The hovered scale and the lift move everything a little further out.
    reach += std::max(size.width(), size.height()) * (kHoveredScale - 1.0) / 2 + std::abs(m_params.hoverLift);
    return static_cast<int>(std::ceil(reach)) + 1;
}

QWidget *PressableSurface::halo() const
{
    return m_halo;
}

// update() only schedules a paint: a state change that arrives while a frame is being laid out
// or painted takes effect in the fields at once and repaints after that frame, never inside it.
void PressableSurface::repaint()
{
    if (m_child)
        m_child->update();
    if (m_halo)
        m_halo->update();
    emit changed();
}

void PressableSurface::ensureHalo()
{
    if (!m_child)
        return;
    QWidget *parent = m_child->parentWidget();
    if (!parent || m_child->isWindow()) {
        delete m_halo.data();
        return;
    }
    if (!m_halo)
        m_halo = new PressableHalo(this, parent);
    else if (m_halo->parentWidget() != parent)
        m_halo->setParent(parent);
    syncHalo();
}

void PressableSurface::syncHalo()
{
    if (!m_halo || !m_child)
        return;
    const int reach = haloReach(m_child->size());
    m_halo->reach = reach;
    m_halo->setGeometry(m_child->geometry().adjusted(-reach, -reach, reach, reach));
    m_halo->setVisible(!m_child->isHidden());
    m_halo->stackUnder(m_child);
    m_halo->update();
}

bool PressableSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_child) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            syncHalo();
            break;
        case QEvent::ParentChange:
            ensureHalo();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrevan
