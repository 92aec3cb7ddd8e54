/*
 * Hosts one child inside a padding and passes the child's size wishes on to the surrounding
 * layout. Resizes, padding changes, parking and layout requests all go through placeChild, which
 * asks the virtual childRestRect for the position, so a subclass can move the child by overriding
 * that alone.
 */
#include "presentation/widgets/motion/single_child_host.h"

#include "presentation/widgets/common/arranged.h"

#include <QEvent>

namespace kestrevan {

namespace {

// Far outside any window: a parked child is never drawn in place and never under the pointer.
constexpr QPoint kOffscreenSpot(-100000, -100000);

} // namespace

SingleChildHost::SingleChildHost(QWidget *child, QWidget *parent) : QWidget(parent)
{
    adoptChild(child);
}

SingleChildHost::~SingleChildHost() = default;

void SingleChildHost::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    if (m_child)
        delete m_child.data();
    adoptChild(child);
    updateGeometry();
}

void SingleChildHost::adoptChild(QWidget *child)
{
    m_child = child;
    if (!child) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        return;
    }
    child->setParent(this);
    setSizePolicy(child->sizePolicy());
    // When called from the constructor this uses the base childRestRect, since overrides are not
    // active until the derived part is built.
    placeChild();
    // Reparenting hides a widget, so it is shown again here unless it was hidden on purpose.
    if (!child->isHidden() || !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
        child->show();
}

void SingleChildHost::setPadding(const QMargins &padding)
{
    if (padding == m_padding)
        return;
    m_padding = padding;
    placeChild();
    updateGeometry();
}

QSize SingleChildHost::sizeHint() const
{
    const QSize extra(m_padding.left() + m_padding.right(), m_padding.top() + m_padding.bottom());
    if (!m_child)
        return extra;
    // An invalid hint of -1 is raised to 0 first; otherwise it would eat into the padding.
    return m_child->sizeHint().expandedTo(QSize(0, 0)) + extra;
}

QSize SingleChildHost::minimumSizeHint() const
{
    const QSize extra(m_padding.left() + m_padding.right(), m_padding.top() + m_padding.bottom());
    if (!m_child)
        return extra;
    return m_child->minimumSizeHint().expandedTo(QSize(0, 0)) + extra;
}

bool SingleChildHost::hasHeightForWidth() const
{
    return m_child && m_child->hasHeightForWidth();
}

int SingleChildHost::heightForWidth(int width) const
{
    if (!m_child)
        return m_padding.top() + m_padding.bottom();
    // Padding wider than the host leaves 0 for the child rather than a negative width.
    const int inner = std::max(0, width - m_padding.left() - m_padding.right());
    return preferredHeight(m_child, inner) + m_padding.top() + m_padding.bottom();
}

QRect SingleChildHost::childRestRect() const
{
    return rect().marginsRemoved(m_padding);
}

void SingleChildHost::placeChild()
{
    if (!m_child)
        return;
    QRect box = childRestRect();
    // Only the position changes; the child keeps its rest size, so its layout and the picture
    // taken by renderChild match the place it returns to.
    if (m_parked)
        box.moveTopLeft(kOffscreenSpot);
    if (m_child->geometry() != box)
        m_child->setGeometry(box);
}

void SingleChildHost::setChildParked(bool parked)
{
    if (parked == m_parked)
        return;
    m_parked = parked;
    placeChild();
    update();
}

QPixmap SingleChildHost::renderChild() const
{
    // An empty child yields a null pixmap, which callers have to expect.
    if (!m_child || m_child->width() <= 0 || m_child->height() <= 0)
        return {};
    return m_child->grab();
}

void SingleChildHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChild();
}

bool SingleChildHost::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // The child's hints changed: ask our own parent for room, then place the child again.
        updateGeometry();
        placeChild();
    }
    return QWidget::event(event);
}

} // namespace kestrevan
