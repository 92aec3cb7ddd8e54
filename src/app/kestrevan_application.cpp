/*
 * Wraps Qt's event delivery so that an exception leaving a handler is reported and the event loop
 * goes on.
 */
#include "app/kestrevan_application.h"

#include "core/errors/stack_trace.h"
#include "core/startup/error_hooks.h"

namespace kestrevan::host {

KestrevanApplication::KestrevanApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool KestrevanApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // std::current_exception() is null outside a catch block.
        ErrorHooks::frameworkError(std::current_exception(), currentStackTrace());
        return false;
    }
}

} // namespace kestrevan::host
