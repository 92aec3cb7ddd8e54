#include "presentation/widgets/common/responsive_wrapper.h"

#include "core/theme/ui_scale.h"

#include <QResizeEvent>

namespace kestrevan {

ResponsiveWrapper::ResponsiveWrapper(QWidget *child, QWidget *parent) : QWidget(parent)
{
    setChild(child);
    // A new zoom changes the box; before the first layout there is nothing to classify.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        if (m_breakpoint)
            classify();
    });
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
    if (m_child)
        m_child->setGeometry(rect());
    classify();
}

void ResponsiveWrapper::classify()
{
    // The width of the layout box: under the UI zoom that is the widget's width ÷ the zoom.
    const QSizeF box = QSizeF(width(), height()) / UiScale::instance().zoom();
    responsive().init(box);
    const ResponsiveBreakpoint current = breakpointForWidth(box.width());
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
