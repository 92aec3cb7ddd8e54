#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace kestrevan {

// How the data layer reports an error it caught: one error report through the process's error
// sink (the error reports, installed at start-up), with the context as the report's reason.
// Never throws and never waits for the report.
class ErrorLogger {
public:
    // `context` names where it happened, e.g. "GoalSettingsRepository.fetchMetaData". Without
    // `stackTrace` the report carries the stack of this call.
    static void logError(const std::exception_ptr &error, const QString &context,
                         const std::optional<QString> &stackTrace = std::nullopt);
    static void logError(const std::exception &error, const QString &context,
                         const std::optional<QString> &stackTrace = std::nullopt);

    // A local-cache failure of `key`: reported with the reason "Cache Error - Key: <key>".
    static void logCacheError(const std::exception_ptr &error, const QString &key, const QString &stackTrace);
    static void logCacheError(const std::exception &error, const QString &key, const QString &stackTrace);

private:
    static void record(const QString &errorText, const QString &context,
                       const std::optional<QString> &stackTrace);
};

} // namespace kestrevan
