#include "core/network/backend_endpoints.h"

#include "app_config_values.h"

#include <mutex>

namespace kestrevan {

namespace {

std::mutex g_mutex;
std::optional<BackendEndpoints> g_override;

QString https(const char *host)
{
    return QStringLiteral("https://") + QString::fromUtf8(host);
}

} // namespace

BackendEndpoints BackendEndpoints::builtIn()
{
    BackendEndpoints endpoints;
    endpoints.backendApi = https(config::kDefaultApiHost);
    endpoints.secondBackendApi = https(config::kDefaultSecondApiHost);
    endpoints.cloudFunctions = https(config::kDefaultFunctionsHost);
    endpoints.goalSettingService = https(config::kDefaultGoalSettingHost);
    endpoints.sessionSummaryService = https(config::kDefaultSessionSummaryHost);
    endpoints.publicBucket = https(config::kDefaultPublicBucket);
    return endpoints;
}

BackendEndpoints BackendEndpoints::current()
{
    std::lock_guard lock(g_mutex);
    return g_override ? *g_override : builtIn();
}

void BackendEndpoints::setForTesting(const std::optional<BackendEndpoints> &endpoints)
{
    std::lock_guard lock(g_mutex);
    g_override = endpoints;
}

} // namespace kestrevan
