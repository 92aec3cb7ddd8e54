#include "core/network/api_path.h"

#include "core/errors/app_exception.h"

#include <QUrl>

namespace kestrevan {

namespace {

QString encode(QStringView segment, const QByteArray &keep = {})
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment.toString(), keep));
}

void checkSegment(const QString &value)
{
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
        throw ValidationException(QStringLiteral("Invalid path segment"));
}

} // namespace

bool ApiPath::isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

ApiPath &ApiPath::add(const QString &fixed)
{
    for (const QString &part : fixed.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segment(part);
    return *this;
}

ApiPath &ApiPath::segment(const QString &value)
{
    checkSegment(value);
    m_segments.append(encode(value));
    return *this;
}

ApiPath &ApiPath::segmentKeepingColons(const QString &value)
{
    checkSegment(value);
    m_segments.append(encode(value, ":"));
    return *this;
}

ApiPath &ApiPath::steamId(const QString &id)
{
    if (!isDigits(id))
        throw ValidationException(QStringLiteral("Invalid Steam ID format"),
                                  QStringLiteral("INVALID_STEAM_ID"));
    m_segments.append(id);
    return *this;
}

ApiPath &ApiPath::matchId(const QString &id)
{
    if (!isDigits(id))
        throw ValidationException(QStringLiteral("Invalid match ID format"));
    m_segments.append(id);
    return *this;
}

QString ApiPath::toString() const
{
    return QLatin1Char('/') + m_segments.join(QLatin1Char('/'));
}

} // namespace kestrevan
