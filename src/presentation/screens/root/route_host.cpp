/*
 * Asks the build function for a screen when the host gets a parent or is shown, until one is
 * returned, and then fills itself with it.
 */
#include "presentation/screens/root/route_host.h"

#include <QEvent>
#include <QVBoxLayout>

namespace kestrevan {

RouteHost::RouteHost(Build build) : m_build(std::move(build))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

bool RouteHost::event(QEvent *event)
{
    // ParentChange also comes on removal from a parent, hence the parentWidget() test below.
    const bool placed = event->type() == QEvent::ParentChange || event->type() == QEvent::Show;
    if (placed && !m_screen && parentWidget()) {
        m_screen = m_build(this);
        if (m_screen)
            layout()->addWidget(m_screen);
    }
    return QWidget::event(event);
}

} // namespace kestrevan
