#include "core/startup/error_hooks.h"

#include "core/di/process_instance.h"
#include "core/errors/error_log.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/utils/json_errors.h"

#include <QDebug>
#include <QJsonParseError>

#include <cstdlib>

namespace kestrevan {

namespace {

struct HookState {
    std::terminate_handler previousTerminate = nullptr;
    QtMessageHandler previousMessages = nullptr;
    bool installed = false;
};

HookState &hooks()
{
    static HookState state;
    return state;
}

void writeLog(const QString &error, const QString &stack)
{
    ErrorLog::write(error, stack);
}

// The hooks run where nothing can hand them a sink: they report to the installed one.
void report(const QString &error, const QString &stack, const QString &reason)
{
    if (auto *target = ProcessInstance<ErrorSink>::find())
        target->recordError(error, stack, reason);
}

[[noreturn]] void onTerminate()
{
    try {
        if (auto error = std::current_exception())
            ErrorHooks::uncaughtError(error, currentStackTrace());
        else
            writeLog(QStringLiteral("std::terminate called without an exception"), currentStackTrace());
    } catch (...) {
    }
    if (auto previous = hooks().previousTerminate)
        previous();
    std::abort();
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        // A fatal message ends the process: what it says goes to the log first.
        try {
            writeLog(message, currentStackTrace());
            report(message, currentStackTrace(), QStringLiteral("fatal"));
        } catch (...) {
        }
    }
    if (auto previous = hooks().previousMessages)
        previous(type, context, message);
}

} // namespace

bool ErrorHooks::isFormatError(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const JsonFormatError &) {
        return true;
    } catch (const JsonTypeError &) {
        return true;
    } catch (...) {
    }
    return false;
}

void ErrorHooks::frameworkError(const std::exception_ptr &error, const QString &stackTrace)
{
    try {
        const QString text = errorText(error);
        qWarning().noquote() << "Exception caught by the event loop:" << text;
        writeLog(text, stackTrace);
        report(text, stackTrace, QStringLiteral("framework_error"));
    } catch (...) {
    }
}

bool ErrorHooks::uncaughtError(const std::exception_ptr &error, const QString &stackTrace)
{
    try {
        const QString text = errorText(error);
        writeLog(text, stackTrace);
        // The error reports wrap this hook: they report whatever reached it.
        report(text, stackTrace, QStringLiteral("uncaught_error"));
        return isFormatError(error);
    } catch (...) {
        return false;
    }
}

void ErrorHooks::installUncaughtErrorHooks()
{
    if (hooks().installed)
        return;
    hooks().installed = true;
    hooks().previousTerminate = std::set_terminate(onTerminate);
    hooks().previousMessages = qInstallMessageHandler(onMessage);
}

} // namespace kestrevan
