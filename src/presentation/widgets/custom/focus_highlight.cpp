#include "presentation/widgets/custom/focus_highlight.h"

#include "core/di/process_instance.h"

#include <QCoreApplication>
#include <QEvent>

namespace kestrevan {

FocusHighlight &FocusHighlight::instance()
{
    return ProcessInstance<FocusHighlight>::get();
}

FocusHighlight::FocusHighlight(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

void FocusHighlight::setMode(FocusHighlightMode mode)
{
    const FocusHighlightMode before = this->mode();
    m_mode = mode;
    if (before != mode)
        emit modeChanged(mode);
}

bool FocusHighlight::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the application passes here: only look at the type.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        setMode(FocusHighlightMode::Keyboard);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setMode(FocusHighlightMode::Pointer);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrevan
