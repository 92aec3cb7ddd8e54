/*
 * Adapts Qt widgets and scroll areas to the interfaces of the section scroll analytics. The view
 * context walks up from its screen to the nearest scroll area, measures section boxes against that
 * area's viewport and hands out the area's one position object. Both classes hold their widget
 * through a QPointer and answer with none, null or zero once it is gone.
 */
#include "presentation/widgets/common/section_scroll_widgets.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace kestrevan {

ScrollAreaPosition::ScrollAreaPosition(QAbstractScrollArea *area) : ScrollPosition(area), m_area(area)
{
    QScrollBar *bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ScrollPosition::changed);
    // The extents can change while the value stays put, for instance when content grows, so range
    // changes are passed on too.
    connect(bar, &QScrollBar::rangeChanged, this, &ScrollPosition::changed);
}

ScrollAreaPosition *ScrollAreaPosition::of(QAbstractScrollArea *area)
{
    if (!area)
        return nullptr;
    // The area's child list serves as the cache; searching direct children only keeps a nested
    // area's position from being taken for this one.
    if (auto *existing = area->findChild<ScrollAreaPosition *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new ScrollAreaPosition(area);
}

std::optional<double> ScrollAreaPosition::pixels() const
{
    if (!m_area)
        return std::nullopt;
    return m_area->verticalScrollBar()->value();
}

std::optional<double> ScrollAreaPosition::minScrollExtent() const
{
    if (!m_area)
        return std::nullopt;
    return m_area->verticalScrollBar()->minimum();
}

std::optional<double> ScrollAreaPosition::maxScrollExtent() const
{
    if (!m_area)
        return std::nullopt;
    return m_area->verticalScrollBar()->maximum();
}

WidgetScrollViewContext::WidgetScrollViewContext(QWidget *screen) : ScrollViewContext(screen), m_screen(screen) {}

double WidgetScrollViewContext::windowHeight() const
{
    return m_screen ? m_screen->window()->height() : 0.0;
}

QAbstractScrollArea *WidgetScrollViewContext::enclosingScrollArea() const
{
    // The walk starts at the parent, so a screen that is itself a scroll area is not its own
    // enclosing area.
    for (QWidget *w = m_screen ? m_screen->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            return area;
    return nullptr;
}

std::optional<SectionBox> WidgetScrollViewContext::boxOf(const QObject *view) const
{
    const auto *widget = qobject_cast<const QWidget *>(view);
    // Mounted: shown in the same window as the screen.
    if (!m_screen || !widget || !widget->isVisible() || widget->window() != m_screen->window())
        return std::nullopt;
    // A screen that scrolls inside a scroll area moves with its content: measured from its own
    // top edge, its sections would never move. The visible part is the area's viewport.
    const QAbstractScrollArea *area = enclosingScrollArea();
    const QWidget *reference = area ? area->viewport() : m_screen.data();
    // Both points are in window coordinates, because the view need not lie inside the reference. A
    // view at 500 with the viewport at 120 gets 380; scrolled on by 400, it gets -20.
    const QPoint offset =
        widget->mapTo(widget->window(), QPoint(0, 0)) - reference->mapTo(reference->window(), QPoint(0, 0));
    return SectionBox{double(offset.y()), double(widget->height())};
}

ScrollPosition *WidgetScrollViewContext::nearestScrollPosition() const
{
    return ScrollAreaPosition::of(enclosingScrollArea());
}

} // namespace kestrevan
