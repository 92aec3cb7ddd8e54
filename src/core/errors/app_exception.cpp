#include "core/errors/app_exception.h"

namespace kestrevan {

AppException::AppException(QString message, std::optional<QString> code)
    : m_message(std::move(message)), m_code(std::move(code))
{
}

QString AppException::toString() const
{
    QString text = QStringLiteral("AppException: ") + m_message;
    if (m_code)
        text += QStringLiteral(" (Code: ") + *m_code + QLatin1Char(')');
    return text;
}

const char *AppException::what() const noexcept
{
    try {
        m_what = toString().toStdString();
    } catch (...) {
        return "AppException";
    }
    return m_what.c_str();
}

QString ServerException::toString() const { return QStringLiteral("ServerException: ") + message(); }
QString NetworkException::toString() const { return QStringLiteral("NetworkException: ") + message(); }
QString CacheException::toString() const { return QStringLiteral("CacheException: ") + message(); }
QString ValidationException::toString() const { return QStringLiteral("ValidationException: ") + message(); }
QString AuthException::toString() const { return QStringLiteral("AuthException: ") + message(); }

} // namespace kestrevan
