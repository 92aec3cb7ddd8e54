/*
 * Shows a fading, bobbing button over a scroll area and scrolls that area when the button is
 * activated. Scroll bar signals, viewport resizes, zoom changes and show or reparent events lead
 * to evaluate(), which compares the distance left below with a threshold. Only a changed answer
 * goes on to the fade, the bob and the mouse and focus settings. The button reads its opacity from
 * its parent while painting, whereas the bob moves the button itself.
 */
#include "presentation/widgets/motion_aids/scroll_more_indicator.h"

#include "core/theme/display_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/motion/easing.h"
#include "presentation/widgets/motion/lifecycle_ticker_mode.h"
#include "presentation/widgets/motion_aids/scroll_animator.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// CSS ease-out.
Easing easeOut()
{
    return Easing::cubicBezier(0.0, 0.0, 0.58, 1.0);
}

} // namespace

CutScrollButton::CutScrollButton(std::function<void()> onTap, QWidget *parent)
    : CutEdgeBox(cutEdgeButtonStyle().fill, cutEdgeButtonStyle().frame, parent), m_onTap(std::move(onTap))
{
    setHoverIntentHost(this);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("More below"));
    setAccessibleDescription(QStringLiteral("button"));
}

QRgb CutScrollButton::arrowColor() const
{
    const CutEdgeButtonStyle &style = cutEdgeButtonStyle();
    return hovered() ? style.arrowHovered : style.arrow;
}

double CutScrollButton::paintOpacity() const
{
    // The fade value lives in the parent indicator; under any other parent the button paints fully
    // opaque.
    const auto *indicator = qobject_cast<const ScrollMoreIndicator *>(parentWidget());
    return indicator ? indicator->opacity() : 1.0;
}

void CutScrollButton::paintInside(QPainter &painter, const QRectF &box)
{
    const double side = kArrowSize * UiScale::instance().zoom();
    const QRectF arrow(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    SvgIcon::paint(painter, arrow, kArrowPath, arrowColor());
}

void CutScrollButton::onActivated()
{
    if (m_onTap)
        m_onTap();
}

void CutScrollButton::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    CutEdgeBox::enterEvent(event);
}

void CutScrollButton::leaveEvent(QEvent *event)
{
    setHovered(false);
    CutEdgeBox::leaveEvent(event);
}

// m_button is declared ahead of the two animated values, so it exists before their callbacks can
// use it.
ScrollMoreIndicator::ScrollMoreIndicator(QAbstractScrollArea *controller, QWidget *parent)
    : QWidget(parent), m_button(new CutScrollButton([this] { scrollDown(); }, this)),
      m_bob([this] { placeButton(); }), m_opacity([this] { m_button->update(); }, 0.0)
{
    setUpForegroundGate();
    setToolTip(QStringLiteral("More below"));
    // The hint starts hidden, and setHintVisible returns early when the state does not change, so
    // the first evaluate() would not set this.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_lastTickerMode = LifecycleTickerMode::tickerModeOf(this);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        placeButton();
        evaluate();
    });
    attach(controller);
}

// Each callback is cleared before its value is stopped, so stopping cannot call back into an
// indicator that is being torn down.
ScrollMoreIndicator::~ScrollMoreIndicator()
{
    detach();
    m_bob.setOnUpdate(nullptr);
    m_bob.stop();
    m_opacity.setOnUpdate(nullptr);
    m_opacity.stop();
    disposeForegroundGate();
}

void ScrollMoreIndicator::setController(QAbstractScrollArea *controller)
{
    if (controller == m_controller)
        return;
    detach();
    attach(controller);
}

QAbstractScrollArea *ScrollMoreIndicator::controller() const
{
    return m_controller;
}

void ScrollMoreIndicator::attach(QAbstractScrollArea *area)
{
    m_controller = area;
    if (area) {
        QScrollBar *bar = area->verticalScrollBar();
        // The connections are kept in a list so that detach() can cut exactly these when another
        // area is set.
        m_connections << connect(bar, &QScrollBar::rangeChanged, this, [this] { evaluate(); })
                      << connect(bar, &QScrollBar::valueChanged, this, [this] { evaluate(); });
        area->viewport()->installEventFilter(this);
    }
    evaluate();
}

void ScrollMoreIndicator::detach()
{
    // Only the old area's connections go; the zoom connection made in the constructor has to stay.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // The QPointer is null once the area has been destroyed, and then there is no viewport to take
    // the filter from.
    if (m_controller)
        m_controller->viewport()->removeEventFilter(this);
    m_controller = nullptr;
}

// With a viewport of 400 and a maximum of 1000, offset 100 goes to 100 + 340 = 440, while offset
// 800 would reach 1140 and stops at 1000.
double ScrollMoreIndicator::clickTarget(double offset, double viewportHeight, double maxExtent)
{
    return std::min(std::max(offset + kPageFraction * viewportHeight, 0.0), maxExtent);
}

void ScrollMoreIndicator::evaluate()
{
    bool visible = false;
    if (m_controller) {
        const QScrollBar *bar = m_controller->verticalScrollBar();
        // The comparison is strict: at zoom 1, 96 pixels left hide the hint and 97 show it. At
        // zoom 1.5 the limit is 144.
        visible = (bar->maximum() - bar->value()) > kThreshold * UiScale::instance().zoom();
    }
    setHintVisible(visible);
}

void ScrollMoreIndicator::setHintVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    m_button->setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    // A hint that has been hidden must not stay a stop for the Tab key.
    m_button->setFocusPolicy(visible ? Qt::TabFocus : Qt::NoFocus);
    const double to = visible ? 1.0 : 0.0;
    // With tickers off the fade is skipped and its end value set at once.
    if (LifecycleTickerMode::tickerModeOf(this))
        m_opacity.animateTo(to, kFade, easeOut());
    else
        m_opacity.jumpTo(to);
    if (visible) {
        // In the background the bob is not started here; restartGatedAnimations() is the way it
        // begins later.
        if (appIsForeground())
            startBob();
    } else {
        m_bob.stop();
    }
    m_button->update();
}

void ScrollMoreIndicator::startBob()
{
    // Callers check the foreground or ticker state but not the hint, so a hidden hint is turned
    // away here.
    if (!m_visible)
        return;
    m_bob.jumpTo(0.0);
    // Six reversing passes are three round trips, so the value ends at 0, where it began.
    m_bob.repeat(0.0, 1.0, kBobPass, Easing::linear(), AnimationValue::RepeatMode::Reverse, kBobPasses);
}

void ScrollMoreIndicator::restartGatedAnimations()
{
    startBob();
}

double ScrollMoreIndicator::bobOffset() const
{
    // Maps 0, 0.5 and 1 to -3, 0 and +3, then scales by the zoom: a value of 0.75 at zoom 2 gives
    // 1.5 * 2 = 3.
    return (m_bob.value() * 2 * kBobAmplitude - kBobAmplitude) * UiScale::instance().zoom();
}

void ScrollMoreIndicator::scrollDown()
{
    if (!m_controller)
        return;
    const QScrollBar *bar = m_controller->verticalScrollBar();
    const double target = clickTarget(bar->value(), m_controller->viewport()->height(), bar->maximum());
    ScrollAnimator::of(m_controller)->animateTo(target, kScroll, Easing::easeOutCubic());
}

QSize ScrollMoreIndicator::sizeHint() const
{
    // Room for the button and its bob.
    const QSize button = m_button->sizeHint();
    // Rounded up so the button still fits at both ends of the bob: at zoom 1.25 the swing is 3.75,
    // so 4 pixels are kept above and 4 below.
    const int bob = static_cast<int>(std::ceil(kBobAmplitude * UiScale::instance().zoom()));
    return {button.width(), button.height() + 2 * bob};
}

void ScrollMoreIndicator::placeButton()
{
    const QSize size = m_button->sizeHint();
    m_button->resize(size);
    // At zoom 1 and the hinted height the centred top is 3, so the bob moves it between 0 and 6.
    const double top = (height() - size.height()) / 2.0 + bobOffset();
    m_button->move((width() - size.width()) / 2, static_cast<int>(std::lround(top)));
}

void ScrollMoreIndicator::resizeEvent(QResizeEvent *)
{
    placeButton();
}

bool ScrollMoreIndicator::event(QEvent *event)
{
    if (event->type() == LifecycleTickerMode::changeEventType()) {
        const bool mode = LifecycleTickerMode::tickerModeOf(this);
        // Only a change from off to on replays the bob; a repeated notice with tickers already on
        // must not restart it.
        const bool reenabled = mode && !m_lastTickerMode;
        m_lastTickerMode = mode;
        if (reenabled && appIsForeground())
            startBob();
        return true;
    }
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        evaluate();
    return QWidget::event(event);
}

bool ScrollMoreIndicator::eventFilter(QObject *watched, QEvent *event)
{
    if (m_controller && watched == m_controller->viewport() && event->type() == QEvent::Resize)
        evaluate();
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrevan
