#include "core/services/error_reports/endpoint_policy.h"

namespace kestrevan {

bool isLoopbackEndpointHost(const QString &host)
{
    const QString lower = host.toLower();
    return lower == QLatin1String("127.0.0.1") || lower == QLatin1String("localhost") ||
           lower == QLatin1String("::1") || lower == QLatin1String("[::1]");
}

bool isAllowedDiagnosticEndpoint(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackEndpointHost(url.host());
}

} // namespace kestrevan
