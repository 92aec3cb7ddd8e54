#include "core/errors/file_system_exception.h"

#include <cstring>

namespace kestrevan {

namespace {

QString describe(const QString &message, const QString &path, std::optional<int> osErrorCode)
{
    QString text = QStringLiteral("FileSystemException: ") + message;
    if (!path.isEmpty())
        text += QStringLiteral(", path = '") + path + QLatin1Char('\'');
    if (osErrorCode) {
        text += QStringLiteral(" (OS Error: ") + QString::fromLocal8Bit(std::strerror(*osErrorCode)) +
                QStringLiteral(", errno = ") + QString::number(*osErrorCode) + QLatin1Char(')');
    }
    return text;
}

} // namespace

FileSystemException::FileSystemException(QString message, QString path, std::optional<int> osErrorCode)
    : std::runtime_error(describe(message, path, osErrorCode).toStdString()), m_message(std::move(message)),
      m_path(std::move(path)), m_osErrorCode(osErrorCode)
{
}

QString FileSystemException::toString() const
{
    return QString::fromUtf8(what());
}

} // namespace kestrevan
