#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace kestrevan {

// Where a component sends the errors it caught: the error reports in the application, a
// recording fake in tests. Never throws into its caller.
class ErrorSink {
public:
    virtual ~ErrorSink() = default;

    // One error with the stack it came from; `reason` says where it happened.
    virtual void recordError(const QString &error, const QString &stackTrace,
                             const std::optional<QString> &reason = std::nullopt) = 0;
    // A value every later report carries, replacing one with the same key.
    virtual void setCustomKey(const QString &key, const QJsonValue &value) = 0;
};

} // namespace kestrevan
