#include "core/services/error_reports/report_dsn.h"

#include "core/services/error_reports/endpoint_policy.h"

#include <QRegularExpression>

namespace kestrevan {

namespace {

std::optional<ReportDsn> rejectDsn(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

} // namespace

std::optional<ReportDsn> ReportDsn::parse(const QString &text, QString *error)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return rejectDsn(error, QStringLiteral("not an http(s) URL with a host"));
    if (!isAllowedDiagnosticEndpoint(url))
        return rejectDsn(error, QStringLiteral("https is required for host %1").arg(url.host()));
    if (url.userName().isEmpty())
        return rejectDsn(error, QStringLiteral("no public key"));

    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString project = path.mid(slash + 1);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (slash < 0 || !digits.match(project).hasMatch())
        return rejectDsn(error, QStringLiteral("no numeric project id"));

    ReportDsn dsn;
    dsn.m_text = text.trimmed();
    dsn.m_publicKey = url.userName();
    dsn.m_projectId = project;
    dsn.m_base.setScheme(scheme);
    dsn.m_base.setHost(url.host());
    dsn.m_base.setPort(url.port());
    dsn.m_base.setPath(path.left(slash));
    return dsn;
}

QUrl ReportDsn::envelopeUrl() const
{
    QUrl url = m_base;
    url.setPath(m_base.path() + QStringLiteral("/api/") + m_projectId + QStringLiteral("/envelope/"));
    return url;
}

QByteArray ReportDsn::authHeader(const QString &clientVersion) const
{
    return QByteArrayLiteral("Sentry sentry_version=7, sentry_key=") + m_publicKey.toUtf8() +
           QByteArrayLiteral(", sentry_client=kestrevan/") + clientVersion.toUtf8();
}

} // namespace kestrevan
