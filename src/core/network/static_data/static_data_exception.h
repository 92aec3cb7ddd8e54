#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace kestrevan {

// Every failure of the shared-data reader and its client: a short English reason and, when
// another error lies behind it, that error's text.
class StaticDataException : public std::exception {
public:
    explicit StaticDataException(QString message, std::optional<QString> cause = std::nullopt);

    const QString &message() const { return m_message; }
    const std::optional<QString> &cause() const { return m_cause; }

    // "StaticDataException: <message>", then " (<cause>)" when there is a cause.
    QString toString() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::optional<QString> m_cause;
    std::string m_what;
};

// The text form of any error: a StaticDataException's own, else what() of a standard exception.
QString describeStaticDataError(const std::exception_ptr &error);

} // namespace kestrevan
