#include "core/network/static_data/static_data_exception.h"

namespace kestrevan {

StaticDataException::StaticDataException(QString message, std::optional<QString> cause)
    : m_message(std::move(message)), m_cause(std::move(cause))
{
    m_what = toString().toStdString();
}

QString StaticDataException::toString() const
{
    QString text = QStringLiteral("StaticDataException: ") + m_message;
    if (m_cause)
        text += QStringLiteral(" (") + *m_cause + QLatin1Char(')');
    return text;
}

QString describeStaticDataError(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const StaticDataException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace kestrevan
