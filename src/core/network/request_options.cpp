#include "core/network/request_options.h"

#include <QMetaType>

namespace kestrevan {

namespace {

int effectivePort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

// "a//b///c" -> "a/b/c" inside [from, to) of `text`.
QString collapseSlashes(const QString &text, qsizetype from, qsizetype to)
{
    QString out = text.left(from);
    out.reserve(text.size());
    QChar previous;
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('/') && previous == QLatin1Char('/'))
            continue;
        out.append(c);
        previous = c;
    }
    out.append(QStringView(text).mid(to));
    return out;
}

} // namespace

bool RequestOptions::isAbsoluteHttpUrl(const QString &path)
{
    return path.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
           path.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
}

QUrl RequestOptions::uri() const
{
    QString text = isAbsoluteHttpUrl(path) ? path : baseUrl + path;
    const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
    const qsizetype from = schemeEnd >= 0 ? schemeEnd + 3 : 0;
    qsizetype to = text.size();
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = text.indexOf(stop, from);
        if (at >= 0 && at < to)
            to = at;
    }
    text = collapseSlashes(text, from, to);

    QUrl url(text, QUrl::TolerantMode);
    if (!queryParameters.isEmpty()) {
        QString query = url.query(QUrl::FullyEncoded);
        for (const auto &[key, value] : queryParameters) {
            if (!query.isEmpty())
                query += QLatin1Char('&');
            query += QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value));
        }
        url.setQuery(query, QUrl::StrictMode);
    }
    return url;
}

bool RequestOptions::isStatusValid(int status) const
{
    if (validateStatus)
        return validateStatus(status);
    return status >= 200 && status <= 299;
}

HttpHeaders RequestOptions::headersFor(const QUrl &url) const
{
    if (originBoundHeaders.isEmpty() || sameOrigin(url, QUrl(baseUrl)))
        return headers;
    HttpHeaders out = headers;
    for (const QByteArray &name : originBoundHeaders)
        out.remove(name);
    return out;
}

bool RequestOptions::followsRedirect(const QUrl &from, const QUrl &to) const
{
    return redirects.allowHop ? redirects.allowHop(from, to) : sameOrigin(from, to);
}

bool RequestOptions::flag(const char *key) const
{
    const QVariant value = extra.value(QString::fromLatin1(key));
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<qint64> RequestOptions::integer(const char *key) const
{
    const QVariant value = extra.value(QString::fromLatin1(key));
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    if (!a.isValid() || !b.isValid() || a.host().isEmpty())
        return false;
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

} // namespace kestrevan
