/*
 * Provides a back button that rises slightly while hovered, and a bar that holds it and ties it to
 * the navigation history. A click goes from the button's callback to the history's goBack; the
 * history's change signal and setLocation both lead to sync, which shows or hides the button. The
 * bar reserves room above the button for the rise.
 */
#include "presentation/screens/main_layout/global_back_bar.h"

#include "core/navigation/navigation_history.h"
#include "core/theme/display_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <cmath>

namespace kestrevan {

namespace {

const QString kPerformanceProfile = QStringLiteral("/performance-profile");

// The rise while hovered: 1/32 of the box's height.
double fullLift()
{
    return zoomed(CutEdgeBox::kSide) / 32;
}

} // namespace

CutBackButton::CutBackButton(std::function<void()> onTap, QWidget *parent)
    : CutEdgeBox(cutEdgeButtonStyle().fill, cutEdgeButtonStyle().frame, parent), m_onTap(std::move(onTap)),
      m_lift([this] { place(); })
{
    setObjectName(QStringLiteral("backChip"));
    setHoverIntentHost(this);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Back"));
    setAccessibleDescription(QStringLiteral("button"));
}

CutBackButton::~CutBackButton()
{
    // Cleared first, so that no animation step can call place() on a button being destroyed.
    m_lift.setOnUpdate(nullptr);
    m_lift.stop();
}

QRgb CutBackButton::arrowColor() const
{
    const CutEdgeButtonStyle &style = cutEdgeButtonStyle();
    return hovered() ? style.arrowHovered : style.arrow;
}

double CutBackButton::lift() const
{
    return m_lift.value() * fullLift();
}

void CutBackButton::setRestPosition(QPoint position)
{
    // The rest position is kept apart from the actual one, so lifts are measured from it and do
    // not add up.
    m_rest = position;
    place();
}

void CutBackButton::place()
{
    // Y grows downwards, so the lift is subtracted, rounded to whole pixels: 1.4 moves the button
    // by 1, 1.6 by 2.
    move(m_rest - QPoint(0, int(std::lround(lift()))));
}

void CutBackButton::hoverApplied()
{
    const double target = hovered() ? 1.0 : 0.0;
    // With reduced motion the button stays at rest even while hovered, and the arrow colour alone
    // marks the hover.
    if (MotionEnvironment::reduced(this))
        m_lift.jumpTo(0);
    else
        m_lift.animateTo(target, kLift);
    update();
}

void CutBackButton::paintInside(QPainter &painter, const QRectF &box)
{
    const double side = zoomed(kArrowSize);
    const QRectF arrow(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    SvgIcon::paint(painter, arrow, kArrowPath, arrowColor());
}

void CutBackButton::onActivated()
{
    if (m_onTap)
        m_onTap();
}

void CutBackButton::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    CutEdgeBox::enterEvent(event);
}

void CutBackButton::leaveEvent(QEvent *event)
{
    setHovered(false);
    CutEdgeBox::leaveEvent(event);
}

GlobalBackBar::GlobalBackBar(const QString &location, NavigationHistory &history, QWidget *parent)
    : QWidget(parent), m_location(location), m_history(&history), m_button(new CutBackButton([this] {
          if (m_history)
              m_history->goBack();
      }, this))
{
    setObjectName(QStringLiteral("globalBackBar"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&history, &NavigationHistory::changed, this, &GlobalBackBar::sync);
    UiScale::follow(this, [this] {
        updateGeometry();
        m_button->resize(m_button->sizeHint());
        // Resting lower by the lift room keeps the raised button inside the bar, which would
        // otherwise clip its top.
        m_button->setRestPosition(QPoint(0, liftRoom()));
    });
    sync();
}

void GlobalBackBar::setLocation(const QString &location)
{
    if (location == m_location)
        return;
    m_location = location;
    sync();
}

void GlobalBackBar::sync()
{
    // A prefix test, so locations below the performance profile hide the button too.
    const bool shown = m_history && m_history->canGoBack() && !m_location.startsWith(kPerformanceProfile);
    m_button->setVisible(shown);
    // The bar itself stays in place when its button is hidden, so it must let clicks through to
    // what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
}

CutBackButton *GlobalBackBar::button() const
{
    return m_button->isVisibleTo(this) ? m_button : nullptr;
}

int GlobalBackBar::liftRoom()
{
    return int(std::ceil(fullLift()));
}

QSize GlobalBackBar::sizeHint() const
{
    // Asks m_button directly, not button(), so the bar keeps its size while the button is hidden.
    const QSize box = m_button->sizeHint();
    return {box.width(), box.height() + liftRoom()};
}

} // namespace kestrevan
