#include "presentation/widgets/custom/custom_hover_container.h"

#include "core/theme/app_theme.h"
#include "core/theme/ui_scale.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace kestrevan {

// The card: an arrow and a dark box around the tooltip, as one overlay widget.
class HoverCard final : public QWidget {
public:
    HoverCard(QWidget *host, CustomHoverContainer::Placement placement, double width, QWidget *content)
        : QWidget(host, host ? Qt::Widget : Qt::ToolTip | Qt::FramelessWindowHint),
          m_style(AppTheme::darkTheme()->kit.hoverCard), m_placement(placement), m_content(content)
    {
        using C = CustomHoverContainer;
        setObjectName(QStringLiteral("hover-card"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (!host)
            setAttribute(Qt::WA_TranslucentBackground);
        // Built at the zoom of the moment: the card lives only while hovered.
        const int w = static_cast<int>(std::round(zoomed(width)));
        const double inset = zoomed(C::kCardPadding + 1); // padding inside the 1 px border
        const int innerWidth = std::max(0, static_cast<int>(std::floor(w - 2 * inset)));
        int contentHeight = 0;
        if (content) {
            content->setParent(this);
            contentHeight = content->hasHeightForWidth() ? content->heightForWidth(innerWidth)
                                                         : content->sizeHint().height();
            contentHeight = std::max(0, contentHeight);
        }
        m_boxHeight = static_cast<int>(std::ceil(contentHeight + 2 * inset));
        const int arrow = static_cast<int>(zoomed(C::kArrowHeight));
        resize(w, m_boxHeight + arrow);
        const int boxTop = placement == C::Placement::Below ? arrow : 0;
        if (content) {
            content->setGeometry(static_cast<int>(inset), boxTop + static_cast<int>(inset), innerWidth,
                                 contentHeight);
            content->show();
        }
    }

    CustomHoverContainer::Placement placement() const { return m_placement; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        using C = CustomHoverContainer;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool below = m_placement == C::Placement::Below;
        const double arrowTop = below ? 0 : m_boxHeight;
        const QRectF box(0, below ? zoomed(C::kArrowHeight) : 0, width(), m_boxHeight);

        const double line = zoomed(1);
        const QPen border(QColor::fromRgba(m_style.border), line);
        painter.setPen(border);
        painter.setBrush(QColor::fromRgba(m_style.fill));
        painter.drawRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2),
                                zoomed(C::kCardRadius) - line / 2, zoomed(C::kCardRadius) - line / 2);

        // The arrow's box: W × H, centred; its triangle is stroked along all three edges.
        const double W = zoomed(C::kArrowWidth), H = zoomed(C::kArrowHeight);
        const QPointF o((width() - W) / 2, arrowTop);
        QPainterPath triangle;
        if (below) {
            triangle.moveTo(o + QPointF(W / 2, 0));
            triangle.lineTo(o + QPointF(W, H));
            triangle.lineTo(o + QPointF(0, H));
        } else {
            triangle.moveTo(o);
            triangle.lineTo(o + QPointF(W, 0));
            triangle.lineTo(o + QPointF(W / 2, H));
        }
        triangle.closeSubpath();
        painter.drawPath(triangle);
    }

private:
    HoverCardStyle m_style;
    CustomHoverContainer::Placement m_placement;
    QPointer<QWidget> m_content;
    int m_boxHeight = 0;
};

CustomHoverContainer::CustomHoverContainer(QWidget *child, QWidget *tooltip, std::optional<double> width,
                                           QWidget *parent)
    : QWidget(parent), m_child(child), m_tooltip(tooltip), m_width(width)
{
    if (m_child) {
        m_child->setParent(this);
        m_child->show();
    }
    if (m_tooltip) {
        m_tooltip->setParent(this);
        m_tooltip->hide();
    }
}

CustomHoverContainer::~CustomHoverContainer()
{
    hideCard();
}

CustomHoverContainer::Placement CustomHoverContainer::placementFor(double overlayHeight, double targetTop,
                                                                   double targetHeight)
{
    const double freeBelow = overlayHeight - (targetTop + targetHeight);
    return freeBelow >= zoomed(kMinSpaceBelow) ? Placement::Below : Placement::Above;
}

double CustomHoverContainer::aboveCardLeft(double targetCentreX, double cardWidth, double overlayWidth)
{
    // An overlay narrower than the card pins it to the left edge.
    return std::max(0.0, std::min(targetCentreX - cardWidth / 2, overlayWidth - cardWidth));
}

QWidget *CustomHoverContainer::card() const
{
    return m_card;
}

std::optional<CustomHoverContainer::Placement> CustomHoverContainer::placement() const
{
    if (!m_card)
        return std::nullopt;
    return m_card->placement();
}

QSize CustomHoverContainer::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QSize(0, 0);
}

QSize CustomHoverContainer::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QSize(0, 0);
}

void CustomHoverContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
}

bool CustomHoverContainer::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void CustomHoverContainer::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovering = true;
    // After the current frame: a leave and re-enter in between neither hides nor rebuilds it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_hovering && !m_card)
                showCard();
        },
        Qt::QueuedConnection);
}

void CustomHoverContainer::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_hovering)
                hideCard();
        },
        Qt::QueuedConnection);
}

void CustomHoverContainer::showCard()
{
    if (width() <= 0 || height() <= 0)
        return; // not laid out yet: the next enter tries again
    QWidget *host = isWindow() ? nullptr : window();
    if (host && (host->width() <= 0 || host->height() <= 0))
        host = nullptr;
    // Without an overlay the card is a window of its own, placed in screen coordinates.
    QPoint targetTopLeft;
    QSize overlay;
    if (host) {
        targetTopLeft = mapTo(host, QPoint(0, 0));
        overlay = host->size();
    } else {
        targetTopLeft = mapToGlobal(QPoint(0, 0));
        const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
        overlay = s ? s->geometry().size() : QSize(0, 0);
    }
    hideCard();

    const double w = zoomed(cardWidth());
    const Placement where = placementFor(overlay.height(), targetTopLeft.y(), height());
    auto *card = new HoverCard(host, where, cardWidth(), m_tooltip);
    m_card = card;
    if (where == Placement::Below) {
        watchAncestors(true);
        followTarget();
    } else {
        const double left = aboveCardLeft(targetTopLeft.x() + width() / 2.0, w, overlay.width());
        const double bottom = targetTopLeft.y() - zoomed(kGap);
        card->move(static_cast<int>(std::round(left)), static_cast<int>(std::round(bottom - card->height())));
        card->show();
    }
    card->raise();
}

void CustomHoverContainer::hideCard()
{
    watchAncestors(false);
    if (!m_card)
        return;
    if (m_tooltip) {
        m_tooltip->hide();
        m_tooltip->setParent(this);
    }
    delete m_card.data();
    m_card.clear();
}

void CustomHoverContainer::followTarget()
{
    if (!m_card || m_card->placement() != Placement::Below)
        return;
    QWidget *host = m_card->isWindow() ? nullptr : m_card->parentWidget();
    const QPoint topLeft = host ? mapTo(host, QPoint(0, 0)) : mapToGlobal(QPoint(0, 0));
    // Top centre of the card at the target's bottom centre, 10 px down; not kept on screen.
    const double x = topLeft.x() + width() / 2.0 - m_card->width() / 2.0;
    const double y = topLeft.y() + height() + zoomed(kGap);
    m_card->move(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)));
    const bool onScreen = isVisible() && !visibleRegion().isEmpty();
    m_card->setVisible(onScreen);
    if (onScreen)
        m_card->raise();
}

void CustomHoverContainer::watchAncestors(bool on)
{
    for (const QPointer<QWidget> &w : std::as_const(m_watched)) {
        if (w)
            w->removeEventFilter(this);
    }
    m_watched.clear();
    if (!on)
        return;
    for (QWidget *w = this; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
        if (w->isWindow())
            break;
    }
}

bool CustomHoverContainer::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (m_card && watched != m_card)
            followTarget();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrevan
