#include "app/kestrevan_application.h"

#include "core/errors/stack_trace.h"
#include "core/startup/error_hooks.h"

namespace kestrevan::host {

namespace {

// The embedded web view shares the application's OpenGL contexts: this must be set before the
// application object exists, or the engine warns at start.
int &beforeApplication(int &argc)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return argc;
}

} // namespace

KestrevanApplication::KestrevanApplication(int &argc, char **argv) : QApplication(beforeApplication(argc), argv) {}

bool KestrevanApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorHooks::frameworkError(std::current_exception(), currentStackTrace());
        return false;
    }
}

} // namespace kestrevan::host
