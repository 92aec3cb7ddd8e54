#include "core/network/backend_hosts.h"

#include "core/config/app_config.h"
#include "core/network/backend_endpoints.h"
#include "core/network/loopback_host.h"

#include <mutex>

namespace kestrevan {

namespace {

std::mutex g_hostsMutex;
std::optional<QSet<QString>> g_hostsOverride;

QSet<QString> computeHosts()
{
    const BackendEndpoints endpoints = BackendEndpoints::current();
    const QStringList sources = {
        endpoints.backendApi, // the API base URL, as the sign-in,
        endpoints.backendApi, // match-update
        endpoints.backendApi, // and settings clients give it
        endpoints.diagnosticsUpload(), endpoints.secondBackendApi,      endpoints.statsFunction(),
        endpoints.cloudFunctions,      endpoints.metaFunction(),        endpoints.benchmarkFunction(),
        endpoints.goalSettingService,  endpoints.sessionSummaryService, AppConfig::lessonsBaseUrl(),
    };
    QSet<QString> hosts;
    for (const QString &source : sources) {
        const QUrl url(source, QUrl::StrictMode);
        if (!url.isValid())
            continue;
        const QString host = url.host().toLower();
        if (host.isEmpty() || isLoopbackHost(host))
            continue;
        hosts.insert(host);
    }
    return hosts;
}

} // namespace

QSet<QString> kestrevanBackendHosts()
{
    std::lock_guard lock(g_hostsMutex);
    if (g_hostsOverride)
        return *g_hostsOverride;
    static const QSet<QString> hosts = computeHosts(); // once per process
    return hosts;
}

bool isKestrevanBackendHost(const QString &host)
{
    const QString lower = host.toLower();
    if (lower.isEmpty() || isLoopbackHost(lower))
        return false;
    return kestrevanBackendHosts().contains(lower);
}

ClientIdentity::Headers clientIdentityHeadersFor(const QUrl &url)
{
    try {
        if (isKestrevanBackendHost(url.host()))
            return ClientIdentity::current().headers();
    } catch (...) {
    }
    return {};
}

void setKestrevanBackendHostsForTesting(const std::optional<QSet<QString>> &hosts)
{
    std::lock_guard lock(g_hostsMutex);
    g_hostsOverride = hosts;
}

} // namespace kestrevan
