/*
 * Picks a view builder by the widget's width on each resize, replaces the view when the choice
 * differs, and stretches it over the whole widget.
 */
#include "presentation/widgets/common/responsive_builder.h"

#include "core/utils/responsive_util.h"

#include <QResizeEvent>

namespace kestrevan {

ResponsiveBuilder::ResponsiveBuilder(Builder desktop, Builder tablet, Builder mobile, QWidget *parent)
    : QWidget(parent), m_desktop(std::move(desktop)), m_tablet(std::move(tablet)), m_mobile(std::move(mobile))
{
    Q_ASSERT(m_desktop);
}

ResponsiveBuilder::Choice ResponsiveBuilder::choose(double width) const
{
    // Both limits are inclusive: 1200 gives desktop and 600 gives tablet, while 599 gives tablet
    // only if there is no mobile builder.
    if (width >= 1200)
        return Choice::Desktop;
    if (width >= 600)
        return m_tablet ? Choice::Tablet : Choice::Desktop;
    if (m_mobile)
        return Choice::Mobile;
    return m_tablet ? Choice::Tablet : Choice::Desktop;
}

const ResponsiveBuilder::Builder &ResponsiveBuilder::builder(Choice choice) const
{
    switch (choice) {
    case Choice::Tablet: return m_tablet;
    case Choice::Mobile: return m_mobile;
    case Choice::Desktop:
    case Choice::None: break;
    }
    return m_desktop;
}

void ResponsiveBuilder::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    responsive().init(QSizeF(width(), height()));
    const Choice choice = choose(width());
    // A view deleted elsewhere reads as null through the QPointer and is built again, even for the
    // same choice.
    if (choice != m_choice || !m_view) {
        if (m_view)
            delete m_view.data();
        m_choice = choice;
        m_view = builder(choice)(this);
        if (m_view) {
            // Reparenting hides a widget, so show() has to come after it.
            m_view->setParent(this);
            m_view->show();
        }
    }
    if (m_view)
        m_view->setGeometry(rect());
}

} // namespace kestrevan
