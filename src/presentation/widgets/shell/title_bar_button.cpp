/*
 * Implements the title bar's buttons, the pulsing status dot they can carry and the entrance
 * animation for a status widget. All visible properties of a button come from its options:
 * setOptions derives the enabled state, the dot and the tooltip from them, and apply() then steers
 * the hover lift. The glyph is drawn from a cached pixmap that is dropped when options or zoom
 * change. The dot and the entrance each animate once, on their first show, and go straight to the
 * end state when motion is reduced or the application is not in the foreground.
 */
#include "presentation/widgets/shell/title_bar_button.h"

#include "core/theme/shell_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/focus_highlight.h"
#include "presentation/widgets/motion/easing.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

Easing titleBarCurve()
{
    return Easing::cubicBezier(0.22, 1.0, 0.36, 1.0);
}

// Forward in the foreground without reduced motion, else straight to the end.
bool mayAnimate(const QWidget *context)
{
    return !MotionEnvironment::reduced(context) && MotionEnvironment::foreground();
}

} // namespace

QRgb titleBarDisabledIconColor()
{
    return titleBarStyle().disabledIcon;
}

TitleBarButton::TitleBarButton(TitleBarButtonOptions options, QWidget *parent)
    : PressableWidget(PressableSurfaceParams{.enabled = false}, parent),
      m_lift([this] { update(); })
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&FocusHighlight::instance(), &FocusHighlight::modeChanged, this, [this] { update(); });
    UiScale::follow(this, [this] {
        // The glyph was rendered for the old zoom, and paintContent does not compare the zoom, so
        // the cache has to be dropped here.
        m_picture = {};
        updateGeometry();
        placeDot();
        update();
    });
    setOptions(std::move(options));
}

void TitleBarButton::setOptions(TitleBarButtonOptions options)
{
    // Compared before the options are overwritten; afterwards the old colour is gone.
    const bool dotChanged = options.dotColor != m_options.dotColor;
    m_options = std::move(options);
    if (!m_options.key.isEmpty())
        setObjectName(m_options.key);
    setToolTip(m_options.tooltip);
    setAccessibleName(m_options.tooltip);
    // Having an action is what enables the button: an empty onPressed greys the glyph and turns
    // off hover, lift and focus border.
    setEnabled(bool(m_options.onPressed));
    // An unchanged colour keeps the existing dot, so ordinary option updates do not replay its
    // pulse. A new colour makes a new dot, which pulses again.
    if (dotChanged || (m_options.dotColor && !m_dot)) {
        delete m_dot;
        m_dot = m_options.dotColor ? new TitleBarStatusDot(*m_options.dotColor, this) : nullptr;
        placeDot();
        // Qt does not show a child that is added to an already visible parent by itself.
        if (m_dot)
            m_dot->show();
    }
    // A new glyph or icon size would go unnoticed by the check in paintContent, which compares
    // just colour and pixel ratio.
    m_picture = {};
    apply();
}

bool TitleBarButton::isHovered() const
{
    return isEnabled() && states().has(WidgetState::Hovered);
}

bool TitleBarButton::showsFocusBorder() const
{
    return isEnabled() && states().has(WidgetState::Focused) && FocusHighlight::instance().showsRings();
}

QColor TitleBarButton::glyphColor() const
{
    if (!isEnabled())
        return QColor::fromRgba(titleBarDisabledIconColor());
    return QColor::fromRgba(isHovered() ? m_options.hoverColor : m_options.color);
}

QSize TitleBarButton::sizeHint() const
{
    return {int(std::lround(zoomed(m_options.width))), int(std::lround(zoomed(m_options.height)))};
}

QRectF TitleBarButton::glyphBox() const
{
    const double side = zoomed(m_options.iconSize);
    // Rounding down keeps the glyph on whole logical pixels, so it stays sharp: a 17 px icon in a
    // 40 px button starts at 11, not 11.5.
    return {std::floor((width() - side) / 2.0), std::floor((height() - side) / 2.0), side, side};
}

void TitleBarButton::paintContent(QPainter &painter, const QRectF &rect)
{
    const QColor color = glyphColor();
    const double dpr = devicePixelRatioF();
    if (m_picture.isNull() || m_pictureColor != color || m_pictureRatio != dpr) {
        m_picture = TitleBarGlyphIcon::picture(m_options.glyph, m_options.iconSize, color, dpr);
        m_pictureColor = color;
        m_pictureRatio = dpr;
    }
    const QRectF box = glyphBox();
    // The lift moves the picture alone; the glyph box, and with it the dot, stays where it is.
    painter.drawPixmap(box.topLeft() + QPointF(0, zoomed(m_lift.value())), m_picture);
    if (showsFocusBorder()) {
        const double w = zoomed(kFocusBorder);
        painter.setPen(QPen(QColor::fromRgba(titleBarStyle().focusBorder), w));
        painter.setBrush(Qt::NoBrush);
        // A pen draws half its width to each side of the line. The inset of w / 2 keeps the whole
        // border inside the button, where it is not clipped.
        painter.drawRect(rect.adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }
}

void TitleBarButton::onActivated()
{
    if (m_options.onPressed)
        m_options.onPressed();
}

void TitleBarButton::statesChanged(WidgetStates)
{
    apply();
}

void TitleBarButton::changeEvent(QEvent *event)
{
    // The base class must run first, as its cursor choice would otherwise replace the arrow set
    // below.
    PressableWidget::changeEvent(event);
    // The base points with a hand at enabled controls; the title bar keeps the arrow.
    if (event->type() == QEvent::EnabledChange)
        setCursor(Qt::ArrowCursor);
}

void TitleBarButton::resizeEvent(QResizeEvent *event)
{
    PressableWidget::resizeEvent(event);
    placeDot();
}

void TitleBarButton::apply()
{
    setCursor(Qt::ArrowCursor);
    const double target = m_options.lift && isHovered() && !MotionEnvironment::reduced(this) ? kLift : 0.0;
    // Compares with the target, not the current value: apply() runs on every state change, and an
    // animation already heading there must not restart.
    if (target != m_lift.target())
        m_lift.animateTo(target, kLiftDuration, titleBarCurve());
    update();
}

void TitleBarButton::placeDot()
{
    if (!m_dot)
        return;
    // The dot's top-right corner sits 2 px beyond the glyph box's top-right corner.
    const QRectF box = glyphBox();
    const QPointF dotTopRight = box.topRight() + QPointF(zoomed(2), -zoomed(2));
    const double reach = TitleBarStatusDot::reach();
    const double side = zoomed(TitleBarStatusDot::kSize);
    // Half a dot to the left of and below that corner is the centre. The widget is then made large
    // enough around it for the widest halo, and rounded outwards to whole pixels.
    const QPointF centre = dotTopRight + QPointF(-side / 2, side / 2);
    m_dot->setGeometry(QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach).toAlignedRect());
}

// ---- TitleBarStatusDot

TitleBarStatusDot::Halo TitleBarStatusDot::haloAt(double v)
{
    // One run holds two pulses: v = 0.25 and v = 0.75 both give m = 0.5. At v = 0, 0.5 and 1 m is
    // 0, and the halo is hidden there.
    const double m = v < 1 ? std::fmod(2 * v, 1.0) : 0.0;
    const double t = titleBarCurve().transform(m);
    // Within a pulse the halo grows from 1 to 2.5 times the dot while its opacity falls from 0.6
    // to 0. The 2.5 is also used in reach(), so the two must change together.
    return {1 + 1.5 * t, m == 0 ? 0.0 : (1 - t) * 0.6};
}

TitleBarStatusDot::TitleBarStatusDot(QRgb color, QWidget *parent)
    : QWidget(parent), m_color(color), m_controller([this] { update(); })
{
    setObjectName(QStringLiteral("titleBarStatusDot"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double TitleBarStatusDot::reach()
{
    // Half the dot at the halo's largest scale, and a pixel for the edge.
    return zoomed(kSize) / 2 * 2.5 + 1;
}

QRectF TitleBarStatusDot::dotRect() const
{
    const double side = zoomed(kSize);
    const QPointF centre(width() / 2.0, height() / 2.0);
    return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

void TitleBarStatusDot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing the bar again must not replay the pulse.
    if (m_started)
        return;
    m_started = true;
    if (mayAnimate(this))
        m_controller.start(0, 1, kDuration);
    else
        m_controller.jumpTo(1);
}

void TitleBarStatusDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF dot = dotRect();
    const Halo halo = haloAt(m_controller.value());
    if (halo.opacity > 0) {
        const double side = dot.width() * halo.scale;
        painter.setOpacity(halo.opacity);
        painter.setBrush(QColor::fromRgba(m_color));
        painter.drawEllipse(QRectF(dot.center().x() - side / 2, dot.center().y() - side / 2, side, side));
        // Back to full opacity, or the dot itself would fade along with its halo.
        painter.setOpacity(1);
    }
    painter.setBrush(QColor::fromRgba(m_color));
    painter.drawEllipse(dot);
}

// ---- TitleBarStatusEntrance

TitleBarStatusEntrance::TitleBarStatusEntrance(QWidget *child, QWidget *parent)
    : SingleChildHost(child, parent), m_scale([this] { update(); }, 1.0)
{
    setObjectName(QStringLiteral("titleBarStatusEntrance"));
}

void TitleBarStatusEntrance::showEvent(QShowEvent *event)
{
    SingleChildHost::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    if (!mayAnimate(this)) {
        m_scale.jumpTo(1);
        return;
    }
    // While the animation runs, a picture stands in for the parked child, and paintEvent scales
    // that picture. The end callback drops it and brings the real child back.
    m_picture = renderChild();
    setChildParked(true);
    QPointer<TitleBarStatusEntrance> self(this);
    m_scale.start(kFrom, 1.0, kDuration, titleBarCurve(), [self] {
        // The callback may come after the widget is gone, so it goes through the guarded pointer.
        if (!self)
            return;
        self->m_picture = {};
        self->setChildParked(false);
        self->update();
    });
}

void TitleBarStatusEntrance::paintEvent(QPaintEvent *)
{
    // Once the child is back it paints itself, and there is nothing to draw here.
    if (!isChildParked() || m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF rest = childRestRect();
    // Moving the origin to the centre before scaling, and back by half the size after it, makes
    // the picture grow from its middle rather than from its top-left corner.
    painter.translate(rest.center());
    painter.scale(m_scale.value(), m_scale.value());
    painter.translate(-rest.width() / 2, -rest.height() / 2);
    painter.drawPixmap(QPointF(0, 0), m_picture);
}

} // namespace kestrevan
