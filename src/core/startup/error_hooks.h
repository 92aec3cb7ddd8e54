#pragma once

#include <QString>

#include <exception>

namespace kestrevan {

// The process's two error hooks, shared by everything that catches an error nobody handled.
// Both write the error log; the installed error sink (the error reports) reports the error as well.
class ErrorHooks {
public:
    // The framework hook: an exception escaped an event handler (the application object's
    // notify() catches it). Printed the toolkit's way, logged, reported.
    static void frameworkError(const std::exception_ptr &error, const QString &stackTrace = {});
    // The uncaught-error hook: logged; a text-format error (malformed input) is reported and
    // handled; every other error is not handled, and the default handling runs as well.
    static bool uncaughtError(const std::exception_ptr &error, const QString &stackTrace = {});

    // Whether `error` is a text-format error: the kind a parser raises for malformed input.
    static bool isFormatError(const std::exception_ptr &error);

    // Installs the uncaught-error hook behind std::terminate and behind fatal Qt messages.
    static void installUncaughtErrorHooks();
};

} // namespace kestrevan
