#include "core/network/transport_error.h"

#include "core/services/performance/normalize_route.h"
#include "core/utils/secret_redactor.h"

#include <QRegularExpression>

namespace kestrevan {

QString transportErrorKindName(TransportErrorKind kind)
{
    switch (kind) {
    case TransportErrorKind::ConnectionTimeout:
        return QStringLiteral("connectionTimeout");
    case TransportErrorKind::SendTimeout:
        return QStringLiteral("sendTimeout");
    case TransportErrorKind::ReceiveTimeout:
        return QStringLiteral("receiveTimeout");
    case TransportErrorKind::BadCertificate:
        return QStringLiteral("badCertificate");
    case TransportErrorKind::BadResponse:
        return QStringLiteral("badResponse");
    case TransportErrorKind::Cancelled:
        return QStringLiteral("cancel");
    case TransportErrorKind::ConnectionError:
        return QStringLiteral("connectionError");
    case TransportErrorKind::Unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

bool TransportError::isTimeout() const
{
    return kind == TransportErrorKind::ConnectionTimeout || kind == TransportErrorKind::SendTimeout ||
           kind == TransportErrorKind::ReceiveTimeout;
}

QString TransportError::toString() const
{
    return redactTransportText(
        QStringLiteral("TransportError [%1]: %2").arg(transportErrorKindName(kind), message));
}

QString redactTransportText(const QString &text)
{
    static const QRegularExpression url(QStringLiteral(R"(https?://[^\s"'<>]+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = url.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out.append(QStringView(text).mid(last, match.capturedStart() - last));
        // Each URL is redacted before it is shortened too: shortening lower-cases the host and
        // percent-encodes the path, which would hide a secret from the redactor afterwards.
        const QString redactedUrl = SecretRedactor::redact(match.captured());
        const QUrl parsed(redactedUrl, QUrl::TolerantMode);
        if (parsed.isValid() && !parsed.host().isEmpty()) {
            const QString origin = parsed
                                       .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                                 QUrl::RemoveFragment)
                                       .toString(QUrl::FullyEncoded);
            out.append(origin + normalizeRoute(parsed.path(QUrl::FullyEncoded)));
        } else {
            out.append(normalizeRoute(redactedUrl));
        }
        last = match.capturedEnd();
    }
    out.append(QStringView(text).mid(last));
    static const QString encodedMarker =
        QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(SecretRedactor::kReplacement)));
    out.replace(encodedMarker, QLatin1String(SecretRedactor::kReplacement));
    return SecretRedactor::redact(out);
}

} // namespace kestrevan
