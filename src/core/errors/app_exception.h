#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace kestrevan {

// What datasources throw. Kinds are subclasses, so catching a kind also catches the kinds below
// it (a TimeoutException is a NetworkException; an UnauthorizedException is an AuthException).
class AppException : public std::exception {
public:
    explicit AppException(QString message, std::optional<QString> code = std::nullopt);

    const QString &message() const { return m_message; }
    const std::optional<QString> &code() const { return m_code; }

    // The text form, e.g. "ServerException: boom" or "AppException: boom (Code: 42)".
    virtual QString toString() const;
    const char *what() const noexcept override;

private:
    QString m_message;
    std::optional<QString> m_code;
    mutable std::string m_what;
};

// The server answered with an error, an empty body or a body of the wrong shape.
class ServerException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override;
};

// No connection could be made.
class NetworkException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override;
};

// The request timed out.
class TimeoutException : public NetworkException {
public:
    using NetworkException::NetworkException;
};

// A write to the local cache failed.
class CacheException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override;
};

// An input was rejected before or by the server.
class ValidationException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override;
};

// The requested player or match does not exist.
class NotFoundException : public AppException {
public:
    using AppException::AppException;
};

// An authentication problem.
class AuthException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override;
};

// The API key or session was rejected.
class UnauthorizedException : public AuthException {
public:
    using AuthException::AuthException;
};

} // namespace kestrevan
