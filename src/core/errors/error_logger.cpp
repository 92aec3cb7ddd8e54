#include "core/errors/error_logger.h"

#include "core/di/process_instance.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/utils/secret_redactor.h"

#include <QDebug>

namespace kestrevan {

namespace {

QString cacheReason(const QString &key)
{
    return QStringLiteral("Cache Error - Key: ") + key;
}

} // namespace

void ErrorLogger::record(const QString &text, const QString &context,
                         const std::optional<QString> &stackTrace)
{
    try {
        // The trace starts at the caller, not inside the logger.
        ErrorSink *sink = ProcessInstance<ErrorSink>::find();
        if (!sink) {
            qWarning().noquote() << "[ErrorLogger] no error reports yet:" << SecretRedactor::redact(context);
            return;
        }
        const QString trace =
            stackTrace ? *stackTrace : currentStackTrace({QStringLiteral("kestrevan::ErrorLogger::")});
        sink->recordError(text, trace, context);
    } catch (...) {
        // Reporting must never make the caller fail.
    }
}

void ErrorLogger::logError(const std::exception_ptr &error, const QString &context,
                           const std::optional<QString> &stackTrace)
{
    try {
        record(errorText(error), context, stackTrace);
    } catch (...) {
    }
}

void ErrorLogger::logError(const std::exception &error, const QString &context,
                           const std::optional<QString> &stackTrace)
{
    try {
        record(errorText(error), context, stackTrace);
    } catch (...) {
    }
}

void ErrorLogger::logCacheError(const std::exception_ptr &error, const QString &key,
                                const QString &stackTrace)
{
    try {
        record(errorText(error), cacheReason(key), stackTrace);
    } catch (...) {
    }
}

void ErrorLogger::logCacheError(const std::exception &error, const QString &key, const QString &stackTrace)
{
    try {
        record(errorText(error), cacheReason(key), stackTrace);
    } catch (...) {
    }
}

} // namespace kestrevan
