#include "presentation/widgets/common/responsive_wrapper.h"

#include <QResizeEvent>

namespace kestrevan {

ResponsiveWrapper::ResponsiveWrapper(QWidget *child, QWidget *parent) : QWidget(parent)
{
    setChild(child);
}

void ResponsiveWrapper::setChild(QWidget *child)
{
    if (m_child == child)
        return;
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (child) {
        child->setParent(this);
        child->setGeometry(rect());
        child->show();
    }
}

void ResponsiveWrapper::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    responsive().init(QSizeF(width(), height()));
    if (m_child)
        m_child->setGeometry(rect());
    const ResponsiveBreakpoint current = breakpointForWidth(width());
    if (m_breakpoint != current) {
        m_breakpoint = current;
        emit breakpointChanged(current);
    }
}

ResponsiveWrapper *ResponsiveWrapper::nearest(const QWidget *context)
{
    for (QWidget *w = context ? context->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *wrapper = qobject_cast<ResponsiveWrapper *>(w))
            return wrapper;
    return nullptr;
}

std::optional<ResponsiveBreakpoint> ResponsiveWrapper::maybeBreakpointOf(const QWidget *context)
{
    const ResponsiveWrapper *wrapper = nearest(context);
    return wrapper ? wrapper->breakpoint() : std::nullopt;
}

} // namespace kestrevan
